// The transmit and receive threads, seen through the tty layer: RTS around a
// batch in the half-duplex modes, the blocks written, purges of a stalled
// line, failed writes, and the order of line events.
#include "SerialFixture.h"
#include "WatchTty.h"

#include <QTimer>


namespace {

using namespace serialtest;

// Every system call of the component goes through WatchTty, which logs each RTS change and write
// with its time and thread, and can stall the line, fail writes or report line-error counters.
class CommThreadsTest : public PtyCommTest {
protected:
    void SetUp() override
    {
        PtyCommTest::SetUp();
        // The layer is set before any Open, because each test opens the port itself after
        // configuring it.
        comm->SetTtyIo(&tty);
    }

    std::vector<WatchTty::Kind> kinds() const
    {
        std::vector<WatchTty::Kind> out;
        for (const auto& e : tty.events()) out.push_back(e.kind);
        return out;
    }
    std::vector<int> writeSizes() const
    {
        std::vector<int> out;
        for (const auto& e : tty.events())
            if (e.kind == WatchTty::Write) out.push_back(e.size);
        return out;
    }

    WatchTty tty;
};

// Byte i is i % 251, so a block that is dropped, repeated or sent out of order changes the data
// the peer reads. The transmit thread writes the 5000 bytes as 2048, 2048 and 904.
TEST_F(CommThreadsTest, FiveThousandBytesGoOutInOrderAsBlocksOfBufLenTrans)
{
    comm->Open();
    tty.clear();
    QByteArray data(5000, '\0');
    for (int i = 0; i < data.size(); ++i) data[i] = char(i % 251);
    ASSERT_TRUE(comm->Write(data.constData(), int(data.size())));
    EXPECT_EQ(peer.readExactly(5000), data);
    // The peer can hold every byte before the transmit thread drops its last block, so the test
    // waits for the queue to empty before it reads the log.
    ASSERT_TRUE(pumpUntil([&] { return comm->queuedBlocks() == 0; }));
    EXPECT_EQ(writeSizes(), (std::vector<int>{2048, 2048, 904}));
    EXPECT_EQ(comm->queuedBytes(), 0);
}

// before is the RTS change that opens a batch; after is the change that closes it, and it is also
// the idle level Open sets.
struct HalfDuplexCase {
    TCommFlowCtrls mode;
    WatchTty::Kind before, after;
};

void PrintTo(const HalfDuplexCase& c, std::ostream* os) { *os << (c.mode == cfcHalfHigh ? "HalfHigh" : "HalfLow"); }

class HalfDuplexTest : public CommThreadsTest, public ::testing::WithParamInterface<HalfDuplexCase> {};

TEST_P(HalfDuplexTest, RtsTurnsOnceAroundABatchWithItsPauses)
{
    const HalfDuplexCase c = GetParam();
    comm->SetBitRate(9600);
    comm->SetFlowCtrl(c.mode);
    // With blocks of 16 bytes, the 48-byte write becomes three writes inside a single batch.
    comm->SetBufLenTrans(16);
    comm->Open();
    EXPECT_EQ(comm->rtsDelay(), 2);
    // Open set the idle level the flags word gives.
    ASSERT_FALSE(tty.events().empty());
    EXPECT_EQ(tty.events().back().kind, c.after);
    tty.clear();

    const auto start = Clock::now();
    ASSERT_TRUE(comm->Write(QByteArray(48, 'x').constData(), 48));
    EXPECT_EQ(peer.readExactly(48), QByteArray(48, 'x'));
    // Five events complete the first batch: one RTS change, three writes and the closing change.
    ASSERT_TRUE(pumpUntil([&] { return tty.events().size() >= 5; }));
    // A second batch: whatever the first one did after its end would
    // come before the second's RTS change.
    ASSERT_TRUE(comm->Write("y", 1));
    EXPECT_EQ(peer.readExactly(1), "y");
    // The one-byte batch adds three more events, for a total of eight.
    ASSERT_TRUE(pumpUntil([&] { return tty.events().size() >= 8; }));
    const auto ev = tty.events();
    ASSERT_EQ(kinds(), (std::vector<WatchTty::Kind>{c.before, WatchTty::Write, WatchTty::Write, WatchTty::Write,
                                                    c.after, c.before, WatchTty::Write, c.after}));
    EXPECT_EQ(writeSizes(), (std::vector<int>{16, 16, 16, 1}));
    // The first RTS change comes at least 50 ms after Write was called. Both pauses after it are
    // at least the 2 ms of rtsDelay: one before the first write and one after the last write.
    EXPECT_GE(msBetween(start, ev[0].at), 50);
    EXPECT_GE(msBetween(ev[0].at, ev[1].at), 2);
    EXPECT_GE(msBetween(ev[3].at, ev[4].at), 2);
}

INSTANTIATE_TEST_SUITE_P(Modes, HalfDuplexTest,
                         ::testing::Values(HalfDuplexCase{cfcHalfHigh, WatchTty::RtsUp, WatchTty::RtsDown},
                                           HalfDuplexCase{cfcHalfLow, WatchTty::RtsDown, WatchTty::RtsUp}),
                         [](const auto& info) { return std::string(info.param.mode == cfcHalfHigh ? "HalfHigh" : "HalfLow"); });

class OtherModesTest : public CommThreadsTest, public ::testing::WithParamInterface<TCommFlowCtrls> {};

// Outside the two half-duplex modes, sending logs exactly one write and no RTS change at all.
TEST_P(OtherModesTest, NeverTouchRtsWhileSending)
{
    comm->SetFlowCtrl(GetParam());
    comm->Open();
    tty.clear();
    ASSERT_TRUE(comm->SendString("hello"));
    EXPECT_EQ(peer.readExactly(5), "hello");
    ASSERT_TRUE(pumpUntil([&] { return comm->queuedBlocks() == 0; }));
    EXPECT_EQ(kinds(), (std::vector<WatchTty::Kind>{WatchTty::Write}));
}

INSTANTIATE_TEST_SUITE_P(Modes, OtherModesTest, ::testing::Values(cfcNone, cfcRtsCts, cfcXonXoff),
                         [](const auto& info) {
                             return std::string(info.param == cfcNone ? "None"
                                                : info.param == cfcRtsCts ? "RtsCts"
                                                                          : "XonXoff");
                         });

// Close has to wake the receive thread from its wait with no time limit. Afterwards, every call
// acts as on a closed port: Write fails, Read returns -1 and no receive event fires.
TEST_F(CommThreadsTest, CloseWhileTheReceiveThreadWaits)
{
    comm->Open();
    int events = 0;
    comm->OnReceive = [&](TCustomCommX*, int) { ++events; };
    // The receive thread has started its wait for a line event.
    ASSERT_TRUE(pumpUntil([&] { return tty.endlessPolls.load() >= 1; }));
    const auto start = Clock::now();
    comm->Close();
    EXPECT_LT(msSince(start), 5000);
    EXPECT_FALSE(comm->IsOpen());
    EXPECT_EQ(comm->Handle(), TCustomCommX::InvalidHandle);
    EXPECT_EQ(comm->rtsDelay(), 0) << "threads forgotten";
    EXPECT_EQ(events, 0);
    char b[2];
    EXPECT_FALSE(comm->Write(b, 2));
    EXPECT_EQ(comm->Read(b, 2), -1);
    EXPECT_EQ(comm->ReceiveCount(), 0);
    comm->Close();  // twice: nothing
}

TEST_F(CommThreadsTest, PurgeTransFreesWaitingBlocksOfAStalledLine)
{
    comm->SetBufLenTrans(16);
    comm->Open();
    // While stalled, a write gets EAGAIN and poll never reports POLLOUT, so every block stays
    // queued: 10 blocks of 16 bytes make 160.
    tty.stall = true;
    // Writes never wait for the line: all ten are queued while it stays
    // stalled (a write waiting for it would wait for the block's 3 s
    // write time-out).
    const auto start = Clock::now();
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(comm->Write(QByteArray(16, char('a' + i)).constData(), 16));
    EXPECT_LT(msBetween(start, Clock::now()), 2000);
    EXPECT_EQ(comm->queuedBlocks(), 10);
    EXPECT_EQ(comm->queuedBytes(), 160);

    const auto purgeStart = Clock::now();
    comm->PurgeTrans();
    EXPECT_LT(msBetween(purgeStart, Clock::now()), 2000) << "the purge does not wait for the write time-out";
    EXPECT_EQ(comm->queuedBlocks(), 0);
    EXPECT_EQ(comm->queuedBytes(), 0);

    tty.stall = false;
    ASSERT_TRUE(comm->SendString("ok"));
    EXPECT_EQ(peer.readExactly(2), "ok");
    // Only "ok" reaches the peer, so none of the ten purged blocks was sent after the line
    // cleared.
    EXPECT_EQ(peer.readAvailable(), QByteArray());
}

TEST_F(CommThreadsTest, FullQueueMakesWriteWaitUntilABlockLeaves)
{
    // With a block length of 1, each byte is its own block, and MaxQueuedBlocks + 2 bytes overfill
    // the queue. Write then waits until a stalled block gives up after its 30 ms, which is why the
    // wait is at least 25 ms.
    comm->SetBufLenTrans(1);
    comm->SetTimeOutTrans(30);  // each stalled block gives up after 30 ms
    comm->Open();
    tty.stall = true;
    const auto start = Clock::now();
    ASSERT_TRUE(comm->Write(QByteArray(TCustomCommX::MaxQueuedBlocks + 2, 'q').constData(),
                            TCustomCommX::MaxQueuedBlocks + 2));
    const auto waited = msBetween(start, Clock::now());
    EXPECT_GE(waited, 25);
    EXPECT_LT(waited, 5000);
    EXPECT_LE(comm->queuedBlocks(), TCustomCommX::MaxQueuedBlocks);
    comm->PurgeTrans();
    EXPECT_EQ(comm->queuedBlocks(), 0);
}

// Blocks of 4 split the string into AAAA and BBBB. The first write fails with EIO, and that block
// is dropped rather than sent again, so the peer reads only BBBB.
TEST_F(CommThreadsTest, FailedWriteEndsItsBlockWithoutRetry)
{
    comm->SetBufLenTrans(4);
    comm->Open();
    tty.failWrites = 1;
    ASSERT_TRUE(comm->SendString("AAAABBBB"));
    EXPECT_EQ(peer.readExactly(4), "BBBB");
    ASSERT_TRUE(pumpUntil([&] { return comm->queuedBlocks() == 0; }));
    EXPECT_EQ(tty.failedWrites.load(), 1);
    EXPECT_EQ(comm->queuedBytes(), 0);
    EXPECT_EQ(peer.readAvailable(), QByteArray());
}

// For one line event, the handlers run in order: errors from the changed counters first, then the
// break, then the receive. A rise of the overrun counter reports the bits 2, and a rise of parity
// and framing together reports 12.
TEST_F(CommThreadsTest, LineEventsComeAsErrorThenBreakThenReceive)
{
    tty.hasCounters = true;
    comm->Open();
    std::vector<QString> seen;
    comm->OnError = [&](TCustomCommX* sender, int bits) {
        EXPECT_EQ(sender, comm.get());
        seen.push_back(QStringLiteral("error %1").arg(bits));
    };
    comm->OnBreak = [&](TCustomCommX*) { seen.push_back(QStringLiteral("break")); };
    comm->OnReceive = [&](TCustomCommX*, int n) {
        seen.push_back(QStringLiteral("receive %1").arg(n));
        char b[8];
        // Reading the bytes here empties the input, so the receive of the second part counts only
        // the new byte.
        comm->Read(b, n);
    };
    tty.overrun = 1;
    tty.brk = 1;
    peer.send(QByteArray(1, '\0'));
    ASSERT_TRUE(pumpUntil([&] { return seen.size() >= 3; }));
    EXPECT_EQ(seen, (std::vector<QString>{"error 2", "break", "receive 1"}));

    // Parity and framing together, without a break.
    seen.clear();
    tty.parity = 1;
    tty.frame = 1;
    peer.send("z");
    ASSERT_TRUE(pumpUntil([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen, (std::vector<QString>{"error 12", "receive 1"}));
}

// The 10 s receive time-out is far longer than the 30 ms timer. A prompt -1 therefore shows that
// the failed read ended the wait, and that the framing rise was reported as CE_FRAME.
TEST_F(CommThreadsTest, FailedReadReportsLineErrorsOnTheCallingThread)
{
    tty.hasCounters = true;
    comm->SetTimeOutReceive(10000);
    comm->Open();
    int errors = 0;
    comm->OnError = [&](TCustomCommX*, int bits) { errors |= bits; };
    QTimer::singleShot(30, [&] {
        tty.frame = 3;
        peer.hangUp();  // the read fails with EIO
    });
    char b[4];
    const auto start = Clock::now();
    EXPECT_EQ(comm->Read(b, 4), -1);
    EXPECT_LT(msBetween(start, Clock::now()), 5000) << "the failed read ends it, not its time-out";
    EXPECT_EQ(errors, TCustomCommX::CE_FRAME);
}

}  // namespace
