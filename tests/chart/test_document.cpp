// The chart document's operations: new items and their defaults, names,
// appending, copy and paste, deletion with renumbering, links.

#include "chart/ChartDocument.h"

#include <gtest/gtest.h>

namespace {

// A document whose mouse point the test sets. Appending deselects what was
// there, so the selection asked for is applied by select() at the end.
struct Doc {
    // The document under test; every test builds a fresh Doc, so names, the start item and the
    // kind begin from an empty chart.
    TChartDocument d;
    // Read by the mousePoint hook at the moment it is called, so changing it between two pastes
    // moves the second paste.
    QPoint mouse{0, 0};
    // The selection each item and link should get, kept in step with Items and Links because each
    // item() or link() call appends to both at once.
    std::vector<bool> itemSel, linkSel;
    // The lambda captures this, so a Doc must not be copied or moved once built, or the hook would
    // read the old object's mouse.
    Doc() { d.Hooks.mousePoint = [this] { return mouse; }; }
    // Always makes a pose item, so the chart stays of the motion kind and NewItem never refuses;
    // the index it returns is also the item's place in itemSel.
    int item(int x, int y, bool selected = false, const QString& name = {})
    {
        int i = d.NewItem(x, y, itPose);
        // Without a name the type's default name from NewItem is kept.
        if (!name.isEmpty()) d.Items[size_t(i)].Name = name;
        itemSel.push_back(selected);
        return i;
    }
    // An end of -1 stands for an unconnected end, as the copy and delete tests use it.
    int link(int o, int f, bool selected = false, std::vector<QPoint> pts = {})
    {
        // AppendLinks(1) answers the index of the one new link, which is the old size of Links.
        int i = d.AppendLinks(1);
        TChartLink& l = d.Links[size_t(i)];
        l.Origin = o;
        l.Final = f;
        l.Points = std::move(pts);
        linkSel.push_back(selected);
        return i;
    }
    void select()
    {
        // Sets every listed flag, true or false, and leaves any item or link added later by the
        // test alone.
        for (size_t i = 0; i < itemSel.size(); ++i) d.Items[i].Selected = itemSel[i];
        for (size_t i = 0; i < linkSel.size(); ++i) d.Links[i].Selected = linkSel[i];
    }
};

// The defaults one item type should get: one word repeated in every Prm slot, its speed and its
// first default name.
struct NewItemCase {
    TItemType type;
    TChannelWord word;
    uint8_t speed;
    const char* name;
};

TEST(ChartDocument, NewItemDefaultsByType)
{
    // Only pose items get speed 100; the types without a name prefix, including the numbers 5 and
    // 42, all get zero words, speed 1 and ITEM1.
    const NewItemCase cases[] = {
        {itPose, 0x0000, 100, "POS1"},   {itSetting, 0x8006, 1, "SET1"},
        {itBranch, 0x8307, 1, "CMP1"},   {itJump, 0, 1, "ITEM1"},
        {itEnd, 0, 1, "ITEM1"},          {5, 0, 1, "ITEM1"},
        {itMixing, 0xFBF4, 1, "MIX1"},   {itMotion, 0, 1, "MOT1"},
        {itOther, 0, 1, "ITEM1"},        {42, 0, 1, "ITEM1"},
    };
    // A new document per case, so the name number is always 1 and the kind is set by this first
    // item alone.
    for (const NewItemCase& c : cases) {
        SCOPED_TRACE(int(c.type));
        TChartDocument d;
        int i = d.NewItem(12, -7, c.type);
        ASSERT_EQ(i, 0);
        const TChartItem& it = d.Items[0];
        EXPECT_FALSE(it.Selected);
        EXPECT_EQ(it.Left, 12);
        EXPECT_EQ(it.Top, -7);
        EXPECT_EQ(it.Width, 50);
        EXPECT_EQ(it.Height, 30);
        EXPECT_EQ(it.Color, 0xFFFFFF);
        EXPECT_EQ(it.Type, c.type);
        EXPECT_EQ(it.Speed, c.speed);
        for (TChannelWord w : it.Prm) EXPECT_EQ(w, c.word);
        EXPECT_EQ(it.Name, QString::fromLatin1(c.name));
        // A motion item turns the chart into a scenario; every other type leaves it a motion
        // chart.
        EXPECT_EQ(d.Kind, c.type == itMotion ? ckScenario : ckMotion);
    }
}

TEST(ChartDocument, NewItemRefusesOtherKind)
{
    TChartDocument d;
    d.Kind = ckMotion;
    // An empty chart takes the kind of its first item.
    EXPECT_EQ(d.NewItem(0, 0, itMotion), 0);
    EXPECT_EQ(d.Kind, ckScenario);
    // A setting item belongs to motion charts, so a scenario chart refuses it with -1 and adds
    // nothing.
    EXPECT_EQ(d.NewItem(0, 0, itSetting), -1);
    EXPECT_EQ(d.Items.size(), 1u);
    EXPECT_EQ(d.NewItem(0, 0, itMotion), 1);
    // After ClearChart the chart is empty again, so the next item sets the kind afresh, here back
    // to motion.
    d.ClearChart();
    EXPECT_EQ(d.NewItem(0, 0, itSetting), 0);
    EXPECT_EQ(d.Kind, ckMotion);
}

TEST(ChartDocument, DefaultItemNames)
{
    // The cases expect the smallest number with the type's prefix that no name matches exactly and
    // case-sensitively: POS1 and POS3 give POS2, POS1 to POS3 in any order give POS4, and pos1 or
    // POS01 do not take POS1's number.
    struct Case {
        std::vector<const char*> names;
        TItemType type;
        const char* expected;
    } cases[] = {
        {{}, itPose, "POS1"},
        {{"POS1"}, itPose, "POS1"},  // fewer than two items: always 1
        {{"POS1", "POS3"}, itPose, "POS2"},
        {{"POS1", "POS2"}, itPose, "POS3"},
        {{"pos1", "POS2"}, itPose, "POS1"},
        {{"SET1", "SET2"}, itPose, "POS1"},
        {{"POS01", "POS1 ", "POS1"}, itPose, "POS2"},
        {{"POS2", "POS1", "POS3"}, itPose, "POS4"},
        {{"ITEM1", "ITEM2"}, itEnd, "ITEM3"},
    };
    for (const Case& c : cases) {
        TChartDocument d;
        for (const char* n : c.names) {
            // AppendItems gives items without defaults, so the name is the only field each case
            // sets.
            int i = d.AppendItems(1);
            d.Items[size_t(i)].Name = QString::fromLatin1(n);
        }
        EXPECT_EQ(d.DefaultItemName(c.type), QString::fromLatin1(c.expected)) << c.expected;
    }
}

TEST(ChartDocument, AppendDeselectsOnlyItsOwnList)
{
    Doc t;
    t.item(0, 0, true);
    t.link(0, 0, true);
    t.select();
    // A count of zero adds nothing but still deselects the items, and answers the current size,
    // here 1.
    EXPECT_EQ(t.d.AppendItems(0), 1);
    EXPECT_FALSE(t.d.Items[0].Selected);
    EXPECT_TRUE(t.d.Links[0].Selected);
    // A negative count adds nothing too; AppendItems(2) then answers 1, the index of the first of
    // the two new items.
    EXPECT_EQ(t.d.AppendItems(-3), 1);
    EXPECT_EQ(t.d.AppendItems(2), 1);
    ASSERT_EQ(t.d.Items.size(), 3u);
    // Appended items are zero-filled, unlike NewItem's: no width, black, speed 0 and no name.
    const TChartItem& z = t.d.Items[2];
    EXPECT_EQ(z.Width, 0);
    EXPECT_EQ(z.Color, 0);
    EXPECT_EQ(z.Speed, 0);
    EXPECT_TRUE(z.Name.isEmpty());
    // Appending a link deselects only the links; the new link joins item 0 to item 0 as a main
    // link.
    EXPECT_EQ(t.d.AppendLinks(1), 1);
    EXPECT_FALSE(t.d.Links[0].Selected);
    EXPECT_EQ(t.d.Links[1].Origin, 0);
    EXPECT_EQ(t.d.Links[1].Final, 0);
    EXPECT_EQ(t.d.Links[1].Kind, lkMain);
}

TEST(ChartDocument, CopyAnchorIsTheCornerOfOneItem)
{
    struct Case {
        // The cases show the anchor is the first selected item's corner, replaced by a later item
        // only when both its left and top are strictly smaller: (50, 150) loses to (100, 100),
        // (60, 60) wins.
        std::vector<QPoint> selected;
        QPoint anchor;
    } cases[] = {
        {{{100, 100}, {50, 150}, {60, 60}}, {60, 60}},
        {{{100, 100}, {50, 150}}, {100, 100}},
        {{{100, 100}, {100, 50}}, {100, 100}},  // not strictly smaller in x
        {{{10, 10}}, {10, 10}},
    };
    for (const Case& c : cases) {
        Doc t;
        t.item(-500, -500);  // unselected items never count
        for (QPoint p : c.selected) t.item(p.x(), p.y(), true);
        t.select();
        t.d.CopyItems();
        ASSERT_EQ(t.d.Clipboard.Items.size(), c.selected.size());
        for (size_t k = 0; k < c.selected.size(); ++k) {
            // Clipboard items are stored relative to the anchor, e.g. (50, 150) - (60, 60) = (-10,
            // 90), and unselected.
            EXPECT_EQ(t.d.Clipboard.Items[k].Left, c.selected[k].x() - c.anchor.x());
            EXPECT_EQ(t.d.Clipboard.Items[k].Top, c.selected[k].y() - c.anchor.y());
            EXPECT_FALSE(t.d.Clipboard.Items[k].Selected);
        }
    }
}

TEST(ChartDocument, CopyAndPasteTwiceGiveIndependentCopies)
{
    Doc t;
    t.item(100, 100, true, "A");  // 0
    t.item(0, 0, false, "X");     // 1, not selected
    t.item(160, 100, true, "B");  // 2
    t.link(0, 1, true);           // to an unselected item: not copied
    t.link(0, 2, true, {{130, 90}});
    t.link(2, -1, true);          // unconnected: not copied
    t.link(2, 0, false);          // not selected: not copied
    t.select();
    t.d.CopyItems();
    ASSERT_EQ(t.d.Clipboard.Items.size(), 2u);
    ASSERT_EQ(t.d.Clipboard.Links.size(), 1u);
    // Link ends are renumbered to the clipboard's item order: item 0 becomes 0, item 2 becomes 1.
    EXPECT_EQ(t.d.Clipboard.Links[0].Origin, 0);
    EXPECT_EQ(t.d.Clipboard.Links[0].Final, 1);
    // Points are relative to the anchor A at (100, 100): (130, 90) becomes (30, -10).
    EXPECT_EQ(t.d.Clipboard.Links[0].Points[0], QPoint(30, -10));

    // Copy with nothing selected keeps the clipboard.
    t.d.DeselectAll();
    t.d.CopyItems();
    EXPECT_EQ(t.d.Clipboard.Items.size(), 2u);

    // Each paste appends the clipboard after the existing items with the anchor at the mouse
    // point, so the first pasted item is 3, then 5; only the pasted items and link end up
    // selected.
    for (int round = 0; round < 2; ++round) {
        t.mouse = QPoint(300 + 100 * round, 200);
        t.d.PasteItems();
        const size_t first = 3 + 2 * size_t(round);
        ASSERT_EQ(t.d.Items.size(), first + 2);
        EXPECT_EQ(t.d.SelectedItemCount(), 2);
        EXPECT_EQ(t.d.SelectedLinkCount(), 1);
        EXPECT_EQ(t.d.Items[first].Left, t.mouse.x());
        EXPECT_EQ(t.d.Items[first].Name, "A");
        // B keeps its 60 pixel offset from A.
        EXPECT_EQ(t.d.Items[first + 1].Left, t.mouse.x() + 60);
        const TChartLink& l = t.d.Links.back();
        EXPECT_EQ(l.Origin, int(first));
        EXPECT_EQ(l.Final, int(first + 1));
        // Points are moved by the mouse point too, e.g. (30, -10) + (300, 200) = (330, 190) in the
        // first round.
        EXPECT_EQ(l.Points[0], t.mouse + QPoint(30, -10));
    }
    // ClearChart also empties the clipboard, so this paste adds nothing.
    t.d.ClearChart();
    t.d.PasteItems();
    EXPECT_TRUE(t.d.Items.empty());
}

TEST(ChartDocument, DeleteRenumbersStartAndLinks)
{
    struct Case {
        std::vector<int> selectedItems;
        int start;
        int startAfter;
    } cases[] = {
        {{1}, 1, -1},    // the start item itself
        {{0}, 2, 1},     // an item before the start item
        {{3}, 2, 2},     // an item after it
        {{0, 1, 2, 3}, 0, -1},
        {{}, 2, 2},
    };
    for (const Case& c : cases) {
        Doc t;
        // Each item is named by its index, so the names show where it moved after the deletion.
        for (int i = 0; i < 4; ++i) t.item(i * 10, 0, false, QString::number(i));
        t.d.Start = c.start;
        t.link(0, 2);             // between items
        t.link(2, 3, false, {{1, 2}});
        t.link(-1, 3);
        t.link(3, 3, true);       // selected before: stays selected
        t.select();
        for (int i : c.selectedItems) t.d.Items[size_t(i)].Selected = true;
        // What each old item becomes.
        std::vector<int> renum(4, -1);
        // renum maps an old index to its new one or -1, and k ends as the number of items left.
        int k = 0;
        for (int i = 0; i < 4; ++i)
            if (std::find(c.selectedItems.begin(), c.selectedItems.end(), i) == c.selectedItems.end())
                renum[size_t(i)] = k++;
        // The ends of the four links made above, in the same order.
        const std::vector<std::pair<int, int>> ends = {{0, 2}, {2, 3}, {-1, 3}, {3, 3}};

        t.d.DeleteSelectedItems();
        // A deleted start item leaves no start (-1); each deleted item before it moves it down by
        // one; items after it do not move it.
        EXPECT_EQ(t.d.Start, c.startAfter);
        ASSERT_EQ(int(t.d.Items.size()), k);
        EXPECT_EQ(t.d.SelectedItemCount(), 0);
        for (size_t i = 0; i < 4; ++i)
            if (renum[i] >= 0) {
                EXPECT_EQ(t.d.Items[size_t(renum[i])].Name, QString::number(i));
            }
        // Deleting items never removes links: a link that touched a deleted item is cut, both ends
        // set to -1 and selected, so DeleteSelectedLinks can remove it.
        ASSERT_EQ(t.d.Links.size(), 4u);
        for (size_t j = 0; j < 4; ++j) {
            auto [o, f] = ends[j];
            // An end that was already -1 never makes a link cut.
            bool cut = (o >= 0 && renum[size_t(o)] < 0) || (f >= 0 && renum[size_t(f)] < 0);
            const TChartLink& l = t.d.Links[j];
            if (cut) {
                EXPECT_TRUE(l.Selected);
                EXPECT_EQ(l.Origin, -1);
                EXPECT_EQ(l.Final, -1);
            } else {
                // Links that survive keep their selection, which only the fourth one had.
                EXPECT_EQ(l.Selected, j == 3);
                EXPECT_EQ(l.Origin, o < 0 ? -1 : renum[size_t(o)]);
                EXPECT_EQ(l.Final, renum[size_t(f)]);
            }
        }
        // Removes the cut links together with the selected ones, so every end left is -1 or a
        // valid new index.
        t.d.DeleteSelectedLinks();
        EXPECT_EQ(t.d.SelectedLinkCount(), 0);
        for (const TChartLink& l : t.d.Links) {
            EXPECT_TRUE(l.Origin == -1 || l.Origin < k);
            EXPECT_TRUE(l.Final < k);
        }
    }
}

TEST(ChartDocument, FindAndReverseLink)
{
    Doc t;
    for (int i = 0; i < 6; ++i) t.item(0, 0);
    t.link(5, 2);
    t.link(2, 5, true, {{10, 10}, {20, 30}});
    t.link(2, 5);
    t.select();
    // FindLink matches the direction exactly and answers the first match: links 1 and 2 both run 2
    // to 5.
    EXPECT_EQ(t.d.FindLink(2, 5), 1);
    EXPECT_EQ(t.d.FindLink(5, 2), 0);
    EXPECT_EQ(t.d.FindLink(1, 2), -1);
    t.d.Links[1].Kind = lkBranch;
    // Reversing swaps the ends and the order of the points, and keeps the kind and the selection.
    t.d.ReverseLink(1);
    const TChartLink& l = t.d.Links[1];
    EXPECT_EQ(l.Origin, 5);
    EXPECT_EQ(l.Final, 2);
    EXPECT_EQ(l.Points, (std::vector<QPoint>{{20, 30}, {10, 10}}));
    EXPECT_EQ(l.Kind, lkBranch);
    EXPECT_TRUE(l.Selected);
    // Out of range: nothing changes.
    const std::vector<TChartLink> before = t.d.Links;
    // The size itself, a large index and -1 are all out of range.
    t.d.ReverseLink(int(before.size()));
    t.d.ReverseLink(99);
    t.d.ReverseLink(-1);
    ASSERT_EQ(t.d.Links.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(t.d.Links[i].Origin, before[i].Origin) << i;
        EXPECT_EQ(t.d.Links[i].Final, before[i].Final) << i;
        EXPECT_EQ(t.d.Links[i].Points, before[i].Points) << i;
    }
}

TEST(ChartDocument, ClearChartKeepsKindAndEmptiesClipboard)
{
    Doc t;
    t.d.NewItem(0, 0, itMotion);
    t.d.Items[0].Selected = true;
    t.d.CopyItems();
    t.d.Start = 0;
    t.d.ClearChart();
    EXPECT_TRUE(t.d.Items.empty());
    EXPECT_TRUE(t.d.Links.empty());
    // Both the clipboard's items and its links are emptied.
    EXPECT_TRUE(t.d.Clipboard.empty());
    EXPECT_TRUE(t.d.Clipboard.Links.empty());
    // No start item after clearing; the kind stays a scenario although no item is left.
    EXPECT_EQ(t.d.Start, -1);
    EXPECT_EQ(t.d.Kind, ckScenario);
}

TEST(ChartDocument, SetDataNameSetsTheCanvasCaption)
{
    TChartDocument d;
    // A new document starts with this data name and a control value of 65535.
    EXPECT_EQ(d.DataName, QStringLiteral("無題"));
    EXPECT_EQ(d.DataCtrl, 65535);
    d.SetDataName("x");  // unset hook: no effect beyond the name
    QString caption;
    d.Hooks.setCanvasCaption = [&](const QString& c) { caption = c; };
    d.SetDataName(QStringLiteral("歩行"));
    EXPECT_EQ(d.DataName, QStringLiteral("歩行"));
    // With the hook set, the caption is the name after the prefix EDIT and a space.
    EXPECT_EQ(caption, QStringLiteral("EDIT 歩行"));
}

} // namespace
