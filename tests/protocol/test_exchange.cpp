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

#include <QElapsedTimer>
#include <QThread>

#include <functional>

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
    f.faultAt(1, Fault::silent());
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

namespace {

struct RetryCase {
    int retry;
    size_t attempts;
};

void PrintTo(const RetryCase& c, std::ostream* os) { *os << "RetryCount " << c.retry; }

class RetryCountTest : public ExchangeTest, public ::testing::WithParamInterface<RetryCase> {};

} // namespace

TEST_P(RetryCountTest, BoundsTheAttemptsAtShortReplies)
{
    const RetryCase c = GetParam();
    f.sim().addFault(Fault::shortBy(1, 0xF1, boardsim::kForever));
    RetryCount = c.retry;
    uint16_t word = 0x1234;
    EXPECT_FALSE(ReadSystemWord(false, word));
    EXPECT_EQ(word, 0x1234) << "a failed read leaves the word";
    EXPECT_EQ(requests(0xF1), c.attempts);
    EXPECT_EQ(wakes(), c.attempts);
}

INSTANTIATE_TEST_SUITE_P(Attempts, RetryCountTest,
                         ::testing::Values(RetryCase{0, 1}, RetryCase{1, 1}, RetryCase{3, 3}),
                         [](const auto& info) { return "RetryCount" + std::to_string(info.param.retry); });

TEST_F(ExchangeTest, LiveCommandReadsNothing)
{
    EXPECT_TRUE(SetServoLive(0, 1, 16384));
    // The board logs a request once it has acted on it.
    ASSERT_TRUE(f.sim().waitForCount(LogKind::Request, 1, ProtocolFixture::Generous));
    ASSERT_EQ(requests(0xFE), 1u);
    EXPECT_EQ(Q(f.sim().requests(0xFE)[0]), hex("fe00000140003f"));
    EXPECT_EQ(f.sim().liveServo(0).value, 16384);
    // The next exchange is not disturbed by anything left over.
    uint16_t word = 0;
    EXPECT_TRUE(ReadSystemWord(false, word));
    EXPECT_EQ(requests(), 2u);
    EXPECT_EQ(f.sim().count(LogKind::Reply), 1u) << "no reply to the live command";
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
    // The board holds its reply to the header read until the nested
    // commands, started from inside the read's wait, have run.
    f.port().SetTimeOutReceive(5000);
    bool inner = true;
    int innerWakes = -1;
    bool innerZvm = true;
    int timeOutInside = 0;
    f.whenBoardLogs([](const boardsim::LogEntry& e) { return e.kind == LogKind::Request && e.opcode == 0xF5; },
                    [&](const boardsim::LogEntry&) {
                        ProtocolFixture::onUiThread([&] {
                            uint16_t w = 0;
                            inner = ReadSystemWord(false, w);
                            QByteArray channel = hex("01");
                            innerZvm = ReadZvmPwmParams(channel);
                            timeOutInside = f.port().TimeOutReceive();
                            innerWakes = int(wakes());
                        });
                    });
    RetryCount = 3;
    QByteArray reply;
    EXPECT_TRUE(ReadSlotHeader(7, reply));
    EXPECT_FALSE(inner);
    EXPECT_FALSE(innerZvm);
    EXPECT_EQ(timeOutInside, 5000) << "the nested command left the running one's settings";
    EXPECT_EQ(RetryCount, 3);
    EXPECT_EQ(innerWakes, 1);
    EXPECT_EQ(wakes(), 1u);
    EXPECT_EQ(requests(), 1u);
    EXPECT_EQ(reply.left(42), Q(f.sim().slotHeader(7)));
}

TEST_F(ExchangeTest, PortReopenedWhileWaitingEndsTheExchange)
{
    // The board takes the request and never answers; the port is chosen
    // again while the reply is awaited. No further attempt goes to the
    // reopened port. (The long time-out leaves the reopen to end the wait.)
    f.port().SetTimeOutReceive(ProtocolFixture::Generous.count());
    f.sim().addFault(Fault::mute(0xF5, boardsim::kForever));
    f.whenBoardLogs([](const boardsim::LogEntry& e) { return e.kind == LogKind::Request && e.opcode == 0xF5; },
                    [&](const boardsim::LogEntry&) { ProtocolFixture::onUiThread([&] { f.choosePort(1); }); });
    QByteArray reply;
    EXPECT_FALSE(ReadSlotHeader(2, reply));
    EXPECT_TRUE(reply.isEmpty());
    EXPECT_EQ(requests(0xF5), 1u);
    EXPECT_EQ(wakes(), 1u);
    EXPECT_TRUE(f.port().IsOpen());
    EXPECT_EQ(f.statusLines.last(), "COM1 設定完了");
    f.clearBoardWatches();
    f.sim().clearFaults();
    uint16_t w = 0;
    EXPECT_TRUE(ReadSystemWord(false, w)) << "the reopened port works";
}

// A status packet the board sends while a reply is awaited is taken as part
// of the reply: a read gets a wrong check byte, a write no acknowledgement.
// Either fails without another attempt (the reply was complete), and the
// next command is not disturbed by what is left of the packet.
namespace {

struct PacketInReplyCase {
    const char* name;
    int opcode;
    boardsim::Bytes packet;
    std::function<bool()> command;
};

void PrintTo(const PacketInReplyCase& c, std::ostream* os) { *os << c.name; }

class PacketInReplyTest : public ExchangeTest, public ::testing::WithParamInterface<PacketInReplyCase> {};

} // namespace

TEST_P(PacketInReplyTest, FailsTheCommandWithoutRetry)
{
    const PacketInReplyCase& c = GetParam();
    f.sim().setSystemWord(boardsim::Copy::Working, 0x0010);
    f.sim().addFault(Fault::strayBytes(c.packet, c.opcode));
    EXPECT_FALSE(c.command());
    EXPECT_EQ(requests(c.opcode), 1u);
    EXPECT_EQ(wakes(), 1u);
    EXPECT_EQ(f.sim().count(LogKind::Injected), 1u);
    EXPECT_TRUE(f.recvBuffer.isEmpty()) << "the packet's bytes went to the reply";

    // What the reply left unread (as many bytes as the packet had) is in
    // the input once the line has delivered it; the next command's purge
    // drops it. (Bytes that come only after that purge would spoil the next
    // exchange: see LateRestTest.)
    const int leftover = int(c.packet.size());
    QElapsedTimer waited;
    waited.start();
    while (f.port().ReceiveCount() < leftover && waited.elapsed() < ProtocolFixture::Generous.count())
        QThread::msleep(1);
    ASSERT_EQ(f.port().ReceiveCount(), leftover);
    uint16_t w = 0;
    EXPECT_TRUE(ReadSystemWord(false, w));
    EXPECT_EQ(w, 0x0010);
}

const boardsim::Bytes kPropoPacket{0xFD, 0x00, 0x12, 0x34, 0x10, 0x20, 0x30, 0x40, 0x00};
const boardsim::Bytes kAdPacket{0xFE, 0x06, 0x0C, 0x04, 0x00, 0x7F, 0x7F, 0x00, 0x00, 0x00};

INSTANTIATE_TEST_SUITE_P(
    Packets, PacketInReplyTest,
    ::testing::Values(
        PacketInReplyCase{"TransmitterPacketInAWordRead", 0xF1, kPropoPacket,
                          [] {
                              uint16_t w = 0x5555;
                              return ReadSystemWord(false, w) || w != 0x5555;
                          }},
        PacketInReplyCase{"AnalogPacketInAHeaderRead", 0xF5, kAdPacket,
                          [] {
                              QByteArray reply;
                              return ReadSlotHeader(3, reply);
                          }},
        PacketInReplyCase{"TransmitterPacketInAWriteAcknowledgement", 0xF2, kPropoPacket,
                          [] { return WriteSystemWord(true, false, 0x0010); }},
        PacketInReplyCase{"PacketInTheWordReadOfASwitch", 0xF1, kAdPacket, [] { return SetPause(PauseMode::Toggle); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The rest of a rejected reply that comes only after the exchange judged
// it: stray bytes as long as the reply, the reply itself some time later.
// The next command's purge must find that rest already there; else its wake
// byte would take the late byte for its answer and its own reply would start
// with the real wake answer. The board is slow to wake, so such a late byte
// is read before the wake answer comes.
namespace {

struct LateRestCase {
    const char* name;
    int opcode;
    boardsim::Bytes stray;
    std::function<bool()> command;
};

void PrintTo(const LateRestCase& c, std::ostream* os) { *os << c.name; }

boardsim::Options slowWake()
{
    boardsim::Options o;
    o.wakeAnswerDelayMs = 5;
    return o;
}

class LateRestTest : public ::testing::TestWithParam<LateRestCase> {
protected:
    void SetUp() override { ASSERT_TRUE(f.ready()) << f.statusLines.join('\n').toStdString(); }
    void TearDown() override { EXPECT_TRUE(f.sim().errors().empty()) << f.sim().dump(); }

    ProtocolFixture f{slowWake()};
};

} // namespace

TEST_P(LateRestTest, DoesNotSpoilTheNextCommand)
{
    const LateRestCase& c = GetParam();
    f.sim().setSystemWord(boardsim::Copy::Working, 0x0010);
    f.sim().addFault(Fault::strayBytes(c.stray, c.opcode, 1, 20));
    EXPECT_FALSE(c.command());
    EXPECT_EQ(f.sim().count(LogKind::Wake), 1u) << "nothing is sent while the rest comes";
    uint16_t w = 0;
    EXPECT_TRUE(ReadSystemWord(false, w)) << f.sim().dump();
    EXPECT_EQ(w, c.opcode == 0xF2 ? 0x0014 : 0x0010);
    EXPECT_TRUE(WriteSystemWord(true, false, 0x0011)) << f.sim().dump();
    EXPECT_EQ(f.sim().systemWord(boardsim::Copy::Working), 0x0011);
}

INSTANTIATE_TEST_SUITE_P(
    Exchange, LateRestTest,
    ::testing::Values(LateRestCase{"WriteAcknowledgementAfterAStrayByte", 0xF2, {0x55},
                                   [] { return WriteSystemWord(true, false, 0x0014); }},
                      LateRestCase{"WordReadAfterAsManyStrayBytes", 0xF1, {0xFD, 0x00, 0x12},
                                   [] {
                                       uint16_t w = 0;
                                       return ReadSystemWord(false, w);
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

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
    EXPECT_TRUE(SetPause(PauseMode::Toggle));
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
