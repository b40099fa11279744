// The serial component against a pseudo-terminal: opening, the data path in
// both directions, reads and their time-out.
#include "SerialFixture.h"

#include <QTimer>


namespace {

using namespace serialtest;
using CommXTest = PtyCommTest;

TEST_F(CommXTest, OpenTwiceAndSecondComponentAreRefused)
{
    comm->Open();
    ASSERT_TRUE(comm->IsOpen());
    EXPECT_EQ(errorOf([&] { comm->Open(); }), QStringLiteral("ポートは、すでにオープンされています"));
    EXPECT_TRUE(comm->IsOpen());

    TCommX other;
    other.SetPortResolver([this](int) { return peer.path(); });
    other.SetFlowCtrl(cfcNone);
    EXPECT_EQ(errorOf([&] { other.Open(); }), QStringLiteral("ポートをオープンできませんでした"));
    EXPECT_EQ(other.Handle(), TCustomCommX::InvalidHandle);
}

TEST_F(CommXTest, MissingDeviceAndNonTtyAreRefused)
{
    for (const QString& path : {QStringLiteral("/nonexistent/ttyUSB9"), QStringLiteral("/dev/null"), QString()}) {
        comm->SetPortResolver([path](int) { return path; });
        EXPECT_EQ(errorOf([&] { comm->Open(); }), QStringLiteral("ポートをオープンできませんでした")) << path.toStdString();
        EXPECT_EQ(comm->Handle(), TCustomCommX::InvalidHandle);
        EXPECT_FALSE(comm->IsOpen());
    }
}

TEST_F(CommXTest, DefaultPortPathAndDefaults)
{
    TCommX fresh;
    EXPECT_EQ(fresh.PortPath(), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(TCustomCommX::DefaultPortPath(3), QStringLiteral("/dev/ttyUSB2"));
    EXPECT_EQ(fresh.PortNo(), 1);
    EXPECT_EQ(fresh.BitRate(), 9600);
    EXPECT_EQ(fresh.CharSize(), 8);
    EXPECT_EQ(fresh.ParityBit(), cpbNone);
    EXPECT_EQ(fresh.StopBit(), csb1);
    EXPECT_EQ(fresh.FlowCtrl(), cfcRtsCts);
    EXPECT_EQ(fresh.TimeOutTrans(), 3000);
    EXPECT_EQ(fresh.TimeOutReceive(), 3000);
    EXPECT_EQ(fresh.XonChar(), 17);
    EXPECT_EQ(fresh.XoffChar(), 19);
    EXPECT_EQ(fresh.BufLenTrans(), 2048);
    EXPECT_EQ(fresh.BufLenReceive(), 2048);
    EXPECT_EQ(fresh.Handle(), TCustomCommX::InvalidHandle);
    EXPECT_EQ(fresh.ReceiveCount(), 0);
    char b[4];
    EXPECT_TRUE(fresh.Write(b, 0));
    EXPECT_FALSE(fresh.Write(b, 4));
    EXPECT_EQ(fresh.Read(b, 4), -1);
    fresh.SetRTS(true);  // closed: nothing
    fresh.Close();       // closed: nothing
}

TEST_F(CommXTest, ControlBytesPassUnchangedBothWays)
{
    comm->Open();
    const QByteArray bytes("\x0D\x0A\x11\x13\x03\x00\x04\x1A\x1C\x7F\xFF\x0D\x0D", 13);
    ASSERT_TRUE(comm->SendString(bytes));
    EXPECT_EQ(peer.readExactly(int(bytes.size())), bytes);

    peer.send(bytes);
    QByteArray got(bytes.size(), '\0');
    EXPECT_EQ(comm->Read(got.data(), int(got.size())), bytes.size());
    EXPECT_EQ(got, bytes);
}

TEST_F(CommXTest, ReadReturnsWhatCameAfterTheTimeOut)
{
    comm->Open();
    char buf[10];
    // Nothing: 0 after the time-out.
    auto start = Clock::now();
    EXPECT_EQ(comm->Read(buf, 10), 0);
    EXPECT_GE(msSince(start), 75);

    // Four of ten: 4 after the time-out.
    peer.send("abcd");
    ASSERT_TRUE(pumpUntil([&] { return comm->ReceiveCount() == 4; }));
    start = Clock::now();
    EXPECT_EQ(comm->Read(buf, 10), 4);
    EXPECT_GE(msSince(start), 75);
    EXPECT_EQ(QByteArray(buf, 4), "abcd");

    // All asked for: at once, not after the time-out, and the rest stays
    // queued.
    peer.send("0123456789AB");
    ASSERT_TRUE(pumpUntil([&] { return comm->ReceiveCount() == 12; }));
    comm->SetTimeOutReceive(10000);
    start = Clock::now();
    EXPECT_EQ(comm->Read(buf, 10), 10);
    EXPECT_LT(msSince(start), 5000);
    EXPECT_EQ(QByteArray(buf, 10), "0123456789");
    EXPECT_EQ(comm->ReceiveCount(), 2);
    EXPECT_EQ(comm->Read(nullptr, 2), -1);
}

// Linger: the wait of an exchange that lets the rest of an answer come.
TEST_F(CommXTest, LingerWaitsAndLeavesWhatCameQueued)
{
    comm->Open();
    // What comes meanwhile stays queued; the event queue is served, and a
    // handler's read is refused.
    bool served = false;
    int nested = 0;
    QTimer::singleShot(20, [&] {
        served = true;
        peer.send("xy");
        char c = 0;
        nested = comm->Read(&c, 1);
    });
    auto start = Clock::now();
    EXPECT_EQ(comm->Linger(200), 2);
    EXPECT_GE(msSince(start), 195);
    EXPECT_TRUE(served);
    EXPECT_EQ(nested, -1);
    char buf[2];
    EXPECT_EQ(comm->Read(buf, 2), 2);
    EXPECT_EQ(QByteArray(buf, 2), "xy");

    // A purge meanwhile ends it.
    QTimer::singleShot(10, [&] { comm->PurgeReceive(); });
    start = Clock::now();
    EXPECT_EQ(comm->Linger(10000), -1);
    EXPECT_LT(msSince(start), 5000);

    comm->Close();
    EXPECT_EQ(comm->Linger(10), -1);
}

}  // namespace
