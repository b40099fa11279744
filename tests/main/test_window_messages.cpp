#include "ProtocolFixture.h"
#include "TempDir.h"
#include "protocol/MotionCommands.h"
#include "main/WindowMessages.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <gtest/gtest.h>

using namespace wm;

namespace {
struct Recorder {
    QList<int> played, ports;
    QList<QByteArray> packets;
    QStringList statuses;
    bool boardAnswers = true;
    WindowMessageContext ctx()
    {
        WindowMessageContext c;
        c.playMotion = [this](uint8_t s) { played << s; return boardAnswers; };
        c.sendLowSpeedSerial = [this](QByteArray& p) { packets << p; return boardAnswers; };
        c.selectPort = [this](int i) { ports << i; };
        c.showStatus = [this](const QString& t) { statuses << t; };
        return c;
    }
};

void pumpUntil(const std::function<bool()>& done, int ms = 1500)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}
} // namespace

TEST(WindowMessages, Handlers)
{
    Recorder r;
    const auto c = r.ctx();
    dispatchWindowMessage(c, WM_APP, 0, 84);
    dispatchWindowMessage(c, WM_APP, -5, 3);
    dispatchWindowMessage(c, WM_APP, 0, 85);
    dispatchWindowMessage(c, WM_APP, 0, -1);
    dispatchWindowMessage(c, WM_APP, 2 << 24, 1);
    EXPECT_EQ(r.played, (QList<int>{84, 3}));
    EXPECT_EQ(r.statuses, (QStringList{PlayStatusText, PlayStatusText}));
    EXPECT_TRUE(r.packets.isEmpty());

    dispatchWindowMessage(c, WM_APP, 0x01123456, 0x0A0B0C0D);
    ASSERT_EQ(r.packets.size(), 1);
    EXPECT_EQ(r.packets[0], QByteArray::fromHex("8034560d0c0b0a"));
    EXPECT_EQ(r.statuses.last(), LowSpeedStatusText);

    for (int l : {0, 3, 20, 21, -1}) dispatchWindowMessage(c, WM_APP_SELECT_PORT, 0, l);
    dispatchWindowMessage(c, WM_APP_SELECT_PORT, 1 << 24, 2);
    EXPECT_EQ(r.ports, (QList<int>{0, 3, 20}));
    EXPECT_FALSE(dispatchWindowMessage(c, 0x8002, 0, 1));

    // No answer from the board: no status text at all.
    r.statuses.clear();
    r.boardAnswers = false;
    dispatchWindowMessage(c, WM_APP, 0, 1);
    dispatchWindowMessage(c, WM_APP, 1 << 24, 1);
    EXPECT_TRUE(r.statuses.isEmpty());
}

TEST(WindowMessages, NegativeLParamSendsItsBits)
{
    EXPECT_EQ(lowSpeedSerialPacket(1 << 24, -1), QByteArray::fromHex("800000ffffffff"));
}

TEST(WindowMessages, SocketTakesWholeRecordsOnly)
{
    TempHome home;
    Recorder r;
    const auto c = r.ctx();
    WindowMessageServer server([&](uint32_t m, int32_t w, int32_t l) { dispatchWindowMessage(c, m, w, l); });
    ASSERT_TRUE(server.start());
    EXPECT_EQ(server.path(), plat::localSocketPath());
    // Only this user may use the socket.
    EXPECT_EQ(QFile::permissions(server.path()) & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup
                                                   | QFile::WriteGroup),
              QFile::Permissions());

    QLocalSocket client;
    client.connectToServer(server.path());
    ASSERT_TRUE(client.waitForConnected(1000));
    const QByteArray a = encodeRecord(WM_APP, 0, 7), b = encodeRecord(WM_APP_SELECT_PORT, 0, 2);
    client.write(a.left(5));
    client.flush();
    pumpUntil([] { return false; }, 50);
    EXPECT_TRUE(r.played.isEmpty());
    client.write(a.mid(5) + b + encodeRecord(WM_APP, 0, 85) + b.left(11));
    client.flush();
    pumpUntil([&] { return !r.ports.isEmpty(); });
    EXPECT_EQ(r.played, QList<int>{7});
    EXPECT_EQ(r.ports, QList<int>{2});
    // The incomplete last record is dropped with its client.
    client.disconnectFromServer();
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(r.ports, QList<int>{2});

    // The post command of the command line.
    QByteArray prog("velmora3"), post("--post"), msg("0x8000"), wp("0"), lp("84");
    char* argv[] = {prog.data(), post.data(), msg.data(), wp.data(), lp.data(), nullptr};
    ASSERT_TRUE(isPostCommand(5, argv));
    EXPECT_EQ(runPostCommand(5, argv), 0);
    pumpUntil([&] { return r.played.size() == 2; });
    EXPECT_EQ(r.played, (QList<int>{7, 84}));
    EXPECT_EQ(postWindowMessage(WM_APP, 1 << 24, 0x04030201), 0);
    pumpUntil([&] { return !r.packets.isEmpty(); });
    ASSERT_EQ(r.packets.size(), 1);
    EXPECT_EQ(r.packets[0], QByteArray::fromHex("80000001020304"));

    QByteArray bad("12x");
    char* badArgv[] = {prog.data(), post.data(), msg.data(), bad.data(), lp.data(), nullptr};
    EXPECT_EQ(runPostCommand(5, badArgv), 2);
    EXPECT_EQ(runPostCommand(3, argv), 2);

    server.stop();
    EXPECT_EQ(postWindowMessage(WM_APP, 0, 1), 1);
}

TEST(WindowMessages, ServerRefusesEmptyPathAndLiveInstance)
{
    TempHome home;
    WindowMessageServer first([](uint32_t, int32_t, int32_t) {});
    ASSERT_TRUE(first.start());
    WindowMessageServer second([](uint32_t, int32_t, int32_t) {});
    EXPECT_FALSE(second.start(first.path()));
    EXPECT_TRUE(first.listening());
    qputenv("XDG_RUNTIME_DIR", "relative");
    // Fallback folder handling is the platform's; an empty path is refused here.
    WindowMessageServer third([](uint32_t, int32_t, int32_t) {});
    if (plat::localSocketPath().isEmpty()) {
        EXPECT_FALSE(third.start());
    }
}

TEST(WindowMessages, BoardReachTheBoard)
{
    ProtocolFixture f;
    ASSERT_TRUE(f.ready());
    QStringList statuses;
    wm::WindowMessageContext ctx;
    ctx.playMotion = [](uint8_t slot) { return cmd::PlayMotion(true, true, slot); };
    ctx.sendLowSpeedSerial = [](QByteArray& p) { return cmd::SendLowSpeedSerial(true, p); };
    ctx.showStatus = [&](const QString& t) { statuses << t; };
    wm::dispatchWindowMessage(ctx, wm::WM_APP, 0, 84);
    wm::dispatchWindowMessage(ctx, wm::WM_APP, 0, 85);
    wm::dispatchWindowMessage(ctx, wm::WM_APP, 0x01123456, 0x0A0B0C0D);
    const auto plays = f.sim().requests(0xF4);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0], boardsim::BoardSim::frame({0xF4, 0x05, 84}));
    EXPECT_EQ(ProtocolFixture::toQ(f.sim().record(boardsim::Record::LowSpeedSerial)),
              QByteArray::fromHex("8034560d0c0b0a"));
    EXPECT_EQ(statuses, (QStringList{wm::PlayStatusText, wm::LowSpeedStatusText}));
}
