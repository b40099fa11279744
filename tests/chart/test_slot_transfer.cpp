// Motion slot transfer against the board simulator: the exact exchange of a
// write, long motions and their continuation slots, reading back into the
// same chart, and every failure part-way leaving the program as it was.

#include "DialogScript.h"
#include "SlotFixture.h"

#include "chart/ChannelWords.h"
#include "chart/Compiler.h"
#include "chart/SlotTransfer.h"
#include "protocol/Cmd.h"

#include <gtest/gtest.h>

using boardsim::Bytes;
using boardsim::Copy;
using boardsim::Fault;
using plat::mb::IdNo;
using plat::mb::IdOk;
using plat::mb::IdYes;

namespace {

// L lines: L-1 pose lines with distinct words, then an END line.
std::vector<TMotionLine> motion(int L)
{
    std::vector<TMotionLine> lines;
    // First argument 10 + i and word 0x1000 + i keep every line distinct, so a misplaced line
    // shows.
    for (int i = 0; i + 1 < L; ++i) lines.push_back(SlotFixture::line(uint8_t(10 + i), TChannelWord(0x1000 + i)));
    lines.push_back(SlotFixture::line(1, cwEnd));
    return lines;
}

Bytes frame(Bytes b) { return boardsim::BoardSim::frame(std::move(b)); }

Bytes cat(Bytes a, const Bytes& b)
{
    // Appends b to the copy of a and returns it.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

QString longQuestion(const QString& labels)
{
    // labels lists the continuation slots, such as M2 or M7,M8.
    return QStringLiteral("書き込むデータが30個以上なので\r\n") + labels +
           QStringLiteral("のデータが消去されますが構いませんですか？");
}

// A motion stored on the board as the write leaves it.
void storeMotion(SlotFixture& s, int slot, const std::vector<TMotionLine>& lines, const std::string& name, int ctrl)
{
    // The header's count is the number of lines, and each line goes into the stored copy of the
    // slot.
    s.sim().setSlotHeader(slot, SlotFixture::header(int(lines.size()), {3, 14, 9, 5}, ctrl, name));
    for (size_t i = 0; i < lines.size(); ++i)
        s.sim().setMotionLine(Copy::Stored, slot, int(i), SlotFixture::bytes(lines[i]));
    // Clearing the log keeps the setup out of the request counts.
    s.sim().clearLog();
}

} // namespace

TEST(SlotTransferWrite, ShortMotionSendsHeaderThenEachLine)
{
    SlotFixture s;
    ASSERT_TRUE(s.ready());
    s.comp.MotionLines = {SlotFixture::line(100, 0x4000), SlotFixture::line(1, cwEnd)};
    s.doc.DataName = QStringLiteral("TEST");
    s.doc.DataCtrl = 0x1234;

    ASSERT_TRUE(s.xfer.WriteMotion(3)) << s.sim().dump();

    const std::vector<Bytes> req = [&] {
        std::vector<Bytes> r;
        for (const auto& e : s.sim().entries(boardsim::LogKind::Request)) r.push_back(e.bytes);
        return r;
    }();
    ASSERT_EQ(req.size(), 4u) << s.sim().dump();
    // The write begins by reading the slot's header with 0xF5.
    EXPECT_EQ(req[0], frame({0xF5, 0x03}));
    // The header: count 2, value 0, today's date, control word, name.
    ASSERT_EQ(req[1].size(), 3u + 42u + 1u);
    // The date changes from day to day, so it is lifted from the request and only checked to hold
    // no 0xFF byte.
    const Bytes date(req[1].begin() + 7, req[1].begin() + 11);
    for (uint8_t b : date) EXPECT_NE(b, 0xFF);
    EXPECT_EQ(req[1], frame(cat({0xF6, 0x01, 0x03}, SlotFixture::header(2, date, 0x1234, "TEST"))));
    // The lines follow the header in order, each with its index as the last argument byte.
    EXPECT_EQ(req[2], frame(cat({0xFD, 0x03, 0x03, 0x00}, SlotFixture::bytes(s.comp.MotionLines[0]))));
    EXPECT_EQ(req[3], frame(cat({0xFD, 0x03, 0x03, 0x01}, SlotFixture::bytes(s.comp.MotionLines[1]))));
    // Every reply except the one to the header read is the single byte 0x06.
    for (const auto& e : s.sim().entries(boardsim::LogKind::Reply)) {
        if (e.opcode != 0xF5) {
            EXPECT_EQ(e.bytes, Bytes{0x06});
        }
    }

    // One status for the header, then one per line, counted from 1.
    EXPECT_EQ(s.status, (QStringList{QStringLiteral("ＰＣＴを書き込ました"), QStringLiteral("1個目書込みました"),
                                     QStringLiteral("2個目書込みました")}));
    ASSERT_EQ(s.fixture.tableRows.size(), 1);
    EXPECT_EQ(s.fixture.tableRows[0].first, 3);
    // The table row for slot 3 shows the count byte 2.
    EXPECT_EQ(uint8_t(s.fixture.tableRows[0].second[0]), 2);
    EXPECT_EQ(s.sim().motionLine(Copy::Stored, 3, 1), SlotFixture::bytes(SlotFixture::line(1, cwEnd)));
}

TEST(SlotTransferWrite, LongMotionWritesContinuationHeaderBeforeAnyLine)
{
    SlotFixture s;
    ASSERT_TRUE(s.ready());
    // 45 lines need the own slot plus one continuation slot, M2 (slot 1), as the question says.
    s.comp.MotionLines = motion(45);
    s.doc.DataName = QStringLiteral("LONG");
    s.doc.DataCtrl = 7;
    DialogScript script;
    script.expectMessage(QStringLiteral("確認"), longQuestion(QStringLiteral("M2")), IdYes);

    ASSERT_TRUE(s.xfer.WriteMotion(0)) << s.sim().dump();
    EXPECT_TRUE(script.done());

    // Both headers are read and written before any line: the own slot first, then the continuation
    // slot.
    std::vector<int> expected{0xF5, 0xF6, 0xF5, 0xF6};
    expected.insert(expected.end(), 45, 0xFD);
    EXPECT_EQ(s.opcodes(), expected);
    const Bytes own = s.sim().slotHeader(0);
    EXPECT_EQ(own[0], 45);
    // The continuation header has count 0, no date, control word 0xFFFF and, as its name, the
    // owning slot's label with the motion's name.
    EXPECT_EQ(s.sim().slotHeader(1), SlotFixture::header(0, {}, 0xFFFF, "M1:LONG"));
    for (int i = 0; i < 45; ++i)
        ASSERT_EQ(s.sim().motionLine(Copy::Stored, 0, i), SlotFixture::bytes(s.comp.MotionLines[size_t(i)])) << i;
    EXPECT_EQ(s.status.last(), QStringLiteral("45個目書込みました"));
    // One header status plus 45 line statuses.
    EXPECT_EQ(s.status.size(), 46);
}

TEST(SlotTransferWrite, LongOrMisfitMotionAsksOrRefusesBeforeAnyExchange)
{
    struct Case {
        int lines, slot;
        QString caption;
        QString labels;  // the continuation slots the question lists
    };
    const QString ask = QStringLiteral("確認"), refuse = QStringLiteral("エラー");
    // In these cases, 30 or 45 lines take one continuation slot and 60 or 61 take two, counted
    // from the slot after the target.
    const Case cases[] = {
        {30, 5, ask, QStringLiteral("M7")},
        {61, 5, ask, QStringLiteral("M7,M8")},
        {30, 78, ask, QStringLiteral("M80")},  // the last continuation slot that fits
        {45, 79, refuse, {}},                   // a continuation slot would be S1
        {60, 78, refuse, {}},                   // two continuation slots, past M80
        {256, 0, refuse, {}},                   // more lines than the header's count byte holds
    };
    SlotFixture s;
    ASSERT_TRUE(s.ready());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        s.comp.MotionLines = motion(c.lines);
        DialogScript script;
        // Answering no to the question and acknowledging the refusal must both end the write with
        // no exchange at all.
        if (c.caption == ask)
            script.expectMessage(ask, longQuestion(c.labels), IdNo);
        else
            script.expectMessage(refuse, IdOk);
        EXPECT_FALSE(s.xfer.WriteMotion(c.slot));
        EXPECT_TRUE(script.done());
        EXPECT_TRUE(s.opcodes().empty()) << s.sim().dump();
    }

    // 29 lines take one slot: no question.
    s.comp.MotionLines = motion(29);
    EXPECT_TRUE(s.xfer.WriteMotion(5)) << s.sim().dump();
    // No question: the header read and write, then the 29 lines.
    EXPECT_EQ(s.opcodes().size(), 2u + 29u);
}

TEST(SlotTransferWrite, SendsTheProgramAsItWasWhenTheWriteBegan)
{
    // A compilation handled while a line waits for its answer replaces
    // MotionLines; the write goes on with the lines it started with.
    SlotFixture s;
    ASSERT_TRUE(s.ready());
    const std::vector<TMotionLine> original = motion(5);
    s.comp.MotionLines = original;
    // The write calls the status hook as it goes, so replacing MotionLines here changes them while
    // the write is under way.
    s.doc.Hooks.showStatus = [&](const QString&) { s.comp.MotionLines = motion(2); };

    ASSERT_TRUE(s.xfer.WriteMotion(4));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s.sim().motionLine(Copy::Stored, 4, i), SlotFixture::bytes(original[size_t(i)])) << i;
    // The header still counts the 5 lines the write started with.
    EXPECT_EQ(s.sim().slotHeader(4)[0], 5);
}

TEST(SlotTransferRead, ReadsBackIntoTheSameChartAndRecompilesToTheSameLines)
{
    SlotFixture s;
    ASSERT_TRUE(s.ready());
    TChartDocument& doc = s.doc;
    // Placed where the rebuild lays items out: one column from (5, 5), 40
    // pixels apart, in line order A, B, C, D.
    const int32_t a = doc.NewItem(5, 5, itPose);
    const int32_t b = doc.NewItem(5, 45, itBranch);
    const int32_t c = doc.NewItem(5, 85, itMixing);
    const int32_t d = doc.NewItem(5, 125, itSetting);
    ASSERT_EQ(d, 3);
    doc.Items[size_t(a)].Speed = 50;
    // Pose A carries 24 distinct channel words, so any mix-up of Prm in the round trip would show.
    for (int i = 0; i < 24; ++i) doc.Items[size_t(a)].Prm[size_t(i)] = TChannelWord(0x4000 + i);
    doc.Items[size_t(c)].Prm.fill(cwMixAd1P + 5);
    doc.Start = a;
    const auto link = [&](TLinkKind kind, int32_t from, int32_t to) {
        const int32_t k = doc.AppendLinks(1);
        doc.Links[size_t(k)].Kind = kind;
        doc.Links[size_t(k)].Origin = from;
        doc.Links[size_t(k)].Final = to;
    };
    // A leads to B, B to C and C back to A on the main path, with a branch from B to D.
    link(lkMain, a, b);
    link(lkMain, b, c);
    link(lkBranch, b, d);
    link(lkMain, c, a);
    ASSERT_TRUE(s.comp.AssembleMotion());
    const std::vector<TMotionLine> compiled = s.comp.MotionLines;
    ASSERT_EQ(compiled.size(), 6u);  // A, B (CPJ), C, JMP A, D, END
    // A copy of the chart, to compare the rebuild against.
    const TChartDocument original = doc;
    doc.DataName = QStringLiteral("ROUND");
    doc.DataCtrl = 777;
    ASSERT_TRUE(s.xfer.WriteMotion(2));

    // Resets what the read should restore.
    doc.DataName = QStringLiteral("other");
    doc.DataCtrl = 1;
    s.comp.MotionLines.clear();
    s.fixture.tableRows.clear();
    ASSERT_TRUE(s.xfer.ReadMotion(2)) << s.sim().dump();
    EXPECT_EQ(s.comp.MotionLines, compiled);
    EXPECT_EQ(doc.DataName, QStringLiteral("ROUND"));
    EXPECT_EQ(doc.DataCtrl, 777);
    EXPECT_EQ(s.captions.last(), QStringLiteral("EDIT ROUND"));
    ASSERT_EQ(s.qvd.size(), 6);
    EXPECT_EQ(s.qvd[5], TCompiler::QvdRow(5, compiled[5], true));
    // The last row, for the END line, ends in FFFF.
    EXPECT_TRUE(s.qvd[5].endsWith(QStringLiteral("FFFF ")));
    ASSERT_EQ(s.fixture.tableRows.size(), 1);
    EXPECT_EQ(s.status.last(), QStringLiteral("6個目読み込みました"));

    doc.ClearChart();
    doc.Kind = ckMotion;
    // The rebuild from the read lines should place each item exactly where its original stands.
    s.xfer.BuildMotionChart();
    ASSERT_EQ(doc.Items.size(), original.Items.size());
    for (size_t i = 0; i < doc.Items.size(); ++i) {
        SCOPED_TRACE(i);
        const TChartItem& x = doc.Items[i];
        const TChartItem& y = original.Items[i];
        EXPECT_EQ(x.Left, y.Left);
        EXPECT_EQ(x.Top, y.Top);
        EXPECT_EQ(x.Width, y.Width);
        EXPECT_EQ(x.Height, y.Height);
        EXPECT_EQ(x.Color, y.Color);
        EXPECT_EQ(x.Type, y.Type);
        EXPECT_EQ(x.Prm, y.Prm);
        EXPECT_EQ(x.Speed, y.Speed);
        EXPECT_EQ(x.Name, y.Name);
    }
    ASSERT_EQ(doc.Links.size(), original.Links.size());
    for (size_t i = 0; i < doc.Links.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(doc.Links[i].Kind, original.Links[i].Kind);
        EXPECT_EQ(doc.Links[i].Origin, original.Links[i].Origin);
        EXPECT_EQ(doc.Links[i].Final, original.Links[i].Final);
    }
    EXPECT_EQ(doc.Start, 0);

    s.comp.MotionLines.clear();
    ASSERT_TRUE(s.comp.AssembleMotion());
    // Recompiling the rebuilt chart reproduces the same six lines.
    EXPECT_EQ(s.comp.MotionLines, compiled);
}

TEST(SlotTransferRead, EmptySlotIsAFailureThatChangesNothing)
{
    SlotFixture s;
    ASSERT_TRUE(s.ready());
    // A cleared header marks the slot as empty.
    s.sim().setSlotHeader(6, boardsim::BoardSim::clearedHeader());
    s.comp.MotionLines = motion(3);
    s.doc.DataName = QStringLiteral("KEEP");

    EXPECT_FALSE(s.xfer.ReadMotion(6));
    EXPECT_EQ(s.comp.MotionLines, motion(3));
    EXPECT_EQ(s.doc.DataName, QStringLiteral("KEEP"));
    EXPECT_TRUE(s.captions.isEmpty());
    // Only the header read happens; no line is asked for.
    EXPECT_EQ(s.opcodes(), std::vector<int>{0xF5});
}

// ---- failures at the k-th exchange ------------------------------------------

namespace {
struct FaultCase {
    const char* name;
    bool write;   // a write of 45 lines to M1, else a read of them
    int k;        // the exchange that fails, from 1
    Fault fault;
    // Line requests counted: 0xFD for a write, 0xFC for a read.
    int lineRequests;  // motion-line requests the board got
};

// Write exchanges: 1 F5 M1, 2 F6 M1, 3 F5 M2, 4 F6 M2, 5.. a line each.
// Read exchanges: 1 F5 M1, 2.. a line each.
const FaultCase faultCases[] = {
    {"WriteSilentOwnHeader", true, 1, Fault::silent(), 0},
    {"WriteSilentContinuationHeader", true, 3, Fault::silent(), 0},
    {"WriteBadCheckContinuationHeader", true, 3, Fault::badCheck(), 0},
    {"WriteShortContinuationAck", true, 4, Fault::shortBy(1), 0},
    {"WriteShortThirdLine", true, 7, Fault::shortBy(1), 3},
    {"WriteSilentLastLine", true, 49, Fault::silent(), 44},
    {"ReadSilentHeader", false, 1, Fault::silent(), 0},
    {"ReadShortHeader", false, 1, Fault::shortBy(1), 0},
    {"ReadBadCheckHeader", false, 1, Fault::badCheck(), 0},
    {"ReadSilentFirstLine", false, 2, Fault::silent(), 0},
    {"ReadShortLine19", false, 20, Fault::shortBy(1), 19},
    {"ReadBadCheckLastLine", false, 46, Fault::badCheck(), 45},
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
} // namespace

class SlotTransferFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SlotTransferFault, FailsAndLeavesTheProgramAsItWas)
{
    const FaultCase& c = GetParam();
    SlotFixture s;
    ASSERT_TRUE(s.ready());
    const std::vector<TMotionLine> before = motion(4);
    const std::vector<TMotionLine> onBoard = motion(45);
    s.doc.DataName = QStringLiteral("KEEP");
    s.doc.DataCtrl = 42;
    DialogScript script;

    if (c.write) {
        s.comp.MotionLines = onBoard;
        // A 45-line write to M1 asks the continuation question first; answering yes lets it reach
        // the faulted exchange.
        script.expectMessage(QStringLiteral("確認"), IdYes);
        s.faultAt(c.k, c.fault);
        EXPECT_FALSE(s.xfer.WriteMotion(0));
        EXPECT_TRUE(script.done());
        // For example, k 49 is the 45th line, and the silent fault there leaves 44 line requests
        // in the log.
        EXPECT_EQ(s.requests(0xFD).size(), size_t(c.lineRequests)) << s.sim().dump();
    } else {
        // For the reads, the board holds 45 lines in slot 0 under another name and control word.
        storeMotion(s, 0, onBoard, "BOARD", 0x0102);
        s.comp.MotionLines = before;
        s.faultAt(c.k, c.fault);
        EXPECT_FALSE(s.xfer.ReadMotion(0));
        EXPECT_EQ(s.requests(0xFC).size(), size_t(c.lineRequests)) << s.sim().dump();
        EXPECT_EQ(s.comp.MotionLines, before);
        EXPECT_TRUE(s.captions.isEmpty());
        if (c.k == 1) {
            EXPECT_TRUE(s.fixture.tableRows.isEmpty());
        }
    }
    EXPECT_EQ(s.doc.DataName, QStringLiteral("KEEP"));
    EXPECT_EQ(s.doc.DataCtrl, 42);
    // A failing transfer leaves the chart without items.
    EXPECT_TRUE(s.doc.Items.empty());
}

INSTANTIATE_TEST_SUITE_P(AtExchange, SlotTransferFault, ::testing::ValuesIn(faultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// ---- rebuild without a board ------------------------------------------------

namespace {
struct Rebuild {
    TChartDocument doc;
    TCompiler comp{doc};
    TSlotTransfer xfer{comp, doc};

    // Each build starts from a cleared motion chart, so one Rebuild can be reused across cases.
    void build(std::vector<TMotionLine> lines)
    {
        comp.MotionLines = std::move(lines);
        doc.ClearChart();
        doc.Kind = ckMotion;
        xfer.BuildMotionChart();
    }
    std::vector<std::tuple<TLinkKind, int, int>> links() const
    {
        std::vector<std::tuple<TLinkKind, int, int>> r;
        for (const TChartLink& l : doc.Links) r.emplace_back(l.Kind, l.Origin, l.Final);
        return r;
    }
};
} // namespace

TEST(SlotTransferRebuild, JumpLinesLeadOnToTheirTargetAndBranchesKeepTheirCondition)
{
    // PRM(A), CPJ(B -> line 3), JMP(line 0), PRM(C), END.
    Rebuild r;
    r.build({SlotData::line(20, 0x4000), SlotData::line(1, cwJumpIfLoop + 3),
             SlotData::line(1, cwJump + 0), SlotData::line(30, 0x2000), SlotData::line(1, cwEnd)});
    ASSERT_EQ(r.doc.Items.size(), 3u);
    EXPECT_EQ(r.doc.Items[0].Type, itPose);
    EXPECT_EQ(r.doc.Items[0].Speed, 20);
    EXPECT_EQ(r.doc.Items[1].Type, itBranch);
    EXPECT_EQ(r.doc.Items[1].Prm[0], cwJumpIfLoop);
    EXPECT_EQ(r.doc.Items[1].Name, QStringLiteral("CMP1"));
    EXPECT_EQ(r.doc.Items[2].Speed, 30);
    EXPECT_EQ(r.doc.Start, 0);
    using L = std::tuple<TLinkKind, int, int>;
    EXPECT_EQ(r.links(), (std::vector<L>{{lkMain, 0, 1}, {lkMain, 1, 0}, {lkBranch, 1, 2}}));
    // -1 marks the lines without an item: the JMP and the END.
    EXPECT_EQ(r.comp.LineItem, (std::vector<int32_t>{0, 1, -1, 2, -1}));
    // LineTarget keeps each jump's target line and holds -1 for every other line.
    EXPECT_EQ(r.comp.LineTarget, (std::vector<int32_t>{-1, 3, 0, -1, -1}));
}

TEST(SlotTransferRebuild, CyclesAndUnknownLinesMakeNoLink)
{
    using L = std::tuple<TLinkKind, int, int>;
    Rebuild r;
    // A JMP line that jumps to itself.
    r.build({SlotData::line(5, 0x4000), SlotData::line(1, cwJump + 1)});
    EXPECT_EQ(r.doc.Items.size(), 1u);
    // The jump to itself yields no link at all.
    EXPECT_TRUE(r.links().empty());
    // Two JMP lines jumping to each other.
    r.build({SlotData::line(5, 0x4000), SlotData::line(1, cwJump + 2), SlotData::line(1, cwJump + 1)});
    EXPECT_TRUE(r.links().empty());
    // A line of no known kind ends the chain like an END line.
    r.build({SlotData::line(5, 0x4000), SlotData::line(1, 0xE0B0), SlotData::line(6, 0x4001)});
    EXPECT_EQ(r.doc.Items.size(), 2u);
    EXPECT_TRUE(r.links().empty());
    // A branch whose target lies beyond the last line.
    r.build({SlotData::line(1, cwJumpIfLoop + 200), SlotData::line(5, 0x4000)});
    // Only the main link to the next line remains.
    EXPECT_EQ(r.links(), (std::vector<L>{{lkMain, 0, 1}}));
    // No line makes an item: no start item.
    r.build({SlotData::line(1, cwEnd)});
    EXPECT_TRUE(r.doc.Items.empty());
    // With no item, Start is -1 rather than 0.
    EXPECT_EQ(r.doc.Start, -1);
}

TEST(SlotTransferRebuild, ItemsRunDownColumnsOfTheCanvasHeight)
{
    Rebuild r;
    // With a canvas 480 pixels high, a column holds twelve items, the last at top 5 + 40 * 11 =
    // 445, before the next column starts at left 75.
    r.doc.Hooks.canvasSize = [] { return QSize(640, 480); };
    std::vector<TMotionLine> lines;
    for (int i = 0; i < 13; ++i) lines.push_back(SlotData::line(1, TChannelWord(0x100 + i)));
    lines.push_back(SlotData::line(1, cwEnd));
    r.build(lines);
    ASSERT_EQ(r.doc.Items.size(), 13u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(r.doc.Items[size_t(i)].Left, 5);
        EXPECT_EQ(r.doc.Items[size_t(i)].Top, 5 + 40 * i);
    }
    EXPECT_EQ(r.doc.Items[12].Left, 75);
    EXPECT_EQ(r.doc.Items[12].Top, 5);
    EXPECT_EQ(r.doc.Links.size(), 12u);
}
