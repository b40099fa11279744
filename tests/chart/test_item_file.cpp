// The item file: written relative to the copy anchor, placed again at the
// press point inside the canvas, with its internal links.

#include "chart/ChartFile.h"
#include "chart/ItemFile.h"
#include "platform/IniFile.h"

#include "ChartWindowHooks.h"
#include "DialogScript.h"
#include "SaveNames.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

struct Fixture {
    // TempHome gives the test its own directory for the files; the window hooks stand in for the
    // chart window, giving the press point and counting redraws.
    TempHome home;
    ChartWindowHooks window;
    TChartDocument doc;
    // Attached at once, so every document change in a test goes through these hooks.
    Fixture() { window.attach(doc); }
};

// Three selected items at (100, 100), (160, 100), (100, 160), an unselected
// one before them, links 1->2 and 1->3 selected, a link to the unselected
// item selected too.
void group(TChartDocument& d)
{
    d.NewItem(500, 500, itPose);  // 0, not selected
    d.NewItem(100, 100, itPose);
    d.NewItem(160, 100, itSetting);
    d.NewItem(100, 160, itPose);
    // The fields are set in the order Selected, Kind, Origin, Final, Points.
    d.AppendLinks(4);
    d.Links[0] = {true, lkMain, 0, 1, {}};       // to the outside item
    d.Links[1] = {true, lkMain, 1, 2, {{130, 90}}};
    d.Links[2] = {false, lkMain, 2, 3, {}};      // not selected
    d.Links[3] = {true, lkBranch, 1, 3, {{90, 130}, {95, 150}}};
    // Selected last, as appending deselects the items already there.
    for (size_t i = 1; i < 4; ++i) d.Items[i].Selected = true;
}

TEST(ItemFile, WritesRelativeToTheAnchor)
{
    Fixture f;
    group(f.doc);
    // Saved under a name without extension; the file is written as grp.QVD.
    ASSERT_TRUE(SaveItemFile(f.doc, f.home.file("grp")));
    const QByteArray bytes = f.home.readFile("grp.QVD");
    plat::IniFile ini;
    ini.loadFromBytes(bytes);
    // Only the three selected items and the two selected links with both ends selected are
    // written: the link to item 0 and the unselected link are left out.
    EXPECT_EQ(ini.sections(), (QStringList{"Item0", "Item1", "Item2", "ItemFile", "Link0", "Link1"}));
    EXPECT_EQ(ini.keys("ItemFile"), (QStringList{"ItemCount", "LinkCount"}));
    EXPECT_EQ(ini.readInteger("ItemFile", "ItemCount", -1), 3);
    EXPECT_EQ(ini.readInteger("ItemFile", "LinkCount", -1), 2);
    // Positions relative to the anchor (100, 100), e.g. (160, 100) becomes (60, 0).
    const QPoint expected[] = {{0, 0}, {60, 0}, {0, 60}};
    for (int k = 0; k < 3; ++k) {
        const QString s = "Item" + QString::number(k);
        EXPECT_EQ(ini.readInteger(s, "Left", -1), expected[k].x());
        EXPECT_EQ(ini.readInteger(s, "Top", -1), expected[k].y());
    }
    EXPECT_EQ(ini.readInteger("Item1", "Type", -1), itSetting);
    // Ends are renumbered to the file's item order: items 1 and 2 become 0 and 1.
    EXPECT_EQ(ini.readInteger("Link0", "Origin", -9), 0);
    EXPECT_EQ(ini.readInteger("Link0", "Final", -9), 1);
    EXPECT_EQ(ini.readString("Link0", "Point", "?"), "30,-10");
    EXPECT_EQ(ini.readInteger("Link1", "Main", -9), lkBranch);
    EXPECT_EQ(ini.readInteger("Link1", "Final", -9), 2);
    // Each point is written as x and y relative to the anchor, all in one comma list: (90, 130)
    // and (95, 150) give -10,30,-5,50; the link kind goes under the key Main.
    EXPECT_EQ(ini.readString("Link1", "Point", "?"), "-10,30,-5,50");
}

TEST(ItemFile, OpensAtThePressPointWithItsLinks)
{
    Fixture f;
    group(f.doc);
    // The extension may also be given; the file is the same grp.QVD.
    ASSERT_TRUE(SaveItemFile(f.doc, f.home.file("grp.QVD")));

    Fixture g;
    g.doc.NewItem(0, 0, itMotion);  // a scenario chart: the kind is not tested
    g.doc.Items[0].Selected = true;
    g.window.press = QPoint(300, 200);
    g.window.redraws = 0;  // the change notices of the setup
    DialogScript script;
    script.expectOpenFile(f.home.file("grp.QVD"));
    // The open dialog is answered by the script; loading the file must cost just one redraw.
    N25Click(g.doc);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(g.window.redraws, 1);
    ASSERT_EQ(g.doc.Items.size(), 4u);
    // The chart's own selection is cleared; only the loaded items and links are selected.
    EXPECT_FALSE(g.doc.Items[0].Selected);
    // The anchor lands on the press point, so offsets (60, 0) and (0, 60) become (360, 200) and
    // (300, 260).
    const QPoint expected[] = {{300, 200}, {360, 200}, {300, 260}};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(QPoint(g.doc.Items[k + 1].Left, g.doc.Items[k + 1].Top), expected[k]);
        EXPECT_TRUE(g.doc.Items[k + 1].Selected);
    }
    EXPECT_EQ(g.doc.Items[2].Type, itSetting);
    // The setting item's parameter words come back unchanged.
    EXPECT_EQ(g.doc.Items[2].Prm, f.doc.Items[2].Prm);
    EXPECT_EQ(g.doc.Kind, ckScenario);
    ASSERT_EQ(g.doc.Links.size(), 2u);
    // Ends are moved past the one existing item, and the point (30, -10) + (300, 200) gives (330,
    // 190).
    EXPECT_EQ(g.doc.Links[0].Origin, 1);
    EXPECT_EQ(g.doc.Links[0].Final, 2);
    EXPECT_EQ(g.doc.Links[0].Points, (std::vector<QPoint>{{330, 190}}));
    EXPECT_EQ(g.doc.Links[1].Final, 3);
    EXPECT_EQ(g.doc.SelectedLinkCount(), 2);

    // The item file is not a chart file: the open command refuses it.
    DialogScript refuse;
    refuse.expectMessage(QStringLiteral("警告"), QStringLiteral("指定のファイルは使用できません"),
                         plat::mb::IdOk);
    // The open command shows the warning, answered OK by the script, and loads nothing.
    OpenFile(g.doc, f.home.file("grp.QVD"));
    EXPECT_TRUE(refuse.done());
}

struct PlacementCase {
    // The file gives only Left, Top, Width and Height; the item is placed at press plus
    // fileLeftTop, then held inside the canvas.
    const char* name;
    QPoint press;
    QPoint fileLeftTop;
    QPoint placed;
    QSize size = QSize(50, 30);  // the item's Width and Height in the file
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, StaysInsideTheCanvas)
{
    const PlacementCase& c = GetParam();
    Fixture f;
    plat::IniFile ini;
    // The file is built in memory, with CRLF line ends and one item.
    ini.loadFromBytes("[Item0]\r\nLeft=" + QByteArray::number(c.fileLeftTop.x()) + "\r\nTop=" +
                      QByteArray::number(c.fileLeftTop.y()) + "\r\nWidth=" + QByteArray::number(c.size.width()) +
                      "\r\nHeight=" + QByteArray::number(c.size.height()) +
                      "\r\n[ItemFile]\r\nItemCount=1\r\nLinkCount=0\r\n");
    LoadItemFile(f.doc, ini, c.press);
    ASSERT_EQ(f.doc.Items.size(), 1u);
    EXPECT_EQ(QPoint(f.doc.Items[0].Left, f.doc.Items[0].Top), c.placed);
    EXPECT_EQ(f.doc.Items[0].Name, "Item0");  // the default: its index in the chart
    EXPECT_EQ(QSize(f.doc.Items[0].Width, f.doc.Items[0].Height), c.size);
    // A colour missing from the file becomes white.
    EXPECT_EQ(f.doc.Items[0].Color, 0xFFFFFF);
}

INSTANTIATE_TEST_SUITE_P(
    ItemFile, Placement,
    ::testing::Values(PlacementCase{"ReachesTheRightEdge", {620, 100}, {0, 0}, {640 - 50 - 1, 100}},
                      PlacementCase{"JustInside", {589, 449}, {0, 0}, {589, 449}},
                      PlacementCase{"AtTheEdge", {590, 450}, {0, 0}, {589, 449}},
                      PlacementCase{"NegativeOffsets", {10, 10}, {-100, -50}, {0, 0}},
                      PlacementCase{"ExtremeOffsets", {0, 0}, {-2147483647, 2147483647}, {0, 449}},
                      // An item that cannot fit starts at the left (top)
                      // edge and reaches beyond the other one.
                      PlacementCase{"WiderThanTheCanvas", {300, 100}, {0, 0}, {0, 100}, {16384, 30}},
                      PlacementCase{"TallerThanTheCanvas", {300, 100}, {0, 0}, {300, 0}, {50, 16384}},
                      PlacementCase{"AsLargeAsTheCanvas", {300, 100}, {0, 0}, {0, 0}, {640, 480}},
                      PlacementCase{"OnePixelNarrower", {300, 100}, {-50, 0}, {0, 100}, {639, 30}},
                      PlacementCase{"WideAndFarLeft", {0, 0}, {-5000, 0}, {0, 0}, {1000, 30}}),
    [](const auto& info) { return std::string(info.param.name); });

struct MendCase {
    // The item file text, the items and links it must add, and the expected ends of the first link
    // after they are moved past the chart's two items.
    const char* name;
    const char* text;
    size_t items, links;
    int origin, final;
};

void PrintTo(const MendCase& c, std::ostream* os) { *os << c.name; }

class Mending : public ::testing::TestWithParam<MendCase> {};

TEST_P(Mending, ReaderMendsCountsAndLinkEnds)
{
    const MendCase& c = GetParam();
    Fixture f;
    f.doc.NewItem(0, 0, itPose);
    f.doc.NewItem(0, 0, itPose);
    f.doc.Items[1].Selected = true;
    plat::IniFile ini;
    ini.loadFromBytes(c.text);
    // The two existing items move loaded item 0 to index 2.
    LoadItemFile(f.doc, ini, QPoint(10, 10));
    EXPECT_FALSE(f.doc.Items[1].Selected);  // deselected in every case
    EXPECT_EQ(f.doc.Items.size(), 2 + c.items);
    ASSERT_EQ(f.doc.Links.size(), c.links);
    if (c.links) {
        EXPECT_EQ(f.doc.Links[0].Origin, c.origin);
        EXPECT_EQ(f.doc.Links[0].Final, c.final);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ItemFile, Mending,
    ::testing::Values(
        MendCase{"HugeItemCountAndALinkToNoItem",
                 "[Item0]\r\n[ItemFile]\r\nItemCount=1000000000\r\nLinkCount=1\r\n[Link0]\r\nOrigin=0\r\nFinal=5\r\n",
                 1, 1, 2, -1},
        MendCase{"NegativeItemCount",
                 "[ItemFile]\r\nItemCount=-3\r\nLinkCount=1\r\n[Link0]\r\nOrigin=0\r\nFinal=0\r\n", 0, 1, -1, -1},
        MendCase{"LinkSectionBeyondTheCount",
                 "[Item0]\r\n[Item1]\r\n[ItemFile]\r\nItemCount=2\r\nLinkCount=0\r\n[Link0]\r\n", 2, 0, 0, 0},
        MendCase{"NoItemFileSection", "[GraphicalEdit]\r\nType=0\r\nItems=1\r\n[Item0]\r\n", 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ItemFile, SaveCommandNeedsASelectionAndReplacesTheFile)
{
    Fixture f;
    f.doc.NewItem(0, 0, itPose);
    // No DialogScript is set up yet, so the command must return without asking for a file.
    N24Click(f.doc);  // nothing selected: no dialog at all
    // An older file holding a chart section, to show it is replaced.
    f.home.writeFile("old.QVD", "[GraphicalEdit]\r\nType=0\r\nItems=0\r\n");
    f.doc.Items[0].Selected = true;
    f.doc.Items[0].Name = QStringLiteral("手\tを振る");
    DialogScript script;
    script.expectSaveFile(f.home.file("old.QVD"));
    N24Click(f.doc);
    EXPECT_TRUE(script.done());
    plat::IniFile ini;
    ini.loadFromBytes(f.home.readFile("old.QVD"));
    // The file is written afresh, so the chart section is gone rather than merged in.
    EXPECT_FALSE(ini.sectionExists("GraphicalEdit"));
    // A tab in a name is written as a space.
    EXPECT_EQ(ini.readString("Item0", "Name", ""), QStringLiteral("手 を振る"));
}

// The name written follows the filter chosen in the save dialog.
class SaveCommand : public ::testing::TestWithParam<SaveNameCase> {};

TEST_P(SaveCommand, WritesTheNameTheChosenFilterGives)
{
    Fixture f;
    f.doc.NewItem(0, 0, itPose);
    f.doc.Items[0].Selected = true;
    DialogScript script;
    // Runs one save name case through the save command, with the dialog answered by the script in
    // the given directory.
    runSaveName(GetParam(), f.home.file("saves"), script, [&] { N24Click(f.doc); }, "[Item0]");
}

INSTANTIATE_TEST_SUITE_P(Names, SaveCommand, ::testing::ValuesIn(saveNameCases()), saveNameCaseName);

} // namespace
