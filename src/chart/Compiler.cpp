/*
 * Compiles the chart in two passes over shared state. AssembleMotion resets LineCount and the walk
 * marks and sizes the line table. TraceChain then walks chains along main links through walkChain,
 * which asks GetItemLinks for each item's successors and appends one table row per item plus a
 * closing END or JMP row. Only after the whole table exists does EncodeLines turn target items
 * into line numbers, since a branch may point at a line emitted later. showViews then hands rows_
 * and MotionLines to the view hooks.
 */
#include "chart/Compiler.h"

#include "chart/MessageDialog.h"

namespace {

// Appends value in upper-case hex, exactly digits wide.
void appendHex(QString& out, uint32_t value, int digits)
{
    // Emits nibbles from the highest wanted one down, so bits beyond the width are dropped: 0x1A
    // with 4 digits gives "001A", with 2 digits "1A".
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += QLatin1Char(kDigits[(value >> shift) & 0xF]);
}

void errorBox(const QString& text) { MsgBox(mkError, mbsOk, 0, 0, text); }

} // namespace

void TCompiler::ResetMotion()
{
    MotionLines.clear();
    Doc.DataName = DefaultDataName;
    Doc.DataCtrl = DefaultDataCtrl;
}

bool TCompiler::CheckStartItem()
{
    if (Doc.Start >= 0 && Doc.Start < static_cast<int32_t>(Doc.Items.size())) return true;
    MsgBox(mkWarning, mbsOk, 0, 0, QStringLiteral("スタートのアイテムを設定してください"));
    return false;
}

bool TCompiler::GetItemLinks(int32_t item, int32_t& Next, int32_t& Branch)
{
    Next = -1;
    Branch = -1;
    int mains = 0;
    int branches = 0;
    const auto itemCount = static_cast<int32_t>(Doc.Items.size());
    if (item < 0 || item >= itemCount) return false;
    // With several links of one kind the last one seen stays in Next or Branch until the
    // doubled-link check below clears it.
    for (const TChartLink& link : Doc.Links) {
        if (link.Origin != item) continue;
        // An end that names no item counts as unconnected.
        const int32_t final = link.Final >= 0 && link.Final < itemCount ? link.Final : -1;
        if (link.Kind == lkMain) {
            Next = final;
            ++mains;
        } else if (link.Kind == lkBranch) {
            Branch = final;
            ++branches;
        }
    }
    const TChartItem& it = Doc.Items[item];
    // A branch item whose only branch link leads nowhere has no branch
    // target: its words would otherwise become a jump to line 0.
    if (it.Type == itBranch && (branches == 0 || (branches == 1 && Branch == -1))) {
        errorBox(it.Name + QStringLiteral("からの分岐先がありません"));
        return false;
    }
    // Any item, branch item or not, may carry one branch link; it is then compiled as a
    // conditional jump.
    if (mains > 1 || branches > 1) {
        if (mains > 1) Next = -1;
        if (branches > 1) Branch = -1;
        errorBox(it.Name + QStringLiteral("からの分岐線に間違いがあります"));
        return false;
    }
    return true;
}

bool TCompiler::emitLine(int32_t item, int32_t target)
{
    // Each item is walked at most once and each chain closes with one END or JMP row, so the table
    // never holds more than twice the item count and the size test cannot fail first;
    // MaxMotionLines is what stops a large chart.
    if (LineCount >= MaxMotionLines || LineCount >= static_cast<int32_t>(LineItem.size())) {
        errorBox(QStringLiteral("モーションのラインが%1個を超えるのでコンパイルできません")
                     .arg(MaxMotionLines));
        return false;
    }
    LineItem[LineCount] = item;
    LineTarget[LineCount] = target;
    ++LineCount;
    return true;
}

// One chain: from the item along main links until an END or a JMP back;
// the branch targets met are appended to pending.
bool TCompiler::walkChain(int32_t item, std::vector<int32_t>& pending)
{
    int32_t current = item;
    for (;;) {
        int32_t next = -1;
        int32_t branch = -1;
        if (!GetItemLinks(current, next, branch)) return false;
        // The mark is set before the branch test below, so a branch from the item back to itself
        // is not queued.
        Visited[current] = 1;
        if (!emitLine(current, branch)) return false;
        if (branch != -1 && !Visited[branch]) pending.push_back(branch);
        // A successor already emitted is reached by a JMP instead of a second copy, which is what
        // ends loops in the chart.
        if (next == -1) return emitLine(LineEnd, -1);
        if (Visited[next]) return emitLine(LineJump, next);
        current = next;
    }
}

bool TCompiler::TraceChain(int32_t item)
{
    // Depth first without recursion: each frame holds the branch targets of
    // one chain and how far they have been taken, so a branch's own branches
    // come before the next branch of the chain that met it.
    struct Frame {
        std::vector<int32_t> pending;
        size_t next = 0;
    };
    std::vector<Frame> stack(1);
    if (!walkChain(item, stack.back().pending)) return false;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.pending.size()) {
            stack.pop_back();
            continue;
        }
        const int32_t entry = top.pending[top.next++];
        // A target may be queued several times or emitted by a later chain before its turn; it
        // already has a line then.
        if (Visited[entry]) continue;
        Frame frame;
        if (!walkChain(entry, frame.pending)) return false;
        stack.push_back(std::move(frame));
    }
    return true;
}

QString TCompiler::listingRow(int i, int32_t t) const
{
    const int32_t item = LineItem[i];
    const int32_t target = LineTarget[i];
    const TMotionLine& line = MotionLines[i];
    if (item == LineJump) {
        const QString& name = Doc.Items[target].Name;
        return QStringLiteral(",JMP,\"%1(%2)\",\"; %1にジャンプ\"").arg(name).arg(t);
    }
    if (item == LineEnd) return QStringLiteral(",END,,\"; 終了\"");
    const QString& name = Doc.Items[item].Name;
    if (target != -1) {
        const QString& targetName = Doc.Items[target].Name;
        return QStringLiteral("\"%1\",CPJ,\"%2\",\"; %2へ条件分岐\"").arg(name, targetName);
    }
    QString row;
    row.reserve(name.size() + 8 + 2 + 4 * ChannelCount);
    row += QLatin1Char('"') + name + QStringLiteral("\",PRM,");
    appendHex(row, line[0], 2);
    for (int c = 0; c < ChannelCount; ++c) appendHex(row, LineWord(line, c), 4);
    return row;
}

void TCompiler::EncodeLines(QString& listing)
{
    MotionLines.assign(static_cast<size_t>(LineCount), TMotionLine{});
    listing.clear();
    rows_.clear();
    // t keeps the last target's line number; it is read only for rows with a target, where it was
    // just set.
    int32_t t = -1;
    for (int i = 0; i < LineCount; ++i) {
        const int32_t item = LineItem[i];
        const int32_t target = LineTarget[i];
        if (target != -1) {
            for (int j = 0; j < LineCount; ++j) {
                if (LineItem[j] == target) {
                    t = j;
                    break;
                }
            }
        }
        TMotionLine& line = MotionLines[i];
        if (item == LineJump) {
            line[0] = 0x01;
            for (int c = 0; c < ChannelCount; ++c) SetLineWord(line, c, static_cast<TChannelWord>(cwJump + t));
        } else if (item == LineEnd) {
            line[0] = 0x01;
            for (int c = 0; c < ChannelCount; ++c) SetLineWord(line, c, cwEnd);
        } else {
            const TChartItem& it = Doc.Items[item];
            if (target == -1) {
                line[0] = it.Speed;
                for (int c = 0; c < ChannelCount; ++c) SetLineWord(line, c, it.Prm[c]);
            } else {
                // A conditional jump: the item's condition code plus the
                // target line, modulo 0x10000.
                line[0] = 0x01;
                for (int c = 0; c < ChannelCount; ++c)
                    SetLineWord(line, c, static_cast<TChannelWord>(it.Prm[c] + t));
            }
        }
        rows_ << listingRow(i, t);
        listing += rows_.back();
        listing += QStringLiteral("\r\n");
    }
}

QString TCompiler::QvdRow(int lineIndex, const TMotionLine& line, bool trailingBlank)
{
    // Line index 0 gives "001", followed by the speed byte as two digits and each word as four,
    // single blanks between.
    QString row = QString::number(lineIndex + 1).rightJustified(3, QLatin1Char('0'));
    row.reserve(row.size() + 3 + 5 * ChannelCount + 1);
    row += QLatin1Char(' ');
    appendHex(row, line[0], 2);
    for (int c = 0; c < ChannelCount; ++c) {
        row += QLatin1Char(' ');
        appendHex(row, LineWord(line, c), 4);
    }
    if (trailingBlank) row += QLatin1Char(' ');
    return row;
}

QStringList TCompiler::ListingColumns(const QString& row)
{
    QStringList columns;
    QString field;
    bool quoted = false;
    // A quote only toggles quoting and is dropped, so ,END,,"; 終了" splits into "", "END", "" and
    // "; 終了".
    for (QChar ch : row) {
        if (ch == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (ch == QLatin1Char(',') && !quoted) {
            columns << field;
            field.clear();
        } else {
            field += ch;
        }
    }
    columns << field;
    return columns;
}

void TCompiler::showViews()
{
    Hooks.listClear();
    for (int r = 0; r < rows_.size(); ++r)
        Hooks.listAdd(QStringList{QString::number(r)} + ListingColumns(rows_[r]));
    Hooks.qvdClear();
    for (int i = 0; i < static_cast<int>(MotionLines.size()); ++i) Hooks.qvdAdd(QvdRow(i, MotionLines[i]));
}

bool TCompiler::AssembleMotion()
{
    // MotionLines, Listing and the views are rebuilt only after the walk succeeds, which is why a
    // failed compile keeps them.
    if (Doc.Items.empty()) return false;
    if (!CheckStartItem()) return false;
    const size_t n = Doc.Items.size();
    LineCount = 0;
    Visited.assign(n, 0);
    LineItem.assign(3 * n, 0);
    LineTarget.assign(3 * n, 0);
    if (!TraceChain(Doc.Start)) return false;
    EncodeLines(Listing);
    showViews();
    return true;
}
