/*
 * Tests the path by which other programs send window messages. dispatchWindowMessage turns WM_APP
 * and WM_APP_SELECT_PORT records into calls on a WindowMessageContext. The local socket server
 * reads encoded records from its clients and hands each whole one to a handler, and the post
 * command sends one record. A Recorder supplies a context whose callbacks log played slots,
 * low-speed packets, port choices and statuses, and it can be set so the board seems not to
 * answer. The server handles records on the Qt event loop, so the server tests run in a temporary
 * home and pump events until the expected record shows up. The last group puts a simulated board
 * behind the context to see what happens to records that arrive while a board command is waiting.
 */
#include "ProtocolFixture.h"
#include "TempDir.h"
#include "protocol/MotionCommands.h"
#include "protocol/SlotHeaders.h"
#include "serial/CommX.h"
#include "main/WindowMessages.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace wm;

namespace {
struct Recorder {
    // Callbacks append here in call order, so a test compares whole sequences.
    QList<int> played, ports;
    QList<QByteArray> packets;
    QStringList statuses;
    // What playMotion and sendLowSpeedSerial return; false makes the board seem not to answer.
    bool boardAnswers = true;
    WindowMessageContext ctx()
    {
        // The callbacks capture this, so the Recorder must outlive every context it made.
        WindowMessageContext c;
        c.playMotion = [this](uint8_t s) { played << s; return boardAnswers; };
        c.sendLowSpeedSerial = [this](QByteArray& p) { packets << p; return boardAnswers; };
        c.selectPort = [this](int i) { ports << i; };
        c.showStatus = [this](const QString& t) { statuses << t; };
        return c;
    }
};

// Ten seconds caps every wait, while a passing run returns as soon as its condition holds.
constexpr int Generous = 10000;

bool pumpUntil(const std::function<bool()>& done, int ms = Generous)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// A client of the server that sends records.
std::unique_ptr<QLocalSocket> connectedClient(const QString& path)
{
    auto c = std::make_unique<QLocalSocket>();
    c->connectToServer(path);
    // A failed connect is reported through EXPECT, and the socket is still returned, so a test
    // goes on.
    EXPECT_TRUE(c->waitForConnected(Generous));
    return c;
}

void send(QLocalSocket& c, const QByteArray& record)
{
    c.write(record);
    // flush pushes the bytes out; the server still sees them only while the event loop runs.
    c.flush();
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
    // WM_APP with WPARAM 0 plays slot LPARAM: 84 plays, and so does 3 under WPARAM -5. LPARAM 85,
    // LPARAM -1 and WPARAM 2 << 24 play nothing, so played is {84, 3}, each with one
    // PlayStatusText.
    EXPECT_EQ(r.played, (QList<int>{84, 3}));
    EXPECT_EQ(r.statuses, (QStringList{PlayStatusText, PlayStatusText}));
    EXPECT_TRUE(r.packets.isEmpty());

    dispatchWindowMessage(c, WM_APP, 0x01123456, 0x0A0B0C0D);
    ASSERT_EQ(r.packets.size(), 1);
    // A WPARAM whose high byte is 1 sends a packet: 0x80, then 0x34 and 0x56 from the WPARAM, then
    // LPARAM 0x0A0B0C0D low byte first as 0d 0c 0b 0a.
    EXPECT_EQ(r.packets[0], QByteArray::fromHex("8034560d0c0b0a"));
    EXPECT_EQ(r.statuses.last(), LowSpeedStatusText);

    for (int l : {0, 3, 20, 21, -1}) dispatchWindowMessage(c, WM_APP_SELECT_PORT, 0, l);
    dispatchWindowMessage(c, WM_APP_SELECT_PORT, 1 << 24, 2);
    // Ports 0, 3 and 20 are taken; 21 and -1 are dropped, and so is the WPARAM 1 << 24 record,
    // leaving {0, 3, 20}.
    EXPECT_EQ(r.ports, (QList<int>{0, 3, 20}));
    // An unhandled message number makes dispatch return false.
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
    // -1 sends all 32 bits, ff ff ff ff, after the WPARAM's two zero bytes.
    EXPECT_EQ(lowSpeedSerialPacket(1 << 24, -1), QByteArray::fromHex("800000ffffffff"));
}

namespace {

// A server in a temporary home whose records go to a recorder.
class MessageServer : public ::testing::Test {
protected:
    TempHome home;
    Recorder r;
    const WindowMessageContext c = r.ctx();
    // Members are built in declaration order: home first, then r and the context c, which is a
    // value copy of r.ctx(). The server is built last and forwards each record to c.
    WindowMessageServer server{[this](uint32_t m, int32_t w, int32_t l) { dispatchWindowMessage(c, m, w, l); }};
};

} // namespace

TEST_F(MessageServer, SocketTakesWholeRecordsOnly)
{
    ASSERT_TRUE(server.start());
    EXPECT_EQ(server.path(), plat::localSocketPath());
    // Only this user may use the socket.
    EXPECT_EQ(QFile::permissions(server.path()) & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup
                                                   | QFile::WriteGroup),
              QFile::Permissions());

    QLocalSocket client;
    client.connectToServer(server.path());
    ASSERT_TRUE(client.waitForConnected(Generous));
    // A second client's record marks a point the server has passed.
    QLocalSocket marker;
    marker.connectToServer(server.path());
    ASSERT_TRUE(marker.waitForConnected(Generous));
    auto mark = [&](int port) {
        marker.write(encodeRecord(WM_APP_SELECT_PORT, 0, port));
        marker.flush();
        return pumpUntil([&] { return r.ports.contains(port); });
    };

    const QByteArray a = encodeRecord(WM_APP, 0, 7), b = encodeRecord(WM_APP_SELECT_PORT, 0, 2);
    // Five bytes of a go first. The marker's port 10 arriving with nothing played shows that the
    // server read them and kept waiting for the rest.
    client.write(a.left(5));
    client.flush();
    ASSERT_TRUE(client.waitForBytesWritten(Generous) || client.bytesToWrite() == 0);
    ASSERT_TRUE(mark(10));
    EXPECT_TRUE(r.played.isEmpty()) << "five bytes are no record";
    // The rest of a, all of b, a play of slot 85 (dropped as in Handlers) and b's first 11 bytes
    // follow; the 11-byte tail stays pending.
    client.write(a.mid(5) + b + encodeRecord(WM_APP, 0, 85) + b.left(11));
    client.flush();
    ASSERT_TRUE(pumpUntil([&] { return r.ports.contains(2); }));
    EXPECT_EQ(r.played, QList<int>{7});
    EXPECT_EQ(r.ports, (QList<int>{10, 2}));
    // The incomplete last record is dropped with its client.
    client.disconnectFromServer();
    // Port 11 arrives, but the tail's port 2 never plays a second time.
    ASSERT_TRUE(mark(11));
    EXPECT_EQ(r.ports, (QList<int>{10, 2, 11}));
    marker.disconnectFromServer();

    // The post command of the command line.
    QByteArray prog("velmora3"), post("--post"), msg("0x8000"), wp("0"), lp("84");
    char* argv[] = {prog.data(), post.data(), msg.data(), wp.data(), lp.data(), nullptr};
    ASSERT_TRUE(isPostCommand(5, argv));
    EXPECT_EQ(runPostCommand(5, argv), 0);
    ASSERT_TRUE(pumpUntil([&] { return r.played.size() == 2; }));
    EXPECT_EQ(r.played, (QList<int>{7, 84}));
    EXPECT_EQ(postWindowMessage(WM_APP, 1 << 24, 0x04030201), 0);
    ASSERT_TRUE(pumpUntil([&] { return !r.packets.isEmpty(); }));
    ASSERT_EQ(r.packets.size(), 1);
    // WPARAM 1 << 24 gives two zero bytes, and LPARAM 0x04030201 gives 01 02 03 04, low byte
    // first.
    EXPECT_EQ(r.packets[0], QByteArray::fromHex("80000001020304"));

    QByteArray bad("12x");
    char* badArgv[] = {prog.data(), post.data(), msg.data(), bad.data(), lp.data(), nullptr};
    EXPECT_EQ(runPostCommand(5, badArgv), 2);
    // Three arguments are too few for the post command: code 2.
    EXPECT_EQ(runPostCommand(3, argv), 2);

    server.stop();
    // With the server stopped, posting finds no listener and returns 1.
    EXPECT_EQ(postWindowMessage(WM_APP, 0, 1), 1);
}

TEST(WindowMessages, ServerRefusesEmptyPathAndLiveInstance)
{
    TempHome home;
    WindowMessageServer first([](uint32_t, int32_t, int32_t) {});
    ASSERT_TRUE(first.start());
    WindowMessageServer second([](uint32_t, int32_t, int32_t) {});
    // Another server on a live instance's path is refused, and the first keeps listening.
    EXPECT_FALSE(second.start(first.path()));
    EXPECT_TRUE(first.listening());

    // Without an absolute runtime folder the socket goes to the private
    // fallback folder; when that is refused there is no path and no server.
    qputenv("XDG_RUNTIME_DIR", "relative");
    // A relative XDG_RUNTIME_DIR is not used; the socket goes to velmora3-<uid> under the fallback
    // root instead.
    const QString fallback = home.fallbackRoot() + QStringLiteral("/velmora3-%1").arg(::getuid());
    WindowMessageServer third([](uint32_t, int32_t, int32_t) {});
    ASSERT_TRUE(third.start());
    EXPECT_EQ(third.path(), fallback + "/VLM3.sock");
    third.stop();
    // Mode 0755 opens the fallback folder to others. From then on localSocketPath gives an empty
    // path, and start fails without listening.
    ASSERT_EQ(::chmod(QFile::encodeName(fallback).constData(), 0755), 0);
    ASSERT_TRUE(plat::localSocketPath().isEmpty());
    EXPECT_FALSE(third.start());
    EXPECT_FALSE(third.listening());
}

TEST_F(MessageServer, AStaleSocketIsReplaced)
{
    const QByteArray path = QFile::encodeName(plat::localSocketPath());
    // The socket file of an instance that ended without removing it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(size_t(path.size()), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    // Binding creates the socket file, and closing the descriptor leaves that file behind with
    // nobody listening on it.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(QFile::decodeName(path)));

    ASSERT_TRUE(server.start());
    // The post reaches the recorder, so start took the stale file's place.
    EXPECT_EQ(postWindowMessage(WM_APP_SELECT_PORT, 0, 4), 0);
    EXPECT_TRUE(pumpUntil([&] { return r.ports == QList<int>{4}; }));
}

TEST_F(MessageServer, ServerTakesAtMostMaxClients)
{
    ASSERT_TRUE(server.start());
    // Each client taken on has its record handled.
    std::vector<std::unique_ptr<QLocalSocket>> clients;
    for (int i = 0; i < WindowMessageServer::MaxClients; ++i) {
        clients.push_back(connectedClient(server.path()));
        send(*clients.back(), encodeRecord(WM_APP_SELECT_PORT, 0, i));
    }
    ASSERT_TRUE(pumpUntil([&] { return r.ports.size() == WindowMessageServer::MaxClients; }));

    // One more is turned away, and its record goes nowhere.
    auto extra = connectedClient(server.path());
    send(*extra, encodeRecord(WM_APP_SELECT_PORT, 0, 20));
    // The server closes the extra connection.
    EXPECT_TRUE(pumpUntil([&] { return extra->state() == QLocalSocket::UnconnectedState; }));
    send(*clients[0], encodeRecord(WM_APP_SELECT_PORT, 0, 17));
    ASSERT_TRUE(pumpUntil([&] { return r.ports.contains(17); }));
    EXPECT_FALSE(r.ports.contains(20));

    // A client that leaves makes room for another.
    clients[1]->disconnectFromServer();
    bool taken = false;
    QElapsedTimer t;
    t.start();
    // The server may not yet have seen clients[1] leave when the next client connects, so a
    // refused attempt is followed by another until port 18 is handled or time runs out.
    while (!taken && t.elapsed() < Generous) {
        auto next = connectedClient(server.path());
        send(*next, encodeRecord(WM_APP_SELECT_PORT, 0, 18));
        pumpUntil([&] { return r.ports.contains(18) || next->state() == QLocalSocket::UnconnectedState; });
        taken = r.ports.contains(18);
    }
    EXPECT_TRUE(taken);
}

TEST_F(MessageServer, APeerOfAnotherUserIsTurnedAway)
{
    // The child must drop its effective user, which only root can do here.
    if (::geteuid() != 0) GTEST_SKIP() << "connecting as another user needs root";
    ASSERT_TRUE(server.start());
    const QByteArray path = QFile::encodeName(server.path());
    const QByteArray record = encodeRecord(WM_APP_SELECT_PORT, 0, 5);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Plain system calls only. The effective user becomes "nobody"; the
        // file-system user stays root so the private socket file opens. A
        // peer's credentials are its effective ones.
        if (::syscall(SYS_setresuid, -1, 65534, -1) != 0) ::_exit(10);
        ::syscall(SYS_setfsuid, 0);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(11);
        if (::write(fd, record.constData(), size_t(record.size())) != record.size()) ::_exit(12);
        // Turned away: the server closes the connection.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, Generous) <= 0) ::_exit(13);
        char byte;
        ::_exit(::read(fd, &byte, 1) <= 0 ? 0 : 14);
    }
    int status = -1;
    bool reaped = false;
    // reaped latches so waitpid is not called again once it has reaped the child.
    const bool ended = pumpUntil([&] { return reaped = reaped || ::waitpid(child, &status, WNOHANG) == child; },
                                 2 * Generous);
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 setresuid, 11 connect, 12 write, 13 never closed, 14 answered";

    // A client of this user is served; the other user's record never was.
    auto own = connectedClient(server.path());
    send(*own, encodeRecord(WM_APP_SELECT_PORT, 0, 7));
    ASSERT_TRUE(pumpUntil([&] { return r.ports.contains(7); }));
    EXPECT_EQ(r.ports, QList<int>{7});
}

namespace {

// The program plays slots for other programs while the board fixture
// stands in for the board; the board holds its reply to the first command
// until a second record has reached the server.
class RecordDuringACommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(board.ready());
        // The held reply must not run into the time-out.
        board.port().SetTimeOutReceive(Generous);
        ctx.playMotion = [this](uint8_t slot) {
            // Each play goes through cmd::PlayMotion to the simulated board, and its result is
            // logged.
            const bool ok = cmd::PlayMotion(true, true, slot);
            plays << QPair<int, bool>(slot, ok);
            return ok;
        };
        ctx.showStatus = [this](const QString& t) { statuses << t; };
        ASSERT_TRUE(server.start());
        client = connectedClient(server.path());
    }

    // When the board takes the first request of opcode: the record is
    // sent, and the board answers only once the server has read it.
    void sendDuringFirst(int opcode, const QByteArray& record)
    {
        // The flag is shared by all copies of the predicate, so only the first request with this
        // opcode triggers the action.
        auto first = std::make_shared<bool>(true);
        board.whenBoardLogs(
            [opcode, first](const boardsim::LogEntry& e) {
                return e.kind == boardsim::LogKind::Request && e.opcode == opcode && std::exchange(*first, false);
            },
            [this, record](const boardsim::LogEntry&) {
                // The record is written through onUiThread. This callback then polls SIOCOUTQ
                // until the socket's outgoing queue is empty, meaning the server has read the
                // record, and gives up after Generous ms.
                ProtocolFixture::onUiThread([&] { send(*client, record); });
                const int fd = int(client->socketDescriptor());
                QElapsedTimer t;
                t.start();
                int unread = -1;
                while ((::ioctl(fd, SIOCOUTQ, &unread) != 0 || unread > 0) && t.elapsed() < Generous)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                // This is true only if the queue reached zero before the time ran out.
                readDuringCommand = unread == 0;
            });
    }

    TempHome home;
    ProtocolFixture board{boardsim::Options{.streams = false}};
    WindowMessageContext ctx;
    WindowMessageServer server{[this](uint32_t m, int32_t w, int32_t l) { dispatchWindowMessage(ctx, m, w, l); }};
    std::unique_ptr<QLocalSocket> client;
    QList<QPair<int, bool>> plays;
    QStringList statuses;
    bool readDuringCommand = false;
};

} // namespace

TEST_F(RecordDuringACommand, OfAnotherRecordIsHandledAfterIt)
{
    sendDuringFirst(0xF4, encodeRecord(WM_APP, 0, 9));
    send(*client, encodeRecord(WM_APP, 0, 3));
    ASSERT_TRUE(pumpUntil([&] { return plays.size() == 2; }));
    EXPECT_TRUE(readDuringCommand);
    // Slot 3 starts the first F4 request, and slot 9's record arrives while that request waits.
    // Slot 9 is played only after slot 3 finishes, and the board's requests carry slot byte 3,
    // then 9.
    EXPECT_EQ(plays, (QList<QPair<int, bool>>{{3, true}, {9, true}}));
    EXPECT_EQ(statuses, (QStringList{PlayStatusText, PlayStatusText}));
    const auto requests = board.sim().requests(0xF4);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0][2], 3);
    EXPECT_EQ(requests[1][2], 9);
}

// A record handled while another board command of the program waits (the
// wait serves the event loop): its command fails at once, sends nothing and
// shows no status; the running command is not disturbed.
TEST_F(RecordDuringACommand, OfTheProgramFailsAtOnceWithoutStatus)
{
    sendDuringFirst(0xF5, encodeRecord(WM_APP, 0, 9));
    QByteArray header;
    // The header read sends the only request the board sees, opcode F5. During it the record for
    // slot 9 is read and fails at once, without sending any F4 request.
    EXPECT_TRUE(cmd::ReadSlotHeader(4, header));
    EXPECT_TRUE(readDuringCommand);
    ASSERT_TRUE(pumpUntil([&] { return !plays.isEmpty(); }));
    EXPECT_EQ(plays, (QList<QPair<int, bool>>{{9, false}}));
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_TRUE(board.sim().requests(0xF4).empty());
    EXPECT_EQ(board.sim().requests().size(), 1u);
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
    // Slot 85 sends nothing, so there is one F4 request, with slot 84 as its third byte.
    EXPECT_EQ(plays[0], boardsim::BoardSim::frame({0xF4, 0x05, 84}));
    EXPECT_EQ(ProtocolFixture::toQ(f.sim().record(boardsim::Record::LowSpeedSerial)),
              QByteArray::fromHex("8034560d0c0b0a"));
    EXPECT_EQ(statuses, (QStringList{wm::PlayStatusText, wm::LowSpeedStatusText}));
}
