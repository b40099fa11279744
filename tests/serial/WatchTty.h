#pragma once
// A tty layer for tests: the real system calls, plus a log of the RTS changes
// and writes the component makes (with the thread that made each), line-error
// counters and a driver's serial settings (low latency) a pseudo-terminal does
// not keep, and a line that can be stalled or made to fail writes.

#include "serial/TtyIo.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <linux/serial.h>
#include <sys/ioctl.h>

class WatchTty : public serial::TtyIo {
public:
    enum Kind { RtsUp, RtsDown, Write };
    struct Event {
        Kind kind;
        int size;
        std::chrono::steady_clock::time_point at;
        std::thread::id thread;
    };

    std::atomic<bool> stall{false};       // writes find no room
    std::atomic<int> failWrites{0};       // the next n writes fail with EIO
    std::atomic<int> failedWrites{0};     // writes that failed so
    std::atomic<bool> hasCounters{false};  // answer TIOCGICOUNT
    std::atomic<int> overrun{0}, parity{0}, frame{0}, brk{0};
    // TIOCGSERIAL/TIOCSSERIAL: a driver with serial settings; one that
    // refuses the set, or takes it without changing anything.
    std::atomic<bool> hasSerialInfo{false}, refuseSerialSet{false}, ignoreSerialSet{false};
    std::atomic<int> serialFlags{0};
    std::atomic<int> serialSets{0};
    // Waits without a time limit so far: the receive thread's wait for a
    // line event (the only such wait of the component).
    std::atomic<int> endlessPolls{0};

    std::vector<Event> events() const
    {
        std::lock_guard lock(mx_);
        return events_;
    }
    void clear()
    {
        std::lock_guard lock(mx_);
        events_.clear();
    }

    ssize_t write(int fd, const void* buf, size_t count) override
    {
        if (failWrites.load() > 0) {
            --failWrites;
            ++failedWrites;
            errno = EIO;
            return -1;
        }
        if (stall) {
            errno = EAGAIN;
            return -1;
        }
        log(Write, int(count));
        return serial::TtyIo::write(fd, buf, count);
    }

    int poll(struct pollfd* fds, nfds_t n, int timeoutMs) override
    {
        if (timeoutMs < 0) ++endlessPolls;
        if (stall)
            for (nfds_t i = 0; i < n; ++i) fds[i].events &= short(~POLLOUT);
        return serial::TtyIo::poll(fds, n, timeoutMs);
    }

    int ioctl(int fd, unsigned long request, void* arg) override
    {
        if ((request == TIOCMBIS || request == TIOCMBIC) && arg && (*static_cast<int*>(arg) & TIOCM_RTS))
            log(request == TIOCMBIS ? RtsUp : RtsDown, 0);
        if (request == TIOCGICOUNT && hasCounters) {
            auto* ic = static_cast<serial_icounter_struct*>(arg);
            *ic = serial_icounter_struct{};
            ic->overrun = overrun;
            ic->parity = parity;
            ic->frame = frame;
            ic->brk = brk;
            return 0;
        }
        if (request == TIOCGSERIAL && hasSerialInfo) {
            auto* info = static_cast<serial_struct*>(arg);
            *info = serial_struct{};
            info->flags = serialFlags;
            return 0;
        }
        if (request == TIOCSSERIAL && hasSerialInfo) {
            ++serialSets;
            if (refuseSerialSet) {
                errno = EPERM;
                return -1;
            }
            if (!ignoreSerialSet) serialFlags = static_cast<const serial_struct*>(arg)->flags;
            return 0;
        }
        return serial::TtyIo::ioctl(fd, request, arg);
    }

private:
    void log(Kind kind, int size)
    {
        std::lock_guard lock(mx_);
        events_.push_back({kind, size, std::chrono::steady_clock::now(), std::this_thread::get_id()});
    }

    mutable std::mutex mx_;
    std::vector<Event> events_;
};
