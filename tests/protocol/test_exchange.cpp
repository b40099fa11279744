// The board exchange against the simulator over a pseudo-terminal: retries,
// failures, one exchange at a time, the busy caption, the port opening.
#include "ProtocolFixture.h"
#include "TestBytes.h"

#include "protocol/Cmd.h"
#include "protocol/MotionCommands.h"
#include "protocol/SettingsCommands.h"
#include "protocol/SlotHeaders.h"
#include "protocol/SystemWord.h"
#include "serial/CommX.h"

#include <gtest/gtest.h>

#include <QTimer>

using namespace cmd;
using boardsim::Fault;
using boardsim::LogKind;
using namespace std::chrono_literals;

namespace {

QByteArray Q(const boardsim::Bytes& b) { return ProtocolFixture::toQ(b); }


class ExchangeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(f.ready()) << f.statusLines.join('\n').toStdString(); }
    void TearDown() override { EXPECT_TRUE(f.sim().errors().empty()) << f.sim().dump(); }

    size_t wakes() { return f.sim().count(LogKind::Wake); }
    size_t requests(int opcode = boardsim::kAnyOpcode) { return f.sim().requests(opcode).size(); }

    ProtocolFixture f;
};

} // namespace

TEST_F(ExchangeTest, UnansweredWakeByteSendsNoRequest)
{
    f.sim().addFault(Fault::silent());
    QByteArray reply;
    EXPECT_FALSE(ReadSlotHeader(5, reply));
    EXPECT_EQ(wakes(), 1u);
    EXPECT_EQ(requests(), 0u);
}

TEST_F(ExchangeTest, ShortTwiceThenCompleteTakesThreeExchanges)
{
    f.sim().addFault(Fault::shortBy(1, 0xF5, 2));
    QByteArray reply;
    ASSERT_TRUE(ReadSlotHeader(5, reply));
    EXPECT_EQ(wakes(), 3u);
    ASSERT_EQ(requests(0xF5), 3u);
    for (const auto& r : f.sim().requests(0xF5)) EXPECT_EQ(ProtocolFixture::toQ(r), hex("f505fa"));
    EXPECT_EQ(reply.size(), 43);
    EXPECT_EQ(reply.left(42), Q(f.sim().slotHeader(5)));
}

TEST_F(ExchangeTest, BadCheckByteFailsWithoutRetry)
{
    f.sim().addFault(Fault::badCheck(0xF9));
    QByteArray reply;
    EXPECT_FALSE(ReadTrim(true, reply));
    EXPECT_EQ(wakes(), 1u);
    EXPECT_EQ(requests(0xF9), 1u);
}

TEST_F(ExchangeTest, RetryCountBoundsAttempts)
{
    struct Case {
        int retry;
        size_t attempts;
    } cases[] = {{0, 1}, {1, 1}, {3, 3}};
    for (const auto& c : cases) {
        f.sim().clearLog();
        f.sim().addFault(Fault::shortBy(1, 0xF1, boardsim::kForever));
        RetryCount = c.retry;
        uint16_t word = 0x1234;
        EXPECT_FALSE(ReadSystemWord(false, word)) << c.retry;
        EXPECT_EQ(word, 0x1234) << "a failed read leaves the word";
        EXPECT_EQ(requests(0xF1), c.attempts) << c.retry;
        EXPECT_EQ(wakes(), c.attempts) << c.retry;
        f.sim().clearFaults();
    }
}

TEST_F(ExchangeTest, LiveCommandReadsNothing)
{
    EXPECT_TRUE(SetServoLive(0, 1, 16384));
    f.sim().waitForCount(LogKind::Request, 1, 1000ms);
    ASSERT_EQ(requests(0xFE), 1u);
    EXPECT_EQ(Q(f.sim().requests(0xFE)[0]), hex("fe00000140003f"));
    for (int i = 0; i < 200 && f.sim().liveServo(0).count == 0; ++i) f.pump(5ms);
    EXPECT_EQ(f.sim().liveServo(0).value, 16384);
    // The next exchange is not disturbed by anything left over.
    uint16_t word = 0;
    EXPECT_TRUE(ReadSystemWord(false, word));
    EXPECT_EQ(requests(), 2u);
}

TEST_F(ExchangeTest, ClosedPort)
{
    f.choosePort(0);
    EXPECT_EQ(f.statusLines.last(), "シリアルポートを閉じました");
    EXPECT_TRUE(SetServoLive(0, 1, 100));
    EXPECT_TRUE(SetAdReferenceLive(1, 0xFFFF));
    SetTrimLive(0, 5);
    QByteArray stop = hex("ffffff");
    EXPECT_FALSE(StopMotion(true, stop));
    EXPECT_FALSE(PlayMotion(true, true, 3));
    EXPECT_EQ(wakes(), 0u);
}

TEST_F(ExchangeTest, ReplyLengthOutsideRangeSendsNothing)
{
    for (int len : {-1, 257, 100000}) {
        QByteArray request = hex("ffff"), reply = "x";
        Transact(request, len, reply);
        EXPECT_EQ(request, hex("ffff"));
        EXPECT_TRUE(reply.isEmpty());
    }
    RetryCount = 1;
    QByteArray request = hex("ffff"), reply;
    Transact(request, 256, reply);  // the largest length still runs (and stays short)
    EXPECT_EQ(wakes(), 1u);
    EXPECT_EQ(requests(0xFF), 1u);
}

TEST_F(ExchangeTest, SecondCommandWhileOneWaitsFailsAtOnce)
{
    f.sim().addFault(Fault::late(150, 0xF5));
    bool inner = true;
    int innerWakes = -1;
    bool innerZvm = true;
    int timeOutInside = 0;
    QTimer::singleShot(30, [&] {
        uint16_t w = 0;
        inner = ReadSystemWord(false, w);
        QByteArray channel = hex("01");
        innerZvm = ReadZvmPwmParams(channel);
        timeOutInside = f.port().TimeOutReceive();
        innerWakes = int(wakes());
    });
    RetryCount = 3;
    QByteArray reply;
    EXPECT_TRUE(ReadSlotHeader(7, reply));
    EXPECT_FALSE(inner);
    EXPECT_FALSE(innerZvm);
    EXPECT_EQ(timeOutInside, 300) << "the nested command left the running one's settings";
    EXPECT_EQ(RetryCount, 3);
    EXPECT_EQ(innerWakes, 1);
    EXPECT_EQ(wakes(), 1u);
    EXPECT_EQ(requests(), 1u);
    EXPECT_EQ(reply.left(42), Q(f.sim().slotHeader(7)));
}

TEST_F(ExchangeTest, PortReopenedWhileWaitingEndsTheExchange)
{
    // The board takes the request and never answers; meanwhile the port is
    // chosen again. No further attempt goes to the reopened port.
    f.sim().addFault(Fault::mute(0xF5, boardsim::kForever));
    QTimer::singleShot(50, [&] { f.choosePort(1); });
    QByteArray reply;
    EXPECT_FALSE(ReadSlotHeader(2, reply));
    EXPECT_EQ(requests(0xF5), 1u);
    EXPECT_EQ(wakes(), 1u);
    EXPECT_TRUE(f.port().IsOpen());
    f.sim().clearFaults();
    uint16_t w = 0;
    EXPECT_TRUE(ReadSystemWord(false, w)) << "the reopened port works";
}

TEST_F(ExchangeTest, BusyCaptionRestoredOnEveryWayOut)
{
    f.captions.clear();
    uint16_t w = 0;
    EXPECT_TRUE(ReadSystemWord(false, w));
    f.sim().addFault(Fault::silent());
    EXPECT_FALSE(ReadSystemWord(false, w));
    EXPECT_EQ(f.captions, QStringList({"Velmora 3 [通信中]", "Velmora 3", "Velmora 3 [通信中]", "Velmora 3"}));
    // A chain (read then write) leaves the caption to each command.
    f.captions.clear();
    EXPECT_TRUE(SetPause(2));
    EXPECT_EQ(f.captions.size(), 4);
    EXPECT_EQ(f.captions.last(), "Velmora 3");
}

TEST_F(ExchangeTest, BoardInfo)
{
    QByteArray info(64, '\0');
    for (int i = 0; i < 64; ++i) info[i] = char('A' + i % 26);
    f.sim().setRecord(boardsim::Record::BoardInfo, ProtocolFixture::toB(info));
    QByteArray got;
    ASSERT_TRUE(ReadBoardInfo(got));
    EXPECT_EQ(got, info);
    EXPECT_EQ(Q(f.sim().requests(0xFF).at(0)), hex("ffff"));
}

TEST_F(ExchangeTest, OpenBoardPortTexts)
{
    f.recvBuffer = "stale";
    f.choosePort(1);
    EXPECT_EQ(f.statusLines.last(), "COM1 設定完了");
    EXPECT_TRUE(f.recvBuffer.isEmpty());
    EXPECT_EQ(f.port().TimeOutReceive(), 300);
    f.choosePort(7);  // /dev/ttyUSB6 does not exist here
    EXPECT_EQ(f.statusLines.last(), "COM7は使用できません");
    EXPECT_FALSE(f.port().IsOpen());
    f.choosePort(0);
    EXPECT_EQ(f.statusLines.last(), "シリアルポートを閉じました");
    EXPECT_EQ(wakes(), 0u) << "opening the port sends nothing";
}
