#include "serial/CommThreads.h"

#include "serial/CommX.h"
#include "serial/TtyIo.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

int msUntil(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, 1 << 30));
}

int makeEventFd()
{
    int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
    return fd;
}

constexpr short kHangUp = POLLHUP | POLLERR | POLLNVAL;

}  // namespace

// ---------------------------------------------------------------------------
// Common part

TCommThread::~TCommThread()
{
    // Derived destructors stop and join first: Execute must not outlive them.
    Join();
    if (eventFd_ >= 0) ::close(eventFd_);
}

void TCommThread::Start()
{
    eventFd_ = makeEventFd();
    thread_ = std::thread([this] {
        Execute();
        finished_ = true;
    });
}

void TCommThread::Terminate()
{
    terminated_ = true;
    Signal();
}

void TCommThread::Join()
{
    if (thread_.joinable()) thread_.join();
}

void TCommThread::Signal()
{
    if (eventFd_ >= 0) {
        eventfd_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(eventFd_, &one, sizeof one);
    }
}

void TCommThread::Drain()
{
    eventfd_t value;
    [[maybe_unused]] ssize_t n = ::read(eventFd_, &value, sizeof value);
}

void TCommThread::Pause(int ms)
{
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// ---------------------------------------------------------------------------
// Transmit thread

TCommTransThread::~TCommTransThread()
{
    Terminate();
    Join();
}

void TCommTransThread::Terminate()
{
    terminated_ = true;
    {
        // Taking the lock orders the flag before the thread's queue wait.
        std::lock_guard lock(owner_->QueueLock_);
    }
    owner_->queueCv_.notify_all();
    Signal();
}

void TCommTransThread::Execute()
{
    TCustomCommX& c = *owner_;
    for (;;) {
        {
            std::unique_lock lock(c.QueueLock_);
            c.queueCv_.wait(lock, [&] { return !c.queue_.empty() || terminated_.load(); });
        }
        // One batch: every block found in the queue until it is empty.
        bool batch = false;
        for (;;) {
            std::vector<std::uint8_t> block;
            {
                std::lock_guard lock(c.QueueLock_);
                if (c.queue_.empty()) break;
                block = std::move(c.queue_.front());
                c.queue_.pop_front();
            }
            const int size = int(block.size());
            if (!Purging && !terminated_) {
                if (!batch) {
                    batch = true;
                    RtsOn();
                }
                WriteBlock(block.data(), size);
            }
            block = {};
            {
                std::lock_guard lock(c.QueueLock_);
                c.QueuedBytes_ = std::max(0, c.QueuedBytes_ - size);
                if (c.QueuedBlocks_ > 0) --c.QueuedBlocks_;
            }
            c.queueCv_.notify_all();
        }
        if (batch) RtsOff();
        if (terminated_) break;
    }
    Pause(100);
}

void TCommTransThread::WriteBlock(const unsigned char* data, int size)
{
    TCustomCommX& c = *owner_;
    serial::TtyIo& io = *c.io_;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, c.TimeOutTrans()));
    int done = 0;
    while (done < size && !Purging && !terminated_) {
        ssize_t n;
        int err;
        {
            std::lock_guard lock(c.WriteLock_);
            n = io.write(fd_, data + done, size_t(size - done));
            err = errno;
        }
        if (n > 0) {
            done += int(n);
            continue;
        }
        if (n < 0 && err == EINTR) continue;
        if (n < 0 && err != EAGAIN && err != EWOULDBLOCK) {
            // A failed write ends the block; the rest is dropped.
            c.CollectLineErrors(true);
            return;
        }
        // The output queue is full: wait for room until the write time-out.
        const int left = msUntil(deadline);
        if (left <= 0) return;
        pollfd fds[2] = {{fd_, POLLOUT, 0}, {eventFd_, POLLIN, 0}};
        if (io.poll(fds, 2, left) < 0 && errno != EINTR) return;
        if (fds[1].revents & POLLIN) Drain();
        if (fds[0].revents & kHangUp) return;
    }
}

void TCommTransThread::SetRts(bool on)
{
    int bits = TIOCM_RTS;
    owner_->io_->ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits);  // errors ignored
}

void TCommTransThread::RtsOn()
{
    const TCommFlowCtrls mode = owner_->FlowCtrl();
    if (mode != cfcHalfHigh && mode != cfcHalfLow) return;
    Pause(50);
    SetRts(mode == cfcHalfHigh);
    Pause(RtsDelay);
}

void TCommTransThread::RtsOff()
{
    const TCommFlowCtrls mode = owner_->FlowCtrl();
    if (mode != cfcHalfHigh && mode != cfcHalfLow) return;
    // A finished write only means the bytes are in the driver's queue: wait
    // (bounded) until it has put them on the line before turning the line
    // round, or the last bytes of the batch would be cut off.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, owner_->TimeOutTrans()));
    int pending = 0;
    while (!terminated_ && !Purging && owner_->io_->ioctl(fd_, TIOCOUTQ, &pending) == 0 && pending > 0 &&
           msUntil(deadline) > 0)
        Pause(1);
    Pause(RtsDelay);
    SetRts(mode != cfcHalfHigh);
}

// ---------------------------------------------------------------------------
// Receive thread

TCommReceiveThread::~TCommReceiveThread()
{
    Terminate();
    Join();
}

void TCommReceiveThread::WaitForStop()
{
    while (!terminated_) {
        pollfd fd{eventFd_, POLLIN, 0};
        ::poll(&fd, 1, -1);
    }
}

void TCommReceiveThread::Execute()
{
    TCustomCommX& c = *owner_;
    serial::TtyIo& io = *c.io_;
    std::uint64_t lastGeneration = c.generation_.load();
    int waiting = 0;
    std::uint64_t lastMark = c.ArrivalMark(&waiting);
    // Bytes already waiting when the thread starts count as an arrival.
    if (waiting > 0) lastMark = 0;

    while (!terminated_) {
        if (c.ReceiveHeld()) {
            // A reader takes the bytes: leave the port alone until it is
            // done. The reader does not wake this thread when it is (board
            // exchanges follow one another every few ms, and two wake-ups
            // per exchange cost more than the exchange's own); the hold is
            // looked at again every HeldRecheckMs, a stop ends the wait.
            pollfd fd{eventFd_, POLLIN, 0};
            ::poll(&fd, 1, HeldRecheckMs);
            if (terminated_) break;
            if (fd.revents & POLLIN) Drain();
            if (c.ReceiveHeld()) continue;
            // Bytes the reader left behind count as an arrival.
            lastGeneration = c.generation_.load();
            const std::uint64_t mark = c.ArrivalMark(&waiting);
            lastMark = waiting > 0 ? 0 : mark;
        }
        const std::uint64_t generation = c.generation_.load();
        std::uint64_t mark = c.ArrivalMark(&waiting);
        if (generation != lastGeneration) {
            // The input was purged: whatever waits now arrived after it.
            lastGeneration = generation;
            lastMark = waiting > 0 ? 0 : mark;
        } else if (mark < lastMark) {
            lastMark = mark;
        }
        if (mark <= lastMark) {
            // poll is level-triggered: with bytes left unread, do not wait for
            // POLLIN (it would return at once) but look at the count again
            // shortly; hang-ups are reported whatever the events asked for.
            pollfd fds[2] = {{eventFd_, POLLIN, 0}, {fd_, short(waiting > 0 ? 0 : POLLIN), 0}};
            const int rc = io.poll(fds, 2, waiting > 0 ? 5 : -1);
            if (terminated_) break;
            if (fds[0].revents & POLLIN) Drain();
            if (rc < 0 && errno != EINTR) {
                WaitForStop();
                break;
            }
            if (fds[1].revents & kHangUp) {
                // Adapter unplugged or peer gone: no more line events.
                WaitForStop();
                break;
            }
        }

        const int errors = c.TakeLineErrors();
        const bool brk = c.TakeBreak();
        mark = c.ArrivalMark(&waiting);
        const bool arrived = mark > lastMark;
        if (errors != 0) c.HandOff(TCustomCommX::HandoffKind::Error, errors);
        if (brk) c.HandOff(TCustomCommX::HandoffKind::Break, 0x40 | (arrived ? 0x01 : 0) | (errors ? 0x80 : 0));
        // Bytes that come while a reader holds the port are its own.
        if (arrived && !c.ReceiveHeld()) {
            // The mark taken before the hand-off: bytes that arrive while the
            // user-interface thread handles it give one more notification.
            lastMark = mark;
            c.HandOff(TCustomCommX::HandoffKind::Receive, 0);
        }
    }
    Pause(100);
}
