// The chart file: its exact text, the save and load round trip, the
// reader's tolerances and mended limits, the canvas size step, the save
// names, and the open command's decisions.

#include "chart/ChartFile.h"
#include "chart/MessageDialog.h"
#include "platform/Cp932.h"
#include "platform/Files.h"
#include "platform/IniFile.h"

#include "ChartWindowHooks.h"
#include "DialogScript.h"
#include "SaveNames.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

using plat::mb::IdCancel;
using plat::mb::IdOk;

// Names are compared with the file in CP932, the encoding written to it.
QByteArray cp932(const QString& s) { return plat::toCp932Lossy(s); }

// Builds the expected Prm text: the speed, then twenty-four words, with missing words written as
// 0. For example, prmText(100, {}) gives "100,0,...,0".
QByteArray prmText(int speed, const std::vector<int>& words)
{
    QByteArray t = QByteArray::number(speed);
    for (int i = 0; i < ChannelCount; ++i)
        t += ',' + QByteArray::number(size_t(i) < words.size() ? words[size_t(i)] : 0);
    return t;
}

struct Fixture {
    TempHome home;
    ChartWindowHooks window;
    TChartDocument doc;
    // Attaches the window hooks so that loads report canvas size, caption and redraws into window.
    Fixture() { window.attach(doc); }

    QString write(const QString& name, const QByteArray& bytes)
    {
        home.writeFile(name, bytes);
        return home.file(name);
    }
};

// Two items and a link with a bend point, as NewItem and the wiring tool
// make them.
void twoItemChart(TChartDocument& doc)
{
    doc.NewItem(10, 20, itPose);
    doc.NewItem(60, 20, itPose);
    // The returned index is that of the first new link.
    int l = doc.AppendLinks(1);
    doc.Links[size_t(l)].Origin = 0;
    doc.Links[size_t(l)].Final = 1;
    doc.Links[size_t(l)].Points = {{35, -5}};
    doc.Start = 0;
    doc.SetDataName(QStringLiteral("歩く"));
}

// Expects CRLF line ends and a blank line after every section. Items take the names POS1 and POS2,
// size 50 by 30, colour 16777215 and speed 100. The header takes a 640 by 480 canvas and Ctrl
// 65535.
TEST(ChartFile, WritesTheExactText)
{
    Fixture f;
    twoItemChart(f.doc);
    ASSERT_TRUE(SaveChartFile(f.doc, f.home.file("walk.QVD")));
    const QByteArray prm = prmText(100, {});
    const QByteArray expected =
        "[GraphicalEdit]\r\nType=0\r\nWidth=640\r\nHeight=480\r\nItems=2\r\nLinks=1\r\n"
        "Start=0\r\nName=" + cp932(QStringLiteral("歩く")) + "\r\nCtrl=65535\r\n\r\n"
        "[Item0]\r\nName=POS1\r\nWidth=50\r\nHeight=30\r\nLeft=10\r\nTop=20\r\n"
        "Color=16777215\r\nType=0\r\nPrm=" + prm + "\r\n\r\n"
        "[Item1]\r\nName=POS2\r\nWidth=50\r\nHeight=30\r\nLeft=60\r\nTop=20\r\n"
        "Color=16777215\r\nType=0\r\nPrm=" + prm + "\r\n\r\n"
        "[Link0]\r\nMain=0\r\nOrigin=0\r\nFinal=1\r\nPoint=35,-5\r\n\r\n";
    EXPECT_EQ(f.home.readFile("walk.QVD"), expected);
}

TEST(ChartFile, SaveAndLoadRoundTripByteForByte)
{
    Fixture f;
    TChartDocument& d = f.doc;
    f.window.canvas = QSize(800, 600);
    f.window.client = QSize(804, 604);
    d.Kind = ckMotion;
    d.NewItem(-40, 7, itSetting);
    d.NewItem(100, 200, itBranch);
    d.NewItem(300, 20, itMixing);
    d.NewItem(5, 5, itPose);
    d.Items[3].Name = QStringLiteral("ポーズ「前」");
    // A colour with the top bit set is stored as a negative int32 and must come back unchanged.
    d.Items[3].Color = int32_t(0x8000000F);  // button face: stored negative
    d.Items[3].Prm = {0x4000, 0x8002, 0x7FFF, 0xFFFF};
    d.Items[3].Speed = 255;
    d.Items[1].Width = 80;
    d.Items[1].Height = 45;
    d.AppendLinks(3);
    // A bend point equal to the canvas size is kept, not clamped.
    d.Links[0] = {false, lkMain, 0, 1, {{10, 10}, {800, 600}}};
    d.Links[1] = {false, lkBranch, 1, 3, {}};
    // A link whose Final is -1 stays unconnected through the round trip.
    d.Links[2] = {false, lkMain, 2, -1, {{0, 0}}};
    d.Start = 1;
    d.SetDataName(QStringLiteral("テスト動作"));
    d.DataCtrl = 1234;
    ASSERT_TRUE(SaveChartFile(d, f.home.file("a.QVD")));

    Fixture g;
    // The loading window starts smaller, and the load grows it to the saved 800 by 600.
    g.window.canvas = QSize(640, 480);
    g.window.client = QSize(650, 580);
    ASSERT_TRUE(LoadChartFile(g.doc, f.home.file("a.QVD")));
    EXPECT_EQ(g.window.canvas, QSize(800, 600));
    EXPECT_EQ(g.doc.DataName, QStringLiteral("テスト動作"));
    EXPECT_EQ(g.window.caption, QStringLiteral("EDIT テスト動作"));
    EXPECT_EQ(g.doc.DataCtrl, 1234);
    EXPECT_EQ(g.doc.Start, 1);
    ASSERT_EQ(g.doc.Items.size(), 4u);
    EXPECT_EQ(g.doc.Items[0].Type, itSetting);
    EXPECT_EQ(g.doc.Items[1].Type, itBranch);
    EXPECT_EQ(g.doc.Items[2].Type, itMixing);
    EXPECT_EQ(g.doc.Items[3].Name, QStringLiteral("ポーズ「前」"));
    EXPECT_EQ(g.doc.Items[3].Color, int32_t(0x8000000F));
    EXPECT_EQ(g.doc.Items[3].Prm, d.Items[3].Prm);
    EXPECT_EQ(g.doc.Items[0].Left, -40);
    EXPECT_EQ(g.doc.Links[0].Points, d.Links[0].Points);
    EXPECT_EQ(g.doc.Links[1].Kind, lkBranch);
    EXPECT_EQ(g.doc.Links[2].Final, -1);
    // Every loaded item and link is selected.
    EXPECT_EQ(g.doc.SelectedItemCount(), 4);
    EXPECT_EQ(g.doc.SelectedLinkCount(), 3);
    ASSERT_TRUE(SaveChartFile(g.doc, f.home.file("b.QVD")));
    // A second save of the loaded chart must equal the first byte for byte.
    EXPECT_EQ(f.home.readFile("a.QVD"), f.home.readFile("b.QVD"));
    EXPECT_TRUE(f.home.readFile("a.QVD").contains("Color=-2147483633\r\n"));
}

// Motion items make the loaded chart a scenario. Speed carries the motion slot, and words that
// would read as a setting do not change the item's type.
TEST(ChartFile, ScenarioChartKeepsMotionReferences)
{
    Fixture f;
    f.doc.NewItem(0, 0, itMotion);
    f.doc.Items[0].Speed = 79;  // the motion slot
    f.doc.NewItem(0, 50, itMotion);
    f.doc.Items[1].Prm.fill(0x8006);  // words that would read as a setting
    ASSERT_TRUE(SaveChartFile(f.doc, f.home.file("s.QVD")));
    Fixture g;
    ASSERT_TRUE(LoadChartFile(g.doc, f.home.file("s.QVD")));
    EXPECT_EQ(g.doc.Kind, ckScenario);
    EXPECT_EQ(g.doc.Items[0].Type, itMotion);
    EXPECT_EQ(g.doc.Items[0].Speed, 79);
    EXPECT_EQ(g.doc.Items[1].Type, itMotion);
}

// One item read from a file whose Item0 section holds the given lines.
struct ItemCase {
    const char* name;
    const char* lines;
    int speed;
    std::vector<int> words;
    TItemType type;
};

void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.name; }

class ItemValues : public ::testing::TestWithParam<ItemCase> {};

TEST_P(ItemValues, AreReadWithTheirDefaults)
{
    const ItemCase& c = GetParam();
    plat::IniFile ini;
    // Wraps the case's lines in a header with Type=0 and Items=1.
    ini.loadFromBytes(QByteArray("[GraphicalEdit]\r\nType=0\r\nItems=1\r\n[Item0]\r\n") + c.lines + "\r\n");
    Fixture f;
    LoadChartFile(f.doc, ini);
    ASSERT_EQ(f.doc.Items.size(), 1u);
    const TChartItem& it = f.doc.Items[0];
    EXPECT_EQ(it.Speed, c.speed);
    for (int i = 0; i < ChannelCount; ++i)
        EXPECT_EQ(it.Prm[size_t(i)], size_t(i) < c.words.size() ? c.words[size_t(i)] : 0) << i;
    EXPECT_EQ(it.Type, c.type);
    EXPECT_TRUE(it.Selected);
}

// Numbers keep their low bits: speed 300 gives 44, word 65536 gives 0, -1 gives 65535 and 70000
// gives 4464. A non-number speed falls back to 1. Blanks separate numbers like commas. A stored
// Type is replaced by the one the words give, except Type=7.
INSTANTIATE_TEST_SUITE_P(
    ChartFile, ItemValues,
    ::testing::Values(
        ItemCase{"SpeedFirstThenWords", "Prm=300,1,2", 44, {1, 2}, itPose},
        ItemCase{"NoPrm", "", 1, {}, itPose},
        ItemCase{"EmptyPrm", "Prm=", 1, {}, itPose},
        ItemCase{"BlanksAroundCommas", "Prm=7 8 , 9", 7, {8, 9}, itPose},
        ItemCase{"NumbersOutOfRange", "Prm=x,65536,-1,70000", 1, {0, 65535, 70000 - 65536}, itPose},
        ItemCase{"SettingWords",
                 "Type=0\r\nPrm=1,32774,32774,32774,32774,32774,32774,32774,32774,32774,32774,32774,"
                 "32774,32774,32774,32774,32774,32774,32774,32774,32774,32774,32774,32774,32774",
                 1, std::vector<int>(24, 0x8006), itSetting},
        ItemCase{"StoredTypeReplaced", "Type=1\r\nPrm=5", 5, {}, itPose},
        ItemCase{"MotionType", "Type=7\r\nPrm=3", 3, {}, itMotion}),
    [](const auto& info) { return std::string(info.param.name); });

// Section and key names match in any case, and lines starting with ';' are skipped. Lines may end
// in CR, LF or CRLF, and blanks around names and values are dropped. Missing keys take the
// defaults: size 50 by 30, the default data name, Ctrl 65535 and Start -1.
TEST(ChartFile, ReaderToleratesCaseCommentsAndLineEnds)
{
    Fixture f;
    const QString path = f.write("t.qvd",
        "; a comment\n\n  [graphicaledit]  \nTYPE = 0\nitems=1\nlinks = 1\r"
        "[ITEM0]\rname =  A B \r\n; Left=99\r\nleft=12\ncolor=255\n"
        "[link0]\nORIGIN=0\nfinal=0\npoint= 1 , 2 \n");
    ASSERT_TRUE(LoadChartFile(f.doc, path));
    ASSERT_EQ(f.doc.Items.size(), 1u);
    EXPECT_EQ(f.doc.Items[0].Name, "A B");
    EXPECT_EQ(f.doc.Items[0].Left, 12);
    EXPECT_EQ(f.doc.Items[0].Width, 50);
    EXPECT_EQ(f.doc.Items[0].Height, 30);
    EXPECT_EQ(f.doc.Items[0].Color, 255);
    ASSERT_EQ(f.doc.Links.size(), 1u);
    EXPECT_EQ(f.doc.Links[0].Origin, 0);
    EXPECT_EQ(f.doc.Links[0].Points, (std::vector<QPoint>{{1, 2}}));
    EXPECT_EQ(f.doc.DataName, QStringLiteral("無題"));
    EXPECT_EQ(f.doc.DataCtrl, 65535);
    EXPECT_EQ(f.doc.Start, -1);
}

TEST(ChartFile, ControlWordKeepsSixteenBits)
{
    // Ctrl keeps 16 bits: -1 gives 65535 and 70000 gives 70000 - 65536 = 4464. A non-number or a
    // missing key gives 65535.
    const std::pair<const char*, int> cases[] = {
        {"Ctrl=0", 0}, {"Ctrl=65535", 65535}, {"Ctrl=-1", 65535}, {"Ctrl=70000", 4464},
        {"Ctrl=x", 65535}, {"", 65535}};
    for (auto [line, ctrl] : cases) {
        plat::IniFile ini;
        ini.loadFromBytes(QByteArray("[GraphicalEdit]\r\nType=0\r\n") + line + "\r\n");
        TChartDocument d;
        // The preset 5 shows that every case, even a missing key, overwrites DataCtrl.
        d.DataCtrl = 5;
        LoadChartFile(d, ini);
        EXPECT_EQ(d.DataCtrl, ctrl) << line;
    }
}

// Number pairs are moved by the origin and clamped to 0..canvas, and a number without a partner is
// dropped. Any non-number leaves no points, and earlier points are always replaced. 2147483647 +
// 100 clamps to 640 instead of wrapping. PointsToText subtracts the origin, so (10, 10) at (5, 10)
// gives "5,0".
TEST(ChartFile, PointTextsAreClampedToTheCanvas)
{
    struct Case {
        const char* text;
        QPoint origin;
        std::vector<QPoint> points;
    } cases[] = {
        {"10,20,30", {0, 0}, {{10, 20}}},
        {"-5,20", {0, 0}, {{0, 20}}},
        {"641,481", {0, 0}, {{640, 480}}},
        {"640,480,1,2", {0, 0}, {{640, 480}, {1, 2}}},
        {"", {0, 0}, {}},
        {"5,x,7,8", {0, 0}, {}},  // not a number: no bend points at all
        {"10,10", {100, 200}, {{110, 210}}},
        {"2147483647,-2147483648", {100, 100}, {{640, 0}}},
    };
    for (const Case& c : cases) {
        TChartLink l;
        l.Points = {{1, 1}};
        TextToPoints(l, c.origin.x(), c.origin.y(), QString::fromLatin1(c.text), QSize(640, 480));
        EXPECT_EQ(l.Points, c.points) << c.text;
    }
    TChartLink l;
    l.Points = {{10, 10}, {20, -30}};
    EXPECT_EQ(PointsToText(l, 0, 0), "10,10,20,-30");
    EXPECT_EQ(PointsToText(l, 5, 10), "5,0,15,-40");
    EXPECT_EQ(PointsToText(TChartLink{}, 0, 0), "");
}

// A new pose saves speed 100 and zero words, with 0x8002 written as the decimal 32770.
TEST(ChartFile, PrmTextOfANewPose)
{
    TChartDocument d;
    d.NewItem(0, 0, itPose);
    EXPECT_EQ(PrmToText(d.Items[0]).toLatin1(), prmText(100, {}));
    d.Items[0].Prm[0] = 0x8002;
    EXPECT_TRUE(PrmToText(d.Items[0]).startsWith("100,32770,0,"));
}

// Sizes and positions are clamped to plus or minus MaxCanvasSize, and a negative height becomes 0.
// Only the item sections present are read, whatever Items says. An out-of-range Start or link end
// becomes -1.
TEST(ChartFile, MendsCountsIndicesAndSizesOfABrokenFile)
{
    Fixture f;
    const QString path = f.write("broken.QVD",
        "[GraphicalEdit]\r\nType=0\r\nWidth=99999999\r\nHeight=-5\r\nItems=2000000000\r\n"
        "Links=2000000000\r\nStart=7\r\n"
        "[Item0]\r\nWidth=2147483647\r\nHeight=-9\r\nLeft=-2147483648\r\nTop=99999999\r\n"
        "[Item1]\r\n"
        "[Link0]\r\nOrigin=1\r\nFinal=2\r\n"
        "[Link1]\r\nOrigin=-7\r\nFinal=0\r\n"
        "[Link5]\r\nOrigin=0\r\nFinal=1\r\n");
    ASSERT_TRUE(LoadChartFile(f.doc, path));
    EXPECT_EQ(f.window.canvas.width(), MaxCanvasSize);
    ASSERT_EQ(f.doc.Items.size(), 2u);
    EXPECT_EQ(f.doc.Items[0].Width, MaxCanvasSize);
    EXPECT_EQ(f.doc.Items[0].Height, 0);
    EXPECT_EQ(f.doc.Items[0].Left, -MaxCanvasSize);
    EXPECT_EQ(f.doc.Items[0].Top, MaxCanvasSize);
    EXPECT_EQ(f.doc.Start, -1);
    // Link sections up to the last one present are read; missing ones in
    // between take the defaults (unconnected).
    ASSERT_EQ(f.doc.Links.size(), 6u);
    EXPECT_EQ(f.doc.Links[0].Origin, 1);
    EXPECT_EQ(f.doc.Links[0].Final, -1);
    EXPECT_EQ(f.doc.Links[1].Origin, -1);
    EXPECT_EQ(f.doc.Links[1].Final, 0);
    EXPECT_EQ(f.doc.Links[3].Origin, -1);
    EXPECT_EQ(f.doc.Links[5].Final, 1);
}

TEST(ChartFile, LinksWithoutItemsAreUnconnected)
{
    Fixture f;
    f.doc.NewItem(0, 0, itPose);
    f.doc.NewItem(0, 0, itPose);
    const QString path = f.write("links.QVD",
        "[GraphicalEdit]\r\nType=0\r\nLinks=1\r\nStart=0\r\n[Link0]\r\nOrigin=0\r\nFinal=0\r\n");
    // Selection is set before loading to show that the items are left untouched.
    f.doc.Items[0].Selected = true;
    ASSERT_TRUE(LoadChartFile(f.doc, path));
    ASSERT_EQ(f.doc.Links.size(), 1u);
    EXPECT_EQ(f.doc.Links[0].Origin, -1);
    EXPECT_EQ(f.doc.Links[0].Final, -1);
    // A file without items leaves the chart's items as they were.
    EXPECT_TRUE(f.doc.Items[0].Selected);
}

// Each dimension becomes the larger of the file's size and the client size minus 4; the old canvas
// plays no part. For example, client 650 by 580 and file 1000 by 300 give 1000 by 576, and a
// canvas of 1200 shrinks to 646.
TEST(ChartFile, CanvasGrowsToTheFileAndNeverBelowIt)
{
    struct Case {
        QSize canvas, client, maxClient, file, canvasAfter;
    } cases[] = {
        {{640, 480}, {650, 580}, {100000, 100000}, {1000, 300}, {1000, 576}},
        {{640, 480}, {650, 580}, {800, 700}, {1000, 900}, {1000, 900}},  // window too small
        {{640, 480}, {900, 700}, {100000, 100000}, {300, 200}, {896, 696}},
        {{1200, 480}, {650, 580}, {100000, 100000}, {640, 480}, {646, 576}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.window.canvas = c.canvas;
        f.window.client = c.client;
        f.window.maxClient = c.maxClient;
        plat::IniFile ini;
        ini.loadFromBytes("[GraphicalEdit]\r\nType=0\r\nWidth=" + QByteArray::number(c.file.width()) +
                          "\r\nHeight=" + QByteArray::number(c.file.height()) + "\r\n");
        LoadChartFile(f.doc, ini);
        EXPECT_EQ(f.window.canvas, c.canvasAfter) << c.file.width() << "x" << c.file.height();
    }
}

// Opening onto a pose chart appends: file links move by the three existing items (0 to 3, 1 to 4).
// Only the appended parts end up selected, and the current name, Ctrl and Start stay.
TEST(ChartFile, AppendingKeepsNameCtrlAndStartAndTranslatesLinks)
{
    Fixture src;
    twoItemChart(src.doc);
    src.doc.DataCtrl = 7;
    ASSERT_TRUE(SaveChartFile(src.doc, src.home.file("two.QVD")));

    Fixture f;
    f.doc.NewItem(0, 0, itPose);
    f.doc.NewItem(0, 0, itPose);
    f.doc.NewItem(0, 0, itPose);
    f.doc.AppendLinks(1);
    f.doc.Items[2].Selected = f.doc.Links[0].Selected = true;
    f.doc.Start = 2;
    f.doc.SetDataName("mine");
    f.doc.DataCtrl = 3;
    OpenFile(f.doc, src.home.file("two.QVD"));  // no dialog expected
    ASSERT_EQ(f.doc.Items.size(), 5u);
    EXPECT_EQ(f.doc.DataName, "mine");
    EXPECT_EQ(f.doc.DataCtrl, 3);
    EXPECT_EQ(f.doc.Start, 2);
    EXPECT_EQ(f.doc.Links[1].Origin, 3);
    EXPECT_EQ(f.doc.Links[1].Final, 4);
    EXPECT_FALSE(f.doc.Items[2].Selected);
    EXPECT_FALSE(f.doc.Links[0].Selected);
    EXPECT_EQ(f.doc.SelectedItemCount(), 2);
    EXPECT_EQ(f.doc.SelectedLinkCount(), 1);
}

// Control characters in names are written as spaces, so a name cannot start a new section.
// Trailing NULs are cut from the data name, in the document as well as in the file.
TEST(ChartFile, NamesLoseControlCharactersAndNulPadding)
{
    Fixture f;
    f.doc.NewItem(0, 0, itPose);
    f.doc.Items[0].Name = QStringLiteral("a\r\n[GraphicalEdit]\tb");
    f.doc.DataName = QStringLiteral("WALK") + QString(28, QChar(0));
    ASSERT_TRUE(SaveChartFile(f.doc, f.home.file("n.QVD")));
    EXPECT_EQ(f.doc.DataName, "WALK");
    const QByteArray bytes = f.home.readFile("n.QVD");
    EXPECT_TRUE(bytes.contains("\r\nName=WALK\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nName=a  [GraphicalEdit] b\r\n"));
    Fixture g;
    ASSERT_TRUE(LoadChartFile(g.doc, f.home.file("n.QVD")));
    EXPECT_EQ(g.doc.Items.size(), 1u);
}

TEST(ChartFile, SaveNamesWithTheChartFileFilter)
{
    struct Case {
        const char* typed;
        int filter;
        const char* written;
    } cases[] = {
        {"motion.txt", 1, "motion.QVD"}, {"motion", 1, "motion.QVD"},
        {"motion.qvd", 1, "motion.QVD"}, {"motion.QvD", 1, "motion.QVD"},
        {"motion.txt", 2, "motion.txt"}, {"d.x/motion", 1, "d.x/motion.QVD"},
        {"a.b.c", 1, "a.b.QVD"},         {".hidden", 1, ".hidden.QVD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ForceQvdExtension(QString::fromLatin1(c.typed), c.filter), c.written) << c.typed;

    Fixture f;
    f.doc.NewItem(0, 0, itPose);
    // The default filter forces ".QVD", so "motion.txt" is never created.
    ASSERT_TRUE(SaveChartFile(f.doc, f.home.file("motion.txt")));
    EXPECT_TRUE(QFileInfo::exists(f.home.file("motion.QVD")));
    EXPECT_FALSE(QFileInfo::exists(f.home.file("motion.txt")));
    ASSERT_TRUE(SaveChartFile(f.doc, f.home.file("plain.txt"), 2));
    EXPECT_TRUE(QFileInfo::exists(f.home.file("plain.txt")));
}

// The save button: the name written follows the filter chosen in the dialog.
class SaveButton : public ::testing::TestWithParam<SaveNameCase> {};

TEST_P(SaveButton, WritesTheNameTheChosenFilterGives)
{
    Fixture f;
    f.doc.NewItem(0, 0, itPose);
    DialogScript script;
    // runSaveName drives the dialog for each case, with the save button as its action and
    // "[GraphicalEdit]" as the expected file start.
    runSaveName(GetParam(), f.home.file("saves"), script, [&] { SaveBtnClick(f.doc); }, "[GraphicalEdit]");
}

INSTANTIATE_TEST_SUITE_P(Names, SaveButton, ::testing::ValuesIn(saveNameCases()), saveNameCaseName);

TEST(ChartFile, AsksBeforeTheForcedNameOverwritesAFile)
{
    Fixture f;
    f.doc.NewItem(0, 0, itPose);
    f.write("keep.QVD", "old");
    {
        DialogScript script;
        // The forced name "keep.QVD" already exists, so a confirmation comes first; Cancel writes
        // nothing and returns false.
        script.expectMessage(QStringLiteral("確認"), IdCancel);
        EXPECT_FALSE(SaveChartFile(f.doc, f.home.file("keep.txt")));
        EXPECT_TRUE(script.done());
    }
    EXPECT_EQ(f.home.readFile("keep.QVD"), "old");
    {
        DialogScript script;
        script.expectMessage(QStringLiteral("確認"), IdOk);
        EXPECT_TRUE(SaveChartFile(f.doc, f.home.file("keep")));
        EXPECT_TRUE(script.done());
    }
    EXPECT_TRUE(f.home.readFile("keep.QVD").startsWith("[GraphicalEdit]"));
    // The confirmed name itself is not asked about again.
    EXPECT_TRUE(SaveChartFile(f.doc, f.home.file("keep.QVD")));
}

// A place that takes no file is refused with the error box before anything
// is written, and what is there stays as it was: a folder missing on the
// way, a folder in the file's place, a file that cannot be read (a FIFO),
// and a settings file kept as it is because it could not be read at
// start-up, which the box names as such, with the reason.
TEST(ChartFile, UnwritableLocationShowsTheErrorBox)
{
    const QString refused = QStringLiteral("指定の場所には保存できません");
    struct Case {
        const char* name;
        const char* file;
        std::function<void(Fixture&, const QString& path)> make;
        bool kept;
    };
    // Each make builds the obstacle before the save; only the kept case registers a KeptFile.
    const Case cases[] = {
        {"MissingFolder", "no/such/folder/x.QVD", [](Fixture&, const QString&) {}, false},
        {"Folder", "x.QVD", [](Fixture&, const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }, false},
        {"Fifo", "x.QVD",
         [](Fixture&, const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
         false},
        {"KeptSettingsFile", "VLM3.ini", [](Fixture& f, const QString&) { f.write("VLM3.ini", "; mine\r\n[VLM3]"); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.doc.NewItem(0, 0, itPose);
        const QString path = f.home.file(QString::fromLatin1(c.file));
        c.make(f, path);
        const QString reason = path + QStringLiteral(": Permission denied");
        const plat::KeptFile keep = c.kept ? plat::KeptFile(path, reason) : plat::KeptFile();
        // The folder listing and file bytes are recorded so the check after the refused save can
        // prove nothing changed.
        const QStringList before = QDir(f.home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const std::optional<QByteArray> bytes = plat::readWholeFile(path);
        DialogScript script;
        script.expectMessage(QStringLiteral("エラー"),
                             c.kept ? refused +
                                          QStringLiteral("\nここは起動時に読み込めなかった設定ファイルで、"
                                                         "書き換えずにそのまま残しています。\n") +
                                          reason
                                    : refused,
                             IdOk);
        // Filter 2 keeps the path exactly as given.
        EXPECT_FALSE(SaveChartFile(f.doc, path, 2));
        EXPECT_TRUE(script.done());
        EXPECT_EQ(QDir(f.home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        EXPECT_EQ(plat::readWholeFile(path), bytes);
    }
}

// ---- the open command ----------------------------------------------------------

const QByteArray kMotionChart = "[GraphicalEdit]\r\nType=0\r\nItems=1\r\n[Item0]\r\nName=M\r\n";
const QByteArray kScenarioChart =
    "[GraphicalEdit]\r\nType=7\r\nItems=1\r\nName=S\r\n[Item0]\r\nName=S\r\nType=7\r\n";

// Builds a table with the heading NO,name,SPEED,CH1..CH24 (27 fields) and rows "n,Pn,3" numbered
// from 1. For example, csvTable(2) has rows "1,P1,3" and "2,P2,3".
QByteArray csvTable(int rows)
{
    QByteArray t = "NO,name,SPEED";
    for (int c = 1; c <= 24; ++c) t += ",CH" + QByteArray::number(c);
    t += "\r\n";
    for (int r = 1; r <= rows; ++r) t += QByteArray::number(r) + ",P" + QByteArray::number(r) + ",3\r\n";
    return t;
}

TEST(ChartFile, OpenDecisions)
{
    enum Answer { None, Refused, AskCancel, AskOk };
    struct Case {
        const char* what;
        QByteArray file;
        TItemType shown;  // itOther: empty chart
        Answer answer;
        size_t itemsAfter;
        TChartKind kindAfter;
    } cases[] = {
        {"motion into empty", kMotionChart, itOther, None, 1, ckMotion},
        {"motion onto motion", kMotionChart, itPose, None, 2, ckMotion},
        {"scenario onto motion, cancel", kScenarioChart, itPose, AskCancel, 1, ckMotion},
        {"scenario onto motion, ok", kScenarioChart, itPose, AskOk, 1, ckScenario},
        {"motion onto scenario, ok", kMotionChart, itMotion, AskOk, 1, ckMotion},
        {"csv onto scenario, ok", csvTable(3), itMotion, AskOk, 3, ckMotion},
        {"csv onto motion", csvTable(3), itPose, None, 4, ckMotion},
        {"type 3", "[GraphicalEdit]\r\nType=3\r\nItems=1\r\n[Item0]\r\n", itPose, Refused, 1, ckMotion},
        {"item file", "[Item0]\r\nName=A\r\n[ItemFile]\r\nItemCount=1\r\nLinkCount=0\r\n", itOther,
         Refused, 0, ckMotion},
        {"csv with a wrong row number", csvTable(3).replace("\r\n2,", "\r\n3,"), itPose, Refused, 1,
         ckMotion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        // itOther stands for an empty document, with no item added.
        if (c.shown != itOther) f.doc.NewItem(0, 0, c.shown);
        const QString path = f.write("f.QVD", c.file);
        DialogScript script;
        const QString ask = QStringLiteral("現在のデータが消えてしまいますが構いませんか？");
        if (c.answer == Refused)
            script.expectMessage(QStringLiteral("警告"), QStringLiteral("指定のファイルは使用できません"), IdOk);
        if (c.answer == AskCancel) script.expectMessage(QStringLiteral("確認"), ask, IdCancel);
        if (c.answer == AskOk) script.expectMessage(QStringLiteral("確認"), ask, IdOk);
        OpenFile(f.doc, path);
        EXPECT_TRUE(script.done());
        EXPECT_EQ(f.doc.Items.size(), c.itemsAfter);
        EXPECT_EQ(f.doc.Kind, c.kindAfter);
    }
}

TEST(ChartFile, OpeningAMissingFileShowsTheErrorBox)
{
    Fixture f;
    f.doc.NewItem(0, 0, itPose);
    DialogScript script;
    const QString path = f.home.file("gone.QVD");
    script.expectMessage(QStringLiteral("エラー"), QStringLiteral("ファイル %1 は開けません").arg(path), IdOk);
    OpenFile(f.doc, path);
    EXPECT_TRUE(script.done());
    // The failed open leaves the existing item in place.
    EXPECT_EQ(f.doc.Items.size(), 1u);
}

TEST(ChartFile, OpenButtonAndDrop)
{
    Fixture f;
    const QString a = f.write("a.QVD", kMotionChart);
    const QString b = f.write("b.QVD", kMotionChart);
    {
        DialogScript script;
        // An empty name from the dialog loads nothing and does not redraw, but still sets toolMode
        // to -1.
        script.expectOpenFile(QString());
        OpenBtnClick(f.doc);
        EXPECT_TRUE(script.done());
        EXPECT_EQ(f.window.toolMode, -1);
        EXPECT_EQ(f.window.redraws, 0);
        EXPECT_TRUE(f.doc.Items.empty());
    }
    {
        f.window.toolMode = 0;
        DialogScript script;
        script.expectOpenFile(a);
        OpenBtnClick(f.doc);
        EXPECT_TRUE(script.done());
        EXPECT_EQ(f.window.toolMode, -1);
        EXPECT_EQ(f.window.redraws, 1);
        EXPECT_EQ(f.doc.Items.size(), 1u);
    }
    // Dropping two files adds one item and redraws once, so only one file is opened.
    WMDropFiles(f.doc, {b, a});
    EXPECT_EQ(f.window.redraws, 2);
    EXPECT_EQ(f.doc.Items.size(), 2u);
    {
        DialogScript script;
        // The save dialog's choice "saved.txt" is written as "saved.QVD".
        script.expectSaveFile(f.home.file("saved.txt"));
        SaveBtnClick(f.doc);
        EXPECT_TRUE(script.done());
        EXPECT_TRUE(QFileInfo::exists(f.home.file("saved.QVD")));
    }
}

TEST(ChartFile, DetectFileKind)
{
    struct Case {
        const char* what;
        QByteArray file;
        int kind;
    } cases[] = {
        {"motion", "[GraphicalEdit]\r\nType=0\r\n", 0},
        {"scenario", "[GraphicalEdit]\r\nType=7\r\n", 7},
        {"type 3", "[GraphicalEdit]\r\nType=3\r\n", 3},
        {"no header", "[Item0]\r\n", -1},
        {"csv", csvTable(2), FileKindCsv},
        {"csv, LF and no final break", csvTable(2).replace("\r\n", "\n").chopped(1), FileKindCsv},
        {"csv header only", csvTable(0), -1},
        {"csv with an empty row", csvTable(2) + "\r\n", -1},
        {"csv, lowercase no", csvTable(1).replace("NO,", "no,"), -1},
        {"csv, 26 fields", csvTable(1).replace(",CH24", ""), -1},
        {"csv, quoted heading", csvTable(1).replace("CH3", "\"C H,3\""), FileKindCsv},
    };
    for (const Case& c : cases) {
        Fixture f;
        EXPECT_EQ(DetectFileKind(f.write("k.QVD", c.file)), c.kind) << c.what;
    }
}

} // namespace
