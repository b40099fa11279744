// A started simulator and the program's end of its line.
#pragma once

#include "SlavePort.h"

#include <gtest/gtest.h>
#include <memory>

namespace boardsim::test {

inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class BoardFixture : public ::testing::Test {
protected:
    explicit BoardFixture(Options o = fastOptions()) : sim(o) {}

    static Options fastOptions()
    {
        Options o;
        o.streamPeriodMs = 20;
        o.playbackMs = 30;
        return o;
    }

    void SetUp() override
    {
        sim.start();
        port = std::make_unique<SlavePort>(sim.slavePath());
    }
    void TearDown() override
    {
        port.reset();
        sim.stop();
    }

    // One exchange of `body` + check byte; the reply (empty when none came).
    Bytes ask(const Bytes& body, std::size_t replyLen, int timeoutMs = 10000)
    {
        auto r = port->transact(BoardSim::frame(body), replyLen, timeoutMs);
        return r ? *r : Bytes{};
    }
    // A read reply: data bytes followed by their check byte; returns the data.
    Bytes read(const Bytes& body, std::size_t dataLen)
    {
        Bytes r = ask(body, dataLen + 1);
        EXPECT_EQ(r.size(), dataLen + 1) << sim.dump();
        if (r.size() != dataLen + 1) return {};
        EXPECT_EQ(r.back(), BoardSim::checkByte(Bytes(r.begin(), r.end() - 1)));
        r.pop_back();
        return r;
    }
    void write(const Bytes& body) { EXPECT_EQ(ask(body, 1), Bytes{kAckByte}) << sim.dump(); }
    void expectNoErrors() { EXPECT_TRUE(sim.errors().empty()) << sim.dump(); }

    BoardSim sim;
    std::unique_ptr<SlavePort> port;
};

inline Bytes pattern(std::size_t n, std::uint8_t seed)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((seed + 7 * i) & 0x7F);
    return b;
}

} // namespace boardsim::test
