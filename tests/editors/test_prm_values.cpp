// The pose editor's controls and words: what each word shows, what the
// controls read back, the Enter paths of the edits, the radios and the speed,
// and the servo ranges. SYNC is off here unless a case says otherwise.
#include "PoseFixture.h"

#include "platform/Colors.h"

#include <QButtonGroup>
#include <QToolButton>
#include <optional>

namespace {

using Values = PoseFixture;

// Before any pose is opened, each of the 24 channels has kind 0 with its edit, position bar and
// parameter bar hidden. The bar sits at 16384, which the edit shows as offset 0, and its maximum,
// 17074, is 690 above that.
TEST_F(Values, FreshEditorShowsNoChannelYet)
{
    // Without a pose the title is the generic "Parameter".
    EXPECT_EQ(dlg->windowTitle(), "Parameter");
    for (int n = 1; n <= 24; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(dlg->ChannelName(n), QStringLiteral("CH%1").arg(n));
        EXPECT_EQ(dlg->Kind(n), 0);
        EXPECT_FALSE(plat::visible(edit(n)));
        EXPECT_FALSE(plat::visible(scroll(n)));
        EXPECT_FALSE(plat::visible(ssl(n)));
        EXPECT_EQ(edit(n)->text(), "0");
        EXPECT_EQ(scroll(n)->value(), 16384);
        EXPECT_EQ(scroll(n)->maximum(), 17074);
        EXPECT_EQ(ssl(n)->value(), 1);
        EXPECT_EQ(slb(n)->text(), "SP");
        EXPECT_EQ(dlg->Rate(n), 1.0f);
    }
    // The speed starts at 255, the top of the range the speed edit accepts.
    EXPECT_EQ(dlg->SpeedBar->value(), 255);
    EXPECT_EQ(dlg->SpeedEdit->text(), "255");
    EXPECT_TRUE(dlg->PanelsHeld());
    EXPECT_EQ(dlg->GetBtn->toolTip(), QStringLiteral("現在のポジションを取得します"));
    // The two link buttons carry their step, +1 and -1, in a Tag property.
    EXPECT_EQ(dlg->LinkAddBtn->property("Tag").toInt(), 1);
    EXPECT_EQ(dlg->LinkSubBtn->property("Tag").toInt(), -1);
    // Radio n + 24 × row belongs to channel n, so radio 144 is channel 24 in row 5, the S3 row,
    // and its Tag holds the same index.
    EXPECT_EQ(radio(144)->text(), "S3");
    EXPECT_EQ(radio(144)->property("Tag").toInt(), 144);
}

// Opening a pose resets the combination list to no selection but keeps a rule already stored for a
// channel. The title then shows the pose name.
TEST_F(Values, OpeningClearsTheLinkChoiceButKeepsTheRules)
{
    dlg->LinkList->addItems({"walk", "組み合わせの設定"});
    dlg->LinkList->setCurrentIndex(0);
    dlg->SetLinkRule(3, QStringLiteral("TCH"));
    openPose();
    EXPECT_EQ(dlg->LinkList->currentIndex(), -1);
    EXPECT_EQ(dlg->LinkRule(3), "TCH");
    EXPECT_EQ(dlg->windowTitle(), "POS1");
    EXPECT_TRUE(dlg->isVisible());
}

// ---------------------------------------------------------------- display

struct ShowCase {
    const char* name;
    // The word stored in the item for the channel under test.
    TChannelWord word;
    float rate = 1.0f;
    bool serial = false;
    // In the cases below, kind 1 is a position, 2 the H/L pair, 3 the free and preset radios, 4 a
    // speed or stretch parameter, and 0 a word that shows no controls.
    TChannelKind kind = 0;
    const char* editText = nullptr; // null: the edit is hidden
    int bar = -1;                   // position bar shown at this position; -1 hidden
    int parameter = -1;             // parameter bar shown at this position; -1 hidden
    const char* parameterLabel = "";
    int checkedRow = -1;            // the radio row checked; -1 none
    int visibleRadios = 0;          // bit per radio row shown
    // What GetChannelValue returns and GetPoseData writes. It can differ from word: 0x8007 reads
    // back as 0x8008, and any kind-0 word reads back as 0.
    TChannelWord readBack = 0;
    // The cases turn the edit aqua for rates 0.5 and 2 on position and preset words. It stays
    // white for rate -1 and for a parameter word at 0.5.
    int32_t editColour = plat::clWhite;
};

// Lets gtest print a case by its name alone in failure messages.
void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.name; }

class WordDisplay : public PoseFixture, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(WordDisplay, ShowsAndReadsBack)
{
    const ShowCase& c = GetParam();
    const int n = 7;
    // The rate scales the edit, which shows (word − 16384) × rate. So 16387 at 0.5 gives 1.5,
    // printed "2" by rounding half to even, and 16385 gives 0.5, printed "0".
    ASSERT_TRUE(dlg->SetRate(n, c.rate));
    // The editor reads the ranges from the board when it opens a pose.
    board.sim().setRecord(boardsim::Record::SerialServoMask, {uint8_t(c.serial ? 1 << (n - 1) : 0), 0, 0});
    // Only channel 7 gets a word. With n = 7 the serial mask above sets bit 6 of the first byte,
    // 0x40, and every other channel stays 0.
    TChannelWords words{};
    words[n - 1] = c.word;
    // Opening with speed 100 lets the first byte of the pose line be checked below.
    openPose(words, 100, false);

    EXPECT_EQ(dlg->Kind(n), c.kind);
    EXPECT_EQ(plat::visible(edit(n)), c.editText != nullptr);
    if (c.editText) {
        EXPECT_EQ(edit(n)->text(), QString::fromLatin1(c.editText));
        EXPECT_EQ(plat::controlColor(edit(n)), c.editColour);
    }
    EXPECT_EQ(plat::visible(scroll(n)), c.bar >= 0);
    if (c.bar >= 0) {
        EXPECT_EQ(scroll(n)->value(), c.bar);
    }
    EXPECT_EQ(plat::visible(ssl(n)), c.parameter >= 0);
    EXPECT_EQ(plat::visible(slb(n)), c.parameter >= 0);
    if (c.parameter >= 0) {
        EXPECT_EQ(ssl(n)->value(), c.parameter);
        EXPECT_EQ(slb(n)->text(), QString::fromLatin1(c.parameterLabel));
    }
    for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE(row);
        // Each channel has six radio rows at index n + 24 × row. By the cases these are H, L, FR,
        // S1, S2 and S3, and visibleRadios holds one bit per row.
        EXPECT_EQ(plat::visible(radio(n + 24 * row)), bool(c.visibleRadios & (1 << row)));
        EXPECT_EQ(radio(n + 24 * row)->isChecked(), row == c.checkedRow);
    }
    EXPECT_EQ(dlg->GetChannelValue(n), c.readBack);
    // The item keeps its word, whatever the controls make of it.
    EXPECT_EQ(word(n), c.word);
    // The pose line is 49 bytes: the speed byte, then two bytes per channel, high byte first, so
    // channel n starts at offset 2n − 1.
    QByteArray line;
    dlg->GetPoseData(line);
    ASSERT_EQ(line.size(), 49);
    EXPECT_EQ(uint8_t(line[0]), 100);
    EXPECT_EQ(cmd::WordAt(line, 2 * n - 1), c.readBack);
}

// Worked cases: a PWM bar stops at 17074, so 20000 shows offset 690, while a serial servo bar
// reaches 20000 and shows 3616. For parameters, 0x8010 (16) less 7 gives SP 9 and 0x8090 (144)
// less 135 gives ST 9. 0x8007 would give SP 0, so it shows 1 and reads back as 0x8008.
INSTANTIATE_TEST_SUITE_P(
    Words, WordDisplay,
    ::testing::Values(
        ShowCase{"Centre", 16384, 1.0f, false, 1, "0", 16384, -1, "", -1, 0, 16384},
        ShowCase{"PwmBeyondRange", 20000, 1.0f, false, 1, "690", 17074, -1, "", -1, 0, 17074},
        ShowCase{"SerialServo", 20000, 1.0f, true, 1, "3616", 20000, -1, "", -1, 0, 20000},
        ShowCase{"RateHalfRoundsDown", 16385, 0.5f, false, 1, "0", 16385, -1, "", -1, 0, 16385, plat::clAqua},
        ShowCase{"RateHalfToEven", 16387, 0.5f, false, 1, "2", 16387, -1, "", -1, 0, 16387, plat::clAqua},
        ShowCase{"RateMinusOne", 16390, -1.0f, false, 1, "-6", 16390, -1, "", -1, 0, 16390, plat::clWhite},
        ShowCase{"SpeedWord", 0x8010, 1.0f, true, 4, "9", -1, 9, "SP", -1, 0, 0x8010},
        ShowCase{"StretchWord", 0x8090, 1.0f, true, 4, "9", -1, 9, "ST", -1, 0, 0x8090},
        ShowCase{"ParameterZeroShowsOne", 0x8007, 1.0f, true, 4, "1", -1, 1, "SP", -1, 0, 0x8008},
        ShowCase{"LastStretch", 0x8106, 0.5f, true, 4, "127", -1, 127, "ST", -1, 0, 0x8106, plat::clWhite},
        ShowCase{"High", 0x8001, 1.0f, false, 2, nullptr, -1, -1, "", 0, 0b000011, 0x8001},
        ShowCase{"Low", 0x8000, 1.0f, false, 2, nullptr, -1, -1, "", 1, 0b000011, 0x8000},
        ShowCase{"Free", 0x8002, 1.0f, false, 3, "0", -1, -1, "", 2, 0b111100, 0x8002},
        ShowCase{"Set2", 0x8004, 2.0f, false, 3, "0", -1, -1, "", 4, 0b111100, 0x8004, plat::clAqua},
        ShowCase{"Teach", 0x8006, 1.0f, false, 0, nullptr, -1, -1, "", -1, 0, 0},
        ShowCase{"SettingWord", 0x8107, 1.0f, false, 0, nullptr, -1, -1, "", -1, 0, 0},
        ShowCase{"EndWord", 0xFFFF, 1.0f, false, 0, nullptr, -1, -1, "", -1, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A zero word hides the edit and reads back 0, but the bar stays at the previous pose's 16500 and
// the hidden edit keeps its offset, 116. Choosing SERVO from the label's menu then stores that bar
// position as the word.
TEST_F(Values, ZeroWordKeepsWhatTheBarShowedAndServoTakesIt)
{
    TChannelWords words{};
    words[0] = 16500;
    openPose(words);
    TChannelWords zero{};
    zero[1] = 1;  // not a new pose
    openPose(zero);
    EXPECT_EQ(scroll(1)->value(), 16500);
    EXPECT_EQ(edit(1)->text(), "116");
    EXPECT_FALSE(plat::visible(edit(1)));
    EXPECT_EQ(dlg->GetChannelValue(1), 0);

    popupEntry(dlg->Label(1), dlg->MenuType2);  // "SERVO"
    EXPECT_EQ(word(1, 1), 16500);
    EXPECT_TRUE(plat::visible(scroll(1)));
}

// SetPoseData needs at least 49 bytes and ignores any past them. It raises a speed of 0 to 1 and
// sets each channel's kind from its word.
TEST_F(Values, SetPoseDataWritesTheItemAndTheKinds)
{
    openPose();
    QByteArray line(49, '\0');
    line[0] = char(0);  // clamped to 1
    line[1] = char(0x40), line[2] = char(0x10);     // channel 1: 0x4010
    line[3] = char(0x80), line[4] = char(0x01);     // channel 2: H
    line[47] = char(0x80), line[48] = char(0x90);   // channel 24: ST 9
    dlg->SetPoseData(line + QByteArray(1, char(0x77)));  // a check byte after the line is ignored
    EXPECT_EQ(item().Speed, 1);
    EXPECT_EQ(dlg->SpeedEdit->text(), "1");
    EXPECT_EQ(word(1), 0x4010);
    EXPECT_EQ(word(2), 0x8001);
    EXPECT_EQ(word(24), 0x8090);
    EXPECT_EQ(dlg->Kind(1), 1);
    EXPECT_EQ(dlg->Kind(2), 2);
    EXPECT_EQ(dlg->Kind(24), 4);
    EXPECT_EQ(dlg->Kind(3), 0);
    QByteArray back;
    dlg->GetPoseData(back);
    // Only the words are compared, since byte 0 went in as 0 and comes out as 1.
    EXPECT_EQ(back.mid(1), line.mid(1));

    dlg->SetPoseData(line.left(48));  // too short: nothing
    EXPECT_EQ(word(1), 0x4010);
}

// The mask has three bytes with one bit per channel, so bit 0 of each byte marks channels 1, 9 and
// 17. A marked channel's bar spans 16384 ± 8000 instead of ± 690.
TEST_F(Values, ServoRangesFollowTheMaskAndKeepTheItem)
{
    TChannelWords words{};
    words[0] = 20000;
    words[8] = 9000;
    words[16] = 16000;
    openPose(words);
    EXPECT_EQ(scroll(1)->maximum(), 17074);
    EXPECT_FALSE(dlg->IsSerialServo(1));

    dlg->SetServoRanges(QByteArray::fromHex("010101") + QByteArray(1, '\x55'));  // with a check byte
    for (int n : {1, 9, 17}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(scroll(n)->minimum(), 8384);
        EXPECT_EQ(scroll(n)->maximum(), 24384);
        EXPECT_TRUE(dlg->IsSerialServo(n));
    }
    // Channel 2 is not marked and keeps the PWM maximum.
    EXPECT_EQ(scroll(2)->maximum(), 17074);
    // The bars keep the clamped positions they had; edits and words stay.
    EXPECT_EQ(scroll(1)->value(), 17074);
    EXPECT_EQ(edit(1)->text(), "690");
    EXPECT_EQ(word(1), 20000);

    dlg->SetServoRanges(QByteArray::fromHex("0000"));  // too short: nothing
    // Two bytes are too few, so channel 1 keeps its serial range.
    EXPECT_EQ(scroll(1)->maximum(), 24384);
    // Clearing the mask narrows the bars again. Channel 9 is clamped from 9000 up to 15694, which
    // is 690 below centre, while 16000 is already inside the range.
    dlg->SetServoRanges(QByteArray::fromHex("000000"));
    EXPECT_EQ(scroll(9)->value(), 15694);
    EXPECT_EQ(scroll(17)->value(), 16000);
}

// ---------------------------------------------------------------- Enter

struct EnterCase {
    const char* name;
    TChannelWord start;
    float rate;
    const char* typed;
    int key;
    const char* shown;             // the edit afterwards
    std::optional<TChannelWord> word; // stored and sent; nothing when refused
};

void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.name; }

class EnterPath : public PoseFixture, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(EnterPath, StoresSendsAndSelects)
{
    const EnterCase& c = GetParam();
    const int n = 4;
    dlg->SetServoRanges(QByteArray::fromHex("000000"));
    ASSERT_TRUE(dlg->SetRate(n, c.rate));
    TChannelWords words{};
    words[n - 1] = c.start;
    openPose(words, 100, true);

    // For a position, Enter stores centre + typed / rate, clamped to the bar, so 1000 becomes 690
    // and 17074. For a speed or stretch parameter the value is clamped to 1..127, so 200 gives
    // 0x8086 and -5 gives 0x8008. Text that is no number keeps the word and still sends it, and
    // rate 0 refuses the entry.
    type(edit(n), QString::fromLatin1(c.typed), c.key);
    EXPECT_EQ(edit(n)->text(), QString::fromLatin1(c.shown));
    if (c.word) {
        // An accepted entry leaves the whole edit selected.
        EXPECT_EQ(edit(n)->selectedText(), edit(n)->text());
    }
    EXPECT_EQ(word(n), c.word.value_or(c.start));
    const QString ops = received();
    if (c.word) {
        EXPECT_EQ(ops, "FE");
        // Exactly one FE frame goes out, carrying the channel and its word.
        EXPECT_EQ(frames(0xFE), std::vector<boardsim::Bytes>{liveFrame(n, *c.word)});
    } else {
        // A refused entry sends nothing, and the edit keeps what was typed.
        EXPECT_EQ(ops, "");
    }
}

// The preset case shows that typing into a preset channel turns 0x8003 into the position 16394.
INSTANTIATE_TEST_SUITE_P(
    Typed, EnterPath,
    ::testing::Values(EnterCase{"Servo", 16384, 1.0f, "100", Qt::Key_Return, "100", 16484},
                      EnterCase{"KeypadEnter", 16384, 1.0f, "-50", Qt::Key_Enter, "-50", 16334},
                      EnterCase{"RateHalf", 16384, 0.5f, "5", Qt::Key_Return, "5", 16394},
                      EnterCase{"RateMinusOne", 16384, -1.0f, "7", Qt::Key_Return, "7", 16377},
                      EnterCase{"BeyondTheBar", 16384, 1.0f, "1000", Qt::Key_Return, "690", 17074},
                      EnterCase{"NoNumberKeepsThePosition", 16387, 0.5f, "abc", Qt::Key_Return, "2", 16387},
                      EnterCase{"RateZeroRefused", 16400, 0.0f, "12", Qt::Key_Return, "12", std::nullopt},
                      EnterCase{"PresetChannelTakesAPosition", 0x8003, 1.0f, "10", Qt::Key_Return, "10", 16394},
                      EnterCase{"SpeedParameterAbove", 0x8010, 1.0f, "200", Qt::Key_Return, "127", 0x8086},
                      EnterCase{"SpeedParameterBelow", 0x8010, 1.0f, "-5", Qt::Key_Return, "1", 0x8008},
                      EnterCase{"StretchNoNumber", 0x8090, 1.0f, "x", Qt::Key_Return, "9", 0x8090}),
    [](const auto& info) { return std::string(info.param.name); });

// Only Return and keypad Enter commit. A and Tab leave the word alone and send nothing.
TEST_F(Values, OtherKeysInTheEditDoNothing)
{
    TChannelWords words{};
    words[0] = 16384;
    openPose(words, 100, true);
    type(edit(1), "55", Qt::Key_A);
    type(edit(1), "56", Qt::Key_Tab);
    EXPECT_EQ(word(1), 16384);
    EXPECT_EQ(received(), "");
}

// Values outside 1..255, text and an empty edit are all refused, and the edit falls back to the
// stored speed.
TEST_F(Values, SpeedEditTakesOnly1To255)
{
    openPose({}, 100);
    for (const char* bad : {"0", "256", "x", ""}) {
        SCOPED_TRACE(bad);
        type(dlg->SpeedEdit, QString::fromLatin1(bad));
        EXPECT_EQ(dlg->SpeedEdit->text(), "100");
        EXPECT_EQ(item().Speed, 100);
    }
    type(dlg->SpeedEdit, "255", Qt::Key_Enter);
    EXPECT_EQ(item().Speed, 255);
    EXPECT_EQ(dlg->SpeedBar->value(), 255);
    EXPECT_EQ(dlg->SpeedEdit->selectedText(), "255");

    // One step down on the speed bar writes both the item and the edit, taking 255 to 254.
    dlg->SpeedBar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(item().Speed, 254);
    EXPECT_EQ(dlg->SpeedEdit->text(), "254");
    // The speed alone is never sent.
    sync = true;
    dlg->SpeedBar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(received(), "");
}

// ---------------------------------------------------------------- radios

// Where the mouse is let go, from the radio's size.
enum class Release { Middle, FarCorner, RightEdge, BottomEdge, JustOutsideCorner, JustRight, JustBelow };

QPoint releasePoint(Release r, QSize size)
{
    const int w = size.width(), h = size.height();
    switch (r) {
    case Release::Middle: return {5, h / 2};
    // The edge points sit at exactly x = w or y = h, and the "Just" points one pixel past them.
    case Release::FarCorner: return {w, h};
    case Release::RightEdge: return {w, h / 2};
    case Release::BottomEdge: return {5, h};
    case Release::JustOutsideCorner: return {w + 1, h + 1};
    case Release::JustRight: return {w + 1, 2};
    case Release::JustBelow: return {5, h + 1};
    }
    // Only reached for a value outside the enum, and it gives the point (0, 0).
    return {};
}

struct RadioCase {
    const char* name;
    Qt::MouseButton button;
    Release release;
    // Whether the release selects the radio.
    bool counts;
};

void PrintTo(const RadioCase& c, std::ostream* os) { *os << c.name; }

class RadioRelease : public PoseFixture, public ::testing::WithParamInterface<RadioCase> {};

// What counts as a click (the left button let go on the radio, its right
// and bottom edges included) is stored, sent and shown ticked; anything
// else changes nothing.
TEST_P(RadioRelease, OnlyTheLeftButtonReleasedOverTheRadioCounts)
{
    const RadioCase& c = GetParam();
    TChannelWords words{};
    words[4] = 0x8000;  // channel 5: L
    openPose(words, 100, true);
    // radio(5) is channel 5's H row. L is radio(5 + 24), which stays checked when the click does
    // not count.
    plat::RadioButton* high = radio(5);
    click(high, QPoint(5, high->height() / 2), releasePoint(c.release, high->size()), c.button);

    EXPECT_EQ(high->isChecked(), c.counts);
    EXPECT_EQ(radio(5 + 24)->isChecked(), !c.counts);
    EXPECT_EQ(word(5), c.counts ? 0x8001 : 0x8000);
    EXPECT_EQ(dlg->GetChannelValue(5), word(5));
    EXPECT_EQ(received(), c.counts ? "FE" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, RadioRelease,
    ::testing::Values(RadioCase{"LeftInside", Qt::LeftButton, Release::Middle, true},
                      RadioCase{"LeftOnTheFarCorner", Qt::LeftButton, Release::FarCorner, true},
                      RadioCase{"LeftOnTheRightEdge", Qt::LeftButton, Release::RightEdge, true},
                      RadioCase{"LeftOnTheBottomEdge", Qt::LeftButton, Release::BottomEdge, true},
                      RadioCase{"LeftJustOutsideTheCorner", Qt::LeftButton, Release::JustOutsideCorner, false},
                      RadioCase{"LeftOutside", Qt::LeftButton, Release::JustRight, false},
                      RadioCase{"LeftJustBelow", Qt::LeftButton, Release::JustBelow, false},
                      RadioCase{"RightInside", Qt::RightButton, Release::Middle, false},
                      RadioCase{"RightOnTheFarCorner", Qt::RightButton, Release::FarCorner, false},
                      RadioCase{"MiddleInside", Qt::MiddleButton, Release::Middle, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The board reports 16484 for channel 3. With rate 0.5 the FR radio shows (16484 − 16384) × 0.5 =
// 50 and moves the bar there, while the word becomes 0x8002.
TEST_F(Values, FreeRadioShowsWhereTheServoStands)
{
    std::array<uint16_t, 24> measured{};
    measured[2] = 16484;
    board.sim().setChannelValues(boardsim::Record::ServoPositions, measured);
    dlg->SetRate(3, 0.5f);
    TChannelWords words{};
    words[2] = 0x8003;  // channel 3: S1
    openPose(words, 100, true);
    click(radio(3 + 48), {5, 5}, {5, 5});  // "FR"
    EXPECT_EQ(word(3), 0x8002);
    EXPECT_EQ(dlg->Kind(3), 3);
    EXPECT_EQ(edit(3)->text(), "50");
    EXPECT_EQ(scroll(3)->value(), 16484);
    EXPECT_EQ(dlg->GetChannelValue(3), 0x8002);
    // With SYNC on, the click yields two operations, FE then F0.
    EXPECT_EQ(received(), "FE F0");

    // Without SYNC nothing is read or sent.
    sync = false;
    // Row 3 is S1, and the word still changes to 0x8003.
    click(radio(3 + 72), {5, 5}, {5, 5});  // "S1"
    EXPECT_EQ(word(3), 0x8003);
    EXPECT_EQ(received(), "");
}

} // namespace
