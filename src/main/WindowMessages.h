#pragma once
// Messages from other programs on the same desktop: WM_APP (0x8000) plays a
// board slot or passes a 7-byte packet to the board's low-speed serial
// command, WM_APP+1 (0x8001) chooses the serial port.
//
// They arrive through a local socket beside the single-instance lock, as
// 12-byte records: message, WParam, LParam, each a 32-bit little-endian
// integer. `velmora3 --post MSG WPARAM LPARAM` sends one record to the
// running instance (runPostCommand below).
//
// The handlers work through a context of hooks that the main window fills.

#include "protocol/BoardRecords.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace wm {

inline constexpr uint32_t WM_APP = 0x8000;
inline constexpr uint32_t WM_APP_SELECT_PORT = 0x8001;
inline constexpr int RecordSize = 12;
// Slots 0..84 (motions and scenarios) and the CommPort entries.
using cmd::SlotCount;
inline constexpr int DefaultCommPortCount = 21;

inline const QString PlayStatusText = QStringLiteral("再生コマンド送信");
inline const QString LowSpeedStatusText = QStringLiteral("拡張低速シリアル送信");

struct WindowMessageContext {
    // PlayMotion(1, 1, slot); true on success.
    std::function<bool(uint8_t slot)> playMotion;
    // SendLowSpeedSerial(1, packet) with the 7 packet bytes; true on success.
    std::function<bool(QByteArray& packet)> sendLowSpeedSerial;
    // Number of CommPort entries ("OFF", "COM1".."COM20"); unset: 21.
    std::function<int()> commPortCount;
    // Makes entry index of CommPort the chosen one and runs OpenBoardPort.
    std::function<void(int index)> selectPort;
    // TVelmora3::ShowStatus.
    std::function<void(const QString& text)> showStatus;
};

// The action selector: WParam div 2^24, truncating toward zero.
int32_t actionSelector(int32_t wparam);
// The 7 bytes of the low-speed serial packet: 0x80, bits 8..15 and 0..7 of
// WParam, then LParam's four bytes low first (its 32 bits as sent).
QByteArray lowSpeedSerialPacket(int32_t wparam, int32_t lparam);

// The handler of WM_APP.
void WMAppCommand(const WindowMessageContext& ctx, int32_t wparam, int32_t lparam);
// The handler of WM_APP+1.
void WMAppSelectPort(const WindowMessageContext& ctx, int32_t wparam, int32_t lparam);
// Dispatches one message to its handler; other messages are ignored
// (false).
bool dispatchWindowMessage(const WindowMessageContext& ctx, uint32_t msg, int32_t wparam, int32_t lparam);

// One record as sent on the socket.
QByteArray encodeRecord(uint32_t msg, int32_t wparam, int32_t lparam);

struct WindowMessageRecord {
    uint32_t msg = 0;
    int32_t wparam = 0;
    int32_t lparam = 0;
};

// Collects the bytes of one client into whole records; a partial record
// waits for its rest.
class RecordAssembler {
public:
    // The bytes the record in progress still needs (1..RecordSize).
    qsizetype missing() const { return RecordSize - partial_.size(); }
    // Takes at most missing() bytes of data (the rest is left alone) and
    // returns the record when they make it whole.
    std::optional<WindowMessageRecord> add(QByteArrayView data);

private:
    QByteArray partial_;
};

// The socket server. Listens at a path for this user alone, takes whole
// 12-byte records from each client (a partial record waits for its rest)
// and hands them to the handler one at a time, on the user-interface
// thread. A record that arrives while another is being handled (the board
// command pumps the event loop) waits until that one is done.
class WindowMessageServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(uint32_t msg, int32_t wparam, int32_t lparam)>;
    explicit WindowMessageServer(Handler handler, QObject* parent = nullptr);
    ~WindowMessageServer() override;

    // Starts listening at path (default: plat::localSocketPath()). A stale
    // socket of an ended instance is replaced. False when the path is empty
    // or listening fails.
    bool start(const QString& path = {});
    void stop();
    bool listening() const;
    QString path() const { return path_; }

    // While held (holds nest), records wait in their sockets; when the last
    // hold ends they are handled, from the event loop.
    void hold();
    void release();
    bool held() const { return held_ > 0; }

    // At most this many clients at a time; more are turned away.
    static constexpr int MaxClients = 16;
    // Qt's read buffer of one client is bounded by this many bytes; the
    // rest waits in the socket.
    static constexpr int ReadBufferSize = 64 * RecordSize;

private:
    struct Client {
        QPointer<QLocalSocket> socket;
        RecordAssembler records;
    };
    void acceptClients();
    void drain();
    std::optional<WindowMessageRecord> takeRecord(Client& c);

    Handler handler_;
    QLocalServer* server_ = nullptr;
    QString path_;
    QList<Client> clients_;
    bool handling_ = false;
    int held_ = 0;
};

// Sends one record to the running instance: 0 sent, 1 no instance.
int postWindowMessage(uint32_t msg, int32_t wparam, int32_t lparam, const QString& path = {});

// True when argv[1] is "--post".
bool isPostCommand(int argc, char** argv);
// `velmora3 --post MSG WPARAM LPARAM`: each number decimal (with an optional
// sign) or hexadecimal with "0x"; MSG 0..2^32-1, WPARAM and LPARAM
// -2^31..2^32-1 (taken as their 32 bits). Returns 0 sent, 1 no instance
// (a line saying so on stderr; when the runtime folder cannot be used, the
// line names the folder and its fault), 2 bad arguments (a usage line on
// stderr). Needs no display; creates a QCoreApplication when none exists.
int runPostCommand(int argc, char** argv);

} // namespace wm
