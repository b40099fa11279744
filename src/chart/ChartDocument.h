#pragma once
// The chart document: the items (boxes) and links (arrows) of one motion or
// scenario chart, its start item and kind, and the item clipboard. The main
// window holds exactly one for the whole run; everything else works on it by
// index.
//
// The document works without any window. What it needs of the main window
// (canvas and client size, the canvas tab caption, the tool mode, the press
// and mouse points, the status line, the owner of dialogs) comes through
// ChartHooks, which the main window and the canvas editor fill in; every hook
// is safe to call while unset. The document tells its views that it changed
// through the one hook `changed` (TChartDocument::Changed).

#include "platform/Hook.h"
#include "protocol/BoardRecords.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class QWidget;

using TChannelWord = uint16_t;
using cmd::ChannelCount;
using TChannelWords = std::array<TChannelWord, ChannelCount>;

// Item types. The byte can hold any value: values without a name behave as
// itOther.
using TItemType = uint8_t;
constexpr TItemType itPose = 0;
constexpr TItemType itSetting = 1;
constexpr TItemType itBranch = 2;
constexpr TItemType itJump = 3;
constexpr TItemType itEnd = 4;
constexpr TItemType itMixing = 6;
constexpr TItemType itMotion = 7;
constexpr TItemType itOther = 255;

using TChartKind = uint8_t;
constexpr TChartKind ckMotion = 0;
constexpr TChartKind ckScenario = 7;

using TLinkKind = uint8_t;
constexpr TLinkKind lkMain = 0;
constexpr TLinkKind lkBranch = 1;

struct TChartItem {
    bool Selected = false;
    int32_t Width = 50;
    int32_t Height = 30;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Color = 0xFFFFFF;
    QString Name;
    TItemType Type = itPose;
    TChannelWords Prm{};
    uint8_t Speed = 1;
};

struct TChartLink {
    bool Selected = false;
    TLinkKind Kind = lkMain;
    int32_t Origin = -1;
    int32_t Final = -1;
    std::vector<QPoint> Points;  // bend points, origin side first
};

// What the last copy took: positions relative to the copy anchor, link ends
// as indices into the clipboard items.
struct TItemClipboard {
    std::vector<TChartItem> Items;
    std::vector<TChartLink> Links;
    bool empty() const { return Items.empty(); }
};

// The canvas size a chart starts with, and the largest canvas a file may ask
// for.
constexpr int DefaultCanvasWidth = 640;
constexpr int DefaultCanvasHeight = 480;
constexpr int MaxCanvasSize = 16384;

// The chart's data name and control word before anything sets them.
inline const QString DefaultDataName = QStringLiteral("無題");
constexpr int DefaultDataCtrl = cmd::NoControlWord;

// What the document and its file routines need of the main window. The main
// window assigns the hooks; each call-through below works while its hook is
// unset (the defaults in brackets):
//   canvasSize      the size of the canvas Image1          [640 x 480]
//   setCanvasSize   resize Image1 and its bitmap            [nothing]
//   clientSize      the main window's client area           [canvas + 4]
//   setClientSize   resize the client area (the window may  [nothing]
//                   stay smaller than asked; clientSize
//                   then reports what it got)
//   changed         the chart changed: the canvas is drawn  [nothing]
//                   again (TChartDocument::Changed)
//   setCanvasCaption the caption of the canvas tab Sheet1   [nothing]
//   setToolMode     ToolMode := value                       [nothing]
//   pressPoint      PressPoint: last select press or popup  [(0, 0)]
//   mousePoint      MousePoint: last mouse point on canvas  [(0, 0)]
//   showStatus      the status line                         [nothing]
//   dialogOwner     the owner of file dialogs               [null]
struct ChartHooks {
    plat::Hook<QSize()> canvasSize;
    plat::Hook<void(QSize)> setCanvasSize;
    plat::Hook<QSize()> clientSize;
    plat::Hook<void(QSize)> setClientSize;
    plat::Hook<void()> changed;
    plat::Hook<void(const QString&)> setCanvasCaption;
    plat::Hook<void(int)> setToolMode;
    plat::Hook<QPoint()> pressPoint;
    plat::Hook<QPoint()> mousePoint;
    plat::Hook<void(const QString&)> showStatus;
    plat::Hook<QWidget*()> dialogOwner;

    QSize CanvasSize() const;
    void SetCanvasSize(QSize size) const;
    QSize ClientSize() const;
    void SetClientSize(QSize size) const;
    void SetCanvasCaption(const QString& caption) const;
    void SetToolMode(int mode) const;
    QPoint PressPoint() const;
    QPoint MousePoint() const;
    void ShowStatus(const QString& text) const;
    QWidget* DialogOwner() const;
};

// Where a chart built from board data or a position table puts its items: down a column from
// (5, 5), 40 pixels apart, and a new column 70 pixels to the right when the
// next item would end below the canvas height - 30.
class ColumnLayout {
public:
    explicit ColumnLayout(int canvasHeight) : height_(canvasHeight) {}
    // The place of the next item.
    QPoint next()
    {
        const QPoint place(x_, y_);
        y_ += 40;
        if (y_ > height_ - 30) {
            y_ = 5;
            x_ += 70;
        }
        return place;
    }

private:
    int height_;
    int x_ = 5, y_ = 5;
};

class TChartDocument {
public:
    std::vector<TChartItem> Items;
    std::vector<TChartLink> Links;
    int32_t Start = -1;
    TChartKind Kind = ckMotion;
    TItemClipboard Clipboard;

    // The chart's data name and control-input word, shared by the compiler,
    // the slot transfer, the chart file and the CSV import. The compiler's
    // reset sets them to "無題" and 65535; DataCtrl has no setter.
    QString DataName = DefaultDataName;
    int DataCtrl = DefaultDataCtrl;

    ChartHooks Hooks;

    // Counts the changes that replace the items or may renumber them
    // (ClearChart, AppendItems and so every paste, file or board load,
    // DeleteSelectedItems) and the hides of the item editors
    // (BumpGeneration). An item editor stores into its item only while the
    // count is the one it was opened with.
    uint64_t Generation() const { return generation_; }
    void BumpGeneration() { ++generation_; }
    // Tells the views that the chart changed (Hooks.changed). Every
    // operation below that changes the items, the links, the start or the
    // selection calls it; code that changes the fields directly calls it
    // when it is done. A view only notes it and draws later, as a compound
    // edit may notify more than once; inside a TChangeBatch the views hear
    // of it once, when the outermost batch ends.
    void Changed();
    class TChangeBatch {
    public:
        explicit TChangeBatch(TChartDocument& doc) : doc_(doc) { ++doc_.batchDepth_; }
        ~TChangeBatch();
        TChangeBatch(const TChangeBatch&) = delete;
        TChangeBatch& operator=(const TChangeBatch&) = delete;

    private:
        TChartDocument& doc_;
    };

    // DataName := name; the canvas tab caption becomes "EDIT " + name.
    void SetDataName(const QString& name);

    // Empties the chart and the clipboard; Kind is left as it was.
    void ClearChart();
    // Appends one item with the defaults of its type at (X, Y). Returns its
    // index, or -1 when the item's kind differs from a non-empty chart's.
    int32_t NewItem(int32_t X, int32_t Y, TItemType ItemType);
    // Append Count zeroed elements (a link with ends 0, 0); every element
    // that was there before is deselected. Return the index of the first new
    // one. A Count below 1 appends nothing but still deselects.
    int32_t AppendItems(int32_t Count);
    int32_t AppendLinks(int32_t Count);
    // Appends main links joining items First, First+1, ... First+Count-1 in
    // a chain (nothing for fewer than two items), with the given selection.
    void AppendChain(int32_t First, int32_t Count, bool Selected);
    // "POS1", "SET2" ...: the prefix of the type and the lowest free number.
    QString DefaultItemName(TItemType ItemType) const;

    // Copies the selected items and the selected links between them into
    // the clipboard, relative to the copy anchor.
    void CopyItems();
    // Appends the clipboard at Hooks.MousePoint(), selected.
    void PasteItems();
    // Removes the selected items; links that touch them become selected and
    // unconnected, so the DeleteSelectedLinks that follows removes them.
    void DeleteSelectedItems();
    void DeleteSelectedLinks();
    // The lowest link index with exactly these ends, else -1.
    int32_t FindLink(int32_t Origin, int32_t Final) const;
    // Swaps the ends of a link and reverses its bend points.
    void ReverseLink(int32_t Index);
    void DeselectAll();
    int32_t SelectedItemCount() const;
    int32_t SelectedLinkCount() const;

    // The anchor of a copy: (Left, Top) of the first selected item, replaced
    // by a later selected item that lies both further left and higher up.
    // False when nothing is selected. Shared by the item file writer.
    bool SelectionAnchor(QPoint& anchor) const;

private:
    uint64_t generation_ = 0;
    int batchDepth_ = 0;
    bool changePending_ = false;
};

// The chart kind an item type belongs to.
constexpr TChartKind KindOfItemType(TItemType type)
{
    return type == itMotion ? ckScenario : ckMotion;
}
