// The pose editor worked with the keyboard and the wheel instead of the
// mouse: a kind radio ticked by an arrow key or Space, a bar moved by a key
// or the wheel. Each change is stored in the item and, with SYNC, sent to the
// board, as the same change by the mouse is; a key that changes nothing on
// the screen stores and sends nothing.
#include "PoseFixture.h"
#include "UserInput.h"

#include <QButtonGroup>
#include <optional>

namespace {

using Keys = PoseFixture;

constexpr int Channel = 5;

// The tag of channel Channel's radio of row (0 "H" .. 5 "S3").
int tagOf(int row) { return Channel + 24 * row; }

struct RadioKeyCase {
    const char* name;
    TChannelWord word;  // the channel's word when the pose opens
    int focusRow;       // the radio that has the focus
    int key;
    int checkedRow;     // the radio ticked afterwards
    TChannelWord stored;
    const char* sent;   // what the board received
};
void PrintTo(const RadioKeyCase& c, std::ostream* os) { *os << c.name; }

class RadioKeys : public PoseFixture, public ::testing::WithParamInterface<RadioKeyCase> {};

TEST_P(RadioKeys, TickWhatTheyStoreAndSend)
{
    const RadioKeyCase& c = GetParam();
    std::array<uint16_t, 24> measured{};
    measured[Channel - 1] = 16484;
    board.sim().setChannelValues(boardsim::Record::ServoPositions, measured);
    TChannelWords words{};
    words[Channel - 1] = c.word;
    const int i = openPose(words, 100, true);
    ASSERT_TRUE(userinput::focus(radio(tagOf(c.focusRow))));
    board.sim().clearLog();

    userinput::press(c.key, Qt::NoModifier, c.key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    EXPECT_TRUE(radio(tagOf(c.checkedRow))->isChecked());
    EXPECT_EQ(word(Channel, i), c.stored);
    EXPECT_EQ(dlg->GetChannelValue(Channel), c.stored);
    const QString sent = QString::fromLatin1(c.sent);
    EXPECT_EQ(received().toStdString(), c.sent);
    if (sent.startsWith("FE")) {
        EXPECT_EQ(frames(0xFE), std::vector<boardsim::Bytes>{liveFrame(Channel, c.stored)});
        EXPECT_EQ(board.sim().liveServo(Channel - 1).value, c.stored);
    }
    // A free or preset channel shows where the servo stands, as after a
    // click.
    if (sent.endsWith("F0")) {
        EXPECT_EQ(edit(Channel)->text(), "100");
        EXPECT_EQ(scroll(Channel)->value(), 16484);
    }

    // Opened again, the editor shows what the item holds.
    sync = false;
    dlg->ShowPose(i);
    EXPECT_TRUE(radio(tagOf(c.checkedRow))->isChecked());
    EXPECT_EQ(dlg->GetChannelValue(Channel), c.stored);
}

const RadioKeyCase radioKeyCases[] = {
    {"LeftFromLowToHigh", cwLow, 1, Qt::Key_Left, 0, cwHigh, "FE"},
    {"RightFromHighToLow", cwHigh, 0, Qt::Key_Right, 1, cwLow, "FE"},
    {"RightFromSet1ToSet2", cwSet1, 3, Qt::Key_Right, 4, cwSet2, "FE F0"},
    {"LeftFromSet1ToFreeReadsTheServo", cwSet1, 3, Qt::Key_Left, 2, cwFree, "FE F0"},
    {"SpaceOnTheUncheckedRadio", cwLow, 0, Qt::Key_Space, 0, cwHigh, "FE"},
    {"SpaceOnTheCheckedRadioSendsItAgain", cwSet2, 4, Qt::Key_Space, 4, cwSet2, "FE F0"},
    {"RightPastTheLastRadioChangesNothing", cwSet3, 5, Qt::Key_Right, 5, cwSet3, ""},
    {"LeftPastTheFirstShownRadioChangesNothing", cwFree, 2, Qt::Key_Left, 2, cwFree, ""},
    {"DownInTheRowChangesNothing", cwSet1, 3, Qt::Key_Down, 3, cwSet1, ""},
};
INSTANTIATE_TEST_SUITE_P(Keys, RadioKeys, ::testing::ValuesIn(radioKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without SYNC the key stores and sends nothing, as a click does.
TEST_F(Keys, RadioKeyWithoutSyncOnlyStores)
{
    TChannelWords words{};
    words[Channel - 1] = cwSet1;
    const int i = openPose(words, 100, false);
    ASSERT_TRUE(userinput::focus(radio(tagOf(3))));
    userinput::press(Qt::Key_Left);
    EXPECT_EQ(word(Channel, i), cwFree);
    EXPECT_EQ(received(), "");
}

// An arrow key with no radio of the channel checked only moves the focus:
// nothing is ticked, stored or sent.
TEST_F(Keys, ArrowWithNoRadioCheckedMovesOnlyTheFocus)
{
    TChannelWords words{};
    words[Channel - 1] = cwSet1;
    const int i = openPose(words, 100, true);
    dlg->ShowChannelValue(Channel, cwNone);  // the kind stays: its radios show, none checked
    ASSERT_TRUE(userinput::focus(radio(tagOf(3))));
    userinput::press(Qt::Key_Right);
    EXPECT_TRUE(radio(tagOf(4))->hasFocus());
    for (int row = 0; row < 6; ++row) EXPECT_FALSE(radio(tagOf(row))->isChecked()) << row;
    EXPECT_EQ(word(Channel, i), cwSet1);
    EXPECT_EQ(received(), "");
}

// ---------------------------------------------------------------- bars

struct BarInput {
    const char* name;
    std::function<void(QWidget*)> act;  // on the bar, which has the focus
};
void PrintTo(const BarInput& c, std::ostream* os) { *os << c.name; }

const BarInput barInputs[] = {
    {"RightArrow", [](QWidget*) { userinput::press(Qt::Key_Right); }},
    {"LeftArrow", [](QWidget*) { userinput::press(Qt::Key_Left); }},
    {"PageDown", [](QWidget*) { userinput::press(Qt::Key_PageDown); }},
    {"WheelAway", [](QWidget* bar) { userinput::wheel(bar, 1); }},
    {"WheelTowards", [](QWidget* bar) { userinput::wheel(bar, -1); }},
};

class BarKeys : public PoseFixture, public ::testing::WithParamInterface<BarInput> {};

// A key or the wheel on the position bar or the parameter bar moves it, and
// the item and the board take the word the bar and the edit show.
TEST_P(BarKeys, MoveTheBarAndSendTheWordItShows)
{
    TChannelWords words{};
    words[Channel - 1] = 16384;
    words[Channel] = 0x8010;  // the next channel: SP 9
    const int i = openPose(words, 100, true);

    struct Bar {
        int channel;
        plat::ScrollBar* bar;
        std::function<TChannelWord(int)> word;  // the word of a bar position
        std::function<QString(int)> edit;       // the edit's text at it
    };
    const Bar bars[] = {
        {Channel, scroll(Channel), [](int p) { return TChannelWord(p); },
         [](int p) { return QString::number(p - 16384); }},
        {Channel + 1, ssl(Channel + 1), [](int p) { return TChannelWord(0x8007 + p); },
         [](int p) { return QString::number(p); }},
    };
    for (const Bar& b : bars) {
        SCOPED_TRACE(b.channel);
        const int before = b.bar->value();
        ASSERT_TRUE(userinput::focus(b.bar));
        board.sim().clearLog();
        GetParam().act(b.bar);
        const int now = b.bar->value();
        EXPECT_NE(now, before);
        EXPECT_EQ(word(b.channel, i), b.word(now));
        EXPECT_EQ(edit(b.channel)->text(), b.edit(now));
        EXPECT_EQ(received(), "FE");
        EXPECT_EQ(frames(0xFE), std::vector<boardsim::Bytes>{liveFrame(b.channel, b.word(now))});
    }

    // The speed bar stores the speed and sends nothing.
    const int before = dlg->SpeedBar->value();
    ASSERT_TRUE(userinput::focus(dlg->SpeedBar));
    board.sim().clearLog();
    GetParam().act(dlg->SpeedBar);
    const int now = dlg->SpeedBar->value();
    // At 100 every input moves the bar (it runs 1..255).
    EXPECT_NE(now, before);
    EXPECT_EQ(item(i).Speed, now);
    EXPECT_EQ(dlg->SpeedEdit->text(), QString::number(now));
    EXPECT_EQ(received(), "");
}

INSTANTIATE_TEST_SUITE_P(Inputs, BarKeys, ::testing::ValuesIn(barInputs),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
