// Life of the serial component: events while open, reads ended by a purge,
// close or reopen, closing while the threads wait, reopening, changing the
// port number, and a peer that hangs up.
#include "SerialFixture.h"

#include <QTimer>

#include <sys/ioctl.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

using namespace serialtest;
using CommXLifeTest = PtyCommTest;

TEST_F(CommXLifeTest, OnReceiveOncePerArrivalNotForBytesLeftUnread)
{
    comm->Open();
    std::vector<int> sizes;
    comm->OnReceive = [&](TCustomCommX* sender, int n) {
        EXPECT_EQ(sender, comm.get());
        sizes.push_back(n);  // reads nothing
    };
    peer.send("12345");
    ASSERT_TRUE(pumpUntil([&] { return !sizes.empty(); }));
    // A spin shows only over time: the process's CPU time over a while
    // with the bytes left unread (a load on the machine can only make the
    // figure smaller).
    const double cpuBefore = cpuMs();
    pumpFor(150);
    EXPECT_EQ(sizes, std::vector<int>{5}) << "bytes left unread give no new event";
    EXPECT_LT(cpuMs() - cpuBefore, 100.0) << "waiting with bytes unread must not spin";

    peer.send("6");
    ASSERT_TRUE(pumpUntil([&] { return sizes.size() >= 2; }));
    EXPECT_EQ(sizes.back(), 6);

    // After a purge the waiting count starts over.
    comm->PurgeReceive();
    peer.send("ab");
    ASSERT_TRUE(pumpUntil([&] { return sizes.size() >= 3; }));
    EXPECT_EQ(sizes.back(), 2);
}

// What a handler does to the port while a read waits.
struct Interruption {
    const char* name;
    std::function<void(TCommX&, PtyPeer&)> act;
};

void PrintTo(const Interruption& i, std::ostream* os) { *os << i.name; }

class PendingReadTest : public CommXLifeTest, public ::testing::WithParamInterface<Interruption> {};

TEST_P(PendingReadTest, ReturnsMinusOneAndReadsNothingMore)
{
    // The timer fires inside the read's wait, the only place that serves
    // events here; a read that ignored the interruption would run into its
    // time-out and return 0.
    comm->SetTimeOutReceive(10000);
    comm->Open();
    QTimer::singleShot(30, [&] {
        GetParam().act(*comm, peer);
        peer.send("late");  // on the same tty (or the reopened one)
    });
    char b[10];
    const auto start = Clock::now();
    EXPECT_EQ(comm->Read(b, 10), -1);
    EXPECT_LT(msSince(start), 5000);
    if (comm->IsOpen()) {
        // Nothing was taken from the reopened port.
        ASSERT_TRUE(pumpUntil([&] { return comm->ReceiveCount() == 4; }));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, PendingReadTest,
    ::testing::Values(Interruption{"purge", [](TCommX& c, PtyPeer&) { c.PurgeReceive(); }},
                      Interruption{"close", [](TCommX& c, PtyPeer&) { c.Close(); }},
                      Interruption{"reopen",
                                   [](TCommX& c, PtyPeer&) {
                                       c.Close();
                                       c.Open();
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommXLifeTest, NestedReadIsRefusedAndTheOuterReadCompletes)
{
    comm->SetTimeOutReceive(10000);
    comm->Open();
    int nested = 99;
    QTimer::singleShot(20, [&] {
        char b[1];
        nested = comm->Read(b, 1);
        peer.send("0123456789");
    });
    char b[10];
    EXPECT_EQ(comm->Read(b, 10), 10);
    EXPECT_EQ(nested, -1);
    EXPECT_EQ(QByteArray(b, 10), "0123456789");
}

TEST_F(CommXLifeTest, NoOnReceiveAfterCloseBegan)
{
    comm->Open();
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        while (!stop) {
            peer.send("x");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    bool inClose = false;
    int before = 0, during = 0;
    comm->OnReceive = [&](TCustomCommX*, int) { ++(inClose ? during : before); };
    const bool gotSome = pumpUntil([&] { return before >= 3; });
    inClose = true;
    comm->Close();
    inClose = false;
    stop = true;
    sender.join();
    EXPECT_TRUE(gotSome);
    EXPECT_EQ(during, 0);
}

TEST_F(CommXLifeTest, ReopenWhileThePeerStaysOpenStartsClean)
{
    comm->Open();
    ASSERT_TRUE(comm->SendString("one"));
    EXPECT_EQ(peer.readExactly(3), "one");
    comm->Close();
    peer.send("stale");
    // In the line's input queue before the port opens again.
    ASSERT_TRUE(pumpUntil([&] {
        int waiting = 0;
        return ::ioctl(peer.slaveFd(), FIONREAD, &waiting) == 0 && waiting == 5;
    }));
    comm->Open();
    EXPECT_EQ(comm->ReceiveCount(), 0) << "Open discards what waited";
    ASSERT_TRUE(comm->SendString("two"));
    EXPECT_EQ(peer.readExactly(3), "two");
    peer.send("back");
    char b[4];
    EXPECT_EQ(comm->Read(b, 4), 4);
    EXPECT_EQ(QByteArray(b, 4), "back");
}

TEST_F(CommXLifeTest, PortNoSetterReopensOnTheNewNumber)
{
    PtyPeer second;
    comm->SetPortResolver([&](int n) -> QString {
        if (n == 1) return peer.path();
        if (n == 2) return second.path();
        return QStringLiteral("/nonexistent/tty%1").arg(n);
    });
    comm->SetPortNo(2);  // closed: only stored
    EXPECT_FALSE(comm->IsOpen());
    comm->SetPortNo(1);
    comm->Open();
    comm->SetPortNo(2);
    ASSERT_TRUE(comm->IsOpen());
    ASSERT_TRUE(comm->SendString("B"));
    EXPECT_EQ(second.readExactly(1), "B");
    EXPECT_EQ(peer.readAvailable(), QByteArray());

    QString message;
    try {
        comm->SetPortNo(3);
    } catch (const ECommError& e) {
        message = e.Message();
    }
    EXPECT_EQ(message, QStringLiteral("ポートをオープンできませんでした"));
    EXPECT_FALSE(comm->IsOpen());
    EXPECT_EQ(comm->PortNo(), 3);
}

TEST_F(CommXLifeTest, HangUpEndsReadsAndWaitsWithoutSpinning)
{
    comm->SetTimeOutReceive(10000);
    comm->Open();
    int events = 0;
    comm->OnReceive = [&](TCustomCommX*, int) { ++events; };
    peer.hangUp();
    char b[4];
    const auto start = Clock::now();
    EXPECT_EQ(comm->Read(b, 4), -1);
    EXPECT_LT(msSince(start), 5000) << "the hang-up ends the read, not its time-out";

    const double cpuBefore = cpuMs();
    pumpFor(150);
    EXPECT_LT(cpuMs() - cpuBefore, 100.0);
    EXPECT_TRUE(comm->SendString("lost"));  // queued; the failed write drops it
    ASSERT_TRUE(pumpUntil([&] { return comm->queuedBlocks() == 0; }));
    comm->Close();
    EXPECT_FALSE(comm->IsOpen());
}

}  // namespace
