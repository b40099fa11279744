// The simulator's exchange: wake byte, request frames of every opcode,
// replies, rejected requests and the log.
#include "BoardFixture.h"

#include <chrono>
#include <ostream>

using namespace boardsim;
using namespace boardsim::test;
using namespace std::chrono_literals;

namespace {

class Exchange : public BoardFixture {};

TEST_F(Exchange, FrameExamples)
{
    Bytes info(64);
    for (int i = 0; i < 64; ++i) info[i] = static_cast<std::uint8_t>('A' + i % 26);
    sim.setRecord(Record::BoardInfo, info);
    sim.setSystemWord(Copy::Working, 0x1221); // no stream bit: nothing but the replies on the line

    const Bytes r1 = ask({0xFF}, 65); // FF FF
    ASSERT_EQ(r1.size(), 65u) << sim.dump();
    EXPECT_EQ(port->lastWakeAnswer(), 6) << sim.dump();
    EXPECT_EQ(Bytes(r1.begin(), r1.begin() + 64), info);
    EXPECT_EQ(r1[64], BoardSim::checkByte(info));

    EXPECT_EQ(ask({0xF1, 0x00}, 3), (Bytes{0x12, 0x21, 0x33}));

    EXPECT_EQ(port->transact({0xF2, 0x01, 0x01, 0x01, 0xF5}, 1), Bytes{kAckByte});
    EXPECT_EQ(sim.systemWord(Copy::Working), 0x0101);
    EXPECT_EQ(sim.systemWord(Copy::Stored), 0x0000);

    EXPECT_EQ(sim.count(LogKind::Wake), 3u);
    EXPECT_EQ(sim.count(LogKind::Request), 3u);
    EXPECT_EQ(sim.count(LogKind::Reply), 3u);
    EXPECT_EQ(sim.requests(0xF2), (std::vector<Bytes>{{0xF2, 0x01, 0x01, 0x01, 0xF5}}));
    expectNoErrors();
}

// The worked frames of the protocol as they go on the wire, with the reply
// length each one takes; the serial-servo frame needs serial-servo mode.
TEST_F(Exchange, WorkedFramesOfEveryKind)
{
    sim.setSystemWord(Copy::Working, kSwZvmMode);
    struct Case {
        const char* what;
        Bytes request;
        std::size_t replyLen; // 0: live, nothing comes back
    };
    const Bytes name32(32, 'n');
    const Case cases[] = {
        {"ReadSlotHeader(5)", {0xF5, 0x05, 0xFA}, 43},
        {"PlayMotion(3)", {0xF4, 0x05, 0x03, 0xFC}, 1},
        {"StopMotion", {0xF3, 0x01, 0xFF, 0xFF, 0xFF, 0xF1}, 1},
        {"ReadTrim stored", {0xF9, 0x02, 0xFB}, 49},
        {"ReadMotionLine live pose", {0xFC, 0x00, 0x00, 0x00, 0xFC}, 50},
        {"WriteScenarioItem end mark", {0xF8, 0x01, 0x00, 0x05, 0xFF, 0xFD}, 1},
        {"SetServoLive", {0xFE, 0x00, 0x00, 0x01, 0x40, 0x00, 0x3F}, 0},
        {"ReadZvmSioParams(5)", {0xD8, 0x05, 0xDD}, 30},
        {"ReadAdMixing stored 2", {0xE3, 0x02, 0x02, 0xE7}, 25},
        {"SetAdReferenceLive", {0xE7, 0x00, 0x01, 0xFF, 0xFF, 0xE6}, 0},
        {"ReadSerialServoMask", {0xE9, 0xE9}, 4},
        {"WriteSensorTriggers", BoardSim::frame(Bytes{0xE2, 0x01} + Bytes(18, 0x11)), 1},
        {"WritePortName (36 bytes)", BoardSim::frame(Bytes{0xD1, 0x01, 0x03} + name32), 1},
        {"WriteZvmSioParams (32 bytes)", BoardSim::frame(Bytes{0xD9, 0x04} + Bytes(29, 0x22)), 1},
        {"ReadSystemWord", {0xF1, 0x00, 0xF1}, 3},
        {"ReadBoardInfo", {0xFF, 0xFF}, 65},
    };
    // The rows build on each other's board state (checked at the end), so
    // they run in one board; a failing row does not stop the others.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = sim.count(LogKind::Request);
        const std::size_t repliesBefore = sim.count(LogKind::Reply);
        auto reply = port->transact(c.request, c.replyLen, 10000);
        EXPECT_TRUE(reply.has_value());
        if (!reply) continue;
        if (c.replyLen == 0) {
            // Logged once the board has acted on it, with no reply (the log
            // holds everything the board sends).
            EXPECT_TRUE(sim.waitForCount(LogKind::Request, before + 1, 10s));
            EXPECT_EQ(sim.count(LogKind::Reply), repliesBefore);
        } else if (c.replyLen == 1) {
            EXPECT_EQ(*reply, Bytes{kAckByte});
        } else {
            EXPECT_EQ(reply->size(), c.replyLen);
            if (reply->size() == c.replyLen) {
                EXPECT_EQ(reply->back(), BoardSim::checkByte(Bytes(reply->begin(), reply->end() - 1)));
            }
        }
    }
    EXPECT_EQ(sim.count(LogKind::Request), std::size(cases));
    expectNoErrors();
    EXPECT_EQ(sim.portName(3), name32);
    EXPECT_EQ(sim.zvmSioParams(4), Bytes(29, 0x22));
    EXPECT_EQ(sim.record(Record::SensorTriggers, Copy::Working), Bytes(18, 0x11));
    EXPECT_EQ(sim.liveServo(0).mode, 1);
    EXPECT_EQ(sim.liveServo(0).value, 16384);
    EXPECT_EQ(sim.record(Record::StopPattern), (Bytes{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(sim.scenarioEntry(0, 5), 0xFF);
}

// Every opcode of the board's table: a well-formed request of its length is
// answered with its reply length and nothing else.
TEST_F(Exchange, EveryOpcodeAnswersWithItsLength)
{
    sim.setSystemWord(Copy::Working, kSwZvmMode);
    const auto commands = allCommands();
    EXPECT_EQ(commands.size(), 45u);
    // One board for all: a write of the system word ends serial-servo mode
    // for the commands after it. A failing row does not stop the others.
    for (const CommandInfo& c : commands) {
        SCOPED_TRACE(c.name);
        Bytes body{c.opcode};
        const bool selector = c.kind == CommandKind::Write && c.opcode != 0xF4 && (c.opcode < 0xD8 || c.opcode > 0xDB);
        if (selector) body.push_back(0x01);
        body.resize(static_cast<std::size_t>(c.requestLength - 1), 0x00);
        sim.clearLog();
        auto reply = port->transact(BoardSim::frame(body), static_cast<std::size_t>(c.replyLength), 10000);
        EXPECT_TRUE(reply.has_value());
        if (!reply) continue;
        EXPECT_EQ(reply->size(), static_cast<std::size_t>(c.replyLength));
        if (c.kind == CommandKind::Write) {
            EXPECT_EQ(*reply, Bytes{kAckByte});
        }
        // Nothing else went out: the log holds everything the board sends.
        EXPECT_TRUE(sim.waitForCount(LogKind::Request, 1, 10s));
        const auto replies = sim.entries(LogKind::Reply);
        EXPECT_EQ(replies.size(), c.replyLength == 0 ? 0u : 1u) << sim.dump();
        EXPECT_EQ(sim.count(LogKind::Packet) + sim.count(LogKind::Injected), 0u);
        EXPECT_TRUE(sim.errors().empty()) << sim.dump();
    }
}

TEST_F(Exchange, SlotHeaderWriteThenRead)
{
    Bytes header = BoardSim::clearedHeader();
    header[0] = 45;
    header[4] = 3, header[5] = 14, header[6] = 9, header[7] = 5;
    header[8] = 0x03, header[9] = 0xE8;
    const std::string name = "WALK";
    std::copy(name.begin(), name.end(), header.begin() + 10);

    write(Bytes{0xF6, 0x01, 0x05} + header);
    EXPECT_EQ(sim.slotHeader(5), header);
    EXPECT_EQ(sim.slotHeader(4), BoardSim::clearedHeader());

    EXPECT_EQ(port->transact({0xF5, 0x05, 0xFA}, 43), BoardSim::frame(header));
    EXPECT_EQ(read({0xF5, 84}, 42), BoardSim::clearedHeader());
    expectNoErrors();
}

TEST_F(Exchange, MotionLinesSpanContinuationSlots)
{
    const Bytes line = pattern(49, 1);
    // Line 31 of the motion at slot 0 lies in slot 1, row 1, of the stored copy.
    write(Bytes{0xFD, 0x03, 0x00, 31} + line);
    EXPECT_EQ(sim.motionLine(Copy::Stored, 0, 31), line);
    EXPECT_EQ(sim.motionLine(Copy::Stored, 1, 1), line);
    EXPECT_EQ(sim.motionLine(Copy::Working, 0, 31), Bytes(49, 0));
    EXPECT_EQ(read({0xFC, 0x02, 0x01, 0x01}, 49), line);

    // The live pose: slot 0, line 0 of the working copy.
    const Bytes pose = pattern(49, 9);
    write(Bytes{0xFD, 0x01, 0x00, 0x00} + pose);
    EXPECT_EQ(port->transact({0xFC, 0x00, 0x00, 0x00, 0xFC}, 50), BoardSim::frame(pose));
    EXPECT_EQ(sim.motionLine(Copy::Stored, 0, 0), Bytes(49, 0));

    // The last row of M80 is the end of the motion area.
    write(Bytes{0xFD, 0x03, 79, 29} + line);
    EXPECT_TRUE(sim.errors().empty());
    EXPECT_TRUE(ask(Bytes{0xFD, 0x03, 79, 30} + line, 1, 100).empty());
    EXPECT_TRUE(ask({0xFC, 0x02, 80, 0}, 50, 100).empty());
    EXPECT_EQ(sim.errors().size(), 2u);
}

TEST_F(Exchange, ScenarioEntries)
{
    write({0xF8, 0x01, 0x02, 0x00, 7});
    write({0xF8, 0x01, 0x02, 0x01, 0xFF});
    EXPECT_EQ(read({0xF7, 0x02, 0x00}, 1), Bytes{7});
    EXPECT_EQ(read({0xF7, 0x02, 0x01}, 1), Bytes{0xFF});
    EXPECT_EQ(sim.scenarioEntry(2, 0), 7);
    EXPECT_EQ(read({0xF7, 0x04, 199}, 1), Bytes{0xFF});
    EXPECT_TRUE(ask({0xF7, 0x05, 0x00}, 2, 100).empty());
    EXPECT_EQ(sim.errors().size(), 1u);
}

TEST_F(Exchange, LiveCommandsChangeWorkingState)
{
    sim.setInputs({0, {}, 780, {100, 200, 300}});
    ask({0xFB, 0x00, 0x02, 0x41, 0x00}, 0);
    ask({0xE7, 0x00, 0x01, 0x12, 0x34}, 0);
    ask({0xE7, 0x00, 0x02, 0xFF, 0xFF}, 0); // take AD3's present reading
    ASSERT_TRUE(sim.waitForCount(LogKind::Request, 3, 1s));
    EXPECT_EQ(sim.channelValues(Record::Trim)[2], 0x4100);
    EXPECT_EQ(sim.channelValues(Record::Trim, Copy::Stored)[2], 16384);
    const Bytes ref = sim.record(Record::AdReference);
    EXPECT_EQ(ref, (Bytes{0, 0, 0x12, 0x34, 300 >> 8, 300 & 0xFF}));
    EXPECT_EQ(sim.count(LogKind::Reply), 0u);
    expectNoErrors();
}

TEST_F(Exchange, ControlInputAndPositions)
{
    sim.setInputs({0x1234, {10, 20, 30, 40}, 780, {}});
    EXPECT_EQ(read({0xED}, 7), (Bytes{0, 0x12, 0x34, 10, 20, 30, 40}));
    std::array<std::uint16_t, kChannels> pos{};
    pos[0] = 8384, pos[23] = 24384;
    sim.setChannelValues(Record::ServoPositions, pos);
    const Bytes r = read({0xF0}, 48);
    ASSERT_EQ(r.size(), 48u);
    EXPECT_EQ(r[0], 8384 >> 8);
    EXPECT_EQ(r[1], 8384 & 0xFF);
    EXPECT_EQ(r[46], 24384 >> 8);
}

// Requests the board does not understand: each is logged as an error and
// answered by nothing.
struct RejectedCase {
    const char* name;
    Bytes afterWake;
    const char* error;
};

void PrintTo(const RejectedCase& c, std::ostream* os) { *os << c.name; }

class Rejected : public BoardFixture, public ::testing::WithParamInterface<RejectedCase> {};

TEST_P(Rejected, IsAnErrorAndGetsNoReply)
{
    const RejectedCase& c = GetParam();
    // A request cut short is given up 60 ms after its last byte.
    Options o = sim.options();
    o.requestTimeoutMs = 60;
    sim.setOptions(o);
    auto reply = port->transact(c.afterWake, 1, 100);
    ASSERT_TRUE(reply.has_value()); // the wake byte is answered
    EXPECT_TRUE(reply->empty());
    ASSERT_TRUE(sim.waitForCount(LogKind::Error, 1, 10s));
    const auto errors = sim.errors();
    ASSERT_EQ(errors.size(), 1u) << sim.dump();
    EXPECT_NE(errors[0].text.find(c.error), std::string::npos) << errors[0].text;
    EXPECT_EQ(sim.count(LogKind::Reply), 0u);
    // The board still answers afterwards.
    EXPECT_EQ(read({0xF1, 0x00}, 2), (Bytes{0, 0}));
}

INSTANTIATE_TEST_SUITE_P(
    Requests, Rejected,
    ::testing::Values(RejectedCase{"UnknownOpcode", {0xD4, 0x00, 0xD4}, "unknown opcode"},
                      RejectedCase{"BadCheckByte", {0xF1, 0x00, 0xF0}, "bad check byte"},
                      RejectedCase{"RequestCutShort", {0xF1, 0x00}, "incomplete request"},
                      RejectedCase{"ReadWithAWriteSelector", {0xF1, 0x01, 0xF2}, "read selector"},
                      RejectedCase{"WriteWithAReadSelector", BoardSim::frame({0xF2, 0x02, 0x00, 0x00}), "write selector"},
                      RejectedCase{"RecordKeptOnceWrittenStored", BoardSim::frame({0xDD, 0x03, 0, 0, 0}), "kept once"},
                      RejectedCase{"LiveCommandWithoutItsZero", BoardSim::frame({0xFB, 0x01, 0, 0x40, 0}), "needs 00"},
                      RejectedCase{"SlotOutOfRange", {0xF5, 85, 0x4A}, "out of range"},
                      RejectedCase{"ChannelOutOfRange", {0xD0, 24, 0xE8}, "out of range"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Exchange, BytesOutsideAnExchangeAreErrors)
{
    // A request sent without a wake byte, and a request one byte too long.
    port->send({0xF1, 0x00, 0xF1});
    ASSERT_TRUE(sim.waitForCount(LogKind::Error, 1, 10s));
    EXPECT_EQ(sim.count(LogKind::Reply), 0u);
    auto reply = port->transact({0xF1, 0x00, 0xF1, 0x00}, 3, 10000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->size(), 3u);
    ASSERT_TRUE(sim.waitForCount(LogKind::Error, 2, 10s));
    EXPECT_EQ(sim.errors()[1].bytes, Bytes{0x00});
}

TEST_F(Exchange, ExactLogOfAnExchange)
{
    ask({0xF1, 0x02}, 3);
    ask({0xFE, 0x00, 0x05, 0x01, 0x40, 0x00}, 0);
    ASSERT_TRUE(sim.waitForCount(LogKind::Request, 2, 10s));
    std::vector<LogKind> kinds;
    for (const auto& e : sim.log()) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<LogKind>{LogKind::Wake, LogKind::Request, LogKind::Reply, LogKind::Wake, LogKind::Request}));
    const auto log = sim.log();
    EXPECT_EQ(log[1].bytes, (Bytes{0xF1, 0x02, 0xF3}));
    EXPECT_EQ(log[1].opcode, 0xF1);
    EXPECT_EQ(log[2].bytes, (Bytes{0x00, 0x00, 0x00}));
    EXPECT_EQ(sim.liveServo(5).count, 1);
    sim.clearLog();
    EXPECT_TRUE(sim.log().empty());
}

TEST_F(Exchange, PortCanBeClosedAndReopenedInRawMode)
{
    port->close();
    port = std::make_unique<SlavePort>(sim.slavePath());
    // Bytes a cooked line would change or eat: CR, XON, XOFF, ^C, LF, DEL.
    Bytes trims = pattern(48, 0);
    const Bytes special{0x0D, 0x11, 0x13, 0x03, 0x0A, 0x7F, 0x1A, 0x04};
    std::copy(special.begin(), special.end(), trims.begin() + 10);
    write(Bytes{0xFA, 0x01} + trims);
    EXPECT_EQ(sim.record(Record::Trim), trims);
    EXPECT_EQ(read({0xF9, 0x00}, 48), trims);
    expectNoErrors();
}

// Pacing: the line time of 10 bits a byte at 115200 baud, in each direction
// on its own. Only lower bounds are checked: a loaded machine can only add.
constexpr auto kByte = std::chrono::nanoseconds(1000000000LL * 10 / 115200);

TEST(ExchangePacingSend, RepliesTakeTheLineTime)
{
    Options o;
    o.pace = true;
    BoardSim sim(o);
    sim.start();
    SlavePort port(sim.slavePath());
    port.send({kWakeByte});
    ASSERT_EQ(port.read(1).size(), 1u);
    const auto t0 = std::chrono::steady_clock::now();
    port.send({0xFF, 0xFF});
    const Bytes r = port.read(65, 10000);
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(r.size(), 65u);
    // Each of the 65 bytes arrives when its stop bit has gone: 5.64 ms at least.
    EXPECT_GE(took, 65 * kByte);
}

TEST(ExchangePacingReceive, RequestIsTakenOneByteTimeAfterAnother)
{
    Options o;
    o.paceReceive = true;
    BoardSim sim(o);
    sim.start();
    SlavePort port(sim.slavePath());
    Bytes trims(48);
    for (int i = 0; i < 48; ++i) trims[i] = static_cast<std::uint8_t>(i);
    const auto t0 = std::chrono::steady_clock::now();
    // Wake byte, its answer, then the 51-byte trim write and its ACK: the
    // board acts on the request only when its last byte has come in.
    const auto reply = port.transact(BoardSim::frame(Bytes{0xFA, 0x01} + trims), 1);
    const auto took = std::chrono::steady_clock::now() - t0;
    ASSERT_EQ(reply, Bytes{kAckByte}) << sim.dump();
    EXPECT_EQ(sim.record(Record::Trim), trims);
    EXPECT_GE(took, 52 * kByte);
    const auto log = sim.log();
    ASSERT_EQ(log.size(), 3u) << sim.dump();
    EXPECT_EQ(log[0].kind, LogKind::Wake);
    EXPECT_EQ(log[1].kind, LogKind::Request);
    EXPECT_GE(log[1].time - log[0].time, 51 * kByte) << "the request's bytes were taken at the line's pace";
    EXPECT_TRUE(sim.errors().empty()) << sim.dump();
}

} // namespace
