/*
 * Moves a compiled motion between the compiler and a board motion slot, and rebuilds a chart from
 * lines read back. WriteMotion and BuildMotionChart first copy Comp.MotionLines, and ReadMotion
 * collects lines in a local buffer before it commits them. The rebuild fills Comp.LineItem and
 * Comp.LineTarget per line and then uses ResolveLineItem, which reuses Comp.Visited, to turn line
 * numbers into item indices for the links.
 */
#include "chart/SlotTransfer.h"

#include "chart/Compiler.h"
#include "chart/MessageDialog.h"
#include "platform/Cp932.h"
#include "platform/Guard.h"
#include "protocol/Cmd.h"
#include "protocol/MotionCommands.h"
#include "protocol/SlotHeaders.h"

// ---- shared helpers of the slot routines -----------------------------------

namespace slot {

QString HeaderName(const cmd::TSlotHeader& header) { return plat::fromCp932(header.ShownName()); }

QString HeaderDataName(const cmd::TSlotHeader& header) { return plat::fromCp932(header.Name); }

QByteArray NameBytes(const QString& name)
{
    return plat::cutCp932(plat::toCp932Lossy(name), cmd::TSlotHeader::NameSize);
}

void guarded(const std::function<void()>& handler) { plat::guarded(handler); }

} // namespace slot

// ---- write -----------------------------------------------------------------

bool TSlotTransfer::WriteMotion(int s)
{
    // The program as it is now; a compilation run while an exchange waits
    // does not reach this write.
    const std::vector<TMotionLine> lines = Comp.MotionLines;
    const QString dataName = Doc.DataName;
    // Only the low 16 bits of the control word go into the header.
    const int dataCtrl = Doc.DataCtrl & 0xFFFF;

    const int L = int(lines.size());
    // A slot outside the motion range or an empty program ends the call with false and no message.
    if (!cmd::IsMotionSlot(s) || L == 0) return false;
    if (L > MaxMotionLines) {
        MsgBox(mkError, mbsOk, 0, 0,
               QStringLiteral("データが%1個あります。\r\n書き込めるのは%2個までです").arg(L).arg(MaxMotionLines));
        return false;
    }
    // The number of continuation slots: 29 lines give 0, 30 give 1, 65 give 2.
    const int n = L / slot::LinesPerSlot;
    // Only the last continuation slot is checked, since the ones before it lie between s and s +
    // n.
    if (!cmd::IsMotionSlot(s + n)) {
        MsgBox(mkError, mbsOk, 0, 0,
               QStringLiteral("%1からでは%2個のデータが%3までに収まりません")
                   .arg(cmd::SlotLabel(s))
                   .arg(L)
                   .arg(cmd::SlotLabel(cmd::MotionSlotCount - 1)));
        return false;
    }
    if (n >= 1) {
        QStringList labels;
        for (int k = 1; k <= n; ++k) labels << cmd::SlotLabel(s + k);
        const QString text = QStringLiteral("書き込むデータが30個以上なので\r\n") + labels.join(',') +
                             QStringLiteral("のデータが消去されますが構いませんですか？");
        // The question comes before any exchange, so an answer other than 6 leaves the board
        // untouched.
        if (MsgBox(mkQuestion, mbsYesNo, 0, 0, text) != 6) return false;
    }

    // The motion's own header holds the full line count L and the data name cut to the header's
    // name size.
    if (!cmd::UpdateSlotHeader(s, L, 0, dataCtrl, QByteArray(), slot::NameBytes(dataName))) return false;
    const QByteArray noDate(6, char(0xFF));
    // Every continuation header gets the same name, built once: the label of the motion's own
    // slot, a colon and the data name.
    const QByteArray continuationName = slot::NameBytes(cmd::SlotLabel(s) + QLatin1Char(':') + dataName);
    for (int k = 1; k <= n; ++k) {
        // A continuation header that did not go through ends the write
        // before any line, so no line lands in a slot still marked as
        // another motion's.
        if (!cmd::UpdateSlotHeader(s + k, 0, 0, cmd::NoControlWord, noDate, continuationName)) return false;
    }
    Doc.Hooks.ShowStatus(QStringLiteral("ＰＣＴを書き込ました"));

    for (int i = 0; i < L; ++i) {
        const QByteArray data(reinterpret_cast<const char*>(lines[i].data()), cmd::MotionLineLen);
        // The first line that fails ends the write; lines already sent stay on the board, and
        // false is returned.
        if (!cmd::WriteMotionLine(true, true, uint8_t(s), uint8_t(i), data)) return false;
        Doc.Hooks.ShowStatus(QStringLiteral("%1個目書込みました").arg(i + 1));
    }
    return true;
}

// ---- read ------------------------------------------------------------------

bool TSlotTransfer::ReadMotion(int s)
{
    if (!cmd::IsMotionSlot(s)) return false;
    QByteArray headerReply;
    if (!cmd::ReadSlotHeader(uint8_t(s), headerReply)) return false;
    const std::optional<cmd::TSlotHeader> header = cmd::TSlotHeader::Decode(headerReply);
    // A reply that does not decode, or a header with count 0, counts as a failed read.
    if (!header || header->Count == 0) return false;
    const int count = header->Count;
    // The table row is refreshed before any line is read, so it shows the new header even when a
    // later line read fails.
    if (cmd::hooks().setTableRow) cmd::hooks().setTableRow(header->Encode(), s);

    // Lines and hex rows are gathered here, and the compiler's state changes only after the loop
    // ends.
    std::vector<TMotionLine> lines(count);
    QStringList rows;
    for (int i = 0; i < count; ++i) {
        QByteArray reply;
        if (!cmd::ReadMotionLine(true, uint8_t(s), uint8_t(i), reply)) {
            // Nothing of the read is kept: the chart's name, control word
            // and program stay as they were.
            Comp.Hooks.qvdClear();
            return false;
        }
        for (int b = 0; b < cmd::MotionLineLen; ++b) lines[i][b] = uint8_t(reply[b]);
        rows << TCompiler::QvdRow(i, lines[i], true);
        Doc.Hooks.ShowStatus(QStringLiteral("%1個目読み込みました").arg(i + 1));
    }

    // The commit: program, data name and control word from the header, then the hex view is filled
    // from the rows gathered above.
    Comp.MotionLines = std::move(lines);
    Doc.SetDataName(slot::HeaderDataName(*header));
    Doc.DataCtrl = header->Control;
    Comp.Hooks.qvdClear();
    for (const QString& row : rows) Comp.Hooks.qvdAdd(row);
    return true;
}

// ---- rebuild ---------------------------------------------------------------

int TSlotTransfer::ResolveLineItem(int j)
{
    const int lines = int(Comp.LineItem.size());
    // Visited is cleared on each call, so each resolution tracks its own chain.
    Comp.Visited.assign(size_t(lines), 0);
    int result = -1;
    while (j >= 0 && j < lines && !Comp.Visited[size_t(j)]) {
        Comp.Visited[size_t(j)] = 1;
        result = Comp.LineItem[size_t(j)];
        if (result >= 0) break;
        j = Comp.LineTarget[size_t(j)];
    }
    return result >= 0 ? result : -1;
}

void TSlotTransfer::BuildMotionChart()
{
    const std::vector<TMotionLine> lines = Comp.MotionLines;
    if (lines.empty()) return;
    const int L = int(lines.size());
    // New items are placed in columns whose height comes from the canvas.
    slot::ColumnLayout layout(Doc.Hooks.CanvasSize().height());

    Comp.LineCount = L;
    // Every line starts as having no item and no target; only the cases below change that.
    Comp.LineItem.assign(size_t(L), -1);
    Comp.LineTarget.assign(size_t(L), -1);

    int start = -1;
    for (int i = 0; i < L; ++i) {
        const TMotionLine& line = lines[size_t(i)];
        const TItemType kind = ClassifyLine(line);
        // Only these four kinds make an item; any other line, such as a jump, makes none and is
        // passed through by ResolveLineItem.
        if (kind == itPose || kind == itSetting || kind == itBranch || kind == itMixing) {
            const QPoint place = layout.next();
            const int32_t index = Doc.NewItem(place.x(), place.y(), kind);
            // An item that could not be made leaves the line at -1, so links reach past it as if
            // it were a jump.
            if (index >= 0) {
                TChartItem& item = Doc.Items[size_t(index)];
                // Byte 0 of the line is the item's speed.
                item.Speed = line[0];
                item.Left = place.x();
                item.Top = place.y();
                TChannelWords words = LineWords(line);
                // A branch item holds its condition code; the target line
                // goes into the link.
                if (kind == itBranch)
                    for (TChannelWord& w : words) w = TChannelWord(SplitWord(w).Base);
                item.Prm = words;
                item.Type = kind;
                Comp.LineItem[size_t(i)] = index;
                // The item made from the first such line becomes the chart's start.
                if (start < 0) start = index;
            }
        }
        // A branch or a jump stores the line it goes to, taken from the offset of its word.
        if (kind == itBranch || kind == itJump) Comp.LineTarget[size_t(i)] = LineWordBase(line).Offset;
    }
    // With no item made, the start stays as it was.
    if (start >= 0) Doc.Start = start;

    const auto addLink = [&](TLinkKind linkKind, int32_t origin, int32_t final) {
        const int32_t index = Doc.AppendLinks(1);
        TChartLink& link = Doc.Links[size_t(index)];
        link.Selected = false;
        link.Kind = linkKind;
        link.Origin = origin;
        link.Final = final;
        link.Points.clear();
    };
    // For each line that made an item, a main link goes to the item its next line resolves to, and
    // a branch link goes to the item its target resolves to. The last line has no next line, so it
    // gets no main link.
    for (int i = 0; i + 1 < L; ++i) {
        const int32_t a = Comp.LineItem[size_t(i)];
        if (a < 0) continue;
        int32_t t = ResolveLineItem(i + 1);
        if (t != -1) addLink(lkMain, a, t);
        if (Comp.LineTarget[size_t(i)] != -1) {
            t = ResolveLineItem(Comp.LineTarget[size_t(i)]);
            if (t != -1) addLink(lkBranch, a, t);
        }
    }
}
