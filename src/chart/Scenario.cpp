/*
 * Converts a chart into a scenario, a list of motion slot numbers, and moves it to and from a
 * board scenario slot. ConvertScenario walks from the start item along each item's next link,
 * recording each motion's slot in entries_ and its item in the line list. WriteScenario sends
 * entries_ one by one, then an end mark, then the slot header. ReadScenario fills the line list
 * with slot numbers read from the board. BuildScenarioChart turns that list into a chain of new
 * motion items, so it reads what ReadScenario leaves.
 */
#include "chart/Scenario.h"

#include "chart/Compiler.h"
#include "chart/MessageDialog.h"
#include "chart/SlotTransfer.h"
#include "protocol/Cmd.h"
#include "protocol/MotionCommands.h"
#include "protocol/SlotHeaders.h"

#include <QFontMetrics>
#include <QGuiApplication>

// ---- conversion ------------------------------------------------------------

void TScenario::failConversion()
{
    // Every failure once the walk has begun clears the shown list, the line count and the entries,
    // so a later WriteScenario finds nothing to write.
    Comp.Hooks.qvdClear();
    Comp.LineCount = 0;
    entries_.clear();
}

bool TScenario::ConvertScenario()
{
    // These checks run before the shown list is cleared, so this path leaves that list as it was.
    if (Doc.Items.empty() || !Comp.CheckStartItem()) {
        Comp.LineCount = 0;
        entries_.clear();
        return false;
    }
    const int n = int(Doc.Items.size());
    Comp.Hooks.qvdClear();
    Comp.LineCount = 0;
    // Visited and LineItem are sized to the item count. Each item is added at most once, so
    // LineCount never passes that size.
    Comp.Visited.assign(size_t(n), 0);
    Comp.LineItem.assign(size_t(n), 0);
    std::vector<uint8_t> entries;

    int32_t current = Doc.Start;
    for (;;) {
        const TChartItem& item = Doc.Items[size_t(current)];
        // Only motion references of M1..M80 go into a scenario: a slot byte
        // of 255 would end the board's list early, other items have no slot.
        if (item.Type != itMotion) {
            MsgBox(mkError, mbsOk, 0, 0, item.Name + QStringLiteral("はモーションではないのでシナリオに入れられません"));
            failConversion();
            return false;
        }
        if (!cmd::IsMotionSlot(item.Speed)) {
            MsgBox(mkError, mbsOk, 0, 0, item.Name + QStringLiteral("のモーション番号がM1～M80の範囲外です"));
            failConversion();
            return false;
        }
        // The line shows M and the one-based slot, then the item's name, so slot 0 appears as "M1
        // " followed by the name.
        Comp.Hooks.qvdAdd(QStringLiteral("M%1 ").arg(item.Speed + 1) + item.Name);
        Comp.Visited[size_t(current)] = 1;
        Comp.LineItem[size_t(Comp.LineCount)] = current;
        Comp.LineCount += 1;
        entries.push_back(item.Speed);

        int32_t next = -1, branch = -1;
        if (!Comp.GetItemLinks(current, next, branch)) {
            failConversion();
            return false;
        }
        // A next item already visited ends the walk, so a chain that loops back yields each motion
        // once instead of running forever.
        if (next < 0 || next >= n || Comp.Visited[size_t(next)]) break;
        current = next;
    }
    entries_ = std::move(entries);
    return true;
}

// ---- write -----------------------------------------------------------------

bool TScenario::WriteScenario(int s)
{
    const std::vector<uint8_t> entries = entries_;
    const QString dataName = Doc.DataName;
    if (!cmd::IsScenarioSlot(s)) return false;
    int n = int(entries.size());
    if (n == 0) return false;
    // MsgBox returns 6 for Yes, and any other answer leaves the board untouched. With Yes, only
    // the first MaxScenarioEntries entries are written.
    if (n > cmd::MaxScenarioEntries) {
        if (MsgBox(mkQuestion, mbsYesNo, 0, 0,
                   QStringLiteral("200個番目以降のモーションデータは書き込む\r\nことが出来ませんが構いませんでしょうか？")) != 6)
            return false;
        n = cmd::MaxScenarioEntries;
    }
    // The scenario number is the slot's offset from the first scenario slot.
    const uint8_t scenario = uint8_t(s - cmd::FirstScenarioSlot);
    for (int k = 0; k < n; ++k) {
        if (!cmd::WriteScenarioItem(true, scenario, uint8_t(k), entries[size_t(k)])) return false;
        Doc.Hooks.ShowStatus(QStringLiteral("%1個目書込みました").arg(k + 1));
    }
    // The end mark goes at position n, just after the last entry written.
    if (!cmd::WriteScenarioItem(true, scenario, uint8_t(n), cmd::ScenarioEnd)) return false;
    // Written last, after the end mark; value and control word stay.
    return cmd::UpdateSlotHeader(s, n, -1, -1, QByteArray(), slot::NameBytes(dataName));
}

// ---- read ------------------------------------------------------------------

bool TScenario::ReadScenario(int s)
{
    if (!cmd::IsScenarioSlot(s)) return false;
    QByteArray headerReply;
    if (!cmd::ReadSlotHeader(uint8_t(s), headerReply)) return false;
    const std::optional<cmd::TSlotHeader> header = cmd::TSlotHeader::Decode(headerReply);
    if (!header) return false;
    if (cmd::hooks().setTableRow) cmd::hooks().setTableRow(header->Encode(), s);
    const int count = header->Count;
    // An empty scenario returns false, but only after the table row has been updated.
    if (count == 0) return false;

    const uint8_t scenario = uint8_t(s - cmd::FirstScenarioSlot);
    std::vector<int32_t> entries(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        QByteArray reply;
        if (!cmd::ReadScenarioItem(scenario, uint8_t(k), reply)) return false;
        // Only the first reply byte is used. After a read, LineItem holds slot numbers rather than
        // item indices.
        entries[size_t(k)] = uint8_t(reply[0]);
    }

    Comp.LineCount = count;
    Comp.LineItem = entries;
    Doc.SetDataName(slot::HeaderDataName(*header));
    Doc.DataCtrl = header->Control;
    Comp.Hooks.qvdClear();
    for (int32_t entry : entries) Comp.Hooks.qvdAdd(QStringLiteral("M%1").arg(entry + 1));
    return true;
}

// ---- rebuild ---------------------------------------------------------------

int TScenario::textWidth(const QString& text) const
{
    // TextWidth, when set, replaces the font measure. Without a GUI application the width is 0,
    // and items get only the 20-pixel margin.
    if (TextWidth) return TextWidth(text);
    if (!qGuiApp) return 0;
    return QFontMetrics(QGuiApplication::font()).horizontalAdvance(text);
}

void TScenario::BuildScenarioChart()
{
    // Taking the smaller value keeps the loop inside LineItem even if LineCount is larger.
    const int n = std::min<int>(Comp.LineCount, int(Comp.LineItem.size()));
    if (n <= 0) return;

    // Names first: the header reads wait for the board, and the chart is
    // only touched once they are all done.
    std::vector<uint8_t> motionSlots(static_cast<size_t>(n));
    QStringList names;
    for (int i = 0; i < n; ++i) {
        // LineItem holds slot numbers here, as ReadScenario stores them, cut to one byte.
        const uint8_t slotNo = uint8_t(Comp.LineItem[size_t(i)] & 0xFF);
        motionSlots[size_t(i)] = slotNo;
        QString name;
        // A slot outside the slot range, or one whose header cannot be read, keeps an empty name
        // and shows as "M5 ".
        if (cmd::IsSlot(slotNo)) {
            QByteArray reply;
            if (cmd::ReadSlotHeader(slotNo, reply))
                if (const auto header = cmd::TSlotHeader::Decode(reply)) name = slot::HeaderName(*header);
        }
        names << QStringLiteral("M%1 ").arg(slotNo + 1) + name;
    }

    slot::ColumnLayout layout(Doc.Hooks.CanvasSize().height());
    // AppendItems returns the index of the first new item, and the new items go after the existing
    // ones.
    const int32_t first = Doc.AppendItems(n);
    for (int i = 0; i < n; ++i) {
        TChartItem& item = Doc.Items[size_t(first + i)];
        const QPoint place = layout.next();
        item.Selected = false;
        item.Left = place.x();
        item.Top = place.y();
        item.Color = 0xFFFFFF;
        item.Type = itMotion;
        item.Prm.fill(0);
        item.Speed = motionSlots[size_t(i)];
        item.Height = 30;
        item.Name = names[i];
        // The width is the name's text width plus a 20-pixel margin.
        item.Width = textWidth(item.Name) + 20;
    }
    // Making the first new item the start lets a later ConvertScenario walk the rebuilt chain from
    // its beginning.
    Doc.AppendChain(first, n, false);
    Doc.Start = first;
}
