// Scenario charts against the board simulator: conversion of the chart into
// the entry list, the write and its 200-entry question, reading back and the
// rebuilt chart, and the refusals and failures.

#include "DialogScript.h"
#include "SlotFixture.h"

#include "chart/Scenario.h"

#include <gtest/gtest.h>

using plat::mb::IdNo;
using plat::mb::IdOk;
using plat::mb::IdYes;

namespace {

// A chain of motion references with the given slots, linked in order from
// the start item.
void chain(TChartDocument& doc, const std::vector<int>& motions)
{
    for (size_t i = 0; i < motions.size(); ++i) {
        // Items stand in one column 40 pixels apart, and the index NewItem returns is used as the
        // item's place in Items.
        const int32_t k = doc.NewItem(10, int32_t(10 + 40 * i), itMotion);
        // Speed holds the motion slot of a motion reference, which conversion takes as the entry.
        doc.Items[size_t(k)].Speed = uint8_t(motions[i]);
        if (i > 0) {
            const int32_t l = doc.AppendLinks(1);
            // k - 1 is taken to be the previous item, which holds when NewItem hands out
            // consecutive indices from an empty document.
            doc.Links[size_t(l)].Origin = k - 1;
            doc.Links[size_t(l)].Final = k;
        }
    }
    // Start is fixed at index 0, so the chain must be built into an empty document.
    doc.Start = 0;
}

} // namespace

TEST(Scenario, MainLinkBackToAnEarlierItemEndsTheList)
{
    TChartDocument doc;
    TCompiler comp(doc);
    TScenario scen(comp, doc);
    chain(doc, {1, 2});
    // A main link from the second item back to the first; conversion stops at it instead of
    // looping, giving entries 1 and 2 only.
    const int32_t l = doc.AppendLinks(1);
    doc.Links[size_t(l)].Origin = 1;
    doc.Links[size_t(l)].Final = 0;
    ASSERT_TRUE(scen.ConvertScenario());
    EXPECT_EQ(comp.LineCount, 2);
    EXPECT_EQ(scen.Entries(), (std::vector<uint8_t>{1, 2}));
}

TEST(Scenario, RebuildLaysOutThirteenEntriesInTwoColumns)
{
    TChartDocument doc;
    TCompiler comp(doc);
    TScenario scen(comp, doc);
    // A fixed text width of 30 makes each item 30 + 20 = 50 wide, as checked below.
    scen.TextWidth = [](const QString&) { return 30; };
    comp.LineCount = 13;
    comp.LineItem = std::vector<int32_t>(13, 200);  // no board slot: no exchange
    scen.BuildScenarioChart();
    ASSERT_EQ(doc.Items.size(), 13u);
    // Twelve items fill a column from top 5 in steps of 40; the thirteenth starts a second column
    // at left 75, back at top 5.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(doc.Items[size_t(i)].Left, 5);
        EXPECT_EQ(doc.Items[size_t(i)].Top, 5 + 40 * i);
    }
    EXPECT_EQ(doc.Items[12].Left, 75);
    EXPECT_EQ(doc.Items[12].Top, 5);
    EXPECT_EQ(doc.Items[0].Width, 50);
    // Consecutive items are linked, giving 13 - 1 = 12 links.
    EXPECT_EQ(doc.Links.size(), 12u);
}

using boardsim::Bytes;
using boardsim::Fault;

namespace {
// Wraps a request body as the simulator frames it, so logged requests can be compared whole.
Bytes frame(Bytes b) { return boardsim::BoardSim::frame(std::move(b)); }
} // namespace

TEST(Scenario, ThreeEntriesConvertWriteAndReadBack)
{
    SlotFixture s;
    ASSERT_TRUE(s.ready());
    chain(s.doc, {3, 7, 3});
    s.doc.Items[0].Name = QStringLiteral("A");
    s.doc.Items[1].Name = QStringLiteral("B");
    s.doc.Items[2].Name = QStringLiteral("C");
    s.doc.DataName = QStringLiteral("SCN");
    // Slot 80 already holds a header whose control word 0x1234 the write must keep while it
    // replaces the count and the name.
    s.sim().setSlotHeader(80, SlotFixture::header(9, {1, 2, 3, 4}, 0x1234, "OLD"));
    s.sim().setSlotHeader(3, SlotFixture::header(1, {}, 0xFFFF, "walk"));
    // The quote in this name must come through into the rebuilt item's name unchanged.
    s.sim().setSlotHeader(7, SlotFixture::header(1, {}, 0xFFFF, "wave\"hand"));
    // Clearing the log keeps the setup out of the request counts below.
    s.sim().clearLog();

    ASSERT_TRUE(s.scen.ConvertScenario());
    // Each row numbers the slot from 1, so slot 3 shows as M4, followed by the item's name.
    EXPECT_EQ(s.qvd, (QStringList{QStringLiteral("M4 A"), QStringLiteral("M8 B"), QStringLiteral("M4 C")}));
    EXPECT_EQ(s.comp.LineCount, 3);
    // LineItem maps each entry back to the chart item it came from.
    EXPECT_EQ(std::vector<int32_t>(s.comp.LineItem.begin(), s.comp.LineItem.begin() + 3),
              (std::vector<int32_t>{0, 1, 2}));

    ASSERT_TRUE(s.scen.WriteScenario(80)) << s.sim().dump();
    // Four entry requests: one for each of the three entries, plus a closing 0xFF entry at
    // position 3.
    const std::vector<Bytes> entries = s.requests(0xF8);
    ASSERT_EQ(entries.size(), 4u);
    // The third byte is the slot less 80 (0 here, 4 for slot 84 below), the fourth is the entry
    // position and the last is the entry's motion slot.
    EXPECT_EQ(entries[0], frame({0xF8, 0x01, 0x00, 0x00, 0x03}));
    EXPECT_EQ(entries[1], frame({0xF8, 0x01, 0x00, 0x01, 0x07}));
    EXPECT_EQ(entries[2], frame({0xF8, 0x01, 0x00, 0x02, 0x03}));
    EXPECT_EQ(entries[3], frame({0xF8, 0x01, 0x00, 0x03, 0xFF}));
    // The header is read with 0xF5 before 0xF6 writes it back, after all the entries.
    EXPECT_EQ(s.opcodes(), (std::vector<int>{0xF8, 0xF8, 0xF8, 0xF8, 0xF5, 0xF6}));
    // The header comes last; its value and control word stay as they were.
    const Bytes header = s.sim().slotHeader(80);
    // The count byte is the number of entries, not counting the end mark.
    EXPECT_EQ(header[0], 3);
    EXPECT_EQ(header[8], 0x12);
    EXPECT_EQ(header[9], 0x34);
    EXPECT_EQ(std::string(header.begin() + 10, header.begin() + 13), "SCN");
    EXPECT_EQ(s.status.last(), QStringLiteral("3個目書込みました"));

    // Read it back into an empty scenario chart.
    s.doc.ClearChart();
    s.doc.DataName = QStringLiteral("other");
    s.doc.DataCtrl = 1;
    s.comp.LineItem.clear();
    s.fixture.tableRows.clear();
    s.sim().clearLog();
    ASSERT_TRUE(s.scen.ReadScenario(80)) << s.sim().dump();
    EXPECT_EQ(s.comp.LineCount, 3);
    // After a read, LineItem holds the entries' slot numbers rather than item indices.
    EXPECT_EQ(s.comp.LineItem, (std::vector<int32_t>{3, 7, 3}));
    EXPECT_EQ(s.doc.DataName, QStringLiteral("SCN"));
    EXPECT_EQ(s.doc.DataCtrl, 0x1234);
    EXPECT_EQ(s.captions.last(), QStringLiteral("EDIT SCN"));
    // The rows now show only the slot label, since no item names are known yet.
    EXPECT_EQ(s.qvd, (QStringList{QStringLiteral("M4"), QStringLiteral("M8"), QStringLiteral("M4")}));
    ASSERT_EQ(s.fixture.tableRows.size(), 1);
    EXPECT_EQ(s.fixture.tableRows[0].first, 80);

    s.doc.Kind = ckScenario;
    // The rebuild asks the board for each entry's header to name the items.
    s.scen.BuildScenarioChart();
    ASSERT_EQ(s.doc.Items.size(), 3u);
    const QString names[] = {QStringLiteral("M4 walk"), QStringLiteral("M8 wave\"hand"), QStringLiteral("M4 walk")};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TChartItem& item = s.doc.Items[size_t(i)];
        EXPECT_EQ(item.Type, itMotion);
        EXPECT_EQ(item.Name, names[i]);
        // The width follows the name at 6 pixels per character plus 20; for example, "M4 walk" is
        // 7 * 6 + 20 = 62.
        EXPECT_EQ(item.Width, int(names[i].size()) * 6 + 20);
        EXPECT_EQ(item.Height, 30);
        EXPECT_EQ(item.Left, 5);
        EXPECT_EQ(item.Top, 5 + 40 * i);
        EXPECT_EQ(item.Color, 0xFFFFFF);
    }
    EXPECT_EQ(s.doc.Items[1].Speed, 7);
    ASSERT_EQ(s.doc.Links.size(), 2u);
    EXPECT_EQ(s.doc.Links[1].Origin, 1);
    EXPECT_EQ(s.doc.Links[1].Final, 2);
    EXPECT_EQ(s.doc.Links[1].Kind, lkMain);
    EXPECT_EQ(s.doc.Start, 0);
    // One header request comes from the read and one per entry from the rebuild, with the repeated
    // slot 3 asked for twice.
    EXPECT_EQ(s.requests(0xF5).size(), 1u + 3u);

    // Converting the rebuilt chart gives the same entries again.
    ASSERT_TRUE(s.scen.ConvertScenario());
    EXPECT_EQ(s.scen.Entries(), (std::vector<uint8_t>{3, 7, 3}));
}

TEST(Scenario, ItemsThatAreNoMotionOfM1ToM80AreRefusedByName)
{
    struct Case {
        TItemType type;
        int slot;
    };
    // A pose item, slot 80 (M81, past M1..M80, which are slots 0..79) and slot 255 are each
    // refused.
    const Case cases[] = {{itPose, 3}, {itMotion, 80}, {itMotion, 255}};
    SlotFixture s;
    ASSERT_TRUE(s.ready());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        s.doc.ClearChart();
        chain(s.doc, {3, 4});
        s.doc.Items[1].Type = c.type;
        s.doc.Items[1].Speed = uint8_t(c.slot);
        s.doc.Items[1].Name = QStringLiteral("BAD");
        DialogScript script;
        script.expect(plat::DialogKind::Message, [](const plat::DialogRequest& r) {
            EXPECT_EQ(r.title, QStringLiteral("エラー"));
            // The error box names the offending item first.
            EXPECT_TRUE(r.text.startsWith(QStringLiteral("BAD"))) << r.text.toStdString();
            plat::DialogAnswer a;
            a.result = IdOk;
            return a;
        });
        EXPECT_FALSE(s.scen.ConvertScenario());
        EXPECT_TRUE(script.done());
        EXPECT_EQ(s.comp.LineCount, 0);
        EXPECT_TRUE(s.qvd.isEmpty());
        // Nothing is left to write.
        EXPECT_FALSE(s.scen.WriteScenario(81));
        EXPECT_TRUE(s.opcodes().empty());
    }
}

TEST(Scenario, TwoHundredEntriesAskAndWriteTheFirst199)
{
    SlotFixture s;
    ASSERT_TRUE(s.ready());
    std::vector<int> motions;
    // Slots cycle through 0..79, so every entry is a valid motion.
    for (int i = 0; i < 200; ++i) motions.push_back(i % 80);
    chain(s.doc, motions);
    ASSERT_TRUE(s.scen.ConvertScenario());
    const QString question =
        QStringLiteral("200個番目以降のモーションデータは書き込む\r\nことが出来ませんが構いませんでしょうか？");
    {
        DialogScript script;
        // Answering no stops the write before any exchange.
        script.expectMessage(QStringLiteral("確認"), question, IdNo);
        EXPECT_FALSE(s.scen.WriteScenario(84));
        EXPECT_TRUE(script.done());
        EXPECT_TRUE(s.opcodes().empty());
    }
    DialogScript script;
    script.expectMessage(QStringLiteral("確認"), question, IdYes);
    ASSERT_TRUE(s.scen.WriteScenario(84)) << s.sim().dump();
    // 199 entries plus the end mark at position 199 make 200 requests; the 200th entry and any
    // after it are dropped.
    EXPECT_EQ(s.requests(0xF8).size(), 200u);
    EXPECT_EQ(s.requests(0xF8).back(), frame({0xF8, 0x01, 0x04, 199, 0xFF}));
    EXPECT_EQ(s.sim().scenarioEntry(4, 198), 198 % 80);
    EXPECT_EQ(s.sim().scenarioEntry(4, 199), 255);
    // The count byte holds 199, the entries actually written.
    EXPECT_EQ(s.sim().slotHeader(84)[0], 199);
}

TEST(Scenario, WriteSendsWhatTheConversionFound)
{
    // The chart is emptied between the conversion and the write, as a
    // deletion handled while the board is put to sleep would.
    SlotFixture s;
    ASSERT_TRUE(s.ready());
    chain(s.doc, {10, 11});
    ASSERT_TRUE(s.scen.ConvertScenario());
    s.doc.ClearChart();
    // The write sends the entries kept by ConvertScenario, not the chart, which ClearChart has
    // emptied.
    ASSERT_TRUE(s.scen.WriteScenario(82));
    EXPECT_EQ(s.sim().scenarioEntry(2, 0), 10);
    EXPECT_EQ(s.sim().scenarioEntry(2, 1), 11);
    // The end mark 255 follows the two entries, at position 2.
    EXPECT_EQ(s.sim().scenarioEntry(2, 2), 255);
}

TEST(Scenario, ReadChecksEntriesAndGivesEmptyNamesForFailedHeaders)
{
    SlotFixture s;
    ASSERT_TRUE(s.ready());
    s.sim().setSlotHeader(81, SlotFixture::header(3, {}, 0xFFFF, "S"));
    s.sim().setScenarioEntry(1, 0, 5);
    s.sim().setScenarioEntry(1, 1, 90);  // no slot of the board
    s.sim().setScenarioEntry(1, 2, 6);
    s.sim().setSlotHeader(5, SlotFixture::header(1, {}, 0xFFFF, "five"));
    s.sim().setSlotHeader(6, SlotFixture::header(1, {}, 0xFFFF, "six"));
    ASSERT_TRUE(s.scen.ReadScenario(81));
    // Clearing the log after the read makes the fault count start with the rebuild's header
    // requests.
    s.sim().clearLog();
    // The header of slot 6 comes back with a wrong check byte.
    s.faultAt(2, Fault::badCheck(0xF5));
    s.doc.ClearChart();
    s.scen.BuildScenarioChart();
    ASSERT_EQ(s.doc.Items.size(), 3u);
    // A name is the slot plus one and the header's name; a failed header leaves an empty name
    // after the space, and slot 90 is named without asking.
    EXPECT_EQ(s.doc.Items[0].Name, QStringLiteral("M6 five"));
    EXPECT_EQ(s.doc.Items[1].Name, QStringLiteral("M91 "));
    EXPECT_EQ(s.doc.Items[2].Name, QStringLiteral("M7 "));
    EXPECT_EQ(s.doc.Items[1].Speed, 90);
    // Slot 90 was never asked for.
    const std::vector<Bytes> asked = s.requests(0xF5);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0][1], 5);
    EXPECT_EQ(asked[1][1], 6);
}

namespace {
struct ReadFault {
    const char* name;
    int k;  // 1 the header, 2.. the entries
    Fault fault;
};
// A read's first exchange is the header and the entries follow, so k 4 is the last of the three
// entries.
const ReadFault readFaults[] = {
    {"SilentHeader", 1, Fault::silent()},
    {"ShortHeader", 1, Fault::shortBy(1)},
    {"BadCheckHeader", 1, Fault::badCheck()},
    {"SilentFirstEntry", 2, Fault::silent()},
    {"ShortSecondEntry", 3, Fault::shortBy(1)},
    {"BadCheckLastEntry", 4, Fault::badCheck()},
};
// gtest prints a parameter through PrintTo, which keeps failure messages to the case name.
void PrintTo(const ReadFault& c, std::ostream* os) { *os << c.name; }
} // namespace

class ScenarioReadFault : public ::testing::TestWithParam<ReadFault> {};

TEST_P(ScenarioReadFault, LeavesNameControlWordAndEntriesAsTheyWere)
{
    SlotFixture s;
    ASSERT_TRUE(s.ready());
    // The document and compiler state is set apart from the board's, so any partial take-over
    // would show.
    s.sim().setSlotHeader(83, SlotFixture::header(3, {}, 0x0505, "BOARD"));
    for (int k = 0; k < 3; ++k) s.sim().setScenarioEntry(3, k, uint8_t(k));
    s.doc.DataName = QStringLiteral("KEEP");
    s.doc.DataCtrl = 42;
    s.comp.LineCount = 1;
    s.comp.LineItem = {9};
    s.sim().clearLog();
    s.faultAt(GetParam().k, GetParam().fault);

    // Every fault makes the read fail and leaves the name, the control word and the entries
    // unchanged, even when only the last entry fails.
    EXPECT_FALSE(s.scen.ReadScenario(83));
    EXPECT_EQ(s.doc.DataName, QStringLiteral("KEEP"));
    EXPECT_EQ(s.doc.DataCtrl, 42);
    EXPECT_EQ(s.comp.LineCount, 1);
    EXPECT_EQ(s.comp.LineItem, std::vector<int32_t>{9});
    EXPECT_TRUE(s.captions.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(AtExchange, ScenarioReadFault, ::testing::ValuesIn(readFaults),
                         [](const ::testing::TestParamInfo<ReadFault>& info) { return std::string(info.param.name); });

namespace {
struct WriteFault {
    const char* name;
    int k;  // 1..3 the entries, 4 the end mark, 5 header read, 6 header write
    Fault fault;
    // The entry requests the board logged before the failure stopped the write.
    int entryRequests;
};
// With three entries, k 4 is the end mark, and k 5 and 6 come after all four entry requests.
const WriteFault writeFaults[] = {
    {"SilentFirstEntry", 1, Fault::silent(), 0},
    {"ShortSecondEntry", 2, Fault::shortBy(1), 2},
    {"SilentEndMark", 4, Fault::silent(), 3},
    {"BadCheckHeaderRead", 5, Fault::badCheck(), 4},
    {"ShortHeaderWrite", 6, Fault::shortBy(1), 4},
};
void PrintTo(const WriteFault& c, std::ostream* os) { *os << c.name; }
} // namespace

class ScenarioWriteFault : public ::testing::TestWithParam<WriteFault> {};

TEST_P(ScenarioWriteFault, FailsAndWritesNoHeaderBeforeTheEndMark)
{
    SlotFixture s;
    ASSERT_TRUE(s.ready());
    chain(s.doc, {1, 2, 3});
    ASSERT_TRUE(s.scen.ConvertScenario());
    s.sim().clearLog();
    s.faultAt(GetParam().k, GetParam().fault);
    EXPECT_FALSE(s.scen.WriteScenario(80));
    EXPECT_EQ(s.requests(0xF8).size(), size_t(GetParam().entryRequests)) << s.sim().dump();
    // The header must stay unwritten only for faults up to the end mark; from the header read on,
    // 0xF6 is not checked.
    if (GetParam().k <= 4) {
        EXPECT_TRUE(s.requests(0xF6).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(AtExchange, ScenarioWriteFault, ::testing::ValuesIn(writeFaults),
                         [](const ::testing::TestParamInfo<WriteFault>& info) { return std::string(info.param.name); });
