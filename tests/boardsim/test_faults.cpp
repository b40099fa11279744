// Fault modes of the simulator, as the program's end of the line sees them.
#include "BoardFixture.h"

#include <chrono>
#include <functional>

using namespace boardsim;
using namespace boardsim::test;
using namespace std::chrono_literals;

namespace {

// Words without the stream bits: no status packet gets into the replies.
class Faults : public BoardFixture {
protected:
    void SetUp() override
    {
        BoardFixture::SetUp();
        sim.setSystemWord(Copy::Working, 0x1221);
    }
};

const Bytes kReadWord{0xF1, 0x00, 0xF1};            // reply 12 34 46
const Bytes kWriteWord{0xF2, 0x01, 0x00, 0x01, 0xF4}; // reply 06
const Bytes kWordReply{0x12, 0x21, 0x33};

TEST_F(Faults, EachModeOnTheNextMatchingExchange)
{
    struct Case {
        const char* what;
        Fault fault;
        Bytes request;
        std::size_t replyLen;
        std::function<void(BoardSim&, SlavePort&, const std::optional<Bytes>&)> check;
    };
    const Case cases[] = {
        {"silent: the wake byte gets no answer", Fault::silent(), kReadWord, 3,
         [](BoardSim& sim, SlavePort&, const std::optional<Bytes>& r) {
             EXPECT_FALSE(r.has_value());
             EXPECT_EQ(sim.entries(LogKind::Wake).at(0).text, "not answered (fault silent)");
             EXPECT_EQ(sim.count(LogKind::Request), 0u);
         }},
        {"mute after the wake byte", Fault::mute(0xF2), kWriteWord, 1,
         [](BoardSim& sim, SlavePort&, const std::optional<Bytes>& r) {
             ASSERT_TRUE(r.has_value());
             EXPECT_TRUE(r->empty());
             EXPECT_EQ(sim.count(LogKind::Request), 1u);
             EXPECT_EQ(sim.systemWord(Copy::Working), 0x1221); // not executed
         }},
        {"short by two", Fault::shortBy(2, 0xF1), kReadWord, 3,
         [](BoardSim& sim, SlavePort&, const std::optional<Bytes>& r) {
             EXPECT_EQ(*r, Bytes{0x12});
             EXPECT_EQ(sim.entries(LogKind::Reply).at(0).bytes, Bytes{0x12});
         }},
        {"short write reply: nothing", Fault::shortBy(1, 0xF2), kWriteWord, 1,
         [](BoardSim& sim, SlavePort&, const std::optional<Bytes>& r) {
             EXPECT_TRUE(r->empty());
             EXPECT_EQ(sim.systemWord(Copy::Working), 0x0001); // executed, answer lost
         }},
        {"split reply", Fault::split(350, 0xF1), kReadWord, 3,
         [](BoardSim&, SlavePort& port, const std::optional<Bytes>& r) {
             EXPECT_EQ(*r, Bytes{0x12}); // the first write only, within the read's 200 ms
             EXPECT_EQ(port.read(2, 1000), (Bytes{0x21, 0x33}));
         }},
        {"late reply", Fault::late(350, 0xF1), kReadWord, 3,
         [](BoardSim&, SlavePort& port, const std::optional<Bytes>& r) {
             EXPECT_TRUE(r->empty());
             EXPECT_EQ(port.read(3, 1000), kWordReply);
         }},
        {"bad check byte", Fault::badCheck(0xF1), kReadWord, 3,
         [](BoardSim&, SlavePort&, const std::optional<Bytes>& r) { EXPECT_EQ(*r, (Bytes{0x12, 0x21, 0x34})); }},
        {"write refused", Fault::refuseWrite(0xF2), kWriteWord, 1,
         [](BoardSim& sim, SlavePort&, const std::optional<Bytes>& r) {
             EXPECT_EQ(*r, Bytes{kNakByte});
             EXPECT_EQ(sim.systemWord(Copy::Working), 0x1221);
         }},
        {"stray bytes before the reply", Fault::strayBytes({0xAA, 0xBB}, 0xF1), kReadWord, 5,
         [](BoardSim& sim, SlavePort&, const std::optional<Bytes>& r) {
             EXPECT_EQ(*r, (Bytes{0xAA, 0xBB, 0x12, 0x21, 0x33}));
             EXPECT_EQ(sim.count(LogKind::Injected), 1u);
         }},
        {"a fault for another opcode stays pending", Fault::shortBy(1, 0xF5), kReadWord, 3,
         [](BoardSim& sim, SlavePort&, const std::optional<Bytes>& r) {
             EXPECT_EQ(*r, kWordReply);
             EXPECT_EQ(sim.pendingFaults(), 1u);
         }},
        {"any opcode", Fault::badCheck(kAnyOpcode), kReadWord, 3,
         [](BoardSim&, SlavePort&, const std::optional<Bytes>& r) { EXPECT_EQ(r->back(), 0x34); }},
        {"bad check does not touch a write reply", Fault::badCheck(kAnyOpcode), kWriteWord, 1,
         [](BoardSim& sim, SlavePort&, const std::optional<Bytes>& r) {
             EXPECT_EQ(*r, Bytes{kAckByte});
             EXPECT_EQ(sim.pendingFaults(), 1u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim.clearFaults();
        sim.clearLog();
        sim.setSystemWord(Copy::Working, 0x1221);
        sim.addFault(c.fault);
        const int wakeWait = c.fault.kind == FaultKind::Silent ? 200 : 1000;
        const auto reply = port->transact(c.request, c.replyLen, 200, wakeWait);
        c.check(sim, *port, reply);
        sim.clearFaults();
        // The board answers normally afterwards.
        port->drain(10);
        EXPECT_EQ(port->transact(kReadWord, 3), std::optional<Bytes>(BoardSim::frame(
                                                    {static_cast<std::uint8_t>(sim.systemWord(Copy::Working) >> 8),
                                                     static_cast<std::uint8_t>(sim.systemWord(Copy::Working) & 0xFF)})));
        EXPECT_TRUE(sim.errors().empty()) << sim.dump();
    }
}

// The retry case of the protocol: a reply one byte short twice, then whole.
TEST_F(Faults, CountLimitsTheFault)
{
    sim.addFault(Fault::shortBy(1, 0xF1, 2));
    int attempts = 0;
    Bytes reply;
    while (attempts < 5 && reply.size() != 3) {
        ++attempts;
        reply = port->transact(kReadWord, 3, 250).value_or(Bytes{});
    }
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(reply, kWordReply);
    EXPECT_EQ(sim.count(LogKind::Wake), 3u);
    EXPECT_EQ(sim.count(LogKind::Request), 3u);
    EXPECT_EQ(sim.pendingFaults(), 0u);
}

TEST_F(Faults, ForeverAndSeveralFaultsInOrder)
{
    sim.addFault(Fault::refuseWrite(0xF2, kForever, 0x00));
    sim.addFault(Fault::late(20, 0xF1, 1));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(port->transact(kWriteWord, 1), std::optional<Bytes>(Bytes{0x00}));
    EXPECT_EQ(port->transact(kReadWord, 3), std::optional<Bytes>(kWordReply));
    EXPECT_EQ(sim.pendingFaults(), 1u);
    EXPECT_EQ(sim.systemWord(Copy::Working), 0x1221);
}

TEST_F(Faults, HangUpClosesTheLine)
{
    sim.addFault(Fault::hangUp(0xF1));
    const auto reply = port->transact(kReadWord, 3, 300);
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->empty());
    EXPECT_TRUE(port->hungUp());
    EXPECT_FALSE(sim.running());
}

TEST_F(Faults, HangUpFromTheTest)
{
    sim.hangUp();
    EXPECT_FALSE(sim.running());
    port->read(1, 100);
    EXPECT_TRUE(port->hungUp());
}

TEST(FaultParse, StandaloneSpecs)
{
    struct Case {
        const char* spec;
        bool ok;
        FaultKind kind;
        int opcode, count, bytes, delay;
    };
    const Case cases[] = {
        {"silent", true, FaultKind::Silent, kAnyOpcode, 1, 1, 0},
        {"short:F5:2:3", true, FaultKind::Short, 0xF5, 2, 3, 0},
        {"late:any:forever:250", true, FaultKind::Late, kAnyOpcode, kForever, 1, 250},
        {"split:0xFF", true, FaultKind::Split, 0xFF, 1, 0, 50},
        {"silent:F1", false, FaultKind::Silent, 0, 0, 0, 0},
        {"short:ZZ", false, FaultKind::Short, 0, 0, 0, 0},
        {"boom", false, FaultKind::Silent, 0, 0, 0, 0},
        {"mute:F1:0", false, FaultKind::Mute, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        std::string error;
        const auto f = parseFault(c.spec, &error);
        ASSERT_EQ(f.has_value(), c.ok) << error;
        if (!f) continue;
        EXPECT_EQ(f->kind, c.kind);
        EXPECT_EQ(f->opcode, c.opcode);
        EXPECT_EQ(f->count, c.count);
        if (c.kind == FaultKind::Short) {
            EXPECT_EQ(f->bytes, c.bytes);
        }
        if (c.kind == FaultKind::Late || c.kind == FaultKind::Split) {
            EXPECT_EQ(f->delayMs, c.delay);
        }
    }
    const auto stray = parseFault("stray:F1:1:AA");
    ASSERT_TRUE(stray);
    EXPECT_EQ(stray->stray, Bytes{0xAA});
}

} // namespace
