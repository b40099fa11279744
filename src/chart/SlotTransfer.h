#pragma once
// Moving a compiled motion between the compiler's state and one of the
// board's motion slots M1..M80 (slot numbers 0..79), and rebuilding a chart
// from the lines read back.
//
// A motion of L lines takes its own slot and L div 30 continuation slots
// after it. Its own header carries the full line count; a continuation
// header carries count 0, no date, control word 0xFFFF and the name
// "M" + (own slot + 1) + ":" + the data name.
//
// Every transfer works on its own copy: a write sends the program as it was
// when the write began, a read commits the lines, the data name and the
// control word only when every line has arrived. Handlers that run while an
// exchange waits (another compilation, a deletion) therefore cannot mix two
// programs or shift indices under a transfer.
//
// Everything runs on the user-interface thread; the board is reached only
// through the protocol's command routines, the window only through the
// compiler's and the document's hooks.

#include "chart/ChannelWords.h"
#include "chart/ChartDocument.h"
#include "protocol/BoardRecords.h"

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <functional>
#include <vector>

class TCompiler;

namespace slot {

// Lines one motion slot holds before the motion runs on into the next one.
constexpr int LinesPerSlot = 30;

// The name of a header up to the first NUL, as text (the slot table's name).
QString HeaderName(const cmd::TSlotHeader& header);
// The 32 name bytes of a header as the data name: trailing NUL bytes are
// dropped, every other byte kept (so writing it back gives the same bytes).
QString HeaderDataName(const cmd::TSlotHeader& header);
// Text as at most 32 bytes of CP932, cut at a character boundary.
QByteArray NameBytes(const QString& name);

using ::ColumnLayout;

// Runs a handler so that no exception leaves it: one that comes is shown in
// an error box.
void guarded(const std::function<void()>& handler);

} // namespace slot

// The motion slot transfer and rebuild of the compiler unit.
class TSlotTransfer {
public:
    TSlotTransfer(TCompiler& compiler, TChartDocument& doc) : Comp(compiler), Doc(doc) {}

    // Writes the compiler's MotionLines into slot s (0..79): the header with
    // the line count, data name and control word, the continuation headers,
    // then every line. A motion of 30 lines or more asks before it
    // overwrites the continuation slots. A motion of more than 255 lines, or
    // one whose continuation slots would run past M80, is refused with a
    // message before any exchange. True when everything was written.
    bool WriteMotion(int s);

    // Reads slot s (0..79): the header (its table row is refreshed), then
    // every line. On success MotionLines, DataName (with the tab caption),
    // DataCtrl and the hex rows hold what was read; on any failure they are
    // left as they were. An empty slot reads as a failure.
    bool ReadMotion(int s);

    // Appends the items and links of MotionLines to the (cleared) chart;
    // LineItem and LineTarget then hold, per line, the item made from it and
    // the line it jumps or branches to (-1 for none).
    void BuildMotionChart();

    // The item that line j stands for, following jump lines; -1 for an END
    // line, a line that made no item, or a cycle of jumps.
    int ResolveLineItem(int j);

private:
    TCompiler& Comp;
    TChartDocument& Doc;
};
