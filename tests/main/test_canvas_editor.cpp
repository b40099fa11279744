// The canvas editor driven by mouse events on a real canvas widget over a
// bare chart document: each case builds a small chart, plays a list of mouse
// actions and checks the document and the editor state. The cases at the end
// need the main window's forms and tool buttons.
#include "CanvasFixture.h"
#include "MainFixture.h"

#include <QCheckBox>
#include <functional>
#include <limits>

namespace {

// One step of a case's mouse script. The kind chooses which fixture call plays it; x and y are
// read by the pointer kinds, and tool is read only by the Tool kind.
struct Action {
    enum Kind { Tool, Press, ShiftPress, RightPress, MiddlePress, CtrlPress, Drag, Hover, Release, DoubleClick };
    Kind kind;
    int x = 0, y = 0;
    TToolMode tool = TToolMode::tmSelect;
};
// A tool step carries no position, so its coordinates are zero and only the mode matters.
Action tool(TToolMode mode) { return {Action::Tool, 0, 0, mode}; }
Action press(int x, int y) { return {Action::Press, x, y}; }
Action shiftPress(int x, int y) { return {Action::ShiftPress, x, y}; }
Action ctrlPress(int x, int y) { return {Action::CtrlPress, x, y}; }
Action rightPress(int x, int y) { return {Action::RightPress, x, y}; }
Action drag(int x, int y) { return {Action::Drag, x, y}; }
Action release(int x, int y) { return {Action::Release, x, y}; }
Action dbl(int x, int y) { return {Action::DoubleClick, x, y}; }

// One parameterised editor case. grid sets the canvas grid before setup and actions run. setup may
// be null and is skipped then; check is called unconditionally, so every case must give one.
struct EditorCase {
    const char* name;
    bool grid;
    std::function<void(CanvasFixture&)> setup;
    std::vector<Action> actions;
    std::function<void(CanvasFixture&)> check;
};

// Pose items at (100, 100) and (300, 100): centres (125, 115), (325, 115).
void twoItems(CanvasFixture& w)
{
    // Each item is 50 by 30. AppendItems(1) returns the new item's index, which is used to fill in
    // its box.
    for (int x : {100, 300}) {
        const int i = w.Chart.AppendItems(1);
        w.Chart.Items[size_t(i)].Left = x;
        w.Chart.Items[size_t(i)].Top = 100;
        w.Chart.Items[size_t(i)].Width = 50;
        w.Chart.Items[size_t(i)].Height = 30;
    }
}

// The bends become the link's Points in order from origin to final; the default empty list gives a
// straight link from item 0 to item 1.
void twoItemsLinked(CanvasFixture& w, std::vector<QPoint> bends = {})
{
    twoItems(w);
    const int l = w.Chart.AppendLinks(1);
    w.Chart.Links[size_t(l)].Origin = 0;
    w.Chart.Links[size_t(l)].Final = 1;
    w.Chart.Links[size_t(l)].Points = std::move(bends);
}

// Both items selected, the first one left of the canvas (a paste or a file
// can put it there).
void negativeFirstItem(CanvasFixture& w)
{
    twoItems(w);
    // Left -20 puts item 0 partly off the canvas. The two Negative cases use it to show that a
    // step toward zero is allowed and a step further below zero is refused.
    w.Chart.Items[0].Left = -20;
    for (auto& it : w.Chart.Items) it.Selected = true;
}

// One selection flag per item, in item order, so a case can compare the whole selection with one
// vector.
std::vector<bool> selectedItems(const CanvasFixture& w)
{
    std::vector<bool> v;
    for (const auto& it : w.Chart.Items) v.push_back(it.Selected);
    return v;
}

// The item's top-left corner, which is what placing and dragging change.
QPoint pos(const TChartItem& it) { return QPoint(it.Left, it.Top); }

const EditorCase editorCases[] = {
    {"PlacePoseThenSelectTool", false, nullptr, {tool(TToolMode::tmPose), press(100, 50)},
     [](CanvasFixture& w) {
         // With no grid, the pose tool puts the new item's top-left corner exactly at the press
         // (100, 50). Placing then returns both the canvas and the fixture's shownTool to select.
         ASSERT_EQ(w.Chart.Items.size(), 1u);
         EXPECT_EQ(pos(w.Chart.Items[0]), QPoint(100, 50));
         EXPECT_EQ(w.Chart.Items[0].Type, itPose);
         EXPECT_EQ(w.Chart.Items[0].Name, "POS1");
         EXPECT_EQ(w.Canvas.ToolMode, TToolMode::tmSelect);
         EXPECT_EQ(w.shownTool, TToolMode::tmSelect);
     }},
    {"PlaceMixingItem", false, nullptr, {tool(TToolMode::tmMixing), press(10, 10)},
     [](CanvasFixture& w) {
         ASSERT_EQ(w.Chart.Items.size(), 1u);
         EXPECT_EQ(w.Chart.Items[0].Type, itMixing);
     }},
    {"SettingRefusedInScenarioChartToolStillReturns", false,
     [](CanvasFixture& w) { w.Chart.NewItem(0, 0, itMotion); },
     {tool(TToolMode::tmSetting), press(200, 200)},
     [](CanvasFixture& w) {
         // The press adds no item beside the motion item, yet the tool still goes back to select.
         EXPECT_EQ(w.Chart.Items.size(), 1u);
         EXPECT_EQ(w.Canvas.ToolMode, TToolMode::tmSelect);
     }},
    {"GridSnapsPressToCellCentre", true, nullptr,
     {tool(TToolMode::tmPose), press(12, 12), tool(TToolMode::tmPose), press(13, 40), tool(TToolMode::tmPose), press(10, 80)},
     [](CanvasFixture& w) {
         // Each placement needs its own tool step because placing returns to select. With the grid
         // on, presses at x 12, 13 and 10 all give Left 12, and y 40 gives Top 42.
         ASSERT_EQ(w.Chart.Items.size(), 3u);
         EXPECT_EQ(w.Chart.Items[0].Left, 12);
         EXPECT_EQ(w.Chart.Items[1].Left, 12);
         EXPECT_EQ(w.Chart.Items[2].Left, 12);
         EXPECT_EQ(w.Chart.Items[1].Top, 42);
     }},
    {"GridSnapsNegativeMoveToTwo", true, nullptr, {press(300, 300), drag(-3, -3)},
     [](CanvasFixture& w) {
         // A drag to (-3, -3) under the grid is held at (2, 2), both in MousePoint and in the
         // position text.
         EXPECT_EQ(w.Canvas.MousePoint, QPoint(2, 2));
         EXPECT_EQ(w.position, "X = 2  Y = 2");
     }},
    {"SelectingPressSnapsItemCorner", true,
     [](CanvasFixture& w) {
         twoItems(w);
         w.Chart.Items[0].Left = 101;
         w.Chart.Items[0].Top = 103;
     },
     {press(110, 110)},
     [](CanvasFixture& w) {
         // Item 0 sits off the grid at (101, 103). Pressing it while it is unselected selects it
         // and snaps its corner to (102, 102).
         EXPECT_TRUE(w.Chart.Items[0].Selected);
         EXPECT_EQ(pos(w.Chart.Items[0]), QPoint(102, 102));
     }},
    {"PressOnSelectedItemDoesNotSnap", true,
     [](CanvasFixture& w) {
         twoItems(w);
         w.Chart.Items[0].Left = 101;
         w.Chart.Items[0].Top = 103;
         w.Chart.Items[0].Selected = true;
     },
     {press(110, 110)}, [](CanvasFixture& w) { EXPECT_EQ(pos(w.Chart.Items[0]), QPoint(101, 103)); }},
    {"ShiftClickOnEmptyKeepsSelectionNoBand", false,
     [](CanvasFixture& w) {
         twoItems(w);
         w.Chart.Items[0].Selected = true;
     },
     {shiftPress(10, 10)},
     [](CanvasFixture& w) {
         // Shift on empty canvas neither clears the selection nor starts a rubber band.
         EXPECT_TRUE(w.Chart.Items[0].Selected);
         EXPECT_FALSE(w.Canvas.BandActive);
     }},
    {"ShiftClickTogglesOneItem", false,
     [](CanvasFixture& w) {
         twoItems(w);
         w.Chart.Items[0].Selected = true;
     },
     {shiftPress(310, 110), release(310, 110), shiftPress(110, 110)},
     [](CanvasFixture& w) { EXPECT_EQ(selectedItems(w), (std::vector<bool>{false, true})); }},
    {"CtrlClickIsAPlainSelectNotAToggle", false,
     [](CanvasFixture& w) {
         twoItems(w);
         w.Chart.Items[0].Selected = true;
     },
     {ctrlPress(310, 110)},
     [](CanvasFixture& w) { EXPECT_EQ(selectedItems(w), (std::vector<bool>{false, true})); }},
    {"RubberBandSelectsTouchedItemsAndInnerLinks", false, [](CanvasFixture& w) { twoItemsLinked(w); },
     {press(90, 90), drag(300, 129)},
     [](CanvasFixture& w) {
         // The band from (90, 90) to (300, 129) only touches item 1's left edge at x 300, which is
         // enough to select it. The link between two selected items is selected with them.
         EXPECT_TRUE(w.Canvas.BandActive);
         EXPECT_EQ(selectedItems(w), (std::vector<bool>{true, true}));
         EXPECT_TRUE(w.Chart.Links[0].Selected);
     }},
    {"ShrinkingTheBandDeselectsAgain", false, [](CanvasFixture& w) { twoItemsLinked(w); },
     {press(90, 90), drag(300, 129), drag(299, 129), release(299, 129)},
     [](CanvasFixture& w) {
         // Moving to x 299 leaves item 1 untouched, so it is deselected again and the link loses
         // its selection. The release ends the band.
         EXPECT_FALSE(w.Canvas.BandActive);
         EXPECT_EQ(selectedItems(w), (std::vector<bool>{true, false}));
         EXPECT_FALSE(w.Chart.Links[0].Selected);
     }},
    {"DragMovesSelectedItemsAndBendPoints", false, [](CanvasFixture& w) { twoItemsLinked(w, {{200, 50}}); },
     {press(90, 90), drag(400, 140), release(400, 140), press(110, 110), drag(120, 130)},
     [](CanvasFixture& w) {
         // The band selects both items and the link. The press on item 0 and a drag of (+10, +20)
         // then move both items and the bend (200, 50) to (210, 70).
         EXPECT_EQ(pos(w.Chart.Items[0]), QPoint(110, 120));
         EXPECT_EQ(pos(w.Chart.Items[1]), QPoint(310, 120));
         EXPECT_EQ(w.Chart.Links[0].Points[0], QPoint(210, 70));
     }},
    {"DragTowardLeftEdgeStopsAtZero", false,
     [](CanvasFixture& w) {
         twoItems(w);
         w.Chart.Items[0].Left = 3;
         for (auto& it : w.Chart.Items) it.Selected = true;
     },
     {press(10, 110), drag(7, 110), drag(3, 110)},
     [](CanvasFixture& w) {
         // The first step (dx -3) reaches 0; the second would take item 0
         // to -4 and stops the whole step.
         EXPECT_EQ(w.Chart.Items[0].Left, 0);
         EXPECT_EQ(w.Chart.Items[1].Left, 297);
     }},
    {"NegativeItemStillDragsBackTowardZero", false,
     negativeFirstItem,
     {press(310, 110), drag(315, 120)},
     [](CanvasFixture& w) {
         // Item 0 moves from -20 to -15, still below zero, because the step goes toward zero. Item
         // 1 moves by the same (+5, +10).
         EXPECT_EQ(pos(w.Chart.Items[0]), QPoint(-15, 110));
         EXPECT_EQ(pos(w.Chart.Items[1]), QPoint(305, 110));
     }},
    {"NegativeItemRefusesStepFurtherBelowZero", false,
     negativeFirstItem,
     {press(310, 110), drag(305, 120)},
     [](CanvasFixture& w) {
         // A step of (-5, +10) would take item 0 to -25, so the whole step is refused, its y part
         // included, and neither item moves.
         EXPECT_EQ(pos(w.Chart.Items[0]), QPoint(-20, 100));
         EXPECT_EQ(pos(w.Chart.Items[1]), QPoint(300, 100));
     }},
    {"DragOnSegmentMovesNothing", false, [](CanvasFixture& w) { twoItemsLinked(w); },
     {press(225, 115), drag(240, 150)},
     [](CanvasFixture& w) {
         // (225, 115) lies on the straight line between the centres and outside both boxes, so the
         // press selects the link's segment 0. The drag then moves no item.
         EXPECT_TRUE(w.Chart.Links[0].Selected);
         EXPECT_EQ(w.Canvas.HitSegment, 0);
         EXPECT_EQ(pos(w.Chart.Items[0]), QPoint(100, 100));
         EXPECT_EQ(pos(w.Chart.Items[1]), QPoint(300, 100));
     }},
    {"DragBendPointMovesOnlyIt", false, [](CanvasFixture& w) { twoItemsLinked(w, {{200, 50}, {250, 50}}); },
     {press(198, 48), drag(208, 68)},
     [](CanvasFixture& w) {
         // The press at (198, 48) lands near bend 0 at (200, 50). The drag of (+10, +20) moves
         // only that bend, leaving the other bend and the items in place.
         EXPECT_EQ(w.Canvas.HitBend, 0);
         EXPECT_EQ(w.Chart.Links[0].Points, (std::vector<QPoint>{{210, 70}, {250, 50}}));
         EXPECT_EQ(pos(w.Chart.Items[0]), QPoint(100, 100));
     }},
    {"BranchWiringIgnoresPoseItem", false, [](CanvasFixture& w) { twoItems(w); },
     {tool(TToolMode::tmBranchWire), press(110, 110)},
     [](CanvasFixture& w) {
         // A branch wire cannot start on a pose item, so no origin or bend is recorded.
         EXPECT_EQ(w.Canvas.WireOrigin, -1);
         EXPECT_TRUE(w.Canvas.WirePoints.empty());
     }},
    {"BranchWiringStartsOnBranchItem", false,
     [](CanvasFixture& w) {
         twoItems(w);
         w.Chart.Items[0].Type = itBranch;
     },
     {tool(TToolMode::tmBranchWire), press(110, 110), press(200, 40), press(310, 110)},
     [](CanvasFixture& w) {
         // Press on the branch item, press on empty canvas for a bend, press on item 1: this gives
         // one branch link with that bend. Wiring then stays on with the origin cleared, ready for
         // the next wire.
         ASSERT_EQ(w.Chart.Links.size(), 1u);
         const TChartLink& l = w.Chart.Links[0];
         EXPECT_EQ(l.Kind, lkBranch);
         EXPECT_EQ(l.Origin, 0);
         EXPECT_EQ(l.Final, 1);
         EXPECT_EQ(l.Points, (std::vector<QPoint>{{200, 40}}));
         EXPECT_TRUE(w.Canvas.Wiring);
         EXPECT_EQ(w.Canvas.WireOrigin, -1);
         EXPECT_EQ(w.Canvas.ToolMode, TToolMode::tmBranchWire);
     }},
    {"WireRewritesExistingLinkOppositeIsSeparate", false,
     [](CanvasFixture& w) { twoItemsLinked(w, {{1, 1}, {2, 2}}); },
     {tool(TToolMode::tmMainWire), press(110, 110), press(310, 110), press(310, 110), press(110, 110)},
     [](CanvasFixture& w) {
         // A main wire from item 0 to item 1 rewrites the existing 0-to-1 link and drops its bends
         // instead of adding a link. The wire from 1 to 0 is a second link, hence the count of 2.
         ASSERT_EQ(w.Chart.Links.size(), 2u);
         EXPECT_TRUE(w.Chart.Links[0].Points.empty());
         EXPECT_EQ(w.Chart.Links[1].Origin, 1);
         EXPECT_EQ(w.Chart.Links[1].Final, 0);
     }},
    {"RightPressWhileWiringDropsWire", false, [](CanvasFixture& w) { twoItems(w); },
     {tool(TToolMode::tmMainWire), press(110, 110), press(200, 200), rightPress(200, 200), press(310, 110)},
     [](CanvasFixture& w) {
         // The right press drops the half-made wire and its bend at (200, 200), so no link is
         // made. The next press on item 1 starts a fresh wire, and the tool stays on main wire.
         EXPECT_TRUE(w.Chart.Links.empty());
         EXPECT_EQ(w.Canvas.WireOrigin, 1);  // the last press started a new wire
         EXPECT_EQ(w.Canvas.ToolMode, TToolMode::tmMainWire);
     }},
    {"StartToolSetsAndRemovesStart", false, [](CanvasFixture& w) { twoItems(w); },
     {tool(TToolMode::tmStart), press(310, 110)},
     [](CanvasFixture& w) {
         // The start tool marks the pressed item as Start and returns to select.
         EXPECT_EQ(w.Chart.Start, 1);
         EXPECT_EQ(w.Canvas.ToolMode, TToolMode::tmSelect);
     }},
    {"StartToolOnEmptyCanvasRemovesStart", false,
     [](CanvasFixture& w) {
         twoItems(w);
         w.Chart.Start = 1;
     },
     {tool(TToolMode::tmStart), press(10, 10)},
     [](CanvasFixture& w) {
         // Pressing empty canvas with the start tool clears Start to -1.
         EXPECT_EQ(w.Chart.Start, -1);
         EXPECT_EQ(w.shownTool, TToolMode::tmSelect);
     }},
    {"DoubleClickOnSegmentReversesLink", false, [](CanvasFixture& w) { twoItemsLinked(w, {{200, 50}, {250, 60}}); },
     {dbl(162, 82)},  // middle of segment 0: (125,115)-(200,50)
     [](CanvasFixture& w) {
         EXPECT_EQ(w.Chart.Links[0].Origin, 1);
         // Reversing swaps the ends and reverses the bend order.
         EXPECT_EQ(w.Chart.Links[0].Points, (std::vector<QPoint>{{250, 60}, {200, 50}}));
     }},
    {"SwallowedPressOnlySelectsTool", false,
     [](CanvasFixture& w) {
         twoItems(w);
         w.Canvas.ToolMode = TToolMode::tmSwallow;
     },
     {press(110, 110)},
     [](CanvasFixture& w) {
         // With the swallow mode set directly, the press only returns the tool to select. It hits
         // and selects nothing.
         EXPECT_EQ(w.Canvas.ToolMode, TToolMode::tmSelect);
         EXPECT_FALSE(w.Chart.Items[0].Selected);
         EXPECT_EQ(w.Canvas.HitItem, -1);
     }},
};

// Gives the case's name in gtest failure messages instead of a byte dump.
void PrintTo(const EditorCase& c, std::ostream* os) { *os << c.name; }

// Built on CanvasFixture so the press, drag and click helpers are members the cases can call.
class EditorCases : public CanvasFixture, public ::testing::WithParamInterface<EditorCase> {};

TEST_P(EditorCases, MouseActionsGiveDocument)
{
    const EditorCase& c = GetParam();
    // Set before the actions so every press and drag of the case is snapped when the grid is on.
    Canvas.Grid = c.grid;
    if (c.setup) c.setup(*this);
    for (const Action& a : c.actions) {
        switch (a.kind) {
        // Chooses the tool the same way the menu does, so the case sees the menu's path.
        case Action::Tool: Canvas.MenuClick(a.tool); break;
        case Action::Press: press(a.x, a.y); break;
        case Action::ShiftPress: press(a.x, a.y, Qt::ShiftModifier); break;
        case Action::CtrlPress: press(a.x, a.y, Qt::ControlModifier); break;
        case Action::RightPress: press(a.x, a.y, Qt::NoModifier, Qt::RightButton); break;
        case Action::MiddlePress: press(a.x, a.y, Qt::NoModifier, Qt::MiddleButton); break;
        case Action::Drag: drag(a.x, a.y); break;
        case Action::Hover: hover(a.x, a.y); break;
        case Action::Release: release(a.x, a.y); break;
        case Action::DoubleClick: doubleClick(a.x, a.y); break;
        }
    }
    c.check(*this);
}

// The case names become the test names, so each must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Canvas, EditorCases, ::testing::ValuesIn(editorCases),
                         [](const ::testing::TestParamInfo<EditorCase>& info) { return info.param.name; });

using CanvasEditor = CanvasFixture;

TEST_F(CanvasEditor, WireOnItsOwnOriginShowsErrorAndDropsWire)
{
    addItem(100, 100);
    Canvas.MenuClick(TToolMode::tmMainWire);
    press(110, 110);
    press(200, 200);
    {
        DialogScript script;
        // The press back on the wire's own origin brings up this error, which the script answers
        // with OK.
        script.expectMessage("エラー", "始点と終点が同一の線は作成できません", plat::mb::IdOk);
        press(110, 110);
    }
    // The wire and its bend at (200, 200) are dropped, but the main-wire tool and wiring mode stay
    // on.
    EXPECT_TRUE(Chart.Links.empty());
    EXPECT_TRUE(Canvas.WirePoints.empty());
    EXPECT_EQ(Canvas.ToolMode, TToolMode::tmMainWire);
    EXPECT_TRUE(Canvas.Wiring);
}

TEST_F(CanvasEditor, DoubleClickOpensTheItemEditorOrTheChartData)
{
    addItem(100, 100, itSetting);
    addItem(300, 100, itSetting);
    doubleClick(310, 110);
    // The double-click on the second setting item opens the item editor for index 1 only.
    EXPECT_EQ(openedEditors, (std::vector<int32_t>{1}));
    EXPECT_EQ(chartDataOpened, 0);
    // A double-click on empty canvas opens the chart data instead and no further item editor.
    doubleClick(400, 400);
    EXPECT_EQ(chartDataOpened, 1);
    EXPECT_EQ(openedEditors.size(), 1u);
}

TEST_F(CanvasEditor, DoubleClickActsOnlyOnItsOwnPress)
{
    // An earlier select press hit the pose item; the double-click's own
    // first press placed a new item. The old hit must not open the editor.
    addItem(100, 100, itPose);
    click(110, 110);
    Canvas.MenuClick(TToolMode::tmPose);
    press(400, 300);
    release(400, 300);
    // Plays Qt's own order for a double-click: press, release, double-click event, release.
    mouse(QEvent::MouseButtonDblClick, 400, 300, Qt::LeftButton, Qt::LeftButton);
    release(400, 300);
    EXPECT_TRUE(openedEditors.empty());
    EXPECT_EQ(chartDataOpened, 0);
}

TEST_F(CanvasEditor, StaleHitFieldsAreRangeChecked)
{
    // A press hit a bend point; the link is then deleted behind the editor's
    // back. Dragging and double-clicking must not touch it.
    addItem(100, 100);
    addItem(300, 100);
    addLink(0, 1, {{200, 50}});
    press(200, 50);
    ASSERT_EQ(Canvas.HitBend, 0);
    Chart.Links.clear();
    drag(220, 60);
    release(220, 60);
    // Called directly so the double-click path also runs against the emptied link list.
    Canvas.Image1DblClick();
    EXPECT_TRUE(Chart.Links.empty());
}

TEST_F(CanvasEditor, MiddlePressDoesNotRedraw)
{
    // The hover draws first so the picture's cache key is settled before the presses.
    hover(5, 5);
    const qint64 before = picture().cacheKey();
    press(5, 5, Qt::NoModifier, Qt::MiddleButton);
    // The middle press leaves the same picture; the left press that follows redraws it.
    EXPECT_EQ(picture().cacheKey(), before);
    press(5, 5);
    EXPECT_NE(picture().cacheKey(), before);
}

TEST_F(CanvasEditor, EditsTellTheDocumentsViews)
{
    // Every edit of the chart reaches the document's one change notice;
    // a press that changes nothing in the chart sends none.
    int changes = 0;
    Chart.Hooks.changed = [&] {
        ++changes;
        Image1.invalidate();
    };
    addItem(100, 100);
    addItem(300, 100);
    changes = 0;
    press(110, 110);  // selects item 0
    release(110, 110);
    EXPECT_GE(changes, 1);
    changes = 0;
    press(110, 110);  // already selected: nothing changes
    release(110, 110);
    EXPECT_EQ(changes, 0);
    drag(130, 120);
    EXPECT_GE(changes, 1);
    // Left goes from 100 to 120, the drag's 20 from the press at x 110.
    EXPECT_EQ(Chart.Items[0].Left, 120);
    changes = 0;
    // Delete removes the selected item, leaving one of the two.
    Canvas.FormKeyDown(Qt::Key_Delete, 0);
    EXPECT_GE(changes, 1);
    EXPECT_EQ(Chart.Items.size(), 1u);
}

TEST_F(CanvasEditor, ExtremeCoordinatesNeitherOverflowNorCrash)
{
    const int32_t big = std::numeric_limits<int32_t>::max();
    // Item a sits at the top of the int32 range, and its width and height push its right and
    // bottom edges past it.
    const int a = addItem(big - 10, big - 10);
    Chart.Items[size_t(a)].Width = big;
    Chart.Items[size_t(a)].Height = big;
    const int b = addItem(std::numeric_limits<int32_t>::min(), 100);
    addLink(a, b, {{big, big}, {-big, 0}});
    Chart.Start = a;
    Canvas.Grid = true;
    const int c = addItem(100, 100);
    for (const int i : {a, b, c}) Chart.Items[size_t(i)].Selected = true;
    press(110, 110);
    drag(200, 200);
    release(200, 200);
    EXPECT_EQ(Chart.Items[size_t(a)].Left, big - 10);  // the step would leave the range: refused
    // The hit test still finds item a just inside its corner, even though Left plus Width lies
    // beyond int32.
    EXPECT_EQ(Canvas.ItemAt(big - 1, big - 1), a);
    press(5, 5);
    drag(600, 400);
    release(600, 400);
    // The band caught only the item on the canvas; the picture was drawn.
    EXPECT_EQ(Chart.SelectedItemCount(), 1);
    EXPECT_TRUE(Chart.Items[size_t(c)].Selected);
    // The far items do not change the picture's size from the default canvas size.
    EXPECT_EQ(picture().size(), QSize(DefaultCanvasWidth, DefaultCanvasHeight));
}

// ---- With the main window ----

using CanvasInWindow = MainFixture;

TEST_F(CanvasInWindow, DoubleClickOnEmptyCanvasOpensDataDialog)
{
    DialogScript script;
    // The double-click on empty canvas must open the window's data dialog. The script names the
    // chart there and accepts.
    script.expectModal([&](QDialog* d) {
        EXPECT_EQ(d, reinterpret_cast<QDialog*>(w->Forms.DataDlg));
        w->Chart.DataName = "WALK";
        return QDialog::Accepted;
    });
    doubleClick(400, 400);
    // The accepted name shows in the sheet caption.
    EXPECT_EQ(w->SheetCaption(), "EDIT WALK");
}

TEST_F(CanvasInWindow, ToolButtonsFormOneGroup)
{
    // Button names paired by position with the tool modes in tags; the order is not the order of
    // the tags, for example SetItem4Btn gives mode 7.
    const char* names[] = {"SelectBtn", "SetStartBtn", "SetItem1Btn", "SetItem2Btn",
                           "SetItem4Btn", "SetItem3Btn", "Link1Btn", "Link2Btn"};
    const int tags[] = {0, 6, 1, 2, 7, 3, 4, 5};
    for (size_t i = 0; i < std::size(names); ++i) {
        clickTool(names[i]);
        EXPECT_EQ(w->Canvas.ToolMode, TToolMode(tags[i])) << names[i];
        int pressed = 0;
        // After each click exactly one of the eight buttons is checked, and it is the clicked one.
        for (const char* n : names) pressed += find<QToolButton>(n)->isChecked() ? 1 : 0;
        EXPECT_EQ(pressed, 1);
        EXPECT_TRUE(find<QToolButton>(names[i])->isChecked());
    }
}

TEST_F(CanvasInWindow, PlacingAnItemPressesTheSelectButtonAndGridFollowsItsSwitch)
{
    // The grid switch drives Canvas.Grid directly.
    w->GridSw->setChecked(true);
    EXPECT_TRUE(w->Canvas.Grid);
    clickTool("SetItem1Btn");
    press(13, 40);
    release(13, 40);
    ASSERT_EQ(w->Chart.Items.size(), 1u);
    // The same snapping as in the grid case: a press at (13, 40) gives the corner (12, 42).
    EXPECT_EQ(QPoint(w->Chart.Items[0].Left, w->Chart.Items[0].Top), QPoint(12, 42));
    // Placing returns the tool to select, and the buttons follow, so SelectBtn becomes the checked
    // one.
    EXPECT_TRUE(find<QToolButton>("SelectBtn")->isChecked());
    EXPECT_FALSE(find<QToolButton>("SetItem1Btn")->isChecked());
    w->GridSw->setChecked(false);
    EXPECT_FALSE(w->Canvas.Grid);
}

} // namespace
