/*
 * Carries messages from other programs into this instance and back out. A sender packs a message
 * with encodeRecord and writes it to the local socket in postWindowMessage; WindowMessageServer
 * accepts each client in acceptClients, cuts its bytes into 12-byte records through a per-client
 * RecordAssembler in takeRecord, and hands them one at a time to its handler in drain. The
 * handling_ flag and the hold count both stop drain, so records wait in their sockets until a
 * handler returns or the last hold ends. WMAppCommand and WMAppSelectPort turn a record into calls
 * on the main window's hooks, and runPostCommand parses the command line for the sending side.
 */
#include "WindowMessages.h"

#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace wm {

// Truncating division: 0x01000005 gives 1, -1 gives 0, and -16777216 gives -1, which no case below
// takes.
int32_t actionSelector(int32_t wparam) { return wparam / (int32_t(1) << 24); }

QByteArray lowSpeedSerialPacket(int32_t wparam, int32_t lparam)
{
    // Unsigned copies keep the shifts defined for negative values: an LParam of -1 becomes four
    // 0xFF bytes.
    const auto w = uint32_t(wparam);
    const auto l = uint32_t(lparam);
    QByteArray p(7, '\0');
    p[0] = char(0x80);
    // Only bits 0..15 of WParam reach the packet; bits 16..31, the selector among them, are
    // dropped.
    p[1] = char((w >> 8) & 0xFF);
    p[2] = char(w & 0xFF);
    // LParam 0x04030201 gives the bytes 01 02 03 04 at offsets 3..6.
    for (int k = 0; k < 4; ++k) p[3 + k] = char((l >> (8 * k)) & 0xFF);
    return p;
}

void WMAppCommand(const WindowMessageContext& ctx, int32_t wparam, int32_t lparam)
{
    // WParam 0x01001234 selects 1 and sends 80 12 34 followed by LParam's bytes; selector 0 plays
    // the slot held in LParam.
    switch (actionSelector(wparam)) {
    case 0:
        // LParam as an unsigned number: a negative one is no slot.
        if (uint32_t(lparam) < uint32_t(SlotCount) && ctx.playMotion && ctx.playMotion(uint8_t(lparam))
            && ctx.showStatus)
            ctx.showStatus(PlayStatusText);
        break;
    case 1: {
        // Not const, because the sendLowSpeedSerial hook takes the packet by non-const reference.
        QByteArray packet = lowSpeedSerialPacket(wparam, lparam);
        if (ctx.sendLowSpeedSerial && ctx.sendLowSpeedSerial(packet) && ctx.showStatus)
            ctx.showStatus(LowSpeedStatusText);
        break;
    }
    default:
        break;
    }
}

void WMAppSelectPort(const WindowMessageContext& ctx, int32_t wparam, int32_t lparam)
{
    // With the default of 21 entries, an LParam of 0..20 is accepted and 21 is refused.
    const int count = ctx.commPortCount ? ctx.commPortCount() : DefaultCommPortCount;
    if (actionSelector(wparam) != 0 || lparam < 0 || lparam >= count) return;
    if (ctx.selectPort) ctx.selectPort(int(lparam));
}

bool dispatchWindowMessage(const WindowMessageContext& ctx, uint32_t msg, int32_t wparam, int32_t lparam)
{
    // True for both known messages, even when the handler then ignored the record for a bad
    // selector or index.
    if (msg == WM_APP) WMAppCommand(ctx, wparam, lparam);
    else if (msg == WM_APP_SELECT_PORT) WMAppSelectPort(ctx, wparam, lparam);
    else return false;
    return true;
}

QByteArray encodeRecord(uint32_t msg, int32_t wparam, int32_t lparam)
{
    QByteArray r(RecordSize, '\0');
    qToLittleEndian<uint32_t>(msg, r.data());
    qToLittleEndian<uint32_t>(uint32_t(wparam), r.data() + 4);
    qToLittleEndian<uint32_t>(uint32_t(lparam), r.data() + 8);
    return r;
}

std::optional<WindowMessageRecord> RecordAssembler::add(QByteArrayView data)
{
    // takeRecord already reads at most missing() bytes, so here nothing is cut off; 5 bytes and
    // then 7 bytes make one record.
    partial_ += data.first(qMin(data.size(), missing()));
    if (partial_.size() < RecordSize) return std::nullopt;
    const char* r = partial_.constData();
    const WindowMessageRecord record{qFromLittleEndian<uint32_t>(r), int32_t(qFromLittleEndian<uint32_t>(r + 4)),
                                     int32_t(qFromLittleEndian<uint32_t>(r + 8))};
    // Cleared so the next record starts again at offset 0.
    partial_.clear();
    return record;
}

// ------------------------------------------------------------- server

namespace {

// The peer runs as this user (the socket's mode says so too; this holds
// also where a file system ignores socket permissions).
bool peerIsThisUser(const QLocalSocket* socket)
{
    struct ucred cred {};
    socklen_t len = sizeof cred;
    const int fd = int(socket->socketDescriptor());
    // SO_PEERCRED gives the connecting process's user id; a socket without a descriptor is
    // refused.
    return fd >= 0 && getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

QString resolvedPath(const QString& path) { return path.isEmpty() ? plat::localSocketPath() : path; }

} // namespace

WindowMessageServer::WindowMessageServer(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler))
{
}

WindowMessageServer::~WindowMessageServer() { stop(); }

bool WindowMessageServer::start(const QString& path)
{
    // Stopping first drops any earlier server and its clients, so start can be called again.
    stop();
    const QString p = resolvedPath(path);
    if (p.isEmpty()) return false;
    {
        // A live server there belongs to a running instance: leave it.
        QLocalSocket probe;
        probe.connectToServer(p);
        // A connection within 200 ms means another instance is listening, and its socket file is
        // left in place.
        if (probe.waitForConnected(200)) return false;
    }
    // Removes the socket file of an ended instance, which would otherwise make listen fail.
    QLocalServer::removeServer(p);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->setMaxPendingConnections(MaxClients);
    // On failure path_ stays empty, as stop() left it.
    if (!server_->listen(p)) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    path_ = p;
    connect(server_, &QLocalServer::newConnection, this, [this] { acceptClients(); });
    return true;
}

void WindowMessageServer::stop()
{
    for (Client& c : clients_)
        if (c.socket) {
            // Disconnected first, so that abort's disconnected signal cannot call drain while
            // clients_ is being cleared.
            c.socket->disconnect(this);
            c.socket->abort();
            c.socket->deleteLater();
        }
    clients_.clear();
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
    path_.clear();
}

bool WindowMessageServer::listening() const { return server_ && server_->isListening(); }

void WindowMessageServer::acceptClients()
{
    while (server_ && server_->hasPendingConnections()) {
        QLocalSocket* s = server_->nextPendingConnection();
        if (!s) break;
        // QPointer turns null once a socket is deleted, so only live sockets count against
        // MaxClients.
        qsizetype live = 0;
        for (const Client& c : clients_)
            if (c.socket) ++live;
        if (live >= MaxClients || !peerIsThisUser(s)) {
            s->abort();
            s->deleteLater();
            continue;
        }
        s->setReadBufferSize(ReadBufferSize);
        clients_.append(Client{s, RecordAssembler()});
        connect(s, &QLocalSocket::readyRead, this, [this] { drain(); });
        connect(s, &QLocalSocket::disconnected, this, [this] { drain(); });
    }
    // Bytes may have come before readyRead was connected; this drain picks them up.
    drain();
}

std::optional<WindowMessageRecord> WindowMessageServer::takeRecord(Client& c)
{
    if (!c.socket) return std::nullopt;
    const qint64 avail = c.socket->bytesAvailable();
    if (avail <= 0) return std::nullopt;
    // Never reads past the current record, so the rest stays in the socket and the next pass takes
    // it.
    return c.records.add(c.socket->read(qMin(qint64(c.records.missing()), avail)));
}

void WindowMessageServer::drain()
{
    // One record at a time: a record that comes while the handler runs (its
    // board command pumps the event loop) waits for the loop below.
    if (handling_ || held_ > 0) return;
    handling_ = true;
    bool any = true;
    // Each pass takes at most one record from each client, in turn, and the loop ends only after a
    // pass that finds none.
    while (any) {
        any = false;
        for (qsizetype i = 0; i < clients_.size(); ++i) {
            const std::optional<WindowMessageRecord> r = takeRecord(clients_[i]);
            if (!r) continue;
            any = true;
            try {
                if (handler_) handler_(r->msg, r->wparam, r->lparam);
            } catch (...) {
                // A handler reports its own failures; nothing crosses the loop.
            }
        }
    }
    handling_ = false;
    // Clients that have gone, with nothing left to read.
    for (qsizetype i = clients_.size() - 1; i >= 0; --i) {
        QLocalSocket* s = clients_[i].socket;
        if (s && (s->state() != QLocalSocket::UnconnectedState || s->bytesAvailable() > 0)) continue;
        if (s) s->deleteLater();
        clients_.removeAt(i);
    }
}

void WindowMessageServer::hold() { ++held_; }

void WindowMessageServer::release()
{
    // A release without a hold is ignored; the last release queues drain through the event loop
    // rather than running handlers inside the caller.
    if (held_ == 0 || --held_ > 0) return;
    QTimer::singleShot(0, this, [this] { drain(); });
}

// ------------------------------------------------------------- client

int postWindowMessage(uint32_t msg, int32_t wparam, int32_t lparam, const QString& path)
{
    const QString p = resolvedPath(path);
    // Every failure returns 1, including a failed write, not only a missing instance.
    if (p.isEmpty()) return 1;
    QLocalSocket s;
    s.connectToServer(p);
    if (!s.waitForConnected(2000)) return 1;
    const QByteArray r = encodeRecord(msg, wparam, lparam);
    if (s.write(r) != r.size()) return 1;
    // Each wait may take up to 2 s; the loop goes on until every byte has left.
    while (s.bytesToWrite() > 0)
        if (!s.waitForBytesWritten(2000)) return 1;
    s.disconnectFromServer();
    // The result of this wait is not checked: the record has already been written.
    if (s.state() != QLocalSocket::UnconnectedState) s.waitForDisconnected(1000);
    return 0;
}

namespace {

// Decimal with an optional sign, or "0x" hexadecimal; within lo..hi.
std::optional<int64_t> parseNumber(std::string_view t, int64_t lo, int64_t hi)
{
    bool neg = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        neg = t[0] == '-';
        t.remove_prefix(1);
    }
    int base = 10;
    // The size must be greater than 2, so a bare "0x" stays decimal and then fails on the 'x'.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        t.remove_prefix(2);
    }
    if (t.empty() || t.size() > 20) return std::nullopt;
    int64_t v = 0;
    for (const char c : t) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        v = v * base + d;
        // Stopping above 2^33 keeps v * base from overflowing; no value that large can fall within
        // hi, which is at most 0xFFFFFFFF.
        if (v > (int64_t(1) << 33)) return std::nullopt;
    }
    if (neg) v = -v;
    if (v < lo || v > hi) return std::nullopt;
    return v;
}

} // namespace

bool isPostCommand(int argc, char** argv) { return argc >= 2 && argv[1] && std::strcmp(argv[1], "--post") == 0; }

int runPostCommand(int argc, char** argv)
{
    constexpr int64_t u32max = 0xFFFFFFFFLL;
    std::optional<int64_t> msg, wparam, lparam;
    // Only exactly three numbers after "--post" are parsed; any other count leaves msg empty and
    // prints the usage line.
    if (argc == 5) {
        msg = parseNumber(argv[2], 0, u32max);
        wparam = parseNumber(argv[3], INT32_MIN, u32max);
        lparam = parseNumber(argv[4], INT32_MIN, u32max);
    }
    if (!msg || !wparam || !lparam) {
        std::fprintf(stderr, "usage: velmora3 --post MSG WPARAM LPARAM\n");
        return 2;
    }
    std::unique_ptr<QCoreApplication> app;
    int appArgc = 1;
    char* appArgv[] = {argv[0], nullptr};
    // The created application gets only the program name, so the three numbers never reach Qt's
    // argument parsing.
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(appArgc, appArgv);
    // Without a usable runtime folder there is no socket to try: the user
    // is told which folder and what is wrong with it, as a start is.
    QString problem;
    if (plat::runtimeDir(&problem).isEmpty()) {
        std::fprintf(stderr,
                     "velmora3: the running instance cannot be reached: %s"
                     " (set XDG_RUNTIME_DIR to a folder only you can use)\n",
                     problem.toLocal8Bit().constData());
        return 1;
    }
    // Narrowing through uint32_t keeps the low 32 bits: both 4294967295 and -1 become -1.
    const int result = postWindowMessage(uint32_t(*msg), int32_t(uint32_t(*wparam)), int32_t(uint32_t(*lparam)));
    if (result != 0) std::fprintf(stderr, "velmora3: no running instance took the message\n");
    return result;
}

} // namespace wm
