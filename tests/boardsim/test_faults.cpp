// Fault modes of the simulator, as the program's end of the line sees them.
#include "BoardFixture.h"

#include <chrono>
#include <functional>
#include <ostream>
#include <thread>

using namespace boardsim;
using namespace boardsim::test;
using namespace std::chrono_literals;

namespace {

// Words without the stream bits: no status packet gets into the replies.
class Faults : public BoardFixture {
protected:
    // The base SetUp runs first so the simulator is started and the port is open; the working word
    // 0x1221 then fixes the reply every read of the word gets in these tests.
    void SetUp() override
    {
        BoardFixture::SetUp();
        sim.setSystemWord(Copy::Working, 0x1221);
    }
};

// With the 0x1221 word of Faults::SetUp this read gets kWordReply; each frame here ends with the
// sum of its bytes kept to a byte, e.g. 12+21 = 33 and F2+01+00+01 = F4.
const Bytes kReadWord{0xF1, 0x00, 0xF1};            // reply 12 34 46
// Selector 01 writes the working copy, so an executed write leaves the working word at 0x0001.
const Bytes kWriteWord{0xF2, 0x01, 0x00, 0x01, 0xF4}; // reply 06
const Bytes kWordReply{0x12, 0x21, 0x33};

// One fault on the next matching exchange. `arrives` is how many reply
// bytes reach the program's end: they are awaited with a generous deadline,
// and where none come (or not all) the read waits only briefly, as the
// program's does for a board that stays silent.
struct FaultCase {
    // Used both as the printed parameter and as the generated test name.
    const char* name;
    // Added before the exchange and cleared after it, so a fault that is not consumed cannot reach
    // the follow-up read.
    Fault fault;
    Bytes request;
    std::size_t arrives;
    // Runs right after the faulted exchange, with the board, the port for further reads, and
    // whatever transact returned.
    std::function<void(BoardSim&, SlavePort&, const std::optional<Bytes>&)> check;
};

// Lets gtest print a case by its name instead of dumping the std::function and byte vectors.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// Derives from Faults, so every case starts from the 0x1221 working word.
class FaultModes : public Faults, public ::testing::WithParamInterface<FaultCase> {};

// An upper bound only: a wait that gets all its bytes returns at once.
constexpr int kGenerousMs = 10000;
// How long the program waits for bytes that should not come; it bounds the cost of each silent
// step.
constexpr int kSilenceMs = 100;

TEST_P(FaultModes, OnTheNextMatchingExchange)
{
    const FaultCase& c = GetParam();
    sim.addFault(c.fault);
    // A silent board does not answer the wake byte, so only then is the wake wait kept short.
    const bool silent = c.fault.kind == FaultKind::Silent;
    // When no bytes should arrive one byte is still asked for, so anything unexpected on the line
    // shows up in the reply.
    const auto reply = port->transact(c.request, c.arrives ? c.arrives : 1, c.arrives ? kGenerousMs : kSilenceMs,
                                      silent ? kSilenceMs : kGenerousMs);
    c.check(sim, *port, reply);
    // Drops faults the exchange did not consume, such as one for another opcode or a bad check on
    // a write.
    sim.clearFaults();
    // The board answers normally afterwards.
    EXPECT_EQ(port->transact(kReadWord, 3, kGenerousMs),
              std::optional<Bytes>(BoardSim::frame({static_cast<std::uint8_t>(sim.systemWord(Copy::Working) >> 8),
                                                    static_cast<std::uint8_t>(sim.systemWord(Copy::Working) & 0xFF)})));
    // Faults are not logged as errors: a faulted exchange leaves the error list empty.
    EXPECT_TRUE(sim.errors().empty()) << sim.dump();
}

// The reply as the board sent it (the log holds what went out).
Bytes sentReply(const BoardSim& sim) { return sim.entries(LogKind::Reply).at(0).bytes; }

INSTANTIATE_TEST_SUITE_P(
    Kinds, FaultModes,
    ::testing::Values(
        FaultCase{"Silent", Fault::silent(), kReadWord, 0,
                  [](BoardSim& sim, SlavePort&, const std::optional<Bytes>& r) {
                      // transact gives nullopt only when the wake byte got no answer.
                      EXPECT_FALSE(r.has_value());
                      EXPECT_EQ(sim.entries(LogKind::Wake).at(0).text, "not answered (fault silent)");
                      // The request was never sent, since the program stops at the unanswered wake
                      // byte.
                      EXPECT_EQ(sim.count(LogKind::Request), 0u);
                  }},
        FaultCase{"MuteAfterTheWakeByte", Fault::mute(0xF2), kWriteWord, 0,
                  [](BoardSim& sim, SlavePort&, const std::optional<Bytes>& r) {
                      ASSERT_TRUE(r.has_value());
                      EXPECT_TRUE(r->empty());
                      // The note can come after the short reply wait ended, so the test waits for
                      // it instead of reading the log at once.
                      ASSERT_TRUE(sim.waitForCount(LogKind::Note, 1, std::chrono::milliseconds(kGenerousMs)));
                      EXPECT_EQ(sim.count(LogKind::Request), 1u);
                      EXPECT_EQ(sim.count(LogKind::Reply), 0u);
                      // The word is still 0x1221, so the muted request was not executed.
                      EXPECT_EQ(sim.systemWord(Copy::Working), 0x1221); // not executed
                  }},
        FaultCase{"ShortByTwo", Fault::shortBy(2, 0xF1), kReadWord, 1,
                  [](BoardSim& sim, SlavePort&, const std::optional<Bytes>& r) {
                      // Two bytes cut from the 3-byte reply leave only its first byte.
                      EXPECT_EQ(*r, Bytes{0x12});
                      EXPECT_EQ(sentReply(sim), Bytes{0x12});
                  }},
        FaultCase{"ShortWriteReplyIsNothing", Fault::shortBy(1, 0xF2), kWriteWord, 0,
                  [](BoardSim& sim, SlavePort&, const std::optional<Bytes>& r) {
                      EXPECT_TRUE(r->empty());
                      // Nothing reaches the port to wait on, so the log entry of the empty reply
                      // is awaited.
                      ASSERT_TRUE(sim.waitForCount(LogKind::Reply, 1, std::chrono::milliseconds(kGenerousMs)));
                      EXPECT_TRUE(sentReply(sim).empty());
                      EXPECT_EQ(sim.systemWord(Copy::Working), 0x0001); // executed, answer lost
                  }},
        FaultCase{"SplitReply", Fault::split(350, 0xF1), kReadWord, 1,
                  [](BoardSim& sim, SlavePort& port, const std::optional<Bytes>& r) {
                      EXPECT_EQ(*r, Bytes{0x12}); // the first write
                      const auto firstCame = std::chrono::steady_clock::now();
                      EXPECT_EQ(port.read(2, kGenerousMs), (Bytes{0x21, 0x33}));
                      // 300 rather than 350 leaves room for the time between the board's first
                      // write and this clock reading.
                      EXPECT_GE(std::chrono::steady_clock::now() - firstCame, std::chrono::milliseconds(300));
                      EXPECT_EQ(sim.entries(LogKind::Reply).at(0).text, "split 1+2");
                  }},
        FaultCase{"LateReply", Fault::late(350, 0xF1), kReadWord, 3,
                  [](BoardSim& sim, SlavePort&, const std::optional<Bytes>& r) {
                      EXPECT_EQ(*r, kWordReply);
                      const auto request = sim.entries(LogKind::Request).at(0).time;
                      // Measured between log entries, so the program's own read timing does not
                      // enter the check.
                      EXPECT_GE(sim.entries(LogKind::Reply).at(0).time - request, std::chrono::milliseconds(350));
                  }},
        FaultCase{"BadCheckByte", Fault::badCheck(0xF1), kReadWord, 3,
                  [](BoardSim&, SlavePort&, const std::optional<Bytes>& r) {
                      // The data bytes are untouched; only the last byte differs from 33.
                      EXPECT_EQ(*r, (Bytes{0x12, 0x21, 0x34}));
                  }},
        FaultCase{"WriteRefused", Fault::refuseWrite(0xF2), kWriteWord, 1,
                  [](BoardSim& sim, SlavePort&, const std::optional<Bytes>& r) {
                      EXPECT_EQ(*r, Bytes{kNakByte});
                      // A refused write is not executed, so the word keeps 0x1221.
                      EXPECT_EQ(sim.systemWord(Copy::Working), 0x1221);
                  }},
        FaultCase{"StrayBytesBeforeTheReply", Fault::strayBytes({0xAA, 0xBB}, 0xF1), kReadWord, 5,
                  [](BoardSim& sim, SlavePort&, const std::optional<Bytes>& r) {
                      EXPECT_EQ(*r, (Bytes{0xAA, 0xBB, 0x12, 0x21, 0x33}));
                      // Both stray bytes make one injected entry.
                      EXPECT_EQ(sim.count(LogKind::Injected), 1u);
                  }},
        FaultCase{"StrayBytesWellAheadOfTheReply", Fault::strayBytes({0x55}, 0xF1, 1, 350), kReadWord, 4,
                  [](BoardSim& sim, SlavePort&, const std::optional<Bytes>& r) {
                      EXPECT_EQ(*r, (Bytes{0x55, 0x12, 0x21, 0x33}));
                      const auto stray = sim.entries(LogKind::Injected).at(0).time;
                      EXPECT_GE(sim.entries(LogKind::Reply).at(0).time - stray, std::chrono::milliseconds(350));
                      // The fourth and fifth arguments give one use and a 350 ms gap between stray
                      // bytes and reply.
                      EXPECT_EQ(sim.entries(LogKind::Reply).at(0).text, "350 ms after the stray bytes");
                  }},
        FaultCase{"AFaultForAnotherOpcodeStaysPending", Fault::shortBy(1, 0xF5), kReadWord, 3,
                  [](BoardSim& sim, SlavePort&, const std::optional<Bytes>& r) {
                      EXPECT_EQ(*r, kWordReply);
                      // A fault whose opcode does not match is not consumed by this exchange.
                      EXPECT_EQ(sim.pendingFaults(), 1u);
                  }},
        FaultCase{"AnyOpcode", Fault::badCheck(kAnyOpcode), kReadWord, 3,
                  [](BoardSim&, SlavePort&, const std::optional<Bytes>& r) { EXPECT_EQ(r->back(), 0x34); }},
        FaultCase{"BadCheckDoesNotTouchAWriteReply", Fault::badCheck(kAnyOpcode), kWriteWord, 1,
                  [](BoardSim& sim, SlavePort&, const std::optional<Bytes>& r) {
                      EXPECT_EQ(*r, Bytes{kAckByte});
                      // A bad check byte has no meaning for a one-byte ACK, so the fault stays
                      // pending for a later read.
                      EXPECT_EQ(sim.pendingFaults(), 1u);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// A board slow to wake answers every wake byte that much later, and then
// serves the request as usual.
TEST_F(Faults, SlowWakeAnswersLate)
{
    Options o = sim.options();
    // Every wake answer is held back 350 ms; the wake wait in transact must be longer than that.
    o.wakeAnswerDelayMs = 350;
    sim.setOptions(o);
    for (int i = 0; i < 2; ++i) {
        const auto sent = std::chrono::steady_clock::now();
        EXPECT_EQ(port->transact(kReadWord, 3, kGenerousMs, kGenerousMs), std::optional<Bytes>(kWordReply));
        EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(350));
    }
    EXPECT_EQ(sim.count(LogKind::Wake), 2u);
    EXPECT_TRUE(sim.errors().empty()) << sim.dump();
}

// The retry case of the protocol: a reply one byte short twice, then whole.
TEST_F(Faults, CountLimitsTheFault)
{
    // The third argument limits the fault to two exchanges.
    sim.addFault(Fault::shortBy(1, 0xF1, 2));
    int attempts = 0;
    Bytes reply;
    // The two short replies: two bytes arrive, the third never does.
    for (int i = 0; i < 2; ++i) {
        ++attempts;
        // Only two bytes are asked for; asking three would sit out the whole generous deadline.
        reply = port->transact(kReadWord, 2, kGenerousMs).value_or(Bytes{});
        EXPECT_EQ(reply, (Bytes{0x12, 0x21}));
    }
    // Retries as the program does, capped at five; the fault being used up, the third attempt gets
    // the whole reply.
    while (attempts < 5 && reply.size() != 3) {
        ++attempts;
        reply = port->transact(kReadWord, 3, kGenerousMs).value_or(Bytes{});
    }
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(reply, kWordReply);
    EXPECT_EQ(sim.count(LogKind::Wake), 3u);
    EXPECT_EQ(sim.count(LogKind::Request), 3u);
    EXPECT_EQ(sim.pendingFaults(), 0u);
}

TEST_F(Faults, ForeverAndSeveralFaultsInOrder)
{
    // Stays for every matching write and answers with 00 instead of an ACK or NAK.
    sim.addFault(Fault::refuseWrite(0xF2, kForever, 0x00));
    sim.addFault(Fault::late(20, 0xF1, 1));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(port->transact(kWriteWord, 1), std::optional<Bytes>(Bytes{0x00}));
    EXPECT_EQ(port->transact(kReadWord, 3), std::optional<Bytes>(kWordReply));
    // The late fault was used by the read; the forever fault remains.
    EXPECT_EQ(sim.pendingFaults(), 1u);
    EXPECT_EQ(sim.systemWord(Copy::Working), 0x1221);
}

TEST_F(Faults, HangUpClosesTheLine)
{
    sim.addFault(Fault::hangUp(0xF1));
    const auto start = std::chrono::steady_clock::now();
    const auto reply = port->transact(kReadWord, 3, kGenerousMs, kGenerousMs);
    // The hang-up ends the wait, long before its deadline.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kGenerousMs / 2));
    // The wake byte was answered; the line closes only on the request.
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->empty());
    EXPECT_TRUE(port->hungUp());
    // The simulator's thread ends just after it closed the line.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
    // The thread stops on its own after the hang-up, so the test polls running() with a deadline.
    while (sim.running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(sim.running());
}

TEST_F(Faults, HangUpFromTheTest)
{
    sim.hangUp();
    // hangUp from the test returns only after the simulator stopped, so running() is already
    // false.
    EXPECT_FALSE(sim.running());
    const auto start = std::chrono::steady_clock::now();
    // The slave end sees the closed line as a hang-up, so the read ends without data.
    EXPECT_TRUE(port->read(1, kGenerousMs).empty());
    // The hang-up ends the wait, long before its deadline.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kGenerousMs / 2));
    EXPECT_TRUE(port->hungUp());
}

struct SpecCase {
    const char* name;
    const char* spec;
    bool ok;
    FaultKind kind;
    // bytes and delay are compared only for the kinds that take them.
    int opcode, count, bytes, delay;
};

// Prints the spec text, which says more about a case than its name.
void PrintTo(const SpecCase& c, std::ostream* os) { *os << c.spec; }

class FaultParse : public ::testing::TestWithParam<SpecCase> {};

TEST_P(FaultParse, StandaloneSpec)
{
    const SpecCase& c = GetParam();
    std::string error;
    // On a rejected spec the error text is shown by the assertion message.
    const auto f = parseFault(c.spec, &error);
    ASSERT_EQ(f.has_value(), c.ok) << error;
    if (!f) return;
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

// The passing rows show the defaults: any opcode and one use when nothing is given, and 50 ms for
// split.
INSTANTIATE_TEST_SUITE_P(
    Specs, FaultParse,
    ::testing::Values(SpecCase{"Silent", "silent", true, FaultKind::Silent, kAnyOpcode, 1, 1, 0},
                      SpecCase{"ShortWithCountAndBytes", "short:F5:2:3", true, FaultKind::Short, 0xF5, 2, 3, 0},
                      SpecCase{"LateForever", "late:any:forever:250", true, FaultKind::Late, kAnyOpcode, kForever, 1, 250},
                      SpecCase{"SplitWithHexPrefix", "split:0xFF", true, FaultKind::Split, 0xFF, 1, 0, 50},
                      SpecCase{"SilentTakesNoOpcode", "silent:F1", false, FaultKind::Silent, 0, 0, 0, 0},
                      SpecCase{"BadOpcode", "short:ZZ", false, FaultKind::Short, 0, 0, 0, 0},
                      SpecCase{"UnknownKind", "boom", false, FaultKind::Silent, 0, 0, 0, 0},
                      SpecCase{"CountZero", "mute:F1:0", false, FaultKind::Mute, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FaultParseStray, TakesTheByteInHex)
{
    const auto stray = parseFault("stray:F1:1:AA");
    ASSERT_TRUE(stray);
    // The fourth field of a stray spec is read as hex bytes.
    EXPECT_EQ(stray->stray, Bytes{0xAA});
}

} // namespace
