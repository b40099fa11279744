/*
 * Checks the chart editor's command splitting, command conversion and split-between operations
 * through table-driven cases. SplitCommand is fed raw command strings and must leave an
 * upper-cased keyword in its first argument and the bracketed text in the second. Each
 * ConvertSelected case runs on a selected item beside an identical unselected copy; the copy
 * supplies the expected stored words and shows that unselected items stay put. The SplitBetween
 * tests script the count dialog through DialogScript, then check the inserted items, links,
 * positions, speeds and channel words, and that each refused input leaves the dumped document
 * unchanged.
 */
#include "chart/SplitConvert.h"

#include "CaseName.h"
#include "DialogScript.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <map>

namespace {

// ---- SplitCommand ----------------------------------------------------------

TEST(SplitCommand, KeywordAndArgument)
{
    // Each row gives an input and the keyword and argument SplitCommand must produce. Spaces are
    // dropped ("t ch" becomes "TCH"). Brackets are removed and text after them is appended
    // ("MOV(1)2" gives "12"). An unclosed bracket still counts, a tab is kept, and non-ASCII
    // letters keep their case.
    const struct {
        const char* text;
        const char* keyword;
        const char* arg;
    } cases[] = {
        {"mov( -10 )", "MOV", "-10"}, {"FREE", "FREE", ""},         {"t ch", "TCH", ""},
        {"SET(2", "SET", "2"},        {"MOV(1)2", "MOV", "12"},     {"( 5 )", "", "5"},
        {"CopyTo(3)", "COPYTO", "3"}, {"spd( *1.5 )", "SPD", "*1.5"}, {"Reverse", "REVERSE", ""},
        {"", "", ""},                 {"   ", "", ""},              {"ttl(h)", "TTL", "H"},
        {"a((b))c", "A", "BC"},       {"\tx(1)", "\tX", "1"},       {"é(ä)", "é", "ä"},
    };
    for (const auto& c : cases) {
        QString s = QString::fromUtf8(c.text);
        // Pre-filled so that a command without brackets proves the argument is overwritten with
        // empty text rather than left alone.
        QString arg = "junk";
        SplitCommand(s, arg);
        EXPECT_EQ(s, QString::fromUtf8(c.keyword)) << c.text;
        EXPECT_EQ(arg, QString::fromUtf8(c.arg)) << c.text;
    }
}

// ---- ConvertSelected -------------------------------------------------------

struct ConvertCase {
    // Description shown by SCOPED_TRACE when a case fails.
    const char* what;
    std::map<int, TChannelWord> words;  // channel (1..24) -> stored word, others 0
    uint8_t speed;
    std::map<int, QString> commands;    // channel -> command text
    std::map<int, TChannelWord> expect; // channel -> new word, others as stored
    uint8_t expectSpeed;
    // Branch and motion items run through the same table; for itBranch the test ignores expect and
    // wants every word kept.
    TItemType type = itPose;
};

// Position rows: Reverse mirrors a word about 0x4000 (0x3000 becomes 0x5000), leaves 0 and 0x8307
// alone and turns 0x8F06 + 0x81 into 0x8F06 + 0xC1. ADD clamps into 1..0x7FFF and skips 0 and
// 0x8000. MUL scales the distance from 0x4000 with ties to even: 0x4001 times 0.5 is 0x4000 and
// times 1.5 is 0x4002, and a factor that is no number yields 0x4000. PRM writes 0x4000 plus its
// value (100 gives 0x4064), also on a zero word, but not on 0x8001.
const std::vector<ConvertCase>& convertCases()
{
    // Speed rows: +n starts from the stored speed while * and / continue from the running one, so
    // *2 then +10 gives 110, +10 then *2 gives 220 and /3 then *1.5 gives 50. Results round half
    // to even (5 / 2 is 2) and clamp into 1..255, and /0 changes nothing. SPD on a channel whose
    // word is 0 or 0x8001 is ignored. Copy rows: COPYTO, READTO and CHANGE read the stored words,
    // so two COPYTOs swap, and a channel's own later command replaces a copy written to it.
    static const std::vector<ConvertCase> cases = {
        {"reverse positions and mixing gains",
         {{1, 0x3000}, {2, 0x4000}, {3, 0x8F06 + 0x81}, {4, 0xFBF4 + 0xC1}, {5, 0x8307}, {7, 0x9606 + 0x05}},
         100,
         {{1, "Reverse"}, {2, "REVERSE"}, {3, "reverse"}, {4, "Reverse"}, {5, "Reverse"}, {6, "Reverse"}, {7, "Reverse"}},
         {{1, 0x5000}, {2, 0x4000}, {3, 0x8F06 + 0xC1}, {4, 0xFBF4 + 0x81}, {5, 0x8307}, {6, 0}, {7, 0x9606 + 0x45}},
         100},
        {"add within the position range",
         {{1, 50}, {2, 0x7FF0}, {3, 0x7FFE}, {4, 0x1000}, {5, 0}, {6, 0x8000}, {7, 0x100}},
         100,
         {{1, "ADD(-100)"}, {2, "ADD(100)"}, {3, "ADD(2147483647)"}, {4, "ADD(?)"}, {5, "ADD(5)"},
          {6, "ADD(5)"}, {7, "ADD(-2147483648)"}},
         {{1, 1}, {2, 0x7FFF}, {3, 0x7FFF}, {4, 0x1000}, {5, 0}, {6, 0x8000}, {7, 1}},
         100},
        {"multiply about the centre",
         {{1, 0x1000}, {2, 0x6000}, {3, 0x2345}, {4, 0x4001}, {5, 0x3FFF}, {6, 0x4000}, {7, 0x4001}, {8, 0x4001}},
         100,
         {{1, "MUL(2)"}, {2, "MUL(0.5)"}, {3, "MUL(?)"}, {4, "MUL(1e30)"}, {5, "MUL(1e300)"},
          {6, "MUL(1e300)"}, {7, "MUL(0.5)"}, {8, "MUL(1.5)"}},
         {{1, 1}, {2, 0x5000}, {3, 0x4000}, {4, 0x7FFF}, {5, 1}, {6, 0x4000}, {7, 0x4000}, {8, 0x4002}},
         100},
        {"prm sets undriven channels and positions",
         {{1, 0}, {2, 0x2000}, {3, 0x8001}, {4, 0x100}, {5, 0x100}},
         100,
         {{1, "PRM(100)"}, {2, "PRM(100)"}, {3, "PRM(100)"}, {4, "PRM(-99999)"}, {5, "PRM(2147483647)"}, {6, "PRM(x)"}},
         {{1, 0x4064}, {2, 0x4064}, {3, 0x8001}, {4, 1}, {5, 0x7FFF}, {6, 0x4000}},
         100},
        {"multiply then add: add starts again from the stored speed",
         {{1, 0x4000}, {2, 0x4000}}, 100, {{1, "SPD(*2)"}, {2, "SPD(+10)"}}, {}, 110},
        {"add then multiply: multiply works on the running speed",
         {{1, 0x4000}, {2, 0x4000}}, 100, {{1, "SPD(+10)"}, {2, "SPD(*2)"}}, {}, 220},
        {"speed argument that is no number", {{1, 0x4000}}, 100, {{1, "SPD(?)"}}, {}, 100},
        {"speed above 255", {{1, 0x4000}}, 100, {{1, "SPD(500)"}}, {}, 255},
        {"speed below 1", {{1, 0x4000}}, 100, {{1, "SPD(-200)"}}, {}, 1},
        {"division by zero keeps the speed", {{1, 0x4000}}, 100, {{1, "SPD(/0)"}}, {}, 100},
        {"division", {{1, 0x4000}, {2, 0x4000}}, 100, {{1, "SPD(/3)"}, {2, "SPD(*1.5)"}}, {}, 50},
        {"division halves to even", {{1, 0x4000}}, 5, {{1, "SPD(/2)"}}, {}, 2},
        {"huge factor and sum", {{1, 0x4000}, {2, 0x4000}}, 100, {{1, "SPD(*1e300)"}, {2, "SPD(+2147483647)"}}, {}, 255},
        {"factor that is no number counts as 1", {{1, 0x4000}}, 7, {{1, "SPD(*x)"}}, {}, 7},
        {"speed only on a position channel", {{1, 0}, {2, 0x8001}}, 100, {{1, "SPD(5)"}, {2, "SPD(5)"}}, {}, 100},
        {"copy, then the later channel wins",
         {{1, 0x1000}, {3, 0x3000}}, 100, {{1, "CopyTo(3)"}, {3, "Reverse"}}, {{3, 0x5000}}, 100},
        {"copy, read and change use the stored words",
         {{1, 0x1000}, {2, 0x2000}, {5, 0x5000}, {6, 0x6000}},
         100,
         {{1, "COPYTO(2)"}, {2, "COPYTO(1)"}, {5, "CHANGE(6)"}, {7, "READTO(6)"}, {8, "COPYTO(25)"},
          {9, "READTO(0)"}, {10, "CHANGE(x)"}, {11, "FOO(1)"}},
         {{1, 0x2000}, {2, 0x1000}, {5, 0x6000}, {6, 0x5000}, {7, 0x6000}},
         100},
        {"branch items are left alone",
         {{1, 0x8307}, {2, 0x8307}}, 1, {{1, "PRM(0)"}, {2, "SPD(9)"}}, {}, 1, itBranch},
        {"motion reference: only prm changes it",
         {}, 5, {{1, "PRM(1)"}, {2, "ADD(5)"}, {3, "SPD(9)"}, {4, "Reverse"}}, {{1, 0x4001}}, 5, itMotion},
    };
    return cases;
}

TEST(ConvertSelected, CommandTable)
{
    // Each case builds a fresh two-item document so no case sees another's changes.
    for (const ConvertCase& c : convertCases()) {
        SCOPED_TRACE(c.what);
        TChartDocument doc;
        doc.Items.resize(2);
        TChartItem& item = doc.Items[0];
        item.Selected = true;
        item.Type = c.type;
        item.Speed = c.speed;
        for (const auto& [ch, w] : c.words) item.Prm[ch - 1] = w;
        // The unselected copy keeps the stored words, so it also gives the expected value of every
        // channel a case leaves out of expect.
        doc.Items[1] = item;
        doc.Items[1].Selected = false;  // unselected: untouched
        const TChartItem untouched = doc.Items[1];

        QStringList texts;
        // ConversionTexts must return one entry per channel, 24 in all; channels without a command
        // get empty text.
        for (int ch = 1; ch <= 24; ++ch) texts << (c.commands.count(ch) ? c.commands.at(ch) : QString());
        CompilerHooks hooks;
        hooks.ConversionTexts = [&] { return texts; };
        ConvertSelected(doc, hooks);

        TChannelWords expected = doc.Items[1].Prm;
        // A branch item must come out unchanged, so its expect map is not applied.
        if (c.type != itBranch)
            for (const auto& [ch, w] : c.expect) expected[ch - 1] = w;
        for (int ch = 0; ch < 24; ++ch)
            EXPECT_EQ(doc.Items[0].Prm[ch], expected[ch]) << "channel " << ch + 1;
        EXPECT_EQ(doc.Items[0].Speed, c.expectSpeed);
        EXPECT_EQ(doc.Items[1].Prm, untouched.Prm);
        EXPECT_EQ(doc.Items[1].Speed, untouched.Speed);
    }
}

// Both calls act on the same item: the default hooks supply no texts and change nothing, then the
// list overload with one entry converts channel 1 alone.
TEST(ConvertSelected, UnsetHookAndShortListsChangeNothing)
{
    TChartDocument doc;
    doc.Items.resize(1);
    doc.Items[0].Selected = true;
    doc.Items[0].Prm[0] = 0x3000;
    ConvertSelected(doc, CompilerHooks{});
    ConvertSelected(doc, QStringList{"Reverse"});  // channel 1 only
    EXPECT_EQ(doc.Items[0].Prm[0], 0x5000);
    // ToggleReverseBit switches the low byte between 0x81 and 0xC1 in both directions.
    EXPECT_EQ(ToggleReverseBit(0x8F06 + 0x81), 0x8F06 + 0xC1);
    EXPECT_EQ(ToggleReverseBit(0x8F06 + 0xC1), 0x8F06 + 0x81);
}

// ---- SplitBetween ----------------------------------------------------------

TChartItem pose(int left, int top, uint8_t speed, std::map<int, TChannelWord> words = {})
{
    // Builds a selected pose named P plus its left edge, with the listed channels set and every
    // other channel left at its default.
    TChartItem it;
    it.Name = QString("P%1").arg(left);
    it.Left = left;
    it.Top = top;
    it.Speed = speed;
    it.Selected = true;
    for (const auto& [ch, w] : words) it.Prm[ch - 1] = w;
    return it;
}

TChartLink link(int from, int to, bool selected)
{
    TChartLink l;
    l.Origin = from;
    l.Final = to;
    l.Selected = selected;
    // One bend point, so the tests can tell the new links, which must have none, from old ones.
    l.Points = {QPoint(7, 7)};
    return l;
}

// Answers the split's text box with the given text (nullopt: Cancel).
void answerSplit(DialogScript& script, std::optional<QString> answer)
{
    // Checks the title, the prompt and the default text "1" of the count dialog before typing the
    // answer; a missing edit box or no answer closes it as rejected.
    script.expectModal([answer](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "分割");
        auto* prompt = d->findChild<QLabel*>("Prompt");
        EXPECT_NE(prompt, nullptr);
        if (prompt) {
            EXPECT_EQ(prompt->text(), "差し込むアイテム数を入力してください\n(１以上)");
        }
        auto* edit = d->findChild<QLineEdit*>("Edit");
        EXPECT_NE(edit, nullptr);
        if (!edit || !answer) return int(QDialog::Rejected);
        EXPECT_EQ(edit->text(), "1");
        edit->setText(*answer);
        return int(QDialog::Accepted);
    });
}

// Serialises every item and link field the split could touch, so a refusal test can compare the
// document before and after as one string.
QString dump(const TChartDocument& doc)
{
    QString s;
    for (const TChartItem& it : doc.Items) {
        s += QString("I %1 %2 %3 %4 %5 %6 %7:").arg(it.Name).arg(it.Left).arg(it.Top).arg(it.Speed)
                 .arg(it.Type).arg(it.Selected).arg(it.Width);
        for (TChannelWord w : it.Prm) s += QString::number(w, 16) + ",";
        s += "\n";
    }
    for (const TChartLink& l : doc.Links)
        s += QString("L %1 %2 %3 %4 %5\n").arg(l.Origin).arg(l.Final).arg(l.Kind).arg(l.Selected).arg(l.Points.size());
    return s + QString("K %1").arg(doc.Kind);
}

TEST(SplitBetween, OneItemBetweenUnlinkedPoses)
{
    TChartDocument doc;
    doc.Items = {pose(100, 100, 90, {{1, 0x3000}, {2, 0}, {3, 0x4000}, {4, 0x8000}, {5, 0x8001}}),
                 pose(200, 300, 40, {{1, 0x5000}, {2, 0x4000}, {3, 0x8006}, {4, 0x8000}, {5, 0x8001}})};
    doc.Items[1].Name = "POS1";
    DialogScript script;
    answerSplit(script, QString("1"));
    SplitBetween(doc);
    ASSERT_TRUE(script.done());
    ASSERT_EQ(doc.Items.size(), 3u);
    const TChartItem& n = doc.Items[2];
    // Midpoint of (100, 100) and (200, 300).
    EXPECT_EQ(n.Left, 150);
    EXPECT_EQ(n.Top, 200);
    EXPECT_EQ(n.Type, itPose);
    // POS1 is taken by the second end, so the new item gets POS2.
    EXPECT_EQ(n.Name, "POS2");
    // The new item gets speed 100 whatever the speeds of its ends, and the ends keep theirs.
    EXPECT_EQ(n.Speed, 100);
    TChannelWords words{};
    // Channel 1: 0x3000 and 0x5000 average to 0x4000.
    words[0] = 0x4000;
    words[3] = 0x8000;  // 0x8000 in both counts; 0, 0x8001 and a code stay 0
    EXPECT_EQ(n.Prm, words);
    EXPECT_TRUE(doc.Links.empty());
    EXPECT_EQ(doc.Items[0].Speed, 90);
    EXPECT_EQ(doc.Items[1].Speed, 40);
    // The split leaves nothing selected.
    EXPECT_EQ(doc.SelectedItemCount(), 0);
}

struct JoinedCase {
    const char* what;
    bool reversed;        // the selected link runs from the higher index to the lower
    uint8_t speed;        // of the item the link leaves
    const char* count;
    // The leaving item's speed divided by the number of pieces, count plus one, rounded half to
    // even: 90 / 3 = 30, 5 / 2 = 2.5 gives 2, 1 / 3 gives 0.
    uint8_t divided;
};

// Names each parameter in gtest output by its description.
void PrintTo(const JoinedCase& c, std::ostream* os) { *os << c.what; }

class SplitJoined : public ::testing::TestWithParam<JoinedCase> {};

TEST_P(SplitJoined, ItemsGetAChainAndDividedSpeeds)
{
    const JoinedCase& c = GetParam();
    TChartDocument doc;
    // The origin of the link at (0, 0), its end at (90, 30).
    TChartItem origin = pose(0, 0, c.speed, {{1, 0x1000}});
    TChartItem end = pose(90, 30, 77, {{1, 0x4000}});
    TChartItem other = pose(500, 500, 1);
    other.Selected = false;
    // With reversed set, the origin sits at index 2 and the end at 0, so the chain must follow the
    // link's direction, not the item order; index 1 is an unselected bystander.
    const int o = c.reversed ? 2 : 0;
    const int e = c.reversed ? 0 : 2;
    doc.Items = {other, other, other};
    doc.Items[o] = origin;
    doc.Items[e] = end;
    // The unselected link from 1 to 0 must survive at the front; only the selected link is
    // replaced.
    doc.Links = {link(1, 0, false), link(o, e, true)};
    const int n = QString(c.count).toInt();

    DialogScript script;
    answerSplit(script, QString(c.count));
    SplitBetween(doc);
    ASSERT_TRUE(script.done());
    ASSERT_EQ(doc.Items.size(), size_t(3 + n));
    // The selected link is gone; a chain origin -> new ... -> end.
    ASSERT_EQ(doc.Links.size(), size_t(1 + n + 1));
    EXPECT_EQ(doc.Links[0].Origin, 1);
    int prev = o;
    // Walks the chain: origin to the first new item at index 3, each new item to the next, and the
    // last new item to the end.
    for (int k = 0; k <= n; ++k) {
        const TChartLink& l = doc.Links[1 + k];
        const int next = k < n ? 3 + k : e;
        EXPECT_EQ(l.Origin, prev);
        EXPECT_EQ(l.Final, next);
        EXPECT_EQ(l.Kind, lkMain);
        EXPECT_FALSE(l.Selected);
        EXPECT_TRUE(l.Points.empty());
        prev = next;
    }
    for (int k = 1; k <= n; ++k) {
        // New item k sits k/(n+1) of the way from (0, 0) to (90, 30), using integer division.
        const TChartItem& it = doc.Items[2 + k];
        EXPECT_EQ(it.Speed, c.divided);
        EXPECT_EQ(it.Left, 90 * k / (n + 1));
        EXPECT_EQ(it.Top, 30 * k / (n + 1));
    }
    // The end item takes the divided speed too, while the origin keeps its own.
    EXPECT_EQ(doc.Items[e].Speed, c.divided);
    EXPECT_EQ(doc.Items[o].Speed, c.speed);
    EXPECT_EQ(doc.SelectedItemCount() + doc.SelectedLinkCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(SplitBetween, SplitJoined,
                         ::testing::Values(JoinedCase{"three steps", false, 90, "2", 30},
                                           JoinedCase{"link from the higher index", true, 90, "2", 30},
                                           JoinedCase{"halves to even", false, 5, "1", 2},
                                           JoinedCase{"a speed that divides to 0", false, 1, "2", 0}),
                         [](const auto& info) { return caseName(info.param.what); });

TEST(SplitBetween, InterpolationNeverOverflows)
{
    TChartDocument doc;
    // The ends are 4e9 apart on each axis, beyond the int range, yet the three new items must land
    // exactly on the quarter points.
    doc.Items = {pose(-2000000000, 2000000000, 1, {{1, 0x0001}}), pose(2000000000, -2000000000, 1, {{1, 0x8000}})};
    DialogScript script;
    answerSplit(script, QString("3"));
    SplitBetween(doc);
    ASSERT_EQ(doc.Items.size(), 5u);
    EXPECT_EQ(doc.Items[2].Left, -1000000000);
    EXPECT_EQ(doc.Items[3].Left, 0);
    EXPECT_EQ(doc.Items[4].Top, -1000000000);
    EXPECT_EQ(doc.Items[3].Prm[0], 0x4001);  // 1 - Round(-32767 / 2): -16383.5 rounds to even -16384
}

struct RefusalCase {
    const char* what;
    std::function<void(TChartDocument&)> change;
    std::optional<std::optional<QString>> dialog;  // unset: no dialog; nullopt inside: Cancel
};

TEST(SplitBetween, RefusalsChangeNothing)
{
    // The base document has items 0 and 1 selected, item 2 not, and an unselected link from 0 to
    // 2; each case breaks one condition of the split, either before the dialog or through its
    // answer.
    const RefusalCase cases[] = {
        {"one item selected", [](TChartDocument& d) { d.Items[1].Selected = false; }, {}},
        {"three items selected", [](TChartDocument& d) { d.Items[2].Selected = true; }, {}},
        {"scenario chart", [](TChartDocument& d) { d.Kind = ckScenario; }, {}},
        {"two selected links", [](TChartDocument& d) { d.Links = {link(0, 1, true), link(1, 0, true)}; }, {}},
        {"selected link that does not join them", [](TChartDocument& d) { d.Links = {link(0, 2, true)}; }, {}},
        {"cancel", [](TChartDocument&) {}, std::optional<QString>{}},
        {"zero", [](TChartDocument&) {}, QString("0")},
        {"not a number", [](TChartDocument&) {}, QString("abc")},
        {"more than 1000", [](TChartDocument&) {}, QString("1001")},
        {"cancel with a joining link", [](TChartDocument& d) { d.Links = {link(1, 0, true)}; }, std::optional<QString>{}},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        TChartDocument doc;
        doc.Items = {pose(0, 0, 10), pose(100, 0, 20), pose(50, 50, 30)};
        doc.Items[2].Selected = false;
        doc.Links = {link(0, 2, false)};
        c.change(doc);
        const QString before = dump(doc);
        DialogScript script;
        // Only cases that reach the dialog script it; done() then also shows that the other cases
        // never open it.
        if (c.dialog) answerSplit(script, *c.dialog);
        SplitBetween(doc);
        EXPECT_TRUE(script.done());
        EXPECT_EQ(dump(doc), before);
    }
}

TEST(SplitBetween, AThousandItemsIsTheLargestSplit)
{
    TChartDocument doc;
    // With 1000 new items there are 1001 pieces over 1001 units, so each new item steps one unit:
    // item 501, the 500th inserted, sits at 500 with a word 500 above the start.
    doc.Items = {pose(0, 0, 10, {{1, 0x1000}}), pose(1001, 0, 20, {{1, 0x1000 + 1001}})};
    DialogScript script;
    answerSplit(script, QString("1000"));
    SplitBetween(doc);
    ASSERT_EQ(doc.Items.size(), 1002u);
    EXPECT_EQ(doc.Items[501].Left, 500);
    EXPECT_EQ(doc.Items[501].Prm[0], 0x1000 + 500);
    EXPECT_EQ(doc.Items.back().Name, "POS1000");
}

} // namespace
