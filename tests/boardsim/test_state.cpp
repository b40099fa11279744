// Board state through the line: working and stored copies, the power cycle,
// records kept once, serial-servo mode, status streams and playback.
#include "BoardFixture.h"

#include <chrono>

using namespace boardsim;
using namespace boardsim::test;
using namespace std::chrono_literals;

namespace {

class State : public BoardFixture {};

// A record read with readOp and written with writeOp; params follow the
// selector (or the opcode, for records read without one).
struct RecordCase {
    const char* what;
    std::uint8_t readOp, writeOp;
    Bytes params;
    std::size_t size;
};

// Records kept twice: a write to the stored copy leaves the working copy
// alone until the board is switched off and on.
TEST_F(State, StoredCopiesReachTheWorkingCopyAtPowerCycle)
{
    const RecordCase cases[] = {
        {"system word", 0xF1, 0xF2, {}, 2},
        {"trims", 0xF9, 0xFA, {}, 48},
        {"transmitter references", 0xDF, 0xE0, {}, 4},
        {"sensor triggers", 0xE1, 0xE2, {}, 18},
        {"analog mixing of AD2", 0xE3, 0xE4, {0x01}, 24},
        {"analog references", 0xE5, 0xE6, {}, 6},
        {"motion line 40 of slot 2", 0xFC, 0xFD, {0x02, 40}, 49},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.what);
        // System words without the stream bits, so no packet joins the replies.
        const Bytes stored = c.writeOp == 0xF2 ? Bytes{0x42, 0x20} : pattern(c.size, 3);
        const Bytes working = c.writeOp == 0xF2 ? Bytes{0x12, 0x08} : pattern(c.size, 50);
        const Bytes before = read(Bytes{c.readOp, 0x00} + c.params, c.size);
        write(Bytes{c.writeOp, 0x03} + c.params + stored);
        EXPECT_EQ(read(Bytes{c.readOp, 0x02} + c.params, c.size), stored);
        EXPECT_EQ(read(Bytes{c.readOp, 0x00} + c.params, c.size), before);
        write(Bytes{c.writeOp, 0x01} + c.params + working);
        EXPECT_EQ(read(Bytes{c.readOp, 0x00} + c.params, c.size), working);
        EXPECT_EQ(read(Bytes{c.readOp, 0x02} + c.params, c.size), stored);
        sim.powerCycle();
        EXPECT_EQ(read(Bytes{c.readOp, 0x00} + c.params, c.size), stored);
    }
    expectNoErrors();
}

TEST_F(State, RecordsKeptOnce)
{
    const RecordCase cases[] = {
        {"serial-servo channel mask", 0xDC, 0xDD, {}, 3},
        {"serial servo mask", 0xE9, 0xEA, {}, 3},
        {"alarm setting", 0xEB, 0xEC, {}, 3},
        {"start motions", 0xEE, 0xEF, {}, 2},
        {"home position", 0xD2, 0xD3, {}, 48},
        {"channel name 7", 0xD0, 0xD1, {0x07}, 32},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes data = pattern(c.size, 11);
        write(Bytes{c.writeOp, 0x01} + c.params + data);
        EXPECT_EQ(read(Bytes{c.readOp} + c.params, c.size), data);
        sim.powerCycle();
        EXPECT_EQ(read(Bytes{c.readOp} + c.params, c.size), data);
    }
    expectNoErrors();
    EXPECT_EQ(sim.portName(7), pattern(32, 11));
    EXPECT_EQ(sim.record(Record::AlarmSetting), pattern(3, 11));
}

TEST_F(State, TransmitterReferenceFFTakesThePresentReading)
{
    sim.setInputs({0, {10, 20, 30, 40}, 780, {}});
    write({0xE0, 0x01, 0x05, 0xFF, 0x07, 0xFF});
    EXPECT_EQ(read({0xDF, 0x00}, 4), (Bytes{0x05, 20, 0x07, 40}));
}

TEST_F(State, SerialServoBlocksOnlyInSerialServoMode)
{
    sim.setZvmSioParams(5, pattern(29, 2));
    sim.setZvmPwmParams(6, pattern(17, 4));

    // Not in serial-servo mode: nothing comes back and nothing is written.
    EXPECT_TRUE(ask({0xD8, 0x05}, 30, 100).empty());
    EXPECT_TRUE(ask(Bytes{0xDB, 0x06} + Bytes(17, 1), 1, 100).empty());
    EXPECT_EQ(sim.zvmPwmParams(6), pattern(17, 4));

    // Setting the stored bit is not enough: the working copy follows at power-on.
    const std::uint16_t word = 0x4000;
    write({0xF2, 0x03, word >> 8, word & 0xFF});
    EXPECT_TRUE(ask({0xDA, 0x06}, 18, 100).empty());
    sim.powerCycle();
    EXPECT_EQ(read({0xF1, 0x00}, 2), (Bytes{0x40, 0x00}));

    EXPECT_EQ(read({0xD8, 0x05}, 29), pattern(29, 2));
    EXPECT_EQ(read({0xDA, 0x06}, 17), pattern(17, 4));
    write(Bytes{0xD9, 0x05} + pattern(29, 9));
    write(Bytes{0xDB, 0x06} + pattern(17, 9));
    EXPECT_EQ(sim.zvmSioParams(5), pattern(29, 9));
    EXPECT_EQ(sim.zvmPwmParams(6), pattern(17, 9));
    expectNoErrors();
    EXPECT_EQ(sim.count(LogKind::Note), 4u) << sim.dump(); // three ignored, one power cycle
}

// Everything the board sent so far has been read once `bytes` bytes came;
// the log holds what it sent.
std::size_t packetBytes(const BoardSim& sim)
{
    std::size_t n = 0;
    for (const LogEntry& e : sim.entries(LogKind::Packet)) n += e.bytes.size();
    return n;
}

TEST_F(State, StatusStreamsWhileTheirBitsAreSet)
{
    sim.setInputs({0x1234, {1, 2, 3, 4}, 780, {512, 16383, 0}});
    // Transmitter stream on through the protocol (working copy, bit 0x0004).
    write({0xF2, 0x01, 0x00, 0x04});
    Bytes got = port->read(18, 10000);
    ASSERT_EQ(got.size(), 18u);
    const Bytes propo{0xFD, 0x00, 0x12, 0x34, 1, 2, 3, 4, 0x00};
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 9), propo);
    EXPECT_EQ(Bytes(got.begin() + 9, got.end()), propo);

    // Analog stream alone (bit 0x0100): 14-bit values as two 7-bit bytes.
    // Changed through the accessor: an exchange while a stream runs may take
    // packet bytes for its answers, as on the real line. Once the board has
    // acted on the change, every packet after the transmitter packets sent
    // so far is an analog one.
    sim.setSystemWord(Copy::Working, kSwAdStream);
    ASSERT_TRUE(sim.sync());
    std::size_t taken = got.size();
    const std::size_t propoBytes = packetBytes(sim);
    ASSERT_EQ(port->read(propoBytes - taken, 10000).size(), propoBytes - taken);
    taken = propoBytes;
    got = port->read(10, 10000);
    taken += got.size();
    const Bytes ad{0xFE, 0x06, 0x0C, 0x04, 0x00, 0x7F, 0x7F, 0x00, 0x00, 0x00};
    EXPECT_EQ(got, ad);

    // Both off: the packets stop. Everything sent until the board saw the
    // change arrives; an exchange made afterwards finds nothing but its reply.
    sim.setSystemWord(Copy::Working, 0);
    ASSERT_TRUE(sim.sync());
    const std::size_t packets = sim.count(LogKind::Packet);
    const std::size_t sent = packetBytes(sim);
    ASSERT_EQ(port->read(sent - taken, 10000).size(), sent - taken);
    EXPECT_EQ(read({0xF1, 0x00}, 2), (Bytes{0x00, 0x00}));
    EXPECT_EQ(sim.count(LogKind::Packet), packets);
    EXPECT_GE(packets, 3u);
    expectNoErrors();
}

TEST_F(State, StreamFollowsAWordSetByTheTest)
{
    sim.setSystemWord(Copy::Working, kSwAdStream);
    EXPECT_EQ(port->read(10, 10000).size(), 10u);
    sim.setSystemWord(Copy::Working, 0);
    ASSERT_TRUE(sim.sync());
    const std::size_t packets = sim.count(LogKind::Packet);
    ASSERT_EQ(port->read(10 * packets - 10, 10000).size(), 10 * packets - 10);
    EXPECT_EQ(read({0xF1, 0x00}, 2), (Bytes{0x00, 0x00}));
    EXPECT_EQ(sim.count(LogKind::Packet), packets);
}

TEST_F(State, StreamsSwitchedOffInTheOptionsSendNothing)
{
    Options o = sim.options();
    o.streams = false;
    sim.setOptions(o);
    sim.setSystemWord(Copy::Working, kSwAdStream | kSwPropoStream);
    ASSERT_TRUE(sim.sync());
    // A packet due after the reply would go out before the next wake byte.
    EXPECT_EQ(read({0xF1, 0x00}, 2), (Bytes{0x01, 0x04}));
    EXPECT_EQ(read({0xF1, 0x00}, 2), (Bytes{0x01, 0x04}));
    EXPECT_EQ(sim.count(LogKind::Packet), 0u);
    expectNoErrors();
}

TEST_F(State, EndOfPlaybackPacketWhileTheStoredReportBitIsSet)
{
    // Playbacks that last until the test ends them.
    Options slow = sim.options();
    slow.playbackMs = 600000;
    sim.setOptions(slow);

    // No report bit: the playback ends silently.
    write({0xF4, 0x05, 0x03});
    EXPECT_TRUE(sim.playback().playing);
    ASSERT_TRUE(sim.endPlayback());
    EXPECT_FALSE(sim.playback().playing);
    EXPECT_EQ(sim.count(LogKind::Packet), 0u);

    sim.setSystemWord(Copy::Stored, kSwPlayEndReport);
    write({0xF4, 0x05, 0x03});
    EXPECT_EQ(sim.playback().flags, 0x05);
    ASSERT_TRUE(sim.endPlayback());
    Bytes expected(32, 0);
    expected[0] = 0xFF, expected[1] = 0x01, expected[7] = 3;
    EXPECT_EQ(port->read(32, 10000), expected);

    // A stopped playback reports nothing.
    write({0xF4, 0x05, 0x50});
    write({0xF3, 0x01, 0xFF, 0xFF, 0xFF});
    EXPECT_FALSE(sim.playback().playing);
    ASSERT_TRUE(sim.endPlayback());
    EXPECT_EQ(sim.count(LogKind::Packet), 1u);
}

TEST_F(State, PlaybackEndsByItselfAfterItsTime)
{
    sim.setSystemWord(Copy::Stored, kSwPlayEndReport);
    write({0xF4, 0x05, 0x09});
    const Bytes p = port->read(32, 10000);
    ASSERT_EQ(p.size(), 32u);
    EXPECT_EQ(p[7], 9);
    EXPECT_FALSE(sim.playback().playing);
}

TEST_F(State, PauseHoldsThePlayback)
{
    sim.setSystemWord(Copy::Stored, kSwPlayEndReport);
    write({0xF2, 0x01, 0x00, 0x02}); // pause
    write({0xF4, 0x05, 0x07});
    // A hold shows only over time: four times the playback's 30 ms pass
    // without its end (a loaded machine can only make this pass wrongly,
    // never fail wrongly).
    EXPECT_TRUE(port->drain(120).empty());
    EXPECT_TRUE(sim.playback().playing);
    write({0xF2, 0x01, 0x00, 0x00});
    const Bytes p = port->read(32, 10000);
    ASSERT_EQ(p.size(), 32u);
    EXPECT_EQ(p[7], 7);
}

TEST_F(State, AccessorsCheckSizesAndRanges)
{
    EXPECT_THROW(sim.setSlotHeader(85, BoardSim::clearedHeader()), std::out_of_range);
    EXPECT_THROW(sim.setSlotHeader(0, Bytes(41)), std::invalid_argument);
    EXPECT_THROW(sim.setRecord(Record::Trim, Bytes(47)), std::invalid_argument);
    EXPECT_THROW(sim.motionLine(Copy::Stored, 79, 30), std::out_of_range);
    EXPECT_EQ(sim.motionLine(Copy::Stored, 78, 59), Bytes(49, 0));
    EXPECT_THROW(sim.addFault(Fault::shortBy(1, 0xF1, 0)), std::invalid_argument);
    Fault silentF5 = Fault::silent();
    silentF5.opcode = 0xF5;
    EXPECT_THROW(sim.addFault(silentF5), std::invalid_argument);
    // Factory state.
    EXPECT_EQ(sim.record(Record::BoardInfo).size(), 64u);
    EXPECT_EQ(sim.channelValues(Record::HomePosition)[0], 16384);
    EXPECT_EQ(sim.scenarioEntry(4, 0), 0xFF);
    EXPECT_EQ(sim.slotHeader(0), BoardSim::clearedHeader());
}

} // namespace
