// The servo parameter editor as a form: its two layouts, its texts, the
// edits beside the bars after a load and after a user action, and the block
// taken back from the controls.
#include "settings/ZVMPrm.h"
#include "ZvmTestBlocks.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace zvmtest;

namespace {

// Mixed into each fixture with TestWithParam or Test, so every test gets its own freshly built
// form.
struct ZvmPrmForm {
    TZVMPrm form;

    template <class W> W* child(const char* name) const
    {
        // Looks children up by object name, so renaming a widget breaks these tests.
        W* w = form.findChild<W*>(QString::fromLatin1(name));
        // A missing child records a failure naming it but returns null; callers still ASSERT
        // before using the pointer.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString editText(const char* name) const
    {
        const QLineEdit* e = child<QLineEdit>(name);
        // The placeholder text makes a comparison fail instead of dereferencing null.
        return e ? e->text() : QStringLiteral("<missing>");
    }
};

} // namespace

// ---- layouts ----------------------------------------------------------------------

struct LayoutCase {
    std::string name;
    bool serial;
    std::vector<const char*> shown;  // top to bottom
    std::vector<const char*> hidden;
    // Expected fixed form height; the stacked shown rows must fit inside it.
    int height;
};

class ZvmPrmLayout : public ::testing::TestWithParam<LayoutCase>, public ZvmPrmForm {};

TEST_P(ZvmPrmLayout, RowsStackedAndFormSized)
{
    const LayoutCase& c = GetParam();
    // From the other layout, so every row has to move or change visibility.
    form.LoadBlock(!c.serial, c.serial ? pwmBlock() : serialBlock());
    // Loading the target layout second forces every row to be placed from the other layout's
    // positions.
    form.LoadBlock(c.serial, c.serial ? serialBlock() : pwmBlock());

    // Running sum of row heights: each shown row must start exactly where the previous one ends,
    // from y 0, so gaps and overlaps fail.
    int top = 0;
    for (const char* name : c.shown) {
        const QFrame* row = child<QFrame>(name);
        ASSERT_NE(row, nullptr);
        EXPECT_FALSE(row->isHidden()) << name;
        EXPECT_EQ(row->y(), top) << name;
        // Every shown row spans the same PanelWidth.
        EXPECT_EQ(row->width(), TZVMPrm::PanelWidth) << name;
        top += row->height();
    }
    for (const char* name : c.hidden) {
        const QFrame* row = child<QFrame>(name);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->isHidden()) << name;
    }
    // Rows may leave spare space at the bottom but must not run past the form height.
    EXPECT_LE(top, c.height);
    // A fixed dialog border: the form cannot be resized.
    EXPECT_EQ(form.height(), c.height);
    // Equal minimum and maximum sizes mean the form has a fixed size.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
}

// The serial layout shows 16 rows in 387 pixels and the PWM layout 9 rows in 303; the hidden lists
// name the rows of the other layout.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ZvmPrmLayout,
    ::testing::Values(LayoutCase{"Serial",
                                 true,
                                 {"StrPanel1", "SpdPanel1", "StrPanel2", "SpdPanel2", "StrPanel3", "SpdPanel3",
                                  "PunchPn", "DeadBandPn", "DampingPn", "ReversePn", "DontPWMPn", "ProtecPnS",
                                  "PowFreePnS", "LimitLPn", "LimitRPn", "OffSetPn"},
                                 {"GainPanel", "ProtecPnP", "PowFreePnP"},
                                 387},
                      LayoutCase{"Pwm",
                                 false,
                                 {"GainPanel", "PunchPn", "DeadBandPn", "DampingPn", "ReversePn", "ProtecPnP",
                                  "PowFreePnP", "LimitLPn", "LimitRPn"},
                                 {"StrPanel1", "SpdPanel1", "StrPanel2", "SpdPanel2", "StrPanel3", "SpdPanel3",
                                  "DontPWMPn", "ProtecPnS", "PowFreePnS", "OffSetPn"},
                                 303}),
    caseName<LayoutCase>);

// ---- texts ------------------------------------------------------------------------

class ZvmPrmTexts : public ::testing::Test, public ZvmPrmForm {};

TEST_F(ZvmPrmTexts, RowCaptions)
{
    const std::map<std::string, QString> captions{
        {"StrPanel1", "ストレッチ1"},   {"SpdPanel1", "スピード1"},  {"StrPanel2", "ストレッチ2"},
        {"SpdPanel2", "スピード2"},     {"StrPanel3", "ストレッチ3"}, {"SpdPanel3", "スピード3"},
        {"PunchPn", "パンチ"},          {"DeadBandPn", "デッドバンド"}, {"DampingPn", "ダンピング"},
        {"ReversePn", "リバース"},      {"DontPWMPn", "PWM禁止"},     {"ProtecPnS", "プロテクション"},
        {"ProtecPnP", "プロテクション"}, {"PowFreePnS", "脱力タイマー"}, {"PowFreePnP", "脱力タイマー"},
        {"LimitLPn", "リミッタL"},      {"LimitRPn", "リミッタR"},    {"OffSetPn", "オフセット"},
    };
    for (const auto& [panel, caption] : captions) {
        const QFrame* row = child<QFrame>(panel.c_str());
        ASSERT_NE(row, nullptr);
        // Takes the first QLabel under the row; a row with several labels would compare just that
        // one.
        const QLabel* label = row->findChild<QLabel*>();
        ASSERT_NE(label, nullptr) << panel;
        EXPECT_EQ(label->text(), caption) << panel;
    }
    QStringList gain;
    // The gain panel holds several labels, so they are sorted and compared as a set, independent
    // of child order.
    for (const QLabel* l : child<QFrame>("GainPanel")->findChildren<QLabel*>()) gain << l->text();
    gain.sort();
    EXPECT_EQ(gain, (QStringList{"SET1", "SET2", "SET3", "ストレッチ", "スピード"}));
}

TEST_F(ZvmPrmTexts, LevelLists)
{
    const QStringList stretch{"1 (SOFT)", "2", "3 (MID)", "4", "5 (HARD)"};
    const QStringList speed{"1 (SLOW)", "2 (MID)", "3 (FAST)"};
    const QStringList offOn{"OFF", "ON"};
    const std::map<std::string, QStringList> lists{
        {"Stretch1", stretch}, {"Stretch2", stretch}, {"Stretch3", stretch},
        {"Speed1", speed},     {"Speed2", speed},     {"Speed3", speed},
        {"Punch", {"1 (LOW)", "2", "3", "4", "5", "6", "7", "8", "9", "10 (HIGH)"}},
        {"DeadBand", {"1 (MIN)", "2", "3", "4", "5 (MAX)"}},
        {"Damping", {"1", "2"}},
        {"ProtecP", {"1 (MIN)", "2", "3", "4", "5", "6", "7", "8", "9", "10 (MAX)"}},
        {"PowFreeP", {"1 (FAST)", "2 (MID)", "3 (SLOW)"}},
        {"Reverse", offOn},    {"DontPWM", offOn},
    };
    for (const auto& [name, items] : lists) {
        // Each combo box is found by object name and checked item by item in order.
        const QComboBox* box = child<QComboBox>(name.c_str());
        ASSERT_NE(box, nullptr);
        QStringList shown;
        for (int i = 0; i < box->count(); ++i) shown << box->itemText(i);
        EXPECT_EQ(shown, items) << name;
        // Not editable, so the user can only pick one of the listed levels.
        EXPECT_FALSE(box->isEditable()) << name;
    }
}

// ---- edits after a load -----------------------------------------------------------

struct EditsCase {
    std::string name;
    bool serial;
    QByteArray block;
    std::map<std::string, QString> edits;
    // When present, loaded into the other layout first so its bar positions are what the edits
    // could be left showing.
    QByteArray before;  // loaded first as the other layout, when not empty
};

class ZvmPrmEdits : public ::testing::TestWithParam<EditsCase>, public ZvmPrmForm {};

// Every edit shows its bar once a block is loaded, also where the bar kept
// the position it had (a fresh form's bars sit at their bottoms).
TEST_P(ZvmPrmEdits, EveryEditShowsItsBar)
{
    const EditsCase& c = GetParam();
    // The other layout is loaded only when before is set.
    if (!c.before.isEmpty()) form.LoadBlock(!c.serial, c.before);
    form.LoadBlock(c.serial, c.block);
    for (const auto& [edit, text] : c.edits) EXPECT_EQ(editText(edit.c_str()), text) << edit;
}

// Builds a zero block of the given length with just the two limit words set.
QByteArray blockWithLimits(int len, int left, int right)
{
    QByteArray b(len, '\0');
    setWord(b, zvm::LimitLByte, left);
    setWord(b, zvm::LimitRByte, right);
    return b;
}

// The widest value, a serial limit of five digits, is read whole.
TEST_F(ZvmPrmTexts, LimitEditsShowFiveDigitsWhole)
{
    // 11500 and 6000 are the serial limits' top values, giving the longest texts.
    form.LoadBlock(true, blockWithLimits(zvm::SioBlockLen, 11500, 6000));
    // The edits get their final geometry and style only once the form is shown.
    form.show();
    for (QLineEdit* e : {form.Edit7, form.Edit8}) {
        // The text area inside the frame, less the edit's own 2-pixel margins.
        QStyleOptionFrame frame;
        frame.initFrom(e);
        frame.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, e);
        const QRect room =
            e->style()->subElementRect(QStyle::SE_LineEditContents, &frame, e).marginsRemoved(e->textMargins());
        EXPECT_LE(e->fontMetrics().horizontalAdvance(e->text()) + 4, room.width()) << e->text().toStdString();
    }
}

// SerialAllAtBottom shows each bar's bottom even from zero bytes (LimitL 8000, LimitR 3500,
// Protection 10, OffSet 100). PwmLimits shows 300, i.e. position 30. PwmAfterSerialAtTop covers
// serial positions of 1150 and 600 that lie past the PWM range of 0..60.
INSTANTIATE_TEST_SUITE_P(
    Loads, ZvmPrmEdits,
    ::testing::Values(
        EditsCase{"SerialAllAtBottom",
                  true,
                  QByteArray(zvm::SioBlockLen, '\0'),
                  {{"Edit1", "1"}, {"Edit2", "1"}, {"Edit3", "1"}, {"Edit4", "1"}, {"Edit5", "1"}, {"Edit6", "1"},
                   {"Edit7", "8000"}, {"Edit8", "3500"}, {"Edit9", "10"}, {"Edit10", "1"}, {"Edit11", "100"}},
                  {}},
        EditsCase{"SerialInRange",
                  true,
                  serialBlock(),
                  {{"Edit1", "64"}, {"Edit2", "65"}, {"Edit3", "66"}, {"Edit4", "67"}, {"Edit5", "68"}, {"Edit6", "69"},
                   {"Edit7", "9000"}, {"Edit8", "4500"}, {"Edit9", "100"}, {"Edit10", "30"}, {"Edit11", "180"}},
                  {}},
        // The PWM limit edits show ten times the position, 0..600.
        EditsCase{"PwmLimits", false, pwmBlock(), {{"Edit7", "300"}, {"Edit8", "300"}}, {}},
        EditsCase{"PwmLimitsAtZero", false, blockWithLimits(zvm::PwmBlockLen, 1700, 1300),
                  {{"Edit7", "0"}, {"Edit8", "0"}}, {}},
        EditsCase{"PwmAfterSerialAtTop", false, blockWithLimits(zvm::PwmBlockLen, 2300, 700),
                  {{"Edit7", "600"}, {"Edit8", "600"}}, blockWithLimits(zvm::SioBlockLen, 11500, 6000)},
        EditsCase{"SerialAfterPwm", true, blockWithLimits(zvm::SioBlockLen, 8000, 3500),
                  {{"Edit7", "8000"}, {"Edit8", "3500"}}, blockWithLimits(zvm::PwmBlockLen, 1700, 1300)}),
    caseName<EditsCase>);

// ---- editing and taking the block back -------------------------------------------

class ZvmPrmEditing : public ::testing::Test, public ZvmPrmForm {};

TEST_F(ZvmPrmEditing, SerialEditsGoBackIntoTheBlockRead)
{
    QByteArray block = serialBlock();
    form.LoadBlock(true, block);

    // User actions on the bars: the edit follows at once.
    form.StrScr1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // Stretch 1 starts at 64 in the fixture; one single step gives 65.
    EXPECT_EQ(editText("Edit1"), "65");
    form.LimitL->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // The fixture LimitL of 9000 is position 900; a page step adds pageStep positions, shown times
    // ten.
    EXPECT_EQ(editText("Edit7"), QString::number((900 + form.LimitL->pageStep()) * 10));
    form.OffSet->triggerAction(QAbstractSlider::SliderToMaximum);
    // SliderToMaximum puts OffSet at its top of 250.
    EXPECT_EQ(editText("Edit11"), "250");
    // Punch index 9 is the tenth level and is written as byte 10.
    form.Punch->setCurrentIndex(9);
    form.DontPWM->setCurrentIndex(1);

    const QByteArray read = block;
    // read keeps the block as loaded; the encoder writes into block, and only the edited fields
    // may differ.
    form.ControlsToSerialBlock(block);
    QByteArray expected = read;
    expected[1] = 65;
    setWord(expected, zvm::LimitLByte, (900 + form.LimitL->pageStep()) * 10);
    expected[27] = char(250);
    expected[3] = 10;
    // Bit 3 set on top of the fixture's upper bits gives 0xF8.
    expected[7] = char(0xF8);  // DontPWM on, the upper bits as read
    EXPECT_EQ(block.toHex(' '), expected.toHex(' '));
}

TEST_F(ZvmPrmEditing, PwmEditsGoBackIntoTheBlockRead)
{
    QByteArray block = pwmBlock();
    form.LoadBlock(false, block);
    // Level checks: Stretch1 index 2, PowFreeP index 1 from byte 100, ProtecP index 5.
    EXPECT_EQ(form.Stretch1->currentText(), "3 (MID)");
    EXPECT_EQ(form.PowFreeP->currentText(), "2 (MID)");
    EXPECT_EQ(form.ProtecP->currentIndex(), 5);

    form.LimitR->triggerAction(QAbstractSlider::SliderToMaximum);
    // Max position 60 shows 600 and writes 1300 - 600 = 700.
    EXPECT_EQ(editText("Edit8"), "600");
    form.LimitL->triggerAction(QAbstractSlider::SliderSingleStepSub);
    // The fixture LimitL of 2000 is position 30; one step down gives 29, shown as 290 and written
    // as 1700 + 290 = 1990.
    EXPECT_EQ(editText("Edit7"), "290");
    // Index 2 of PowFreeP writes 150.
    form.PowFreeP->setCurrentIndex(2);
    // Reverse on sets bit 0 of the flags byte; bit 3 stays as read.
    form.Reverse->setCurrentIndex(1);
    // Index 2 of Speed3 writes level 3 into byte 16.
    form.Speed3->setCurrentIndex(2);

    const QByteArray read = block;
    form.ControlsToPwmBlock(block);
    QByteArray expected = read;
    setWord(expected, zvm::LimitRByte, 700);
    setWord(expected, zvm::LimitLByte, 1990);
    expected[12] = char(150);
    expected[7] = char(0x09);  // bit 3 as read
    expected[16] = 3;
    EXPECT_EQ(block.toHex(' '), expected.toHex(' '));
    EXPECT_EQ(wordOf(block, zvm::LimitRByte), 700);
}

// The form keeps what the user left when it is closed with its close box;
// the caller takes the block back afterwards.
TEST_F(ZvmPrmEditing, ClosingKeepsTheControls)
{
    form.LoadBlock(true, serialBlock());
    form.show();
    form.StrScr2->triggerAction(QAbstractSlider::SliderToMinimum);
    // close() only hides the form, so the controls still hold the user's last values.
    form.close();
    EXPECT_FALSE(form.isVisible());
    QByteArray block = serialBlock();
    form.ControlsToSerialBlock(block);
    // StrScr2 at its minimum writes 1, the serial bars' bottom, into byte 13.
    EXPECT_EQ(uint8_t(block[13]), 1);
}
