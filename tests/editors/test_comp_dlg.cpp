// The branch editor on its own: the condition shown from the item's words,
// the mouse release that writes the base into all 24 words (any button), the
// keys that check and write a condition as a click does, and stores that go
// nowhere once the item is gone.
#include "ItemEditorFixture.h"
#include "UserInput.h"

#include "editors/CompDlg.h"

namespace {

class BranchEditor : public ItemEditorFixture<TCompDlg> {
protected:
    int checkedButton() const
    {
        for (int n = 1; n <= BranchConditionCount; ++n)
            if (dlg->RadBtn(n)->isChecked()) return n;
        return 0;
    }
    int open(const TChannelWords& w)
    {
        const int i = addItem(itBranch, 0);
        chart.Items[size_t(i)].Prm = w;
        dlg->ShowItem(i);
        return i;
    }
};

TEST_F(BranchEditor, OpensWithTheItemsCondition)
{
    open(allOf(0x8307));
    EXPECT_EQ(dlg->windowTitle(), "ITEM1");
    EXPECT_EQ(checkedButton(), 1);
    EXPECT_EQ(dlg->RadBtn(10)->text(), "（ボタン入力 AND 比較レジスタ）<>0ならジャンプ");

    TChannelWords mixed = allOf(0x9206);
    mixed[7] = 0x9306;
    open(mixed);
    EXPECT_EQ(checkedButton(), 0);
    open(allOf(0x8F06));  // a shared base that is no condition
    EXPECT_EQ(checkedButton(), 0);
}

TEST_F(BranchEditor, ReleaseWritesTheBaseIntoAll24Words)
{
    TChannelWords mixed = allOf(0x9206);
    mixed[7] = 0x9306;
    const int i = open(mixed);
    click(dlg->RadBtn(3));
    EXPECT_TRUE(dlg->RadBtn(3)->isChecked());
    EXPECT_EQ(words(i), allOf(0x8D06));

    // The checked condition again writes the same words again.
    chart.Items[size_t(i)].Prm[0] = 0x1234;
    click(dlg->RadBtn(3));
    EXPECT_EQ(words(i), allOf(0x8D06));
    EXPECT_TRUE(received().empty());
}

TEST_F(BranchEditor, RightReleaseWritesWhileTheButtonStaysUnchecked)
{
    const int i = open(allOf(0x8307));
    click(dlg->RadBtn(9), QPoint(4, 4), Qt::RightButton);
    EXPECT_FALSE(dlg->RadBtn(9)->isChecked());
    EXPECT_EQ(words(i), allOf(0x9A06));
    dlg->ShowItem(i);
    EXPECT_EQ(checkedButton(), 9);
}

// A left release on the button's right or bottom edge is a click by the
// editor's rule: the item takes the condition and the button shows it
// checked, so the screen and the item agree; one pixel beyond is no click.
struct EdgeRelease {
    const char* name;
    QPoint (*at)(QSize);  // the release point on a button of that size
    bool counts;
};
void PrintTo(const EdgeRelease& c, std::ostream* os) { *os << c.name; }

class BranchEdge : public BranchEditor, public ::testing::WithParamInterface<EdgeRelease> {};

TEST_P(BranchEdge, LeftReleaseOnTheEdgeChecksWhatItStores)
{
    const EdgeRelease& c = GetParam();
    const int i = open(allOf(0x8307));
    plat::RadioButton* button = dlg->RadBtn(4);
    click(button, c.at(button->size()));
    EXPECT_EQ(checkedButton(), c.counts ? 4 : 1);
    EXPECT_EQ(words(i), allOf(c.counts ? BranchCodes[3] : TChannelWord(0x8307)));
}

INSTANTIATE_TEST_SUITE_P(
    Releases, BranchEdge,
    ::testing::Values(EdgeRelease{"FarCorner", [](QSize s) { return QPoint(s.width(), s.height()); }, true},
                      EdgeRelease{"RightEdge", [](QSize s) { return QPoint(s.width(), s.height() / 2); }, true},
                      EdgeRelease{"BottomEdge", [](QSize s) { return QPoint(4, s.height()); }, true},
                      EdgeRelease{"JustBeyondTheCorner",
                                  [](QSize s) { return QPoint(s.width() + 1, s.height() + 1); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BranchEditor, ReleaseAwayFromTheButtonWritesNothing)
{
    const int i = open(allOf(0x8307));
    click(dlg->RadBtn(2), QPoint(-40, -40));
    EXPECT_EQ(words(i), allOf(0x8307));
}

// The arrow keys move the check as a click would, and the item takes what
// the editor shows.
TEST_F(BranchEditor, ArrowKeysStoreTheConditionTheyCheck)
{
    const int i = open(allOf(0x8307));
    dlg->activateWindow();
    ASSERT_TRUE(waitUntil([this] { return dlg->isActiveWindow(); }));
    dlg->RadBtn(1)->setFocus();
    ASSERT_TRUE(dlg->RadBtn(1)->hasFocus());
    keyStroke(dlg->RadBtn(1), Qt::Key_Down);
    EXPECT_TRUE(dlg->RadBtn(2)->isChecked());
    EXPECT_EQ(words(i), allOf(BranchCodes[1]));
    keyStroke(dlg->RadBtn(2), Qt::Key_Up);
    EXPECT_TRUE(dlg->RadBtn(1)->isChecked());
    EXPECT_EQ(words(i), allOf(BranchCodes[0]));
    EXPECT_TRUE(received().empty());
}

// A key that checks a condition (an arrow from the checked one, Space)
// writes it as a click does; a key that checks nothing writes nothing.
struct BranchKey {
    const char* name;
    int checked;  // the button the item's words check (0: none)
    int focus;    // the button with the focus
    int key;
    int after;    // the button checked afterwards (0: none)
    bool writes;
};
void PrintTo(const BranchKey& c, std::ostream* os) { *os << c.name; }

class BranchKeys : public BranchEditor, public ::testing::WithParamInterface<BranchKey> {};

TEST_P(BranchKeys, WriteTheConditionTheyCheck)
{
    const BranchKey& c = GetParam();
    TChannelWords opened = allOf(c.checked ? BranchCodes[size_t(c.checked - 1)] : TChannelWord(0x8F06));
    opened[5] = TChannelWord(opened[5] + 1);  // a target line: every write shows
    const int i = open(opened);
    ASSERT_EQ(checkedButton(), c.checked);
    ASSERT_TRUE(userinput::focus(dlg->RadBtn(c.focus)));
    userinput::press(c.key);
    EXPECT_EQ(checkedButton(), c.after);
    EXPECT_EQ(words(i), c.writes ? allOf(BranchCodes[size_t(c.after - 1)]) : opened);
    EXPECT_TRUE(received().empty());
    dlg->ShowItem(i);
    EXPECT_EQ(checkedButton(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BranchKeys,
    ::testing::Values(BranchKey{"DownFromTheFirst", 1, 1, Qt::Key_Down, 2, true},
                      BranchKey{"UpFromTheThird", 3, 3, Qt::Key_Up, 2, true},
                      BranchKey{"DownToTheLast", 9, 9, Qt::Key_Down, 10, true},
                      BranchKey{"SpaceOnAnUncheckedOne", 1, 7, Qt::Key_Space, 7, true},
                      BranchKey{"SpaceOnTheCheckedOneWritesItAgain", 4, 4, Qt::Key_Space, 4, true},
                      BranchKey{"SpaceWithNoneChecked", 0, 6, Qt::Key_Space, 6, true},
                      BranchKey{"UpAtTheFirstWritesNothing", 1, 1, Qt::Key_Up, 1, false},
                      BranchKey{"DownAtTheLastWritesNothing", 10, 10, Qt::Key_Down, 10, false},
                      BranchKey{"RightWritesNothing", 2, 2, Qt::Key_Right, 2, false},
                      BranchKey{"DownWithNoneCheckedOnlyMovesTheFocus", 0, 2, Qt::Key_Down, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BranchEditor, StoresGoNowhereOnceTheItemIsGone)
{
    const int i = open(allOf(0x8307));
    chart.BumpGeneration();
    click(dlg->RadBtn(5));
    EXPECT_EQ(words(i), allOf(0x8307));

    dlg->ShowItem(i);
    keyStroke(dlg.get(), Qt::Key_Escape);
    EXPECT_TRUE(dlg->isVisible());
    dlg->hide();
    dlg->show();
    click(dlg->RadBtn(5));
    EXPECT_EQ(words(i), allOf(0x8307));
}

} // namespace
