#pragma once
// The fixture of the serial tests: a component on a fresh pseudo-terminal
// (115200 baud, no handshake, reads time out after 80 ms), and small helpers.

#include "PtyPeer.h"
#include "serial/CommX.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>

namespace serialtest {

using Clock = std::chrono::steady_clock;

inline long long msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
}

inline long long msSince(Clock::time_point start) { return msBetween(start, Clock::now()); }

// CPU time of the whole process, to show that a wait does not spin.
inline double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The message of the ECommError f raises; empty when it raises none.
inline QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ECommError& e) {
        return e.Message();
    }
    return {};
}

class PtyCommTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        comm = std::make_unique<TCommX>();
        comm->SetPortResolver([this](int) { return peer.path(); });
        comm->SetBitRate(115200);
        comm->SetFlowCtrl(cfcNone);
        comm->SetTimeOutReceive(80);
    }
    // Closes the port before a derived fixture's members (a tty layer) go.
    void TearDown() override { comm.reset(); }

    PtyPeer peer;
    std::unique_ptr<TCommX> comm;
};

}  // namespace serialtest
