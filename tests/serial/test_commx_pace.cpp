// The serial component's pace: which writes go out on the caller's thread,
// bytes a read or a hold takes raise no OnReceive, a read whose bytes are
// already there returns them before serving the event queue, and the
// driver's low-latency mode.
#include "SerialFixture.h"
#include "WatchTty.h"

#include <QCoreApplication>
#include <QTimer>

#include <linux/tty_flags.h>

#include <thread>

namespace {

using namespace serialtest;

// Every test in this suite runs the component's tty calls through a WatchTty. That layer records
// each write with the thread that made it, and it can stall the driver or answer the serial-info
// query the way a given driver would.
class CommPaceTest : public PtyCommTest {
protected:
    void SetUp() override
    {
        // The base fixture runs first because it creates `comm`; without it the next line would
        // have no component to hand the tty layer to.
        PtyCommTest::SetUp();
        // Installed in SetUp, before any test body calls Open, so the layer sees every call from
        // the opening on, including the low-latency query made at Open.
        comm->SetTtyIo(&tty);
    }

    // Keeps only the write calls from everything the layer recorded, in the order `tty.events()`
    // lists them. The first entry is then the first write after the test's last `tty.clear()`.
    std::vector<WatchTty::Event> writes() const
    {
        std::vector<WatchTty::Event> out;
        for (const auto& e : tty.events())
            if (e.kind == WatchTty::Write) out.push_back(e);
        return out;
    }

    WatchTty tty;
};

// Fills byte i with i mod 251, so index 300 holds 49. Because each position has a known value, a
// byte that is dropped, repeated or moved makes the comparison with the peer's data fail.
QByteArray pattern(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i) data[i] = char(i % 251);
    return data;
}

// ---- Writes ------------------------------------------------------------------

struct WriteCase {
    const char* name;
    int size;
    // Set before Open, so the line opens with this flow control already in effect.
    TCommFlowCtrls mode;
    bool onCaller;  // written by the calling thread, not the transmit thread
};

// gtest prints this name for the parameter in failure messages, instead of dumping the struct's
// bytes.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class WriteRoadTest : public CommPaceTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteRoadTest, BytesArriveWrittenByTheExpectedThread)
{
    const WriteCase& c = GetParam();
    comm->SetFlowCtrl(c.mode);
    comm->Open();
    // Drops whatever Open wrote, so `writes().front()` is the first write of the data itself.
    tty.clear();
    const QByteArray data = pattern(c.size);
    // True both for bytes written at once and for bytes queued for the transmit thread. The thread
    // check further down tells these two cases apart.
    ASSERT_TRUE(comm->Write(data.constData(), c.size));
    EXPECT_EQ(peer.readExactly(c.size), data);
    // The transmit thread may still be finishing its write after the peer has the bytes. Waiting
    // for an empty queue ensures its write event has been recorded before `writes()` is taken.
    ASSERT_TRUE(pumpUntil([&] { return comm->queuedBlocks() == 0; }));
    const auto w = writes();
    ASSERT_FALSE(w.empty());
    // True exactly when the first data write ran on the test's own thread, compared against the
    // case's expectation.
    EXPECT_EQ(w.front().thread == std::this_thread::get_id(), c.onCaller);
    EXPECT_EQ(comm->queuedBytes(), 0);
}

// 2048 bytes fit the default transmit buffer of 2048 and go out on the caller's thread even with
// RTS/CTS on. 2049 bytes do not fit and go to the thread. A half-duplex byte always goes to the
// thread.
INSTANTIATE_TEST_SUITE_P(Writes, WriteRoadTest,
                         ::testing::Values(WriteCase{"WakeByte", 1, cfcNone, true},
                                           WriteCase{"MotionLineRequest", 54, cfcNone, true},
                                           WriteCase{"WholeBufferWithRtsCts", 2048, cfcRtsCts, true},
                                           WriteCase{"LargerThanTheBuffer", 2049, cfcNone, false},
                                           // RTS is turned round every batch by the thread.
                                           WriteCase{"HalfDuplexByte", 1, cfcHalfHigh, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommPaceTest, SmallWriteKeepsItsPlaceBehindQueuedBlocks)
{
    // With a 16-byte buffer, the 48 bytes need more than one block.
    comm->SetBufLenTrans(16);
    comm->SetTimeOutTrans(200);  // the stalled block tries again after this
    comm->Open();
    // While stalled the driver takes nothing, so the big write stays in the queue.
    tty.stall = true;
    const QByteArray big = pattern(48);
    ASSERT_TRUE(comm->Write(big.constData(), 48));
    // Even though it is small, this byte must not go out directly ahead of the blocks queued
    // before it.
    ASSERT_TRUE(comm->SendString("z"));
    EXPECT_GT(comm->queuedBlocks(), 0);
    tty.stall = false;
    // The peer must see all 48 pattern bytes before "z". This shows the small write waited for the
    // queued blocks.
    EXPECT_EQ(peer.readExactly(49), big + "z");
}

TEST_F(CommPaceTest, WhatTheDriverDoesNotTakeGoesToTheThread)
{
    comm->SetTimeOutTrans(200);  // the stalled block tries again after this
    comm->Open();
    tty.clear();
    tty.stall = true;  // the direct write finds no room
    ASSERT_TRUE(comm->SendString("hello"));
    // The direct attempt found no room, so the whole string became a single queued block.
    EXPECT_EQ(comm->queuedBlocks(), 1);
    tty.stall = false;
    EXPECT_EQ(peer.readExactly(5), "hello");
    ASSERT_TRUE(pumpUntil([&] { return comm->queuedBlocks() == 0; }));
    const auto w = writes();
    // Exactly one write event, and it did not come from the test's thread. So the five bytes went
    // out through the transmit thread in one call.
    ASSERT_EQ(w.size(), 1u);
    EXPECT_NE(w.front().thread, std::this_thread::get_id());
}

// ---- Receive events ----------------------------------------------------------

TEST_F(CommPaceTest, BytesAHoldTakesRaiseNoOnReceiveAndWhatItLeavesRaisesOne)
{
    comm->Open();
    std::vector<int> sizes;
    comm->OnReceive = [&](TCustomCommX*, int n) { sizes.push_back(n); };
    // From here until ReleaseReceive, arrivals still fill the input queue but raise no OnReceive.
    comm->HoldReceive();
    peer.send("abcde");
    ASSERT_TRUE(pumpUntil([&] { return comm->ReceiveCount() == 5; }));
    // Gives a wrongly raised event time to run before `sizes` is checked.
    pumpFor(100);
    EXPECT_TRUE(sizes.empty());
    char buf[3];
    ASSERT_EQ(comm->Read(buf, 3), 3);  // nests in the hold
    EXPECT_EQ(QByteArray(buf, 3), "abc");
    pumpFor(50);
    EXPECT_TRUE(sizes.empty()) << "the hold lasts until its own release";
    // Releasing the hold raises one event for the bytes it leaves waiting.
    comm->ReleaseReceive();
    ASSERT_TRUE(pumpUntil([&] { return !sizes.empty(); }));
    // The event reports the 2 bytes the read left ("de"), not the 5 that arrived.
    EXPECT_EQ(sizes, std::vector<int>{2});
    pumpFor(100);
    // The 2 bytes left unread raise no second event.
    EXPECT_EQ(sizes.size(), 1u);
    peer.send("f");
    ASSERT_TRUE(pumpUntil([&] { return sizes.size() == 2; }));
    // The count is everything waiting: the 2 still unread plus the 1 new byte gives 3.
    EXPECT_EQ(sizes.back(), 3);
}

TEST_F(CommPaceTest, BytesAReadWaitsForRaiseNoOnReceive)
{
    // Long enough that the read ends because all 4 bytes arrived, at about 60 ms, and not because
    // it timed out.
    comm->SetTimeOutReceive(5000);
    comm->Open();
    int events = 0;
    comm->OnReceive = [&](TCustomCommX*, int) { ++events; };
    int timers = 0;
    QTimer::singleShot(20, [&] {
        ++timers;
        peer.send("ab");
    });
    QTimer::singleShot(60, [&] {
        ++timers;
        peer.send("cd");
    });
    char buf[4];
    // Both halves arrive while the read waits: "ab" at 20 ms, "cd" at 60 ms. The read ends once it
    // holds 4 bytes.
    ASSERT_EQ(comm->Read(buf, 4), 4);
    EXPECT_EQ(QByteArray(buf, 4), "abcd");
    EXPECT_EQ(timers, 2) << "the read serves the event queue while it waits";
    pumpFor(100);
    // Bytes the read took while waiting raise no event afterwards.
    EXPECT_EQ(events, 0);
}

TEST_F(CommPaceTest, BytesAlreadyThereAreReadBeforeAnyEventRuns)
{
    comm->Open();
    peer.send("xyz");
    ASSERT_TRUE(pumpUntil([&] { return comm->ReceiveCount() == 3; }));
    bool ran = false;
    // Queued before the read starts. A read that served the event queue before returning would run
    // it.
    QTimer::singleShot(0, [&] { ran = true; });
    char buf[3];
    ASSERT_EQ(comm->Read(buf, 3), 3);
    EXPECT_FALSE(ran) << "nothing runs between a complete answer and what the caller does next";
    // The timer was not lost, only deferred. It runs at the next pump.
    EXPECT_TRUE(pumpUntil([&] { return ran; }));
}

// ---- Low-latency mode --------------------------------------------------------

struct LatencyCase {
    const char* name;
    // Whether WatchTty answers the serial-info query at all. A pseudo-terminal does not.
    bool driverHasSettings;
    // The driver's flags before Open. These are kept alongside the low-latency flag once it is
    // set.
    int flagsBefore;
    // `refuses` makes the set call fail. `ignores` lets the call succeed while leaving the flags
    // unchanged.
    bool refuses, ignores;
    // What `LowLatency()` must report after Open.
    bool lowLatency;
    // How many set calls Open must make.
    int sets;
};

void PrintTo(const LatencyCase& c, std::ostream* os) { *os << c.name; }

class LowLatencyTest : public CommPaceTest, public ::testing::WithParamInterface<LatencyCase> {};

TEST_P(LowLatencyTest, AskedAtOpenWhereTheDriverHasIt)
{
    const LatencyCase& c = GetParam();
    tty.hasSerialInfo = c.driverHasSettings;
    tty.serialFlags = c.flagsBefore;
    tty.refuseSerialSet = c.refuses;
    tty.ignoreSerialSet = c.ignores;
    comm->Open();
    EXPECT_TRUE(comm->IsOpen());
    EXPECT_EQ(comm->LowLatency(), c.lowLatency);
    // When the flag is already on, Open makes no set call ("AlreadyOn" expects 0).
    EXPECT_EQ(tty.serialSets.load(), c.sets);
    if (c.lowLatency) {
        // The ORed value keeps the earlier flags. In "TurnedOn", for example, the result is
        // ASYNC_SKIP_TEST | ASYNC_LOW_LATENCY.
        EXPECT_EQ(tty.serialFlags.load(), c.flagsBefore | ASYNC_LOW_LATENCY) << "other flags kept";
    }
    // The line works whatever the driver said.
    ASSERT_TRUE(comm->SendString("ok"));
    EXPECT_EQ(peer.readExactly(2), "ok");
}

// Expected results per driver. With no serial info there is no set call. "Refused" and
// "TakenButNotApplied" each make one attempt, and LowLatency() stays false. In every case Open
// succeeds.
INSTANTIATE_TEST_SUITE_P(
    Drivers, LowLatencyTest,
    ::testing::Values(LatencyCase{"PseudoTerminal", false, 0, false, false, false, 0},
                      LatencyCase{"TurnedOn", true, ASYNC_SKIP_TEST, false, false, true, 1},
                      LatencyCase{"AlreadyOn", true, ASYNC_LOW_LATENCY, false, false, true, 0},
                      LatencyCase{"Refused", true, 0, true, false, false, 1},
                      LatencyCase{"TakenButNotApplied", true, 0, false, true, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
