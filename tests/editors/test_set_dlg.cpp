// The setting editor on its own: the item's setting and value shown, the
// value controls (by the mouse, the keys and the wheel), the commit on a real hide (not when minimised, not while
// the editor is destroyed, not once the item is gone), the slot lists and the
// sensor captions.
#include "ItemEditorFixture.h"

#include "editors/SensorTriggers.h"
#include "editors/SetDlg.h"

#include "CaseName.h"
#include "UserInput.h"

#include <QAbstractItemView>
#include <QHideEvent>

namespace {

// The setting radio buttons are numbered 1 teach, 2 loop count, 3 compare, 4 calibrate, 5 cycle, 6
// sensors, 11 jump, 12 call and 13 return, as the ShowCase table pairs them with words.
class SettingEditor : public ItemEditorFixture<TSetDlg> {
protected:
    void TearDown() override
    {
        // The editor reads SensorTriggers() when it opens, so it is reset here; otherwise triggers
        // set by one test would change the captions in a later one.
        SensorTriggers() = {};
        ItemEditorFixture::TearDown();
    }
    // Adds a setting item built from word, shows it in the editor and returns its index for
    // words(i).
    int open(TChannelWord word)
    {
        const int i = addItem(itSetting, word);
        dlg->ShowItem(i);
        return i;
    }
    int checkedButton() const
    {
        for (int n : {1, 2, 3, 4, 5, 6, 11, 12, 13})
            if (dlg->RadBtn(n)->isChecked()) return n;
        return 0;
    }
    // Sets the text, then sends a single key. Return commits the edit; any other key leaves the
    // text uncommitted, which tests use to see what a hide writes without Enter.
    static void type(QLineEdit* e, const QString& text, int k = Qt::Key_Return)
    {
        e->setText(text);
        keyStroke(e, k);
    }
};

TEST_F(SettingEditor, NewItemOpensOnTeachAndStaysSoWhenHidden)
{
    const int i = open(cwTeach);
    EXPECT_EQ(dlg->windowTitle(), "ITEM1");
    EXPECT_EQ(checkedButton(), 1);
    // The item's word is changed behind the open editor, yet the hide still writes 0x8006 to every
    // word: it writes from the controls, not from the item.
    chart.Items[size_t(i)].Prm[3] = 0;
    dlg->hide();
    EXPECT_EQ(words(i), allOf(0x8006));
}

struct ShowCase {
    const char* what;
    TChannelWord word;
    int button;
    TChannelWord written;  // by a hide with nothing touched
};

class SettingShows : public SettingEditor, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(SettingShows, TheItemsSettingAndWritesItBack)
{
    const ShowCase& c = GetParam();
    const int i = open(c.word);
    EXPECT_EQ(checkedButton(), c.button);
    dlg->hide();
    EXPECT_EQ(words(i), allOf(c.written));
}

// "loop offset 0" shows the loop setting but writes 0x8208, loop count 1, because the bar cannot
// go below 1. An all-zero item decodes to no setting and is written as 0xFBF1.
INSTANTIATE_TEST_SUITE_P(Words, SettingShows,
                         ::testing::Values(ShowCase{"loop 200", 0x8207 + 200, 2, 0x8207 + 200},
                                           ShowCase{"loop offset 0", 0x8207, 2, 0x8208},
                                           ShowCase{"compare lowest", 0x9C06, 3, 0x9C06},
                                           ShowCase{"calibrate AD2", 0xFEF5, 4, 0xFEF5},
                                           ShowCase{"cycle 25ms", 0xFFFB, 5, 0xFFFB},
                                           ShowCase{"sensors", 0xFF09, 6, 0xFF09},
                                           ShowCase{"jump S5", 0xE059, 11, 0xE059},
                                           ShowCase{"call M1", 0xE05A, 12, 0xE05A},
                                           ShowCase{"return", 0xE0AF, 13, 0xE0AF},
                                           ShowCase{"no setting", 0xFBF1, 0, 0xFBF1},
                                           ShowCase{"word 24 zero", 0, 0, 0xFBF1}),
                         [](const auto& info) { return caseName(info.param.what); });

TEST_F(SettingEditor, ValuesShownFromTheWords)
{
    open(0x8207);
    // The edit shows the decoded count 0 while the bar stands at its minimum of 1.
    EXPECT_EQ(dlg->Edit1->text(), "0");
    EXPECT_EQ(dlg->NumBar->value(), 1);
    open(0x9C06);
    EXPECT_EQ(dlg->Edit2->text(), "-1023");
    open(0xFEF6);
    EXPECT_EQ(dlg->AdList->currentText(), "AD3");
    open(0xFF09);
    // 0xFF09 is 0xFEF7 plus mask 0x12. Box n is bit n-1, so boxes 2 and 5 are ticked.
    EXPECT_EQ(dlg->GetSensorBits(), 0x12);
    EXPECT_TRUE(dlg->Sck(2)->isChecked());
    EXPECT_TRUE(dlg->Sck(5)->isChecked());
    open(0xE0AE);
    // 0xE0AE is 0xE05A plus 84, the last of the 85 entries that both slot lists hold.
    EXPECT_EQ(dlg->CallList->currentIndex(), 84);
    EXPECT_EQ(dlg->CallList->count(), 85);
    EXPECT_EQ(dlg->DjpList->count(), 85);
    // The cycle list keeps its last choice for an item of another setting.
    open(0xFFFB);
    open(cwTeach);
    EXPECT_EQ(dlg->CycleList->currentText(), "25ms");
    dlg->hide();
}

TEST_F(SettingEditor, CompareRegisterClampsOnEnterAndAgainAtTheHide)
{
    const int i = open(cwTeach);
    // 20000 is above the compare maximum, so Enter replaces it with 16383 and checks the compare
    // setting.
    type(dlg->Edit2, "20000");
    EXPECT_EQ(dlg->Edit2->text(), "16383");
    EXPECT_EQ(checkedButton(), 3);
    // Without Enter the out-of-range text stays in the edit. The hide then clamps it to -1023 and
    // writes 0x9C06.
    type(dlg->Edit2, "-5000", Qt::Key_Minus);
    EXPECT_EQ(dlg->Edit2->text(), "-5000");
    dlg->hide();
    EXPECT_EQ(words(i), allOf(0x9C06));

    dlg->ShowItem(i);
    type(dlg->Edit2, "abc", Qt::Key_C);
    dlg->hide();
    EXPECT_EQ(words(i), allOf(0xA005));
}

TEST_F(SettingEditor, LoopCountTakesEffectOnEnterOnly)
{
    const int i = open(0x8207 + 20);
    // Unlike the compare edit, a count outside 1..255 or a non-number is not clamped: Enter puts
    // back the count the bar holds.
    type(dlg->Edit1, "300");
    EXPECT_EQ(dlg->Edit1->text(), "20");
    type(dlg->Edit1, "x");
    EXPECT_EQ(dlg->Edit1->text(), "20");
    type(dlg->Edit1, "42");
    EXPECT_EQ(dlg->NumBar->value(), 42);
    type(dlg->Edit1, "77", Qt::Key_7);  // no Enter: the bar's count is written
    dlg->hide();
    EXPECT_EQ(words(i), allOf(0x8207 + 42));
}

TEST_F(SettingEditor, ValueControlsCheckTheirSetting)
{
    const int i = open(cwTeach);
    int position = 9;
    // NumBarScroll is called directly with position 9, as a drag would call it, and the edit
    // follows the bar.
    dlg->NumBarScroll(position, false);
    EXPECT_EQ(checkedButton(), 2);
    EXPECT_EQ(dlg->Edit1->text(), "9");

    const std::pair<plat::CloseUpComboBox*, int> lists[] = {
        {dlg->AdList, 4}, {dlg->CycleList, 5}, {dlg->DjpList, 11}, {dlg->CallList, 12}};
    for (const auto& [list, button] : lists) {
        // Opening and closing each list's popup, with no choice made, is enough to check that
        // list's setting.
        list->showPopup();
        list->hidePopup();
        EXPECT_EQ(checkedButton(), button) << list->objectName().toStdString();
    }

    click(dlg->Sck(2));
    click(dlg->Sck(5));
    EXPECT_EQ(checkedButton(), 6);
    dlg->hide();
    EXPECT_EQ(words(i), allOf(0xFF09));
}

// A choice made on a closed list with a key or the wheel drops nothing
// down, but checks the list's setting all the same: the hide writes the
// setting and the value that the editor shows. A key that moves no choice
// checks nothing.
struct ListInput {
    const char* what;
    // A pointer to member lets each case name its list before any dialog exists; the test binds it
    // to the fixture's dialog.
    plat::CloseUpComboBox* TSetDlg::*list;
    std::function<void(QWidget*)> act;  // on the list, which has the focus
    int index;                          // the list's choice afterwards
    int button;                         // the setting checked afterwards
    TChannelWord written;
};
// Prints only the case name, so gtest does not dump the std::function and pointer fields.
void PrintTo(const ListInput& c, std::ostream* os) { *os << c.what; }

auto pressKey(int key, const char* text = "")
{
    // Sends the key to the focused widget, with text as the typed characters that the type-ahead
    // cases need; the widget argument is ignored.
    return [key, text](QWidget*) { userinput::press(key, Qt::NoModifier, QString::fromLatin1(text)); };
}
auto turnWheel(int notches)
{
    // A positive notch count turns the wheel away and a negative one towards, as the case names
    // pair them.
    return [notches](QWidget* w) { userinput::wheel(w, notches); };
}

class SettingListInput : public SettingEditor, public ::testing::WithParamInterface<ListInput> {};

TEST_P(SettingListInput, ChecksTheListsSettingAndTheHideWritesIt)
{
    const ListInput& c = GetParam();
    const int i = open(cwTeach);
    plat::CloseUpComboBox* list = dlg.get()->*c.list;
    ASSERT_TRUE(userinput::focus(list));
    c.act(list);
    EXPECT_EQ(list->currentIndex(), c.index);
    // The check may follow the input through posted events, so the test pumps until it appears. It
    // then processes events once more to confirm that nothing undoes it.
    EXPECT_TRUE(userinput::pumpUntil([&] { return checkedButton() == c.button; })) << checkedButton();
    QApplication::processEvents();
    EXPECT_EQ(checkedButton(), c.button);
    EXPECT_FALSE(list->view()->isVisible());
    dlg->hide();
    EXPECT_EQ(words(i), allOf(c.written));
    EXPECT_TRUE(received().empty());
}

// Up, Tab, or the wheel turned away at the first entry moves no choice, so teach stays checked.
// Typing 3 picks cycle entry 6, written 0xFFF7+6. Typing S picks entry 80, the jump word 0xE005+80
// = 0xE055.
INSTANTIATE_TEST_SUITE_P(
    Inputs, SettingListInput,
    ::testing::Values(ListInput{"AdList down", &TSetDlg::AdList, pressKey(Qt::Key_Down), 1, 4, 0xFEF5},
                      ListInput{"AdList end", &TSetDlg::AdList, pressKey(Qt::Key_End), 2, 4, 0xFEF6},
                      ListInput{"AdList wheel", &TSetDlg::AdList, turnWheel(-1), 1, 4, 0xFEF5},
                      ListInput{"AdList up at the first entry", &TSetDlg::AdList, pressKey(Qt::Key_Up), 0, 1, cwTeach},
                      ListInput{"AdList wheel away at the first entry", &TSetDlg::AdList, turnWheel(1), 0, 1, cwTeach},
                      ListInput{"CycleList down", &TSetDlg::CycleList, pressKey(Qt::Key_Down), 1, 5, 0xFFF8},
                      ListInput{"CycleList typed 3", &TSetDlg::CycleList, pressKey(Qt::Key_3, "3"), 6, 5, 0xFFFD},
                      ListInput{"CycleList wheel", &TSetDlg::CycleList, turnWheel(-1), 1, 5, 0xFFF8},
                      ListInput{"DjpList down", &TSetDlg::DjpList, pressKey(Qt::Key_Down), 1, 11, 0xE006},
                      ListInput{"DjpList typed S", &TSetDlg::DjpList, pressKey(Qt::Key_S, "S"), 80, 11, 0xE055},
                      ListInput{"CallList end", &TSetDlg::CallList, pressKey(Qt::Key_End), 84, 12, 0xE0AE},
                      ListInput{"CallList wheel", &TSetDlg::CallList, turnWheel(-1), 1, 12, 0xE05B},
                      ListInput{"CallList tab", &TSetDlg::CallList, pressKey(Qt::Key_Tab), 0, 1, cwTeach}),
    [](const auto& info) { return caseName(info.param.what); });

// Space on a sensor box toggles it and checks the sensor setting, as the
// mouse does.
TEST_F(SettingEditor, SpaceOnASensorBoxChecksTheSensorSetting)
{
    const int i = addItem(itSetting, cwTeach);
    // Each word is 0xFEF7 + 0x20, which ticks box 6 only, since box n is mask bit n-1.
    chart.Items[size_t(i)].Prm.fill(0xFEF7 + 0x20);  // Sck6 ticked
    dlg->ShowItem(i);
    // Teach is checked by hand before each Space, so every press must check the sensor setting
    // afresh.
    dlg->RadBtn(1)->setChecked(true);
    for (int n : {3, 6}) {
        ASSERT_TRUE(userinput::focus(dlg->Sck(n)));
        userinput::press(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        EXPECT_EQ(checkedButton(), 6) << n;
        dlg->RadBtn(1)->setChecked(true);
    }
    // Focus is still on box 6, which the loop unticked. This Space ticks it again, leaving boxes 3
    // and 6: mask 0x24.
    userinput::press(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    EXPECT_EQ(checkedButton(), 6);
    EXPECT_EQ(dlg->GetSensorBits(), 0x24);
    dlg->hide();
    EXPECT_EQ(words(i), allOf(0xFEF7 + 0x24));
}

// A key or the wheel on the loop bar checks the loop setting, as a drag
// does, and the hide writes the count the bar shows.
TEST_F(SettingEditor, KeyOrWheelOnTheLoopBarChecksTheLoopSetting)
{
    const int i = open(cwTeach);
    ASSERT_TRUE(userinput::focus(dlg->NumBar));
    // A new teach item opens with the bar at 1, so Right moves it to 2.
    userinput::press(Qt::Key_Right);
    EXPECT_EQ(checkedButton(), 2);
    EXPECT_EQ(dlg->Edit1->text(), "2");
    dlg->RadBtn(1)->setChecked(true);
    // One wheel notch moves the bar more than one step, so the test reads the count from the bar
    // instead of naming it.
    userinput::wheel(dlg->NumBar, -1);
    EXPECT_EQ(checkedButton(), 2);
    const int count = dlg->NumBar->value();
    EXPECT_GT(count, 2);
    EXPECT_EQ(dlg->Edit1->text(), QString::number(count));
    dlg->hide();
    EXPECT_EQ(words(i), allOf(TChannelWord(0x8207 + count)));
}

TEST_F(SettingEditor, JumpAndCallTakeTheSlotOfTheEntry)
{
    const int i = open(cwTeach);
    dlg->DjpList->showPopup();
    dlg->DjpList->setCurrentIndex(84);
    dlg->DjpList->hidePopup();
    EXPECT_EQ(dlg->DjpList->currentText(), "S5");
    dlg->hide();
    EXPECT_EQ(words(i), allOf(0xE059));

    dlg->ShowItem(i);
    dlg->CallList->showPopup();
    dlg->CallList->hidePopup();
    dlg->hide();
    EXPECT_EQ(words(i), allOf(0xE05A));
}

TEST_F(SettingEditor, NothingCheckedWritesTheWordOfNoSetting)
{
    TChannelWords twoClasses = allOf(cwTeach);
    // Teach in every word but one return word makes two setting classes, which decodes to no
    // setting.
    twoClasses[10] = cwReturn;
    const int i = addItem(itSetting, 0);
    chart.Items[size_t(i)].Prm = twoClasses;
    dlg->ShowItem(i);
    EXPECT_EQ(checkedButton(), 0);
    dlg->hide();
    EXPECT_EQ(words(i), allOf(0xFBF1));
}

TEST_F(SettingEditor, MinimisingIsNoHide)
{
    const int i = open(cwTeach);
    dlg->RadBtn(13)->setChecked(true);
    QHideEvent minimised;
    // A minimised window gets a spontaneous hide event; on it the editor must neither write nor
    // give up its Context.
    QSpontaneKeyEvent::setSpontaneous(&minimised);
    // sendEvent would take the mark off again.
    static_cast<QObject*>(dlg.get())->event(&minimised);
    EXPECT_EQ(words(i), allOf(cwTeach));
    EXPECT_TRUE(dlg->Context.IsCurrent());

    // The real hide afterwards writes.
    dlg->hide();
    EXPECT_EQ(words(i), allOf(cwReturn));
}

TEST_F(SettingEditor, DestroyingTheOpenEditorWritesNothing)
{
    const int i = open(cwTeach);
    dlg->RadBtn(13)->setChecked(true);
    // Destroying the visible editor hides it, and that hide must not write return into the item.
    dlg.reset();
    EXPECT_EQ(words(i), allOf(cwTeach));
}

TEST_F(SettingEditor, HideAfterTheChartChangedWritesNothing)
{
    const int i = open(cwTeach);
    const int other = addItem(itPose, 0x4000);
    dlg->RadBtn(13)->setChecked(true);
    // Bumps the chart's generation after the editor opened, so the hide writes neither the shown
    // item nor the other one.
    chart.BumpGeneration();
    dlg->hide();
    EXPECT_EQ(words(i), allOf(cwTeach));
    EXPECT_EQ(words(other), allOf(0x4000));

    // Deleted items: the index names no item any more.
    dlg->ShowItem(i);
    // The hide must neither write nor recreate an item for the stale index.
    chart.Items.clear();
    dlg->hide();
    EXPECT_TRUE(chart.Items.empty());
}

TEST_F(SettingEditor, EscapeLeavesTheEditorOpen)
{
    const int i = open(cwTeach);
    dlg->RadBtn(13)->setChecked(true);
    // Escape on a focused radio button neither closes the editor nor writes the checked return
    // setting.
    keyStroke(dlg->RadBtn(13), Qt::Key_Escape);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(words(i), allOf(cwTeach));
    dlg->hide();
}

TEST_F(SettingEditor, SensorCaptionsFromTheTriggers)
{
    open(cwTeach);
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(dlg->Sck(n)->text(), QStringLiteral("AD%1 OFF").arg((n + 1) / 2)) << n;
    dlg->hide();

    SensorTriggers().Levels[0] = 120;
    SensorTriggers().Motions[0] = 3;   // slot 2
    SensorTriggers().Levels[5] = -40;
    SensorTriggers().Motions[5] = 85;  // slot 84
    SensorTriggers().Levels[2] = 7;    // its motion OFF
    // Captions are read when the editor opens, so the triggers set above show only after this
    // second open.
    open(cwTeach);
    EXPECT_EQ(dlg->Sck(1)->text(), "AD1 変化量が120を超えたらM3を再生する");
    EXPECT_EQ(dlg->Sck(3)->text(), "AD2 OFF");
    EXPECT_EQ(dlg->Sck(6)->text(), "AD3 変化量が-40を超えたらS5を再生する");
    dlg->hide();
}

} // namespace
