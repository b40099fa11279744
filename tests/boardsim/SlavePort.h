// The program's end of the simulator's line for tests: plain POSIX reads and
// writes on the pseudo-terminal's slave side.
#pragma once

#include "boardsim/BoardSim.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <termios.h>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace boardsim::test {

class SlavePort {
public:
    explicit SlavePort(const std::string& path)
    {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) throw std::runtime_error("cannot open " + path);
    }
    ~SlavePort() { close(); }
    SlavePort(const SlavePort&) = delete;
    SlavePort& operator=(const SlavePort&) = delete;

    void close()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd() const { return fd_; }

    void send(const Bytes& b)
    {
        std::size_t done = 0;
        while (done < b.size()) {
            const ssize_t n = ::write(fd_, b.data() + done, b.size() - done);
            if (n > 0) done += static_cast<std::size_t>(n);
            else {
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, 100);
            }
        }
    }

    // Reads until n bytes came or the time-out passed since the call.
    Bytes read(std::size_t n, int timeoutMs = 10000)
    {
        Bytes out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < n) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            if (p.revents & (POLLHUP | POLLERR)) {
                hungUp_ = true;
                if (!(p.revents & POLLIN)) break;
            }
            std::uint8_t buf[256];
            const ssize_t r = ::read(fd_, buf, std::min(sizeof buf, n - out.size()));
            if (r > 0) out.insert(out.end(), buf, buf + r);
            else if (r == 0 || errno == EIO) {
                // Readable but nothing to read, or EIO: the other end hung
                // up, and nothing more comes.
                hungUp_ = true;
                break;
            }
        }
        return out;
    }

    // Everything that arrives within ms.
    Bytes drain(int ms) { return read(1 << 20, ms); }

    // One exchange as the program makes it: wake byte, one answer byte, the
    // request, then replyLen bytes. Returns nullopt when the wake byte got no answer.
    std::optional<Bytes> transact(const Bytes& request, std::size_t replyLen, int timeoutMs = 10000,
                                  int wakeTimeoutMs = 10000)
    {
        ::tcflush(fd_, TCIFLUSH);
        send({kWakeByte});
        const Bytes answer = read(1, wakeTimeoutMs);
        if (answer.size() != 1) return std::nullopt;
        lastWakeAnswer_ = answer[0];
        ::tcflush(fd_, TCIFLUSH);
        send(request);
        if (replyLen == 0) return Bytes{};
        return read(replyLen, timeoutMs);
    }

    bool hungUp() const { return hungUp_; }
    int lastWakeAnswer() const { return lastWakeAnswer_; }

private:
    int fd_ = -1;
    bool hungUp_ = false;
    int lastWakeAnswer_ = -1;
};

} // namespace boardsim::test
