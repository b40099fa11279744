// The canvas popup menu (entries shown per hit, the chosen entry's effect),
// the colour entries, bend points, the window's keys and the drop of slot
// table rows onto the canvas, on the real main window.
#include "MainFixture.h"

#include "chart/TableDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeWidget>

namespace {

// The captions of the visible entries, separators left out.
QStringList visibleCaptions(QMenu* menu)
{
    QStringList out;
    // Only the menu's top-level actions are walked, so a submenu's own entries (such as the colour
    // names) never appear here; only the caption of the submenu's action does.
    for (QAction* a : menu->actions())
        if (a->isVisible() && !a->isSeparator()) out << a->text();
    return out;
}

// Returns the first action whose text matches, whether it is visible or not, or nullptr; the menu
// script takes nullptr to mean that no entry is chosen.
QAction* entryByCaption(QMenu* menu, const QString& caption)
{
    for (QAction* a : menu->actions())
        if (a->text() == caption) return a;
    return nullptr;
}

// Captions that every hit kind shows; each case in EntriesShownForEachKindOfHit adds its own extra
// captions to these before the lists are compared.
const QStringList alwaysShown = {"選択解除", "分割", "アイテム保存", "アイテムを開く", "全選択"};

class PopupKeys : public MainFixture {
protected:
    void SetUp() override
    {
        MainFixture::SetUp();
        // Each test here starts with the GRID check box off. Hit points used below, such as (175,
        // 157) or (287, 157), are not multiples of the 5-pixel start-up grid.
        find<QCheckBox>("GridSw")->setChecked(false);
    }

    // Items at (100, 100) and (300, 100), 50 x 30; a third at (100, 250).
    void threeItems()
    {
        addItem(100, 100);
        addItem(300, 100);
        addItem(100, 250);
    }

    // A right press at (x, y); the menu's visible captions are recorded and
    // the entry with caption choose is picked (empty: none).
    QStringList rightPress(int x, int y, const QString& choose = {}, bool* propertyEnabled = nullptr)
    {
        QStringList shown;
        DialogScript script;
        // The callback runs while the menu is up. It records the captions and the property entry's
        // enabled state at that moment, then returns the chosen action, or nullptr so that nothing
        // is chosen.
        script.expectMenu([&](QMenu* menu) -> QAction* {
            shown = visibleCaptions(menu);
            if (propertyEnabled) *propertyEnabled = w->PropertyMenu->isEnabled();
            return choose.isEmpty() ? nullptr : entryByCaption(menu, choose);
        });
        // The press opens the menu, and the release is sent as well so the canvas gets the whole
        // right click before the next test step.
        press(x, y, Qt::NoModifier, Qt::RightButton);
        release(x, y, Qt::RightButton);
        // Fails if the expected menu never came, for example when the press hit nothing that opens
        // a popup.
        EXPECT_TRUE(script.done());
        return shown;
    }

    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent e(QEvent::KeyPress, k, mods);
        // sendEvent delivers the key to Qvd at once and synchronously, so its effect can be
        // checked on the very next line without focus or an event loop.
        QApplication::sendEvent(w->Qvd, &e);
    }

    QList<bool> itemSelection() const
    {
        QList<bool> out;
        // One Selected flag per item, in chart order, so a whole selection can be compared in one
        // expectation.
        for (const TChartItem& it : w->Chart.Items) out << it.Selected;
        return out;
    }
};

TEST_F(PopupKeys, EntriesShownForEachKindOfHit)
{
    addItem(100, 100);
    addItem(300, 100);
    // Centres (125, 115) and (325, 115); one bend point at (225, 200):
    // segment 0 has its middle at (175, 157).
    addLink(0, 1, {QPoint(225, 200)});

    struct Case {
        const char* name;
        QPoint at;
        QStringList extra;
    } cases[] = {
        {"nothing", {500, 400}, {"コピー", "貼り付け", "変換"}},
        {"item", {110, 110}, {"コピー", "貼り付け", "変換", "色", "プロパティ", "削除"}},
        {"bend point", {225, 200}, {"折れ目の削除"}},
        {"segment", {175, 157}, {"折れ目の追加", "削除"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList shown = rightPress(c.at.x(), c.at.y());
        // Sorting both lists ignores the order of entries in the menu. For "segment", the expected
        // list is the five always-shown captions plus 折れ目の追加 and 削除, seven in all.
        QStringList expected = alwaysShown + c.extra;
        QStringList got = shown;
        expected.sort();
        got.sort();
        EXPECT_EQ(got, expected);
    }
    // The last case, a right press on the middle of segment 0, leaves the link selected.
    EXPECT_TRUE(w->Chart.Links[0].Selected);
}

TEST_F(PopupKeys, ItemHitSelectionAndPropertyEnabled)
{
    threeItems();
    for (TChartItem& it : w->Chart.Items) it.Selected = true;
    bool enabled = true;
    // With all three items selected, a right press on item 1 at (310, 110) keeps every selection,
    // and the property entry is disabled while the menu is up.
    rightPress(310, 110, {}, &enabled);
    EXPECT_EQ(itemSelection(), (QList<bool>{true, true, true}));
    EXPECT_FALSE(enabled);

    w->Chart.Items[1].Selected = false;
    w->Chart.Items[2].Selected = false;
    // With only item 1 selected, it stays the only selection and the property entry is enabled.
    rightPress(310, 110, {}, &enabled);
    EXPECT_EQ(itemSelection(), (QList<bool>{false, true, false}));
    EXPECT_TRUE(enabled);
}

TEST_F(PopupKeys, NamedColourStoredInEverySelectedItem)
{
    threeItems();
    for (TChartItem& it : w->Chart.Items) it.Selected = true;
    DialogScript script;
    script.expectMenu([](QMenu* menu) {
        QMenu* colours = menu->findChild<QMenu*>("ColorSubMenu");
        return colours ? entryByCaption(colours, "赤") : nullptr;
    });
    press(110, 110, Qt::NoModifier, Qt::RightButton);
    EXPECT_TRUE(script.done());
    // As in the other-colour test, where QColor(0x10, 0x20, 0x30) is stored as 0x302010, the red
    // component sits in the low byte of Color.
    for (const TChartItem& it : w->Chart.Items) EXPECT_EQ(it.Color, 0x0000FF);
    // Storing a colour ends with no item selected.
    EXPECT_EQ(w->Chart.SelectedItemCount(), 0);

    // The standard colour keeps the system colour reference.
    w->Chart.Items[0].Selected = true;
    w->ColorMenuClick(w->findChild<QAction*>("N18"));
    // Compared as int32_t because 0x8000000F has its top bit set, so it is negative in a 32-bit
    // int.
    EXPECT_EQ(w->Chart.Items[0].Color, int32_t(0x8000000F));
}

TEST_F(PopupKeys, OtherColourAsksOncePerItemAndCancelKeepsTheItem)
{
    threeItems();
    for (TChartItem& it : w->Chart.Items) it.Selected = true;
    DialogScript script;
    std::vector<QColor> initials;
    auto answer = [&](QColor c) {
        return [&initials, c](const plat::DialogRequest& r) {
            initials.push_back(r.color);
            plat::DialogAnswer a;
            a.color = c;
            return a;
        };
    };
    // Three Color dialogs come, one per selected item in chart order; the second answer is an
    // invalid QColor, which the dialog returns on a cancel.
    script.expect(plat::DialogKind::Color, answer(QColor(0x10, 0x20, 0x30)))
        .expect(plat::DialogKind::Color, answer(QColor()))
        .expect(plat::DialogKind::Color, answer(QColor(0x40, 0x50, 0x60)));
    w->ColorMenuClick(w->findChild<QAction*>("N8"));
    EXPECT_TRUE(script.done());
    EXPECT_EQ(w->Chart.Items[0].Color, 0x302010);
    // The item whose dialog was cancelled reads 0xFFFFFF afterwards, while its neighbours took
    // their answers.
    EXPECT_EQ(w->Chart.Items[1].Color, 0xFFFFFF);
    EXPECT_EQ(w->Chart.Items[2].Color, 0x605040);
    // The dialog opens on the colour chosen last.
    ASSERT_EQ(initials.size(), 3u);
    EXPECT_EQ(initials[1], QColor(0x10, 0x20, 0x30));
    // The third dialog still opens on (0x10, 0x20, 0x30): the cancelled answer did not replace the
    // remembered colour.
    EXPECT_EQ(initials[2], QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(w->Chart.SelectedItemCount(), 0);
}

TEST_F(PopupKeys, BendPointsInsertedAndDeleted)
{
    addItem(100, 100);
    addItem(300, 100);
    // Centres (125, 115), (325, 115). Segment middles: 0 (162, 157),
    // 1 (225, 200), 2 (287, 157).
    addLink(0, 1, {QPoint(200, 200), QPoint(250, 200)});
    using Points = std::vector<QPoint>;

    // (287, 157) is the middle of the last segment, between (250, 200) and item 1's centre, so the
    // new point is appended at the end of Points.
    rightPress(287, 157, "折れ目の追加");
    EXPECT_EQ(w->Chart.Links[0].Points, (Points{{200, 200}, {250, 200}, {287, 157}}));

    // The first segment's middle goes in front, so Points keeps its order along the wire from item
    // 0 to item 1.
    rightPress(162, 157, "折れ目の追加");
    EXPECT_EQ(w->Chart.Links[0].Points, (Points{{162, 157}, {200, 200}, {250, 200}, {287, 157}}));

    // A press on an existing point removes just that point; its neighbours keep their order.
    rightPress(250, 200, "折れ目の削除");
    EXPECT_EQ(w->Chart.Links[0].Points, (Points{{162, 157}, {200, 200}, {287, 157}}));

    // With a single bend point, deleting it leaves the list empty.
    w->Chart.Links[0].Points = {QPoint(225, 200)};
    rightPress(225, 200, "折れ目の削除");
    EXPECT_TRUE(w->Chart.Links[0].Points.empty());
}

TEST_F(PopupKeys, DeleteFromPopupOnlyWithSelectTool)
{
    addItem(100, 100);
    clickTool("SetItem1Btn");
    // With the placing tool active, the popup's delete entry leaves the item where it is.
    rightPress(110, 110, "削除");
    EXPECT_EQ(w->Chart.Items.size(), 1u);

    clickTool("SelectBtn");
    rightPress(110, 110, "削除");
    EXPECT_TRUE(w->Chart.Items.empty());
}

TEST_F(PopupKeys, SelectAllNoneCopyPaste)
{
    threeItems();
    addLink(0, 1);
    rightPress(500, 400, "全選択");
    EXPECT_EQ(itemSelection(), (QList<bool>{true, true, true}));
    // Select all picks items only; the link stays unselected.
    EXPECT_FALSE(w->Chart.Links[0].Selected);

    rightPress(500, 400, "コピー");
    // MousePoint decides where the paste lands: the first pasted item, index 3, gets Left 400.
    w->Canvas.MousePoint = QPoint(400, 300);
    rightPress(500, 400, "貼り付け");
    // Three copied items pasted after the three originals make six.
    EXPECT_EQ(w->Chart.Items.size(), 6u);
    EXPECT_EQ(w->Chart.Items[3].Left, 400);

    rightPress(500, 400, "選択解除");
    EXPECT_EQ(w->Chart.SelectedItemCount(), 0);
    // The deselect entry also sets the select tool.
    EXPECT_EQ(w->Canvas.ToolMode, TToolMode::tmSelect);
}

TEST_F(PopupKeys, PropertyWithNoItemUnderThePressDoesNothing)
{
    addItem(100, 100);
    w->Chart.Items[0].Selected = true;
    // PressPoint (500, 400) is off the only item at (100, 100). The property command finds no item
    // there, so no dialog is scripted or seen, and Selected and Name stay as they were.
    w->Canvas.PressPoint = QPoint(500, 400);
    DialogScript script;
    w->Canvas.PropertyMenuClick();
    EXPECT_TRUE(script.seen().empty());
    EXPECT_TRUE(w->Chart.Items[0].Selected);
    EXPECT_EQ(w->Chart.Items[0].Name, QString());
}

TEST_F(PopupKeys, EscDropsAWireInProgress)
{
    addItem(100, 100);
    addItem(300, 100);
    clickTool("Link1Btn");
    click(110, 110);
    // The link tool, a click on item 0, then a click on empty canvas leave a wire half drawn.
    click(200, 200);
    ASSERT_TRUE(w->Canvas.Wiring);
    // A selection made during wiring is cleared by Esc as well.
    w->Chart.Items[1].Selected = true;
    key(Qt::Key_Escape);
    EXPECT_FALSE(w->Canvas.Wiring);
    EXPECT_EQ(w->Canvas.ToolMode, TToolMode::tmSelect);
    EXPECT_TRUE(find<QToolButton>("SelectBtn")->isChecked());
    EXPECT_EQ(w->Chart.SelectedItemCount(), 0);
}

TEST_F(PopupKeys, KeyTable)
{
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        size_t items;   // item count afterwards (3 before)
        bool redrawn;
    } cases[] = {
        {"Delete", Qt::Key_Delete, Qt::NoModifier, 1, true},
        {"Ctrl+C then Ctrl+V", Qt::Key_V, Qt::ControlModifier, 5, true},
        {"Shift+Delete", Qt::Key_Delete, Qt::ShiftModifier, 3, false},
        {"Ctrl+Shift+V", Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, 3, false},
        {"plain V", Qt::Key_V, Qt::NoModifier, 3, true},
        {"Ctrl+X", Qt::Key_X, Qt::ControlModifier, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w->Chart.ClearChart();
        threeItems();
        w->Chart.Items[0].Selected = true;
        w->Chart.Items[1].Selected = true;
        key(Qt::Key_C, Qt::ControlModifier);
        // Each case starts over with three items, the first two selected and copied by Ctrl+C. The
        // picture is emptied so that "redrawn" tells whether the key drew the canvas again. Delete
        // leaves 1 item, and Ctrl+V pastes two copies for 5. Shift+Delete and Ctrl+Shift+V change
        // nothing and draw nothing. Plain V and Ctrl+X keep 3 items but redraw.
        w->Image1->setPicture(QImage());
        key(c.key, c.mods);
        EXPECT_EQ(w->Chart.Items.size(), c.items);
        EXPECT_EQ(!w->CanvasImage().isNull(), c.redrawn);
    }
}

TEST_F(PopupKeys, CtrlShiftCCopiesNothing)
{
    threeItems();
    w->Chart.Items[0].Selected = true;
    w->Image1->setPicture(QImage());
    // Ctrl together with Shift is not taken as copy: the clipboard stays empty and nothing is
    // drawn.
    key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(w->Chart.Clipboard.empty());
    EXPECT_TRUE(w->CanvasImage().isNull());
}

// Drops rows of the slot table dialog's tree onto the canvas through the window's drag-over and
// drop handlers, called directly with the source widget and a position.
class SlotDrop : public PopupKeys {
protected:
    QTreeWidget* view() const { return w->Forms.TableDlg->ListView; }
    void selectRow(int row)
    {
        view()->clearSelection();
        // A row of -1 leaves no row selected.
        if (row >= 0) view()->topLevelItem(row)->setSelected(true);
    }
};

TEST_F(SlotDrop, MotionRowMakesAScenarioItem)
{
    ASSERT_NE(w->Forms.TableDlg, nullptr);
    // Row 4, named "walk", becomes an item named "M5 walk" with Speed 4: the name uses the row
    // number counted from one, and Speed takes the row index.
    view()->topLevelItem(4)->setText(TTableDlg::colName, "walk");
    selectRow(4);
    EXPECT_TRUE(w->Image1DragOver(w->Image1, view(), 33, 47));
    // With the grid off, the drop point (33, 47) becomes Left and Top unchanged.
    w->Image1DragDrop(w->Image1, view(), 33, 47);
    ASSERT_EQ(w->Chart.Items.size(), 1u);
    const TChartItem& it = w->Chart.Items[0];
    // A drop on an empty chart makes it a scenario chart.
    EXPECT_EQ(w->Chart.Kind, ckScenario);
    EXPECT_EQ(it.Type, itMotion);
    EXPECT_EQ(it.Left, 33);
    EXPECT_EQ(it.Top, 47);
    EXPECT_EQ(it.Speed, 4);
    EXPECT_EQ(it.Name, "M5 walk");
}

TEST_F(SlotDrop, RefusedDrops)
{
    ASSERT_NE(w->Forms.TableDlg, nullptr);
    // A scenario row is refused while dragging and on drop.
    selectRow(80);
    EXPECT_FALSE(w->Image1DragOver(w->Image1, view(), 10, 10));
    w->Image1DragDrop(w->Image1, view(), 10, 10);
    EXPECT_TRUE(w->Chart.Items.empty());
    // No row selected.
    selectRow(-1);
    w->Image1DragDrop(w->Image1, view(), 10, 10);
    EXPECT_TRUE(w->Chart.Items.empty());
    // Something else dragged over the canvas is accepted but makes nothing.
    EXPECT_TRUE(w->Image1DragOver(w->Image1, w->Qvd, 10, 10));
    w->Image1DragDrop(w->Image1, w->Qvd, 10, 10);
    EXPECT_TRUE(w->Chart.Items.empty());
    // A motion row on a motion chart.
    addItem(200, 200);
    selectRow(3);
    w->Image1DragDrop(w->Image1, view(), 10, 10);
    EXPECT_EQ(w->Chart.Items.size(), 1u);
}

} // namespace
