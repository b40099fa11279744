#pragma once
// TCommX: the serial port component. It owns one serial port (a tty device
// opened in raw mode with exclusive access), a transmit thread that drains the
// blocks Write queues, and a receive thread that waits for line events and
// hands them to the user-interface thread, where they become OnReceive,
// OnBreak and OnError.
//
// Threads: every member function, setter and event handler runs on the
// user-interface thread, the thread that created the component (the one
// running the Qt event loop). The worker threads never call back into user
// code directly: they store the event, post a queued wake-up to a hidden
// QObject on the user-interface thread and wait until it has been served (or
// until the component closes, then the event is dropped). Read, Write,
// PurgeTrans and Close serve these hand-offs in their wait loops, and Read and
// Write also pump the Qt event queue, so handlers (OnReceive included) may run
// inside them.
//
// The line's pace: a write of at most BufLenTrans bytes that finds the
// transmit queue empty goes to the driver at once, on the calling thread (no
// hand-off); what the driver does not take, and every larger write, goes to
// the transmit thread. While a Read waits, or while a caller holds the
// receive events (HoldReceive: a board exchange), arriving bytes raise no
// OnReceive: they are the reader's, and the receive thread leaves the port
// alone until the hold is over (it does not watch each arrival). A read
// knows the earliest moment its bytes can all be there (the bytes still
// leaving the line, then its own count, at BitRate): until shortly before
// then it serves the event queue and sleeps without watching the port, so a
// repaint never comes between an answer and what the caller sends next, and
// the bytes of a reply do not wake it one by one. Open asks the driver for
// low-latency receiving where it has it (USB serial adapters).
//
// What the main window must do:
//   - SetPortResolver(fn): fn(n) gives the device path of port n (the "COMn"
//     key of the settings file, else DefaultPortPath(n) = /dev/ttyUSB<n-1>).
//     The component never reads the settings file itself.
//   - Assign OnReceive (and OnBreak / OnError where wanted) before Open.
//   - Open() raises ECommError; Close() never raises. Destroying the
//     component closes the port.
//
// Line settings follow the classic device-control-block model: the
// component keeps an image of it (Dcb(), dcbFlags(), xonLimit(), ...), each
// setter patches the image and, while the port is open, writes the whole image
// to the tty (termios) at once.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <termios.h>

namespace serial {
class TtyIo;
}
class TCommTransThread;
class TCommReceiveThread;
class TCommHandoffWindow;

enum TCommParityBits : std::uint8_t { cpbNone = 0, cpbOdd = 1, cpbEven = 2 };
enum TCommStopBits : std::uint8_t { csb1 = 0, csb1p5 = 1, csb2 = 2 };
enum TCommFlowCtrls : std::uint8_t {
    cfcRtsCts = 0,
    cfcDtrDsr = 1,  // not available on a tty: applying it to an open port raises
    cfcXonXoff = 2,
    cfcHalfHigh = 3,
    cfcHalfLow = 4,
    cfcNone = 5,
};

// The component's only exception. what() is the message in UTF-8.
class ECommError : public std::runtime_error {
public:
    explicit ECommError(const QString& message);
    QString Message() const { return message_; }

private:
    QString message_;
};

// The component's image of the port's line settings.
struct TCommDcb {
    std::uint32_t BaudRate = 0;
    std::uint32_t Flags = 0;  // flags word (binary, parity check, handshakes)
    std::uint16_t XonLim = 0;
    std::uint16_t XoffLim = 0;
    std::uint8_t ByteSize = 0;
    std::uint8_t Parity = 0;    // 0 none, 1 odd, 2 even
    std::uint8_t StopBits = 0;  // 0 one, 1 one and a half, 2 two
    char XonChar = 0;
    char XoffChar = 0;
};

class TCustomCommX : public QObject {
    using TimePoint = std::chrono::steady_clock::time_point;

public:
    using TCommReceiveEvent = std::function<void(TCustomCommX* sender, int receiveSize)>;
    using TCommBreakEvent = std::function<void(TCustomCommX* sender)>;
    using TCommErrEvent = std::function<void(TCustomCommX* sender, int errorState)>;
    using TPortResolver = std::function<QString(int portNo)>;

    static constexpr int MaxQueuedBlocks = 32;
    static constexpr std::uint32_t InvalidHandle = 0xFFFFFFFFu;
    // Line-error bits of OnError.
    static constexpr int CE_OVERRUN = 0x02;
    static constexpr int CE_RXPARITY = 0x04;
    static constexpr int CE_FRAME = 0x08;

    explicit TCustomCommX(QObject* owner = nullptr);
    ~TCustomCommX() override;
    TCustomCommX(const TCustomCommX&) = delete;
    TCustomCommX& operator=(const TCustomCommX&) = delete;

    // Opens PortNo and starts both threads. Raises ECommError.
    void Open();
    // Stops both threads and closes the port; nothing when closed.
    void Close();
    // Queues size bytes for the transmit thread; true when all were queued
    // (not yet sent). False when closed.
    virtual bool Write(const void* buffer, int size);
    // Reads up to size bytes, waiting at most TimeOutReceive ms; the count
    // read (fewer on time-out, possibly 0), or -1 (closed, nested read, a
    // purge/close/reopen while waiting, a failed read).
    virtual int Read(void* buffer, int size);
    bool SendByte(std::uint8_t byte);
    bool SendString(const QByteArray& bytes);
    // Discards every queued and pending output byte.
    void PurgeTrans();
    // Aborts a pending read and discards the input queue.
    void PurgeReceive();
    // Bytes waiting in the input queue; 0 when closed.
    int ReceiveCount();
    // Waits ms milliseconds without reading, serving the event queue as a
    // pending Read does (a handler's Read meanwhile is refused, no
    // OnReceive is raised): what arrives stays in the input queue. The
    // count then waiting, or -1 (closed, nested, a purge/close/reopen while
    // waiting).
    int Linger(int ms);
    // Holds the receive events (nests): bytes that arrive meanwhile raise no
    // OnReceive, the caller reads them. Bytes still waiting after the last
    // release go to OnReceive (once), within
    // TCommReceiveThread::HeldRecheckMs.
    void HoldReceive();
    void ReleaseReceive();
    // True when the driver was asked for low-latency receiving at Open and
    // took it (USB serial adapters otherwise hold received bytes up to 16 ms).
    bool LowLatency() const { return lowLatency_; }
    void SetRTS(bool on);
    void SetDTR(bool on);

    // Published properties: getter Name(), setter SetName(value). While closed
    // the setters only store; while open they apply at once and raise
    // ECommError when the line refuses (the value stays stored).
    int PortNo() const { return portNo_; }
    void SetPortNo(int value);  // while open: Close, then Open the new number
    int BitRate() const { return bitRate_; }
    void SetBitRate(int value);
    int CharSize() const { return charSize_; }
    void SetCharSize(int value);
    TCommParityBits ParityBit() const { return parityBit_; }
    void SetParityBit(TCommParityBits value);
    TCommStopBits StopBit() const { return stopBit_; }
    void SetStopBit(TCommStopBits value);
    TCommFlowCtrls FlowCtrl() const { return flowCtrl_.load(); }
    void SetFlowCtrl(TCommFlowCtrls value);
    int TimeOutTrans() const { return timeOutTrans_.load(); }
    void SetTimeOutTrans(int ms);
    int TimeOutReceive() const { return timeOutReceive_; }
    void SetTimeOutReceive(int ms);
    char XonChar() const { return xonChar_; }
    void SetXonChar(char value);
    char XoffChar() const { return xoffChar_; }
    void SetXoffChar(char value);
    int BufLenTrans() const { return bufLenTrans_; }
    void SetBufLenTrans(int value);
    int BufLenReceive() const { return bufLenReceive_; }
    void SetBufLenReceive(int value);
    // The open port's descriptor; InvalidHandle while closed.
    std::uint32_t Handle() const { return fd_ < 0 ? InvalidHandle : std::uint32_t(fd_); }
    bool IsOpen() const { return fd_ >= 0; }

    TCommReceiveEvent OnReceive;
    TCommBreakEvent OnBreak;
    TCommErrEvent OnError;

    // Port number to device path. Default: DefaultPortPath.
    void SetPortResolver(TPortResolver resolver);
    static QString DefaultPortPath(int portNo);
    QString PortPath() const;
    // Why the last Open failed, in the user's words: the device path and the
    // reason ("/dev/ttyUSB2 がありません"). Empty after an Open that worked.
    QString OpenFailure() const { return openFailure_; }
    // The reason text for a device that open, tcgetattr or flock refused
    // with error (errno): no such device, no permission (with a hint at the
    // dialout group), in use by another program, not a tty.
    static QString OpenFailureText(const QString& device, int error);

    // The system-call layer below the component (tests pass their own; the
    // object must outlive the component). Only while closed; nullptr restores
    // the real calls.
    void SetTtyIo(serial::TtyIo* io);

    // Inspection of the line-setting image and the transmit queue.
    const TCommDcb& Dcb() const { return dcb_; }
    std::uint32_t dcbFlags() const { return dcb_.Flags; }
    int xonLimit() const { return dcb_.XonLim; }
    int xoffLimit() const { return dcb_.XoffLim; }
    int rtsDelay() const;  // the running transmit thread's RtsDelay, 0 when closed
    int queuedBytes() const;
    int queuedBlocks() const;
    // Flags word of each handshake mode.
    static std::uint32_t FlowFlags(TCommFlowCtrls mode);
    // 1000 div (bitRate div 10) + 1, guarded for rates below 10.
    static int RtsDelayFor(int bitRate);

private:
    friend class TCommTransThread;
    friend class TCommReceiveThread;
    friend class TCommHandoffWindow;

    enum class HandoffKind { Receive, Break, Error };
    struct HandoffEntry {
        HandoffKind kind;
        int lparam;
        bool done = false;
    };
    struct LineCounts {
        std::uint32_t frame = 0, overrun = 0, parity = 0, brk = 0;
    };

    // Worker side of the hand-off: true when the user-interface thread served
    // it, false when it was dropped because the component is closing.
    bool HandOff(HandoffKind kind, int lparam);
    // User-interface side: runs every stored hand-off.
    void ServeHandoffs();
    void WndProc(HandoffKind kind, int lparam);
    void DoReceive();
    void DoBreak();
    void DoError(int errorState);
    // Serves hand-offs and the Qt event queue once.
    void PumpEvents();
    // Sleeps until `until` watching only the hand-off wake-up (and serving it).
    void SleepServing(TimePoint until);
    // The time one character takes on the line at the current settings.
    std::chrono::nanoseconds CharTime() const;
    // A write of `bytes` characters has been handed to the driver or the queue.
    void NoteSent(int bytes);
    // The receive thread: bytes are the reader's while this holds.
    bool ReceiveHeld() const { return holds_.load() > 0; }
    // Low-latency receiving where the driver has it.
    void AskLowLatency(int fd);
    // Serves hand-offs for about ms milliseconds.
    void PauseServing(int ms);

    // Writes the image to the tty; raises ECommError(message) when the line
    // does not take it (the image then keeps what the line has).
    void WriteImage(const TCommDcb& image, const char* message);
    // While open: the image patched, then written.
    void PatchImage(const std::function<void(TCommDcb&)>& patch, const char* message);
    void ApplyFlowCtrl();
    void ApplyBufLens();
    void ApplyTimeOuts();
    void StartThreads();
    void StopThreads();
    // Line errors since the last call, as CE_* bits (0 where the driver keeps
    // no counters). Thread-safe.
    int TakeLineErrors();
    // Breaks since the last call (receive thread only).
    bool TakeBreak();
    bool ReadCounts(LineCounts& counts);
    // Collect line errors and report them (from the calling thread).
    void CollectLineErrors(bool fromWorker);
    // Arrival mark: bytes read so far plus bytes waiting. Grows with every
    // arrival; a purge only lowers it.
    std::uint64_t ArrivalMark(int* waiting);

    serial::TtyIo* io_;
    TPortResolver resolver_;
    QString openFailure_;
    int fd_ = -1;
    struct termios baseTios_ {};
    TCommDcb dcb_;

    int portNo_ = 1;
    int bitRate_ = 9600;
    int charSize_ = 8;
    TCommParityBits parityBit_ = cpbNone;
    TCommStopBits stopBit_ = csb1;
    std::atomic<TCommFlowCtrls> flowCtrl_{cfcRtsCts};
    std::atomic<int> timeOutTrans_{3000};
    int timeOutReceive_ = 3000;
    char xonChar_ = 17;
    char xoffChar_ = 19;
    int bufLenTrans_ = 2048;
    int bufLenReceive_ = 2048;

    // Transmit queue (guarded by QueueLock_): the blocks not yet taken by the
    // transmit thread. QueuedBytes_/QueuedBlocks_ count these plus the block
    // in flight.
    std::mutex WriteLock_;
    mutable std::mutex QueueLock_;
    std::condition_variable queueCv_;
    std::deque<std::vector<std::uint8_t>> queue_;
    int QueuedBytes_ = 0;
    int QueuedBlocks_ = 0;

    std::unique_ptr<TCommTransThread> trans_;
    std::unique_ptr<TCommReceiveThread> recv_;

    // Hand-offs (guarded by handoffMx_).
    std::mutex handoffMx_;
    std::condition_variable handoffCv_;
    std::deque<std::shared_ptr<HandoffEntry>> handoffs_;
    bool dropHandoffs_ = true;
    std::atomic<bool> closing_{false};
    int uiWakeFd_ = -1;  // eventfd: a hand-off is waiting
    TCommHandoffWindow* window_ = nullptr;

    std::mutex countsMx_;
    LineCounts errorBase_;
    LineCounts breakBase_;

    std::atomic<std::uint64_t> generation_{0};  // purge, close, open
    std::uint64_t session_ = 0;                 // one per Open
    std::atomic<std::uint64_t> consumed_{0};    // bytes taken from the input queue
    bool reading_ = false;
    // A read (Read or Linger) under way for as long as it lives: a handler's
    // read is refused meanwhile, and what arrives is the read's (no receive
    // event for it).
    class ReadingScope;

    std::atomic<int> holds_{0};         // HoldReceive depth plus a pending Read
    TimePoint lineFreeAt_{};     // when the bytes written so far have left the line
    TimePoint lastPump_{};       // the last event-queue pump of a read
    bool lowLatency_ = false;
};

// The published component; it adds no behaviour.
class TCommX : public TCustomCommX {
public:
    using TCustomCommX::TCustomCommX;
};
