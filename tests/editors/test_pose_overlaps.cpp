// The pose editor with SYNC when a change comes while an earlier change's
// exchange waits for the board (the wait serves the event loop: a held key,
// a quick wheel, a click meanwhile): the later change is stored and shown at
// once and its channel goes to the board after the exchange under way, once
// for any number of changes of that channel meanwhile. In the end the live
// pose holds what the item holds, and no change was lost on the way.
#include "CaseName.h"
#include "PoseFixture.h"
#include "UserInput.h"

#include <atomic>
#include <map>
#include <memory>

namespace {

using boardsim::LogKind;

constexpr int Bar = 5;    // a servo channel at 16384
constexpr int Param = 6;  // a parameter channel at SP 9
constexpr int Other = 7;  // a servo channel at 16384
constexpr int Free = 8;   // a preset channel at S1

class PoseOverlap : public PoseFixture {
public:
    // For the cases' steps.
    using PoseFixture::dlg;
    using PoseFixture::edit;
    using PoseFixture::mouse;
    using PoseFixture::radio;
    using PoseFixture::scroll;
    using PoseFixture::ssl;
    using PoseFixture::type;

protected:
    void SetUp() override
    {
        PoseFixture::SetUp();
        measured.fill(16384);
        measured[Free - 1] = 16484;
        board.sim().setChannelValues(boardsim::Record::ServoPositions, measured);
        TChannelWords words{};
        words[Bar - 1] = 16384;
        words[Param - 1] = 0x8010;
        words[Other - 1] = 16384;
        words[Free - 1] = cwSet1;
        openPose(words, 100, true);
    }

    // first() runs; meanwhile() runs on the user-interface thread while the
    // first exchange it starts waits for the board's answer to its wake byte
    // (opcode 0), or for the reply to the first request with opcode. Returns
    // when no command runs any more.
    bool whileExchangeWaits(int opcode, const std::function<void()>& first, const std::function<void()>& meanwhile)
    {
        if (opcode != 0) return board.whileRequestWaits(uint8_t(opcode), first, meanwhile);
        auto seen = std::make_shared<std::atomic<bool>>(false);
        board.whenBoardLogs([seen](const boardsim::LogEntry& e) { return !*seen && e.kind == LogKind::Wake; },
                            [seen, &meanwhile](const boardsim::LogEntry&) {
                                *seen = true;
                                ProtocolFixture::onUiThread([&meanwhile] {
                                    meanwhile();
                                    QCoreApplication::processEvents();
                                });
                            });
        first();
        const bool idle = board.pumpUntil([] { return !cmd::TransactBusy() && !cmd::CommandBusy(); });
        board.clearBoardWatches();
        EXPECT_TRUE(*seen) << "the board never woke";
        return *seen && idle;
    }

    std::array<uint16_t, 24> measured{};
};

struct OverlapCase {
    const char* what;
    int stagedOn;  // the exchange the change meanwhile is made in (0: the first wake)
    std::function<void(PoseOverlap&)> first;
    std::function<void(PoseOverlap&)> meanwhile;
    const char* sent;            // what the board received, in order
    std::map<int, int> words;    // the item's words afterwards (channel, word)
    int speed;                   // the item's speed afterwards
    std::map<int, QString> edits;  // edits' texts afterwards
    // A channel whose controls give another word than the item's: an edit of
    // a preset channel stores a position and leaves the radio ticked.
    int radioKept = 0;
};
void PrintTo(const OverlapCase& c, std::ostream* os) { *os << c.what; }

// The user's inputs, as the keys, the wheel and the mouse give them.
void key(QWidget* w, int k)
{
    ASSERT_TRUE(userinput::focus(w));
    userinput::press(k);
}
void leftClick(QWidget* w)
{
    PoseOverlap::mouse(w, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    PoseOverlap::mouse(w, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
}

class PoseChangeMeanwhile : public PoseOverlap, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(PoseChangeMeanwhile, IsSentAfterTheExchangeUnderWay)
{
    const OverlapCase& c = GetParam();
    ASSERT_TRUE(whileExchangeWaits(c.stagedOn, [&] { c.first(*this); }, [&] { c.meanwhile(*this); }));
    EXPECT_EQ(received().toStdString(), c.sent);
    for (const auto& [channel, want] : c.words) {
        SCOPED_TRACE(channel);
        // The item holds the last change, the controls show it, and the
        // channel's last frame carried it.
        EXPECT_EQ(word(channel), want);
        if (channel != c.radioKept) {
            EXPECT_EQ(dlg->GetChannelValue(channel), want);
        }
        EXPECT_EQ(board.sim().liveServo(channel - 1).value, want);
        std::vector<boardsim::Bytes> ofChannel;
        for (const boardsim::Bytes& f : frames(0xFE))
            if (f.size() > 2 && f[2] == channel - 1) ofChannel.push_back(f);
        ASSERT_FALSE(ofChannel.empty());
        EXPECT_EQ(ofChannel.back(), liveFrame(channel, want));
    }
    EXPECT_EQ(item().Speed, c.speed);
    for (const auto& [channel, text] : c.edits) EXPECT_EQ(edit(channel)->text(), text) << channel;
    EXPECT_TRUE(statuses.isEmpty()) << statuses.join('\n').toStdString();
}

const OverlapCase overlapCases[] = {
    {"a held arrow key on a position bar", 0,
     [](PoseOverlap& f) { key(f.scroll(Bar), Qt::Key_Right); },
     [](PoseOverlap&) { userinput::press(Qt::Key_Right); }, "FE FE", {{Bar, 16386}}, 100, {{Bar, "2"}}},
    {"several presses meanwhile give one more frame", 0,
     [](PoseOverlap& f) { key(f.scroll(Bar), Qt::Key_Right); },
     [](PoseOverlap&) {
         for (int i = 0; i < 3; ++i) userinput::press(Qt::Key_Left);
     },
     "FE FE", {{Bar, 16382}}, 100, {{Bar, "-2"}}},
    {"a quick wheel on a parameter bar", 0,
     [](PoseOverlap& f) { userinput::wheel(f.ssl(Param), -1); },
     [](PoseOverlap& f) { userinput::wheel(f.ssl(Param), -1); }, "FE FE", {{Param, 0x8010 + 2 * 3}}, 100,
     {{Param, "15"}}},
    {"another channel's bar", 0,
     [](PoseOverlap& f) { key(f.scroll(Bar), Qt::Key_Right); },
     [](PoseOverlap& f) { userinput::wheel(f.scroll(Other), -1); }, "FE FE", {{Bar, 16385}, {Other, 16387}}, 100,
     {}},
    {"a kind radio clicked while a bar's frame waits", 0,
     [](PoseOverlap& f) { key(f.scroll(Bar), Qt::Key_Right); },
     [](PoseOverlap& f) { leftClick(f.radio(Free + 24 * 4)); },  // S2
     "FE FE F0", {{Bar, 16385}, {Free, cwSet2}}, 100, {{Free, "100"}}},
    {"a bar moved while a radio's frame waits", 0,
     [](PoseOverlap& f) { leftClick(f.radio(Free + 24 * 2)); },  // FR
     [](PoseOverlap& f) { userinput::wheel(f.scroll(Bar), 1); }, "FE F0 FE", {{Free, cwFree}, {Bar, 16381}}, 100,
     {{Free, "100"}, {Bar, "-3"}}},
    {"an edit of the channel while its radio reads the servos", 0xF0,
     [](PoseOverlap& f) { leftClick(f.radio(Free + 24 * 2)); },  // FR
     [](PoseOverlap& f) { f.type(f.edit(Free), "30"); }, "FE F0 FE", {{Free, 16414}}, 100, {{Free, "30"}}, Free},
    {"another radio of the channel while its radio reads the servos", 0xF0,
     [](PoseOverlap& f) { leftClick(f.radio(Free + 24 * 2)); },  // FR
     [](PoseOverlap& f) { leftClick(f.radio(Free + 24 * 5)); },  // S3
     "FE F0 FE F0", {{Free, cwSet3}}, 100, {{Free, "100"}}},
    {"the speed while a bar's frame waits", 0,
     [](PoseOverlap& f) { key(f.scroll(Bar), Qt::Key_Right); },
     [](PoseOverlap& f) { userinput::wheel(f.dlg->SpeedBar, -1); }, "FE", {{Bar, 16385}}, 103, {}},
};

INSTANTIATE_TEST_SUITE_P(Changes, PoseChangeMeanwhile, ::testing::ValuesIn(overlapCases),
                         [](const auto& info) { return caseName(info.param.what); });

// The kind menu's table entry reads the table after the frame under way, so
// the read is not refused and the channel takes the table's code.
TEST_F(PoseOverlap, KindMenuTableReadWaitsForTheFrameUnderWay)
{
    std::vector<uint8_t> speeds(24, 0x20);
    speeds[Other - 1] = 0x05;
    board.sim().setRecord(boardsim::Record::SpeedTable, speeds);
    board.sim().setRecord(boardsim::Record::SerialServoMask, {0x40, 0x00, 0x00});  // channel 7 serial
    sync = false;
    dlg->ShowPose(0);
    sync = true;
    board.sim().clearLog();
    ASSERT_TRUE(whileExchangeWaits(
        0, [&] { key(scroll(Bar), Qt::Key_Right); },
        [&] { popupEntry(dlg->Label(Other), dlg->MenuType9); }));  // "SPEED"
    EXPECT_EQ(received(), "FE CE FE");
    EXPECT_EQ(word(Other), 0x8007 + 5);
    EXPECT_EQ(edit(Other)->text(), "5");
    EXPECT_EQ(frames(0xFE).back(), liveFrame(Other, 0x8007 + 5));
    EXPECT_EQ(word(Bar), 16385);
    EXPECT_TRUE(script.done());
}

// Opening a pose while a frame waits: the opening's reads and its live pose
// follow the frame, and the editor shows the pose.
TEST_F(PoseOverlap, OpeningWhileAFrameWaitsFollowsIt)
{
    TChannelWords words{};
    words[Bar - 1] = 17000;
    const int second = addPose(words, 40);
    // The chart grew: the first pose opened again.
    sync = false;
    dlg->ShowPose(0);
    sync = true;
    board.sim().clearLog();
    ASSERT_TRUE(whileExchangeWaits(
        0, [&] { key(scroll(Other), Qt::Key_Right); }, [&] { dlg->ShowPose(second); }));
    EXPECT_EQ(received(), "FE E9 FD");
    EXPECT_EQ(word(Other), 16385);
    EXPECT_EQ(scroll(Bar)->value(), 17000);
    EXPECT_EQ(dlg->SpeedBar->value(), 40);
    const boardsim::Bytes line = board.sim().motionLine(boardsim::Copy::Working, 0, 0);
    ASSERT_EQ(line.size(), 49u);
    EXPECT_EQ(line[0], 40);
    EXPECT_EQ((line[1 + 2 * (Bar - 1)] << 8) | line[2 + 2 * (Bar - 1)], 17000);
}

} // namespace
