#include "serial/CommX.h"

#include "serial/CommThreads.h"
#include "serial/TtyIo.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <linux/serial.h>
#include <linux/tty_flags.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

const char* const kMsgAlreadyOpen = "ポートは、すでにオープンされています";
const char* const kMsgOpenFailed = "ポートをオープンできませんでした";
const char* const kMsgTransThread = "送信用スレッドを生成できませんでした";
const char* const kMsgReceiveThread = "受信用スレッドを生成できませんでした";
const char* const kMsgBitRate = "通信速度の設定でエラーが発生しました";
const char* const kMsgCharSize = "通信ビット数の設定でエラーが発生しました";
const char* const kMsgParity = "通信パリティチェックの設定でエラーが発生しました";
const char* const kMsgStopBit = "通信ストップビット数の設定でエラーが発生しました";
const char* const kMsgFlowCtrl = "通信フロー制御の設定で失敗しました";
const char* const kMsgTimeOuts = "通信タイムアウト時間の設定で失敗しました";
const char* const kMsgXonChar = "Ｘｏｎ文字の設定でエラーが発生しました";
const char* const kMsgXoffChar = "Ｘｏｆｆ文字の設定でエラーが発生しました";
const char* const kMsgBufLens = "通信用ポートのバッファを準備できませんでした";

// Bits of the flags word.
constexpr std::uint32_t fBinary = 0x0001;
constexpr std::uint32_t fParity = 0x0002;
constexpr std::uint32_t fOutxCtsFlow = 0x0004;
constexpr std::uint32_t fOutxDsrFlow = 0x0008;
constexpr std::uint32_t fDtrControlMask = 0x0030;
constexpr std::uint32_t DTR_CONTROL_ENABLE = 0x0010;
constexpr std::uint32_t DTR_CONTROL_HANDSHAKE = 0x0020;
constexpr std::uint32_t fOutX = 0x0100;
constexpr std::uint32_t fInX = 0x0200;
constexpr std::uint32_t fRtsControlMask = 0x3000;
constexpr std::uint32_t RTS_CONTROL_ENABLE = 0x1000;
constexpr std::uint32_t RTS_CONTROL_HANDSHAKE = 0x2000;

struct Speed {
    std::uint32_t rate;
    speed_t code;
};
constexpr Speed kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

bool speedCode(std::uint32_t rate, speed_t& code)
{
    for (const Speed& s : kSpeeds)
        if (s.rate == rate) {
            code = s.code;
            return true;
        }
    return false;
}

std::uint32_t speedRate(speed_t code)
{
    for (const Speed& s : kSpeeds)
        if (s.code == code) return s.rate;
    return 0;
}

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A read serves the event queue at most this often.
constexpr auto kPumpInterval = std::chrono::milliseconds(5);
// ... and only while at least this much time is left before its bytes can
// have come, so that the pump is over before they are there.
constexpr auto kPumpMargin = std::chrono::milliseconds(1);

// The line settings of an image, on top of the port's termios at open.
// False when a tty cannot give them.
bool imageToTermios(const TCommDcb& d, struct termios& t)
{
    speed_t code;
    if (!speedCode(d.BaudRate, code)) return false;
    // Raw: no character is changed or eaten (CR, LF, XON, XOFF, ^C pass).
    cfmakeraw(&t);
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK | IGNBRK | BRKINT | ISTRIP);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CMSPAR);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (cfsetispeed(&t, code) != 0 || cfsetospeed(&t, code) != 0) return false;
    switch (d.ByteSize) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    case 8: t.c_cflag |= CS8; break;
    default: return false;
    }
    switch (d.Parity) {
    case 0: break;
    case 1: t.c_cflag |= PARENB | PARODD; break;
    case 2: t.c_cflag |= PARENB; break;
    default: return false;
    }
    if (d.Parity != 0 && (d.Flags & fParity)) t.c_iflag |= INPCK;
    switch (d.StopBits) {
    case 0: break;
    case 1:  // one and a half: what the drivers give for CSTOPB with 5 data bits
    case 2: t.c_cflag |= CSTOPB; break;
    default: return false;
    }
    // DSR output flow and DTR handshake have no termios form.
    if ((d.Flags & fOutxDsrFlow) || (d.Flags & fDtrControlMask) == DTR_CONTROL_HANDSHAKE) return false;
    if ((d.Flags & fOutxCtsFlow) || (d.Flags & fRtsControlMask) == RTS_CONTROL_HANDSHAKE) t.c_cflag |= CRTSCTS;
    if (d.Flags & fOutX) t.c_iflag |= IXON;
    if (d.Flags & fInX) t.c_iflag |= IXOFF;
    t.c_cc[VSTART] = cc_t(d.XonChar);
    t.c_cc[VSTOP] = cc_t(d.XoffChar);
    return true;
}

}  // namespace

// The hidden window: a QObject on the user-interface thread that receives
// the worker threads' wake-ups.
class TCommHandoffWindow : public QObject {
public:
    using QObject::QObject;
};

ECommError::ECommError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}

static ECommError commError(const char* message) { return ECommError(QString::fromUtf8(message)); }

TCustomCommX::TCustomCommX(QObject* owner) : QObject(owner), io_(&serial::TtyIo::system())
{
    uiWakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    window_ = new TCommHandoffWindow(this);
    if (uiWakeFd_ >= 0) {
        // The workers' wake-up: a write to the eventfd, seen by the event
        // loop of the user-interface thread (and by Read's poll).
        auto* notifier = new QSocketNotifier(qintptr(uiWakeFd_), QSocketNotifier::Read, window_);
        QObject::connect(notifier, &QSocketNotifier::activated, window_, [this] { ServeHandoffs(); });
    }
}

TCustomCommX::~TCustomCommX()
{
    Close();
    delete window_;
    window_ = nullptr;
    if (uiWakeFd_ >= 0) ::close(uiWakeFd_);
}

// ---------------------------------------------------------------------------
// Port resolver and system-call layer

void TCustomCommX::SetPortResolver(TPortResolver resolver) { resolver_ = std::move(resolver); }

QString TCustomCommX::DefaultPortPath(int portNo) { return QStringLiteral("/dev/ttyUSB%1").arg(portNo - 1); }

QString TCustomCommX::PortPath() const { return resolver_ ? resolver_(portNo_) : DefaultPortPath(portNo_); }

void TCustomCommX::SetTtyIo(serial::TtyIo* io)
{
    if (!IsOpen()) io_ = io ? io : &serial::TtyIo::system();
}

// ---------------------------------------------------------------------------
// Open and Close

QString TCustomCommX::OpenFailureText(const QString& device, int error)
{
    if (device.isEmpty()) return QStringLiteral("デバイスの指定がありません");
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO: return device + QStringLiteral(" がありません");
    case EACCES:
    case EPERM:
        return device + QStringLiteral(" を使う権限がありません（ユーザーを dialout グループに加えて、"
                                       "ログインし直してください）");
    case EBUSY:
    case EWOULDBLOCK: return device + QStringLiteral(" は他のプログラムが使用中です");
    case ENOTTY: return device + QStringLiteral(" はシリアルポートではありません");
    default: return device + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
    }
}

void TCustomCommX::Open()
{
    if (IsOpen()) throw commError(kMsgAlreadyOpen);
    openFailure_.clear();

    const QString device = PortPath();
    const QByteArray path = QFile::encodeName(device);
    // Remembers why the port cannot be used, then raises.
    const auto fail = [&](int error) {
        openFailure_ = OpenFailureText(device, error);
        return commError(kMsgOpenFailed);
    };
    const int fd = path.isEmpty() ? -1 : io_->open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw fail(errno);
    struct termios tios {};
    // Only a tty will do; and only one user at a time. flock first: it also
    // holds for privileged users, whom TIOCEXCL lets through, and it must not
    // touch the exclusive flag of a port that someone else has open.
    if (io_->tcgetattr(fd, &tios) != 0 || io_->flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        io_->close(fd);
        throw fail(error);
    }
    io_->ioctl(fd, TIOCEXCL, nullptr);
    AskLowLatency(fd);

    fd_ = fd;
    lineFreeAt_ = {};
    baseTios_ = tios;
    ++generation_;
    ++session_;
    consumed_ = 0;
    {
        std::lock_guard lock(QueueLock_);
        queue_.clear();
        QueuedBytes_ = 0;
        QueuedBlocks_ = 0;
    }
    {
        std::lock_guard lock(handoffMx_);
        dropHandoffs_ = false;
    }
    closing_ = false;

    try {
        ApplyBufLens();
        io_->tcflush(fd_, TCOFLUSH);
        io_->tcflush(fd_, TCIFLUSH);

        // The image as the driver has it.
        dcb_ = TCommDcb{};
        dcb_.BaudRate = speedRate(cfgetospeed(&tios));
        dcb_.Flags = fBinary | ((tios.c_cflag & CRTSCTS) ? (fOutxCtsFlow | RTS_CONTROL_HANDSHAKE) : 0);
        dcb_.ByteSize = std::uint8_t((tios.c_cflag & CSIZE) == CS5 ? 5 : (tios.c_cflag & CSIZE) == CS6 ? 6
                                     : (tios.c_cflag & CSIZE) == CS7 ? 7 : 8);
        dcb_.Parity = std::uint8_t(!(tios.c_cflag & PARENB) ? 0 : (tios.c_cflag & PARODD) ? 1 : 2);
        dcb_.StopBits = std::uint8_t((tios.c_cflag & CSTOPB) ? 2 : 0);
        dcb_.XonChar = char(tios.c_cc[VSTART]);
        dcb_.XoffChar = char(tios.c_cc[VSTOP]);
        {
            std::lock_guard lock(countsMx_);
            LineCounts counts;
            ReadCounts(counts);
            errorBase_ = counts;
            breakBase_ = counts;
        }

        SetBitRate(bitRate_);
        SetCharSize(charSize_);
        SetParityBit(parityBit_);
        SetStopBit(stopBit_);
        SetFlowCtrl(flowCtrl_);
        ApplyTimeOuts();
        SetXonChar(xonChar_);
        SetXoffChar(xoffChar_);

        StartThreads();
        pause(100);
    } catch (const ECommError& e) {
        // A line setting the device refuses, or a thread that did not start.
        openFailure_ = device + QStringLiteral(": ") + e.Message();
        Close();
        throw;
    } catch (...) {
        Close();
        throw;
    }
}

void TCustomCommX::StartThreads()
{
    trans_.reset();
    recv_.reset();
    try {
        trans_ = std::make_unique<TCommTransThread>(this, fd_);
        trans_->RtsDelay = RtsDelayFor(bitRate_);
        trans_->Start();
    } catch (const std::exception&) {
        throw commError(kMsgTransThread);
    }
    try {
        recv_ = std::make_unique<TCommReceiveThread>(this, fd_);
        recv_->Start();
    } catch (const std::exception&) {
        throw commError(kMsgReceiveThread);
    }
}

void TCustomCommX::StopThreads()
{
    if (trans_) trans_->Terminate();
    if (recv_) recv_->Terminate();
    // The threads may be caught in a hand-off: keep serving (and so dropping)
    // them until both have ended.
    while ((trans_ && !trans_->Finished()) || (recv_ && !recv_->Finished())) PauseServing(2);
    if (trans_) trans_->Join();
    if (recv_) recv_->Join();
    trans_.reset();
    recv_.reset();
}

void TCustomCommX::Close()
{
    if (!IsOpen() || closing_) return;
    // From here on, hand-offs are dropped: no handler runs during Close.
    closing_ = true;
    {
        std::lock_guard lock(handoffMx_);
        dropHandoffs_ = true;
    }
    handoffCv_.notify_all();

    SetDTR(false);
    SetRTS(false);
    PurgeTrans();
    PurgeReceive();
    pause(100);

    StopThreads();
    {
        std::lock_guard lock(QueueLock_);
        queue_.clear();
        QueuedBytes_ = 0;
        QueuedBlocks_ = 0;
    }
    {
        std::lock_guard lock(handoffMx_);
        handoffs_.clear();
    }

    io_->ioctl(fd_, TIOCNXCL, nullptr);
    io_->flock(fd_, LOCK_UN);
    io_->close(fd_);
    fd_ = -1;
    ++generation_;
    pause(200);
    closing_ = false;
}

// ---------------------------------------------------------------------------
// Writing

bool TCustomCommX::Write(const void* buffer, int size)
{
    if (size == 0) return true;
    if (!buffer || size < 0) return false;
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    const std::uint64_t session = session_;
    if (!IsOpen() || !trans_ || trans_->Finished()) return false;
    NoteSent(size);
    int left = size;

    // The direct road: one block, nothing queued before it, no RTS to turn
    // round it. What the driver does not take goes to the thread.
    const TCommFlowCtrls mode = flowCtrl_;
    if (size <= std::max(1, bufLenTrans_) && mode != cfcHalfHigh && mode != cfcHalfLow && !trans_->Purging) {
        bool idle;
        {
            std::lock_guard lock(QueueLock_);
            idle = QueuedBlocks_ == 0;
        }
        if (idle) {
            int done = 0;
            bool failed = false;
            {
                std::lock_guard lock(WriteLock_);
                while (done < size) {
                    const ssize_t n = io_->write(fd_, p + done, size_t(size - done));
                    const int err = errno;
                    if (n > 0) {
                        done += int(n);
                        continue;
                    }
                    if (n < 0 && err == EINTR) continue;
                    failed = n < 0 && err != EAGAIN && err != EWOULDBLOCK;
                    break;
                }
            }
            if (failed) {
                // As in the thread: a failed write ends the block.
                CollectLineErrors(false);
                return true;
            }
            p += done;
            left -= done;
        }
    }

    while (left > 0) {
        if (!IsOpen() || !trans_ || trans_->Finished() || session_ != session) return false;
        const int chunk = std::min(std::max(1, bufLenTrans_), left);
        {
            std::unique_lock lock(QueueLock_);
            if (QueuedBlocks_ < MaxQueuedBlocks) {
                try {
                    queue_.emplace_back(p, p + chunk);
                } catch (const std::bad_alloc&) {
                    return false;
                }
                // Counted together with the hand-over, under the same lock.
                QueuedBytes_ += chunk;
                ++QueuedBlocks_;
                lock.unlock();
                queueCv_.notify_all();
                p += chunk;
                left -= chunk;
                continue;
            }
        }
        // The queue is full: keep the user interface alive until a block leaves.
        PumpEvents();
        std::unique_lock lock(QueueLock_);
        queueCv_.wait_for(lock, std::chrono::milliseconds(1), [&] { return QueuedBlocks_ < MaxQueuedBlocks; });
    }
    return true;
}

std::chrono::nanoseconds TCustomCommX::CharTime() const
{
    // Start bit, data bits, parity bit, stop bits (one and a half taken as two).
    const int bits = 1 + std::clamp(charSize_, 5, 8) + (parityBit_ != cpbNone ? 1 : 0) + (stopBit_ == csb1 ? 1 : 2);
    return std::chrono::nanoseconds(1000000000LL * bits / std::max(1, bitRate_));
}

void TCustomCommX::NoteSent(int bytes)
{
    lineFreeAt_ = std::max(Clock::now(), lineFreeAt_) + CharTime() * bytes;
}

bool TCustomCommX::SendByte(std::uint8_t byte) { return Write(&byte, 1); }

bool TCustomCommX::SendString(const QByteArray& bytes)
{
    if (bytes.isEmpty()) return true;
    return Write(bytes.constData(), int(bytes.size()));
}

void TCustomCommX::PurgeTrans()
{
    if (!IsOpen()) return;
    lineFreeAt_ = Clock::now();
    if (!trans_) {
        std::lock_guard lock(WriteLock_);
        io_->tcflush(fd_, TCOFLUSH);
        return;
    }
    trans_->Purging = true;
    {
        // Blocks that still wait are freed here; only the block in flight is
        // left to the thread, which gives it up as soon as it sees Purging.
        std::lock_guard lock(QueueLock_);
        for (const auto& block : queue_) {
            QueuedBytes_ = std::max(0, QueuedBytes_ - int(block.size()));
            if (QueuedBlocks_ > 0) --QueuedBlocks_;
        }
        queue_.clear();
    }
    queueCv_.notify_all();
    trans_->Wake();

    const std::uint64_t session = session_;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, TimeOutTrans()) + 1000);
    for (;;) {
        {
            std::lock_guard lock(WriteLock_);
            io_->tcflush(fd_, TCOFLUSH);
        }
        {
            std::unique_lock lock(QueueLock_);
            queueCv_.wait_for(lock, std::chrono::milliseconds(1), [&] { return QueuedBytes_ == 0; });
            if (QueuedBytes_ == 0) break;
        }
        if (Clock::now() >= deadline) break;
        ServeHandoffs();
        if (session_ != session || !trans_) return;  // closed by a handler meanwhile
    }
    trans_->Purging = false;
}

// ---------------------------------------------------------------------------
// Reading

class TCustomCommX::ReadingScope {
public:
    explicit ReadingScope(TCustomCommX& comm) : comm_(comm)
    {
        comm_.reading_ = true;
        comm_.HoldReceive();
    }
    ~ReadingScope()
    {
        comm_.reading_ = false;
        comm_.ReleaseReceive();
    }
    ReadingScope(const ReadingScope&) = delete;
    ReadingScope& operator=(const ReadingScope&) = delete;

private:
    TCustomCommX& comm_;
};

int TCustomCommX::Read(void* buffer, int size)
{
    if (!IsOpen() || !recv_ || !buffer || size < 0) return -1;
    if (reading_) return -1;  // a handler called from a pending read
    if (size == 0) return 0;
    const ReadingScope reading(*this);

    auto* p = static_cast<std::uint8_t*>(buffer);
    const std::uint64_t generation = generation_;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeOutReceive_));
    const auto charTime = CharTime();
    // A purge, close or reopen meanwhile ends the read; the descriptor may
    // belong to another port by now.
    auto gone = [&] { return !IsOpen() || !recv_ || generation_ != generation; };
    int got = 0;
    bool hungUp = false;
    for (;;) {
        const ssize_t n = io_->read(fd_, p + got, size_t(size - got));
        const int err = errno;
        if (n > 0) {
            got += int(n);
            consumed_ += std::uint64_t(n);
            if (got == size) return got;
            continue;
        }
        if (n < 0 && err == EINTR) continue;
        if ((n < 0 && err != EAGAIN && err != EWOULDBLOCK) || hungUp) {
            CollectLineErrors(false);
            return -1;
        }
        auto now = Clock::now();
        if (now >= deadline) return got;

        // The missing bytes cannot all be there before our own bytes have
        // left the line and theirs have come. Until shortly before then the
        // read serves the event queue and sleeps without watching the port.
        const auto due = std::max(now, lineFreeAt_) + charTime * (size - got);
        const auto watchFrom = std::min(due - 2 * charTime, deadline);
        while (now < watchFrom) {
            if (now + kPumpMargin < watchFrom && now >= lastPump_ + kPumpInterval) {
                lastPump_ = now;
                PumpEvents();
            } else {
                SleepServing(now + kPumpMargin < watchFrom ? std::min(watchFrom, lastPump_ + kPumpInterval)
                                                           : watchFrom);
            }
            if (gone()) return -1;
            now = Clock::now();
        }

        // Now the port itself; should the bytes be late, the user interface
        // is served every few milliseconds meanwhile.
        const int left = int(std::clamp<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now + std::chrono::microseconds(999))
                .count(),
            0, 1 << 30));
        pollfd fds[2] = {{fd_, POLLIN, 0}, {uiWakeFd_, POLLIN, 0}};
        io_->poll(fds, 2, std::min(left, int(kPumpInterval.count())));
        hungUp = (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        if (fds[1].revents & POLLIN) ServeHandoffs();
        now = Clock::now();
        if (!(fds[0].revents & POLLIN) && now >= lastPump_ + kPumpInterval) {
            lastPump_ = now;
            PumpEvents();
        }
        if (gone()) return -1;
    }
}

int TCustomCommX::Linger(int ms)
{
    if (!IsOpen() || !recv_ || reading_) return -1;
    const ReadingScope reading(*this);

    const std::uint64_t generation = generation_;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, ms));
    auto gone = [&] { return !IsOpen() || !recv_ || generation_ != generation; };
    for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
        if (now >= lastPump_ + kPumpInterval) {
            lastPump_ = now;
            PumpEvents();
        } else {
            SleepServing(std::min(deadline, lastPump_ + kPumpInterval));
        }
        if (gone()) return -1;
    }
    return ReceiveCount();
}

void TCustomCommX::SleepServing(Clock::time_point until)
{
    const auto now = Clock::now();
    if (now >= until) return;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(until - now).count();
    const timespec ts{time_t(ns / 1000000000LL), long(ns % 1000000000LL)};
    pollfd fd{uiWakeFd_, POLLIN, 0};
    if (::ppoll(&fd, uiWakeFd_ >= 0 ? 1 : 0, &ts, nullptr) > 0) ServeHandoffs();
}

void TCustomCommX::HoldReceive() { ++holds_; }

void TCustomCommX::ReleaseReceive() { --holds_; }

void TCustomCommX::AskLowLatency(int fd)
{
    // USB serial adapters keep received bytes up to 16 ms before passing
    // them on; a board exchange would wait for that twice. A pseudo-terminal
    // and many drivers have no such setting: then nothing is changed.
    lowLatency_ = false;
    struct serial_struct info {};
    if (io_->ioctl(fd, TIOCGSERIAL, &info) != 0) return;
    if (!(info.flags & ASYNC_LOW_LATENCY)) {
        info.flags |= ASYNC_LOW_LATENCY;
        if (io_->ioctl(fd, TIOCSSERIAL, &info) != 0 || io_->ioctl(fd, TIOCGSERIAL, &info) != 0) return;
    }
    lowLatency_ = (info.flags & ASYNC_LOW_LATENCY) != 0;
}

void TCustomCommX::PurgeReceive()
{
    if (!IsOpen()) return;
    io_->tcflush(fd_, TCIFLUSH);
    ++generation_;
}

int TCustomCommX::ReceiveCount()
{
    if (!IsOpen()) return 0;
    int n = 0;
    if (io_->ioctl(fd_, FIONREAD, &n) != 0) return 0;
    return std::max(0, n);
}

std::uint64_t TCustomCommX::ArrivalMark(int* waiting)
{
    // consumed_ first: a read between the two loads can only make the mark
    // smaller, giving a spare notification rather than a lost one.
    const std::uint64_t consumed = consumed_.load();
    int n = 0;
    if (io_->ioctl(fd_, FIONREAD, &n) != 0 || n < 0) n = 0;
    if (waiting) *waiting = n;
    return consumed + std::uint64_t(n);
}

void TCustomCommX::SetRTS(bool on)
{
    if (!IsOpen()) return;
    int bits = TIOCM_RTS;
    io_->ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits);  // a pseudo-terminal has no modem lines
}

void TCustomCommX::SetDTR(bool on)
{
    if (!IsOpen()) return;
    int bits = TIOCM_DTR;
    io_->ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits);
}

// ---------------------------------------------------------------------------
// Line errors

bool TCustomCommX::ReadCounts(LineCounts& counts)
{
    struct serial_icounter_struct ic {};
    if (fd_ < 0 || io_->ioctl(fd_, TIOCGICOUNT, &ic) != 0) return false;
    counts.frame = std::uint32_t(ic.frame);
    counts.overrun = std::uint32_t(ic.overrun);
    counts.parity = std::uint32_t(ic.parity);
    counts.brk = std::uint32_t(ic.brk);
    return true;
}

int TCustomCommX::TakeLineErrors()
{
    std::lock_guard lock(countsMx_);
    LineCounts now;
    if (!ReadCounts(now)) return 0;
    int bits = 0;
    if (now.overrun != errorBase_.overrun) bits |= CE_OVERRUN;
    if (now.parity != errorBase_.parity) bits |= CE_RXPARITY;
    if (now.frame != errorBase_.frame) bits |= CE_FRAME;
    errorBase_ = now;
    return bits;
}

bool TCustomCommX::TakeBreak()
{
    std::lock_guard lock(countsMx_);
    LineCounts now;
    if (!ReadCounts(now)) return false;
    const bool brk = now.brk != breakBase_.brk;
    breakBase_ = now;
    return brk;
}

void TCustomCommX::CollectLineErrors(bool fromWorker)
{
    const int bits = TakeLineErrors();
    if (bits == 0) return;
    if (fromWorker)
        HandOff(HandoffKind::Error, bits);
    else
        DoError(bits);  // on the user-interface thread the hand-off is a direct call
}

// ---------------------------------------------------------------------------
// Hand-off to the user-interface thread

bool TCustomCommX::HandOff(HandoffKind kind, int lparam)
{
    auto entry = std::make_shared<HandoffEntry>(HandoffEntry{kind, lparam});
    std::unique_lock lock(handoffMx_);
    if (dropHandoffs_) return false;
    handoffs_.push_back(entry);
    lock.unlock();

    if (uiWakeFd_ >= 0) {
        eventfd_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(uiWakeFd_, &one, sizeof one);
    } else {
        QMetaObject::invokeMethod(window_, [this] { ServeHandoffs(); }, Qt::QueuedConnection);
    }

    lock.lock();
    handoffCv_.wait(lock, [&] { return entry->done || dropHandoffs_; });
    if (!entry->done) {
        auto it = std::find(handoffs_.begin(), handoffs_.end(), entry);
        if (it != handoffs_.end()) handoffs_.erase(it);
    }
    return entry->done;
}

void TCustomCommX::ServeHandoffs()
{
    if (uiWakeFd_ >= 0) {
        eventfd_t value;
        [[maybe_unused]] ssize_t n = ::read(uiWakeFd_, &value, sizeof value);
    }
    for (;;) {
        std::shared_ptr<HandoffEntry> entry;
        {
            std::lock_guard lock(handoffMx_);
            if (handoffs_.empty()) return;
            entry = handoffs_.front();
            handoffs_.pop_front();
        }
        WndProc(entry->kind, entry->lparam);
        {
            std::lock_guard lock(handoffMx_);
            entry->done = true;
        }
        handoffCv_.notify_all();
    }
}

void TCustomCommX::WndProc(HandoffKind kind, int lparam)
{
    // Handlers are user code: nothing they throw may reach the event loop or
    // leave the worker waiting.
    try {
        switch (kind) {
        case HandoffKind::Receive: DoReceive(); break;
        case HandoffKind::Break: DoBreak(); break;
        case HandoffKind::Error: DoError(lparam); break;
        }
    } catch (const std::exception& e) {
        qWarning("serial port event handler failed: %s", e.what());
    } catch (...) {
        qWarning("serial port event handler failed");
    }
}

void TCustomCommX::DoReceive()
{
    if (!IsOpen() || closing_ || !OnReceive) return;
    const int n = ReceiveCount();
    if (n != 0) OnReceive(this, n);
}

void TCustomCommX::DoBreak()
{
    if (!IsOpen() || closing_ || !OnBreak) return;
    OnBreak(this);
}

void TCustomCommX::DoError(int errorState)
{
    if (!IsOpen() || closing_ || !OnError) return;
    OnError(this, errorState);
}

void TCustomCommX::PumpEvents()
{
    ServeHandoffs();
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) QCoreApplication::processEvents();
}

void TCustomCommX::PauseServing(int ms)
{
    ServeHandoffs();
    pollfd fd{uiWakeFd_, POLLIN, 0};
    ::poll(&fd, 1, ms);
    ServeHandoffs();
}

// ---------------------------------------------------------------------------
// Line settings

void TCustomCommX::PatchImage(const std::function<void(TCommDcb&)>& patch, const char* message)
{
    if (!IsOpen()) return;
    TCommDcb image = dcb_;
    patch(image);
    WriteImage(image, message);
}

void TCustomCommX::WriteImage(const TCommDcb& image, const char* message)
{
    struct termios t = baseTios_;
    if (!imageToTermios(image, t) || io_->tcsetattr(fd_, TCSANOW, &t) != 0) throw commError(message);
    // tcsetattr succeeds when any part was taken: check that the speed and
    // the character frame were.
    struct termios now {};
    constexpr tcflag_t frame = CSIZE | PARENB | PARODD | CSTOPB;
    if (io_->tcgetattr(fd_, &now) == 0 &&
        (cfgetospeed(&now) != cfgetospeed(&t) || (now.c_cflag & frame) != (t.c_cflag & frame)))
        throw commError(message);
    dcb_ = image;
    // The modem lines the flags word fixes (a pseudo-terminal has none).
    int dtr = TIOCM_DTR, rts = TIOCM_RTS;
    if ((image.Flags & fDtrControlMask) == DTR_CONTROL_ENABLE) io_->ioctl(fd_, TIOCMBIS, &dtr);
    if ((image.Flags & fDtrControlMask) == 0) io_->ioctl(fd_, TIOCMBIC, &dtr);
    if ((image.Flags & fRtsControlMask) == RTS_CONTROL_ENABLE) io_->ioctl(fd_, TIOCMBIS, &rts);
    if ((image.Flags & fRtsControlMask) == 0) io_->ioctl(fd_, TIOCMBIC, &rts);
}

std::uint32_t TCustomCommX::FlowFlags(TCommFlowCtrls mode)
{
    switch (mode) {
    case cfcRtsCts: return 0x2017;
    case cfcDtrDsr: return 0x102B;
    case cfcXonXoff: return 0x1313;
    case cfcHalfHigh: return 0x0013;
    case cfcHalfLow:
    case cfcNone: return 0x1013;
    }
    return 0x1013;
}

int TCustomCommX::RtsDelayFor(int bitRate) { return 1000 / std::max(1, bitRate / 10) + 1; }

int TCustomCommX::rtsDelay() const { return trans_ ? trans_->RtsDelay.load() : 0; }

int TCustomCommX::queuedBytes() const
{
    std::lock_guard lock(QueueLock_);
    return QueuedBytes_;
}

int TCustomCommX::queuedBlocks() const
{
    std::lock_guard lock(QueueLock_);
    return QueuedBlocks_;
}

void TCustomCommX::ApplyFlowCtrl()
{
    TCommDcb image = dcb_;
    image.Flags = FlowFlags(flowCtrl_) | fBinary | fParity;
    const auto limit = std::uint16_t(std::clamp(bufLenReceive_ / 4, 0, 0xFFFF));
    image.XonLim = limit;
    image.XoffLim = limit;
    WriteImage(image, kMsgFlowCtrl);
}

void TCustomCommX::ApplyBufLens()
{
    // The tty's queues have a fixed size; what matters is that both lengths
    // are usable (the output length is the largest block Write hands over).
    if (bufLenTrans_ < 1 || bufLenReceive_ < 1) throw commError(kMsgBufLens);
}

void TCustomCommX::ApplyTimeOuts()
{
    // Both time-outs are kept by the component itself (Read's wait, the
    // transmit thread's write time-out); only a negative one is refused.
    if (IsOpen() && (timeOutReceive_ < 0 || timeOutTrans_ < 0)) throw commError(kMsgTimeOuts);
}

void TCustomCommX::SetPortNo(int value)
{
    portNo_ = value;
    if (!IsOpen()) return;
    Close();
    Open();
}

void TCustomCommX::SetBitRate(int value)
{
    bitRate_ = value;
    PatchImage([&](TCommDcb& image) { image.BaudRate = std::uint32_t(std::max(0, value)); }, kMsgBitRate);
    if (trans_) trans_->RtsDelay = RtsDelayFor(value);
}

void TCustomCommX::SetCharSize(int value)
{
    charSize_ = value;
    PatchImage([&](TCommDcb& image) { image.ByteSize = std::uint8_t(std::clamp(value, 0, 255)); }, kMsgCharSize);
}

void TCustomCommX::SetParityBit(TCommParityBits value)
{
    parityBit_ = value;
    PatchImage([&](TCommDcb& image) { image.Parity = std::uint8_t(value); }, kMsgParity);
}

void TCustomCommX::SetStopBit(TCommStopBits value)
{
    stopBit_ = value;
    PatchImage([&](TCommDcb& image) { image.StopBits = std::uint8_t(value); }, kMsgStopBit);
}

void TCustomCommX::SetFlowCtrl(TCommFlowCtrls value)
{
    flowCtrl_ = value;
    if (IsOpen()) ApplyFlowCtrl();
}

void TCustomCommX::SetTimeOutTrans(int ms)
{
    timeOutTrans_ = ms;
    ApplyTimeOuts();
}

void TCustomCommX::SetTimeOutReceive(int ms)
{
    timeOutReceive_ = ms;
    ApplyTimeOuts();
}

void TCustomCommX::SetXonChar(char value)
{
    xonChar_ = value;
    PatchImage([&](TCommDcb& image) { image.XonChar = value; }, kMsgXonChar);
}

void TCustomCommX::SetXoffChar(char value)
{
    xoffChar_ = value;
    PatchImage([&](TCommDcb& image) { image.XoffChar = value; }, kMsgXoffChar);
}

void TCustomCommX::SetBufLenTrans(int value)
{
    bufLenTrans_ = value;
    if (IsOpen()) ApplyBufLens();
}

void TCustomCommX::SetBufLenReceive(int value)
{
    bufLenReceive_ = value;
    if (!IsOpen()) return;
    ApplyBufLens();
    ApplyFlowCtrl();
}
