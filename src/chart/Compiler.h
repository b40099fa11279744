#pragma once
// The motion compiler: turns a motion chart (items joined by main and branch
// links, walked from the start item) into the board's program, a list of
// 49-byte motion lines, and shows it as an assembler listing and as hex rows.
// One instance lives for the whole run beside the chart document; the slot
// transfer and the scenario conversion reuse its state (the line table and
// the walk marks, each resized for their own use).

#include "chart/ChannelWords.h"
#include "chart/ChartDocument.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// What the compiler, the slot transfer and the bulk edits need of the main
// window beyond the document's own hooks (canvas caption, status line, mouse
// point, change notice: TChartDocument::Hooks). Every member may stay unset:
// the call wrappers then do nothing (or give an empty answer), so the chart
// core runs without any window.
struct CompilerHooks {
    // The hex view "Qvd" (tab "LIST"): one row of text per motion line.
    plat::Hook<void()> QvdClear;
    plat::Hook<void(const QString& row)> QvdAdd;
    // The listing view "List": per row the caption (row number) followed by
    // the sub-items (name, form, target or hex text, comment).
    plat::Hook<void()> ListClear;
    plat::Hook<void(const QStringList& columns)> ListAdd;
    // The 24 command texts of the channel table dialog in conversion mode,
    // channel 1 first (fewer entries count as empty texts).
    plat::Hook<QStringList()> ConversionTexts;

    void qvdClear() const { if (QvdClear) QvdClear(); }
    void qvdAdd(const QString& row) const { if (QvdAdd) QvdAdd(row); }
    void listClear() const { if (ListClear) ListClear(); }
    void listAdd(const QStringList& columns) const { if (ListAdd) ListAdd(columns); }
    QStringList conversionTexts() const { return ConversionTexts ? ConversionTexts() : QStringList{}; }
};

// A motion holds at most this many lines (the slot header's count byte), so
// every jump or branch target is a line 0..254 and fits its 256-value range.
constexpr int MaxMotionLines = 255;

// Line-table entries of generated lines.
constexpr int32_t LineEnd = -1;   // END line
constexpr int32_t LineJump = -2;  // JMP line

class TCompiler {
public:
    explicit TCompiler(TChartDocument& doc) : Doc(doc) {}

    CompilerHooks Hooks;

    // The compiled program, or the lines read from a motion slot.
    std::vector<TMotionLine> MotionLines;
    // The line table: per line the item index (LineEnd, LineJump for
    // generated lines) and the item index of its branch or jump target (-1).
    int32_t LineCount = 0;
    std::vector<int32_t> LineItem;
    std::vector<int32_t> LineTarget;
    // Walk marks, one per item (1 = emitted).
    std::vector<uint8_t> Visited;
    // The listing text of the last successful compilation, rows ended by CR LF.
    QString Listing;

    // Empties the program; the document's data name and control word take
    // their defaults ("無題", 65535). The data name's setter is
    // TChartDocument::SetDataName.
    void ResetMotion();

    // Compiles the chart from its start item. False for an empty chart (no
    // message), no start item or a link error (message box); the previous
    // program and both views are then kept.
    bool AssembleMotion();
    // True when the chart has a start item; otherwise a warning box.
    bool CheckStartItem();
    // The item's main successor and branch target (-1 = none), with the error
    // boxes of missing and doubled links (false without a box for an index
    // that names no item).
    bool GetItemLinks(int32_t item, int32_t& Next, int32_t& Branch);
    // Emits the chain from the item, then the chains of the branches met on
    // it, depth first; false when a link error or the line limit stops it.
    bool TraceChain(int32_t item);
    // Builds MotionLines from the line table, and the listing text.
    void EncodeLines(QString& listing);

    // A hex row of the "Qvd" view: "%.3d" line number from 1, the speed byte
    // and the 24 words in upper-case hex, separated by blanks (a trailing
    // blank when asked, as the slot read shows them).
    static QString QvdRow(int lineIndex, const TMotionLine& line, bool trailingBlank = false);
    // A listing row split at commas outside double quotes, the quotes removed.
    static QStringList ListingColumns(const QString& row);

private:
    bool walkChain(int32_t item, std::vector<int32_t>& pending);
    bool emitLine(int32_t item, int32_t target);
    QString listingRow(int lineIndex, int32_t targetLine) const;
    void showViews();

    TChartDocument& Doc;
    QStringList rows_;  // the listing rows of the last EncodeLines
};
