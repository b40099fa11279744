#pragma once
// The canvas editor: turns presses, moves, releases and double-clicks on the
// canvas, the keys and the popup's chart commands into edits of the chart
// document. It owns the tool, the grid snapping, the hit fields of the last
// select press or popup, the rubber band and the wire in progress. The main
// window keeps the controls (tool buttons, canvas, popup menu) and forwards
// their events here; every item editor edits the item at HitItem.
//
// What the editor needs of its view comes through TCanvasEditorHooks, each
// safe to leave unset. ConnectCanvas shows the editor's chart on a canvas
// widget and feeds the widget's mouse events to the editor.

#include "chart/ChartDocument.h"
#include "main/CanvasWidget.h"
#include "main/ChartDrawing.h"

#include <QColor>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

// The tools; the tool buttons' "Tag" values are these numbers.
enum class TToolMode : int32_t {
    tmSwallow = -1,  // the next canvas mouse event only returns to tmSelect
    tmSelect = 0,
    tmPose = 1,
    tmSetting = 2,
    tmBranch = 3,
    tmMainWire = 4,
    tmBranchWire = 5,
    tmStart = 6,
    tmMixing = 7,
};

// The tool of a tool button's Tag (and of the document's tool-mode hook);
// numbers that name no tool give tmSelect.
TToolMode ToolModeOfTag(int tag);

// What the press that opens the popup hit: an item wins over a link, a bend
// point over a segment. It decides the entries the popup shows.
enum class TPopupHit { Nothing, Item, Bend, Segment };

struct TCanvasEditorHooks {
    // Draw the canvas again: after each mouse event, key and menu action of
    // the editor, whose marks (rubber band, wire) may have changed; changes
    // of the chart come through the document.
    std::function<void()> redraw;
    // Show the tool's button pressed.
    std::function<void(TToolMode)> showTool;
    // The mouse position text of status bar panel 0.
    std::function<void(const QString&)> showPosition;
    // Open the popup menu for what was hit and run the chosen entry.
    // propertyEnabled is the state of "プロパティ" when an item was hit.
    std::function<void(TPopupHit hit, bool propertyEnabled)> showPopup;
    // Double-click on empty canvas: the data dialog of the chart itself.
    std::function<void()> openChartData;
    // Double-click on an item: the editor of its type, shown modeless.
    std::function<void(int32_t index)> openItemEditor;
    // "変換": the conversion dialog; true and its 24 command texts on OK.
    std::function<bool(QStringList& commandTexts)> chooseConversion;
    // "プロパティ": the item property dialog for item index; true when the
    // item was changed in full.
    std::function<bool(int32_t index)> editItemProperty;
};

class TCanvasEditor {
public:
    // Fills the document's tool-mode, press-point and mouse-point hooks; the
    // destructor empties them again.
    explicit TCanvasEditor(TChartDocument& chart);
    ~TCanvasEditor();
    TCanvasEditor(const TCanvasEditor&) = delete;
    TCanvasEditor& operator=(const TCanvasEditor&) = delete;

    TCanvasEditorHooks Hooks;

    // ---- Editor state ----
    TToolMode ToolMode = TToolMode::tmSelect;
    // The "GRID" switch: presses and moves snap to the grid cells' centres.
    bool Grid = false;
    int32_t GridW = 5, GridH = 5;
    int32_t HalfGridW = 2, HalfGridH = 2;
    bool BandActive = false;
    QPoint PressPoint, DragPoint, MousePoint;
    // What the last select press or popup hit (-1: nothing).
    int32_t HitItem = -1, HitLink = -1, HitBend = -1, HitSegment = -1;
    bool Wiring = false;
    int32_t WireOrigin = -1, WireFinal = -1;
    std::vector<QPoint> WirePoints;

    TChartDocument& Chart() const { return doc_; }
    // What the painter draws besides the chart.
    TEditorMarks Marks() const;
    // Grid cell size, each side at least 2.
    void SetGrid(int32_t width, int32_t height);

    // Range checks for the hit fields: other forms use them too.
    bool ItemExists(int32_t index) const;
    bool LinkExists(int32_t index) const;
    bool BendExists(int32_t link, int32_t bend) const;

    // ---- Tools ----
    // A tool button: its tool; the select and start tools end wiring, the
    // wiring tools begin a wire.
    void MenuClick(TToolMode mode);
    // Esc and "選択解除": the select tool, wiring off, nothing selected.
    void SelectTool();
    // The select tool, wiring and selection as they are.
    void BackToSelect();
    void EndWiring();
    void BeginWiring();
    void SnapToGrid(int32_t& x, int32_t& y) const;

    // ---- Mouse ----
    void Image1MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    void Image1MouseMove(TShiftState shift, int32_t x, int32_t y);
    void Image1MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    void Image1DblClick();
    // The canvas lost the mouse before the release of a press (a dialog
    // took it): the rubber band ends, and the wire in progress is dropped as
    // a right press drops it (the tool stays).
    void MouseLost();
    void SelectAt(int32_t x, int32_t y, TShiftState shift);
    void DragTo(int32_t x, int32_t y);
    void SelectInRect(QPoint p, QPoint q);
    void EndRubberBand();
    void WireClick(int32_t x, int32_t y, TLinkKind kind);
    void SetDragPoint(int32_t x, int32_t y);
    void SetStartAt(int32_t x, int32_t y);
    int32_t ItemAt(int32_t x, int32_t y) const;
    struct TLinkHit {
        int32_t Link = -1, Bend = -1, Segment = -1;
    };
    TLinkHit LinkAt(int32_t x, int32_t y) const;
    static bool NearSegmentMid(int32_t x, int32_t y, TPoint64 p0, TPoint64 p1);
    // With the select tool only: the selected items, then the selected links.
    void DeleteSelection();

    // ---- Popup, keys and drop ----
    // Right press with tools 0 to 3: hit tests, selection, redraw and the
    // popup for what was hit.
    void ShowChartPopup(int32_t x, int32_t y);
    void N21Click();
    void CopyMenuClick();
    void PasteMenuClick();
    void MirMenuClick();
    void N23Click();
    void N24Click();
    void N25Click();
    // The colour of a colour entry's Tag for every selected item (Tag -1: the
    // colour dialog, once per item).
    void ColorMenuClick(int tag);
    void PropertyMenuClick();
    void PointAddBtnClick();
    void PointDelBtnClick();
    void ItemDelClick();
    void N22Click();
    void InsertBendPoint(int32_t x, int32_t y);
    void DeleteBendPoint();
    // The window's keys; true when the key was one of the table's.
    bool FormKeyDown(int key, TShiftState shift);
    // A motion row (slot 0..79) of the slot table dropped at (x, y): a
    // motion-reference item of that slot named name. Other rows, and a
    // motion chart, make nothing.
    void DropSlotRow(int32_t x, int32_t y, int row, const QString& name);

    // The stored colour value of a colour entry's Tag (Tag -1 has none).
    static int32_t ColorOfTag(int tag);

private:
    void redraw();
    // A select press on an element: Shift+click flips it; otherwise an
    // unselected element becomes the only selection, and a selected one
    // stays as it is (false: the press does nothing more).
    bool pressSelect(bool& selected, bool toggle);
    // A bend point or item coordinate moved by d; false when the step would
    // leave the 32-bit range or go further below 0.
    static bool stepAllowed(int32_t from, int32_t d, int32_t& to);
    // Every selected item, then every bend point of every selected link, by
    // (dx, dy); true when anything moved.
    bool moveSelected(int32_t dx, int32_t dy);

    TChartDocument& doc_;
    // The hit fields were set by the select press just before: only then
    // does a double-click act on them.
    bool pressHitValid_ = false;
    // The colour dialog opens on the colour chosen last.
    QColor lastDialogColor_ = Qt::white;
};

// Shows the editor's chart and marks on canvas, drawn again after every
// change of the chart or the marks, and feeds canvas's mouse events to the
// editor.
void ConnectCanvas(TCanvasEditor& editor, TCanvasWidget& canvas);
