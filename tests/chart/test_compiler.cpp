/*
 * Tests the chart compiler by building chart documents in memory, running AssembleMotion, and
 * comparing three results: the motion lines, the text listing, and what the compiler sent to the
 * list and hex views through its hooks. ChartBuilder makes items and links, line() builds the
 * expected rows, and Views records every hook call. Parameterised tables cover charts that compile
 * and charts that fail. The error tests compile a good chart first and then replace the document
 * the compiler holds, so they can check that a failed compile leaves the earlier program and the
 * views as they were.
 */
#include "chart/Compiler.h"

#include "CaseName.h"
#include "DialogScript.h"

#include <gtest/gtest.h>

namespace {

// A chart built by hand: items by name, links by item index.
struct ChartBuilder {
    // Items are appended in call order, so the index returned by item() is a position in Items,
    // and it is the value that link() and Start take.
    TChartDocument doc;

    // Every one of the 24 channel words gets the same value. Tests that need different words
    // overwrite Prm entries afterwards.
    int item(const QString& name, TItemType type, TChannelWord word, uint8_t speed)
    {
        TChartItem it;
        it.Name = name;
        it.Type = type;
        it.Prm.fill(word);
        it.Speed = speed;
        doc.Items.push_back(it);
        return static_cast<int>(doc.Items.size()) - 1;
    }
    // count poses P0, P1 ... in one main chain from item 0, the start item.
    void chain(int count)
    {
        // The indices are absolute, so chain expects an empty builder. If items already exist, P0
        // is not item 0 and link(i - 1, i) joins other items.
        for (int i = 0; i < count; ++i) {
            item(QString("P%1").arg(i), itPose, 0x4000, 1);
            if (i > 0) link(i - 1, i);
        }
        doc.Start = 0;
    }
    // The kind defaults to a main link. Tests pass -1 as the end for a link that ends nowhere.
    void link(int from, int to, TLinkKind kind = lkMain)
    {
        TChartLink l;
        l.Kind = kind;
        l.Origin = from;
        l.Final = to;
        doc.Links.push_back(l);
    }
};

// A line of 24 equal words.
TMotionLine line(uint8_t speed, TChannelWord word)
{
    // The row is zero-initialised, so any byte the loop does not write stays 0. Byte 0 holds the
    // speed, and each word is stored high byte first: for 0x1234, l[1 + 2i] gets 0x12 and l[2 +
    // 2i] gets 0x34.
    TMotionLine l{};
    l[0] = speed;
    for (int i = 0; i < 24; ++i) {
        l[1 + 2 * i] = static_cast<uint8_t>(word >> 8);
        l[2 + 2 * i] = static_cast<uint8_t>(word);
    }
    return l;
}

QString repeat(const QString& s, int n)
{
    QString r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// What the compiler showed in the two views.
struct Views {
    // There is one entry per ListAdd call, holding the row's columns: line index, name, opcode,
    // operand and comment.
    std::vector<QStringList> list;
    QStringList qvd;
    // The clear counters let the error tests check that a failed compile sends no clear to either
    // view.
    int listClears = 0;
    int qvdClears = 0;

    void attach(TCompiler& c)
    {
        // The lambdas capture this, so a Views object must outlive every AssembleMotion call on
        // the compiler it is attached to.
        c.Hooks.ListClear = [this] { ++listClears; list.clear(); };
        c.Hooks.ListAdd = [this](const QStringList& cols) { list.push_back(cols); };
        c.Hooks.QvdClear = [this] { ++qvdClears; qvd.clear(); };
        c.Hooks.QvdAdd = [this](const QString& row) { qvd << row; };
    }
};

TEST(Compiler, SinglePoseGivesItemLineAndEndLine)
{
    ChartBuilder b;
    const int p = b.item("POS1", itPose, 0, 100);
    // Only channels 1 and 24 are non-zero, so the expected row checks both ends of the word
    // layout: 0x4000 lands in bytes 1 and 2, and 0x1234 in bytes 47 and 48.
    b.doc.Items[p].Prm[0] = 0x4000;
    b.doc.Items[p].Prm[23] = 0x1234;
    b.doc.Start = p;
    TCompiler c(b.doc);
    Views v;
    v.attach(c);
    DialogScript script;

    ASSERT_TRUE(c.AssembleMotion());

    TMotionLine pose = line(0x64, 0x0000);
    pose[1] = 0x40;
    pose[47] = 0x12;
    pose[48] = 0x34;
    ASSERT_EQ(c.MotionLines.size(), 2u);
    EXPECT_EQ(c.MotionLines[0], pose);
    // The program ends with an END line, which has speed 1 and all words 0xFFFF, so a single pose
    // gives two lines.
    EXPECT_EQ(c.MotionLines[1], line(0x01, 0xFFFF));
    EXPECT_EQ(c.LineCount, 2);

    const QString hexWords = "4000" + repeat("0000", 22) + "1234";
    // The listing has one CRLF-terminated row per line. A pose row is the quoted name, PRM, then
    // the speed and the 24 words as hex with no separators.
    EXPECT_EQ(c.Listing, "\"POS1\",PRM,64" + hexWords + "\r\n,END,,\"; 終了\"\r\n");
    ASSERT_EQ(v.list.size(), 2u);
    EXPECT_EQ(v.list[0], (QStringList{"0", "POS1", "PRM", "64" + hexWords}));
    EXPECT_EQ(v.list[1], (QStringList{"1", "", "END", "", "; 終了"}));
    // The hex view numbers lines from 1 in three digits and separates the speed and the words with
    // blanks.
    EXPECT_EQ(v.qvd, (QStringList{"001 64 4000" + repeat(" 0000", 22) + " 1234",
                                  "002 01" + repeat(" FFFF", 24)}));
}

// Each table row holds a builder for the chart, the expected motion lines, and the expected
// listing rows without their line ends.
struct CompileCase {
    const char* what;
    std::function<void(ChartBuilder&)> build;
    std::vector<TMotionLine> lines;
    QStringList listing;
};

const QString Pose1111 = repeat("1111", 24);

std::vector<CompileCase> compileCases()
{
    return {
        {"loop with a jump back to the second line",
         [](ChartBuilder& b) {
             const int s = b.item("S", itPose, 0x2000, 5);
             const int a = b.item("A", itPose, 0x3000, 10);
             const int x = b.item("B", itPose, 0x5000, 20);
             b.link(s, a);
             b.link(a, x);
             b.link(x, a);
             b.doc.Start = s;
         },
         {line(0x05, 0x2000), line(0x0A, 0x3000), line(0x14, 0x5000), line(0x01, 0x8108)},
         {"\"S\",PRM,05" + repeat("2000", 24), "\"A\",PRM,0A" + repeat("3000", 24),
          "\"B\",PRM,14" + repeat("5000", 24), ",JMP,\"A(1)\",\"; Aにジャンプ\""}},

        {"counted loop with a conditional jump",
         [](ChartBuilder& b) {
             const int set = b.item("SET1", itSetting, 0x820A, 1);  // loop counter := 3
             const int p1 = b.item("P1", itPose, 0x3000, 50);
             const int cmp = b.item("CMP1", itBranch, 0x8307, 1);
             const int p2 = b.item("P2", itPose, 0x4000, 60);
             b.link(set, p1);
             b.link(p1, cmp);
             b.link(cmp, p1, lkBranch);
             b.link(cmp, p2);
             b.doc.Start = set;
         },
         {line(0x01, 0x820A), line(0x32, 0x3000), line(0x01, 0x8308), line(0x3C, 0x4000),
          line(0x01, 0xFFFF)},
         {"\"SET1\",PRM,01" + repeat("820A", 24), "\"P1\",PRM,32" + repeat("3000", 24),
          "\"CMP1\",CPJ,\"P1\",\"; P1へ条件分岐\"", "\"P2\",PRM,3C" + repeat("4000", 24),
          ",END,,\"; 終了\""}},

        {"branches to pending chains, depth first",
         // A -> C -> B -> A; C branches to D -> E, D (a pose) to F, B to G.
         [](ChartBuilder& b) {
             // Expected order: the main chain A, C, B, then a jump back to A, followed by the
             // pending branch chains, each ending with END. F is found while compiling D's chain,
             // and it comes before G even though B's branch to G was met earlier.
             const int a = b.item("A", itPose, 0x1111, 0x20);
             const int cc = b.item("C", itBranch, 0x8307, 1);
             const int x = b.item("B", itBranch, 0x9A06, 1);
             const int d = b.item("D", itPose, 0x4000, 7);
             const int e = b.item("E", itPose, 0x4100, 8);
             const int f = b.item("F", itPose, 0x4200, 9);
             const int g = b.item("G", itPose, 0x4300, 10);
             b.item("LOST", itPose, 0x0001, 1);  // not reachable: not compiled
             // The branch link is added before the main links, so link order in the document does
             // not decide which link is the main successor.
             b.link(cc, d, lkBranch);
             b.link(a, cc);
             b.link(cc, x);
             b.link(x, a);
             b.link(x, g, lkBranch);
             b.link(d, e);
             // D is a pose with a branch link, so it compiles to a CPJ row with word 0x4000 + 7
             // instead of a PRM row.
             b.link(d, f, lkBranch);
             b.doc.Start = a;
         },
         {line(0x20, 0x1111),   // 0 A
          line(0x01, 0x830B),   // 1 C, branch to D at line 4
          line(0x01, 0x9A0F),   // 2 B, branch to G at line 9
          line(0x01, 0x8107),   // 3 JMP A
          line(0x01, 0x4007),   // 4 D, a pose with a branch to F at line 7
          line(0x08, 0x4100),   // 5 E
          line(0x01, 0xFFFF),   // 6 END
          line(0x09, 0x4200),   // 7 F
          line(0x01, 0xFFFF),   // 8 END
          line(0x0A, 0x4300),   // 9 G
          line(0x01, 0xFFFF)},  // 10 END
         {"\"A\",PRM,20" + Pose1111, "\"C\",CPJ,\"D\",\"; Dへ条件分岐\"",
          "\"B\",CPJ,\"G\",\"; Gへ条件分岐\"", ",JMP,\"A(0)\",\"; Aにジャンプ\"",
          "\"D\",CPJ,\"F\",\"; Fへ条件分岐\"", "\"E\",PRM,08" + repeat("4100", 24),
          ",END,,\"; 終了\"", "\"F\",PRM,09" + repeat("4200", 24), ",END,,\"; 終了\"",
          "\"G\",PRM,0A" + repeat("4300", 24), ",END,,\"; 終了\""}},

        {"a branch to its own item and a main link without an end",
         [](ChartBuilder& b) {
             const int cmp = b.item("CMP1", itBranch, 0x8C06, 1);
             b.link(cmp, cmp, lkBranch);
             b.link(cmp, -1);
             b.doc.Start = cmp;
         },
         {line(0x01, 0x8C06), line(0x01, 0xFFFF)},
         {"\"CMP1\",CPJ,\"CMP1\",\"; CMP1へ条件分岐\"", ",END,,\"; 終了\""}},
    };
}

// Lets gtest print a case by its description instead of its raw bytes.
void PrintTo(const CompileCase& c, std::ostream* os) { *os << c.what; }

class CompileRows : public ::testing::TestWithParam<CompileCase> {};

TEST_P(CompileRows, CompilesTheChartLineByLine)
{
    const CompileCase& cc = GetParam();
    ChartBuilder b;
    cc.build(b);
    TCompiler c(b.doc);
    Views v;
    v.attach(c);
    DialogScript script;
    ASSERT_TRUE(c.AssembleMotion());
    ASSERT_EQ(c.MotionLines.size(), cc.lines.size());
    // The per-line message names the index that failed.
    for (size_t i = 0; i < cc.lines.size(); ++i) EXPECT_EQ(c.MotionLines[i], cc.lines[i]) << "line " << i;
    EXPECT_EQ(c.Listing, cc.listing.join("\r\n") + "\r\n");
    ASSERT_EQ(v.qvd.size(), static_cast<qsizetype>(cc.lines.size()));
    ASSERT_EQ(v.list.size(), cc.lines.size());
    // Only the first column of each list row is checked: the line index as a decimal string.
    for (size_t i = 0; i < v.list.size(); ++i) EXPECT_EQ(v.list[i].front(), QString::number(i));
}

// Each instance is named from its description through caseName.
INSTANTIATE_TEST_SUITE_P(Charts, CompileRows, ::testing::ValuesIn(compileCases()),
                         [](const auto& info) { return caseName(info.param.what); });

TEST(Compiler, ListingRowsSplitIntoColumns)
{
    ChartBuilder b;
    const int a = b.item("A", itPose, 0x3000, 10);
    // CMP1 has both a main link and a branch link back to A, so it compiles to a CPJ row followed
    // by a JMP row.
    const int cmp = b.item("CMP1", itBranch, 0x8307, 1);
    b.link(a, cmp);
    b.link(cmp, a);
    b.link(cmp, a, lkBranch);
    b.doc.Start = a;
    TCompiler c(b.doc);
    Views v;
    v.attach(c);
    ASSERT_TRUE(c.AssembleMotion());
    ASSERT_EQ(v.list.size(), 3u);
    // The operand that the listing writes quoted appears unquoted in the list view's column.
    EXPECT_EQ(v.list[1], (QStringList{"1", "CMP1", "CPJ", "A", "; Aへ条件分岐"}));
    EXPECT_EQ(v.list[2], (QStringList{"2", "", "JMP", "A(0)", "; Aにジャンプ"}));
    EXPECT_EQ(v.qvd[1], "002 01" + repeat(" 8307", 24));
    // The first argument is the zero-based index, shown as 005. The third argument adds a trailing
    // blank to the row.
    EXPECT_EQ(TCompiler::QvdRow(4, line(0x01, 0xFFFF), true), "005 01" + repeat(" FFFF", 24) + " ");
}

struct ErrorCase {
    const char* what;
    std::function<void(ChartBuilder&)> build;
    QString caption;  // empty: no message box at all
    QString text;
};

std::vector<ErrorCase> errorCases()
{
    return {
        {"empty chart", [](ChartBuilder&) {}, "", ""},
        {"no start item",
         [](ChartBuilder& b) { b.item("P1", itPose, 0x4000, 1); },
         "警告", "スタートのアイテムを設定してください"},
        {"start item that names no item",
         [](ChartBuilder& b) {
             b.item("P1", itPose, 0x4000, 1);
             // Start is 3 while only item 0 exists, so Start points past the items.
             b.doc.Start = 3;
         },
         "警告", "スタートのアイテムを設定してください"},
        {"branch item without a branch link",
         [](ChartBuilder& b) {
             const int p = b.item("P1", itPose, 0x4000, 1);
             const int cmp = b.item("CMP1", itBranch, 0x8307, 1);
             b.link(p, cmp);
             b.doc.Start = p;
         },
         "エラー", "CMP1からの分岐先がありません"},
        {"branch link that ends nowhere",
         [](ChartBuilder& b) {
             const int cmp = b.item("CMP1", itBranch, 0x8307, 1);
             b.link(cmp, -1, lkBranch);
             b.doc.Start = cmp;
         },
         "エラー", "CMP1からの分岐先がありません"},
        {"two main links",
         [](ChartBuilder& b) {
             const int p = b.item("P1", itPose, 0x4000, 1);
             const int q = b.item("P2", itPose, 0x4000, 1);
             b.link(p, q);
             // P1 has two main links, one to P2 and one to itself.
             b.link(p, p);
             b.doc.Start = p;
         },
         "エラー", "P1からの分岐線に間違いがあります"},
        {"two branch links on a later chain",
         [](ChartBuilder& b) {
             const int p = b.item("P1", itPose, 0x4000, 1);
             const int cmp = b.item("CMP1", itBranch, 0x8307, 1);
             const int q = b.item("P2", itPose, 0x4000, 1);
             const int r = b.item("P3", itPose, 0x4000, 1);
             // P1 has only a branch link, so its own chain is just P1 and END. The error lies in
             // CMP1's pending chain, so the checks reach chains other than the main one.
             b.link(p, cmp, lkBranch);
             b.link(cmp, q, lkBranch);
             b.link(cmp, r, lkBranch);
             b.doc.Start = p;
         },
         "エラー", "CMP1からの分岐線に間違いがあります"},
        {"more than 255 lines",
         [](ChartBuilder& b) {
             b.chain(255);  // 255 item lines and an END line
         },
         "エラー", "モーションのラインが255個を超えるのでコンパイルできません"},
    };
}

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.what; }

class CompileErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CompileErrors, KeepThePreviousProgram)
{
    const ErrorCase& ec = GetParam();
    // A good program first.
    ChartBuilder good;
    // The old program is OLD followed by END, which is why the hex view ends with two rows.
    good.doc.Start = good.item("OLD", itPose, 0x4000, 9);
    TCompiler c(good.doc);
    Views v;
    v.attach(c);
    ASSERT_TRUE(c.AssembleMotion());
    const auto lines = c.MotionLines;
    const QString listing = c.Listing;

    ChartBuilder b;
    ec.build(b);
    // Assigning to good.doc replaces the document the compiler was built on, so the next
    // AssembleMotion reads the failing chart.
    good.doc = b.doc;  // the compiler works on the same document
    {
        DialogScript script;
        // Only cases with a caption expect a message box, and it is answered with OK.
        if (!ec.caption.isEmpty()) script.expectMessage(ec.caption, ec.text, plat::mb::IdOk);
        EXPECT_FALSE(c.AssembleMotion());
        EXPECT_TRUE(script.done());
        if (!ec.caption.isEmpty()) {
            ASSERT_EQ(script.seen().size(), 1u);
            // The box offers an OK button alone.
            EXPECT_EQ(script.seen()[0].flags & plat::mb::ButtonMask, plat::mb::Ok);
        }
    }
    EXPECT_EQ(c.MotionLines, lines);
    EXPECT_EQ(c.Listing, listing);
    // Both counts stay at one from the good compile. The failed compile clears neither view, so
    // the old rows stay shown.
    EXPECT_EQ(v.listClears, 1);
    EXPECT_EQ(v.qvdClears, 1);
    EXPECT_EQ(v.qvd.size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Charts, CompileErrors, ::testing::ValuesIn(errorCases()),
                         [](const auto& info) { return caseName(info.param.what); });

TEST(Compiler, LineLimitAndUnreachedItems)
{
    // 254 poses in a chain and the END line: exactly 255 lines compile.
    ChartBuilder b;
    // Together with END this gives 255 lines, the largest program these tests show compiling.
    b.chain(254);
    // An item with two main links outside the walk raises nothing.
    const int lost = b.item("LOST", itPose, 0x4000, 1);
    // LOST is not reachable from item 0, so its two main links are never checked.
    b.link(lost, 0);
    b.link(lost, 1);
    TCompiler c(b.doc);
    DialogScript script;
    ASSERT_TRUE(c.AssembleMotion());
    EXPECT_EQ(c.MotionLines.size(), 255u);
    EXPECT_EQ(c.MotionLines.back(), line(0x01, 0xFFFF));
}

TEST(Compiler, ResetEmptiesTheProgramAndResetsTheDataName)
{
    TChartDocument doc;
    TCompiler c(doc);
    doc.DataName = "歩行";
    doc.DataCtrl = 0x1234;
    c.MotionLines.push_back(line(1, 0));
    // ResetMotion also resets the document's name and control word, not only the lines.
    c.ResetMotion();
    EXPECT_TRUE(c.MotionLines.empty());
    EXPECT_EQ(doc.DataName, "無題");
    EXPECT_EQ(doc.DataCtrl, 65535);
}

} // namespace
