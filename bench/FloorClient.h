#pragma once
// The minimal board client the benchmarks measure the program against: on
// the simulator's line, for each exchange it writes the wake byte, blocks
// for its answer, writes the request and blocks for the reply (none for a
// live frame); nothing else. Whatever the program takes beyond this client
// on the same paced line is its own cost.
#include "boardsim/BoardSim.h"

#include <cstdint>
#include <string>
#include <vector>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace bench {

struct Exchange {
    boardsim::Bytes request;
    int replyLen = 0;  // bytes of the reply, check byte included; 0: none
};

class FloorClient {
public:
    explicit FloorClient(const std::string& path)
    {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) return;
        termios t{};
        ::tcgetattr(fd_, &t);
        cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 20;  // a read gives up after 2 s without a byte
        cfsetspeed(&t, B115200);
        ::tcsetattr(fd_, TCSANOW, &t);
    }
    ~FloorClient()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    FloorClient(const FloorClient&) = delete;
    FloorClient& operator=(const FloorClient&) = delete;

    // Runs the exchanges in order; false when the line failed or the board
    // left an answer out.
    bool run(const std::vector<Exchange>& list)
    {
        if (fd_ < 0) return false;
        std::uint8_t buf[256];
        for (const auto& x : list) {
            const std::uint8_t wake = 0x0D;
            if (::write(fd_, &wake, 1) != 1 || !readFull(buf, 1)) return false;
            if (::write(fd_, x.request.data(), x.request.size()) != ssize_t(x.request.size())) return false;
            if (x.replyLen > 0 && !readFull(buf, x.replyLen)) return false;
        }
        return true;
    }

private:
    bool readFull(std::uint8_t* buf, int n)
    {
        for (int got = 0; got < n;) {
            const ssize_t r = ::read(fd_, buf + got, size_t(n - got));
            if (r <= 0) return false;
            got += int(r);
        }
        return true;
    }
    int fd_ = -1;
};

} // namespace bench
