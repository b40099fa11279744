// The standalone simulator program: it prints its pseudo-terminal's path,
// answers there, and is switched off and on by SIGUSR1 or by the line "p"
// on its standard input.
#include "SlavePort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The child is started with the test's own environment, passed through this declaration to
// posix_spawn.
extern char** environ;

using namespace boardsim;
using namespace boardsim::test;

namespace {

// The program with pipes on its standard input and output.
class Standalone {
public:
    // Starts BOARDSIM_PROGRAM with "--quiet" placed before the given options. The child's standard
    // input is the read end of one pipe and its standard output is the write end of another.
    // Throws std::runtime_error when a pipe or the spawn fails.
    explicit Standalone(std::vector<std::string> options = {})
    {
        int in[2], out[2];
        // With O_CLOEXEC set, the child keeps only the dup2 copies on descriptors 0 and 1, because
        // dup2 clears close-on-exec on the new descriptor.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        // Copied into a writable array because posix_spawn takes argv as char*, not const char*.
        char program[] = BOARDSIM_PROGRAM;
        options.insert(options.begin(), "--quiet");
        std::vector<char*> argv{program};
        // The argv entries point into the by-value options vector, which outlives the posix_spawn
        // call below.
        for (std::string& o : options) argv.push_back(o.data());
        argv.push_back(nullptr);
        const int spawned = ::posix_spawn(&pid_, program, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        // The parent has closed its copies of the child's ends. Closing input_ therefore gives the
        // child end of file, and the child's exit makes read() return zero.
        input_ = in[1];
        output_ = out[0];
        if (spawned != 0) {
            // pid_ is reset so that nothing later treats a failed spawn as a running child.
            pid_ = -1;
            throw std::runtime_error("cannot start " + std::string(program));
        }
    }
    // Ends the child with SIGTERM and reaps it with waitpid. input_ may already be -1 after
    // closeInput.
    ~Standalone()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (input_ >= 0) ::close(input_);
        ::close(output_);
    }
    Standalone(const Standalone&) = delete;
    Standalone& operator=(const Standalone&) = delete;

    pid_t pid() const { return pid_; }
    // Sends the whole text in one write. ASSERT_EQ leaves only this function on a short write, but
    // the test is still marked failed.
    void type(const std::string& text) { ASSERT_EQ(::write(input_, text.data(), text.size()), ssize_t(text.size())); }
    // The child then sees end of file on its standard input. Setting -1 keeps the destructor from
    // closing the descriptor twice.
    void closeInput()
    {
        ::close(input_);
        input_ = -1;
    }

    // The next line of its output; empty when none came within the deadline.
    std::string line(int timeoutMs = 10000)
    {
        // One deadline covers all reads, so many small chunks cannot stretch the wait beyond
        // timeoutMs.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // Text left from an earlier read is served first. The bytes after this newline stay in
            // buffer_ for the next call.
            const auto nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                std::string l = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return l;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            // A timeout and a really empty output line both give "", so callers cannot tell them
            // apart.
            if (left <= 0) return {};
            pollfd p{output_, POLLIN, 0};
            // A poll timeout or error loops back to recompute the time left, and the loop ends at
            // the deadline check.
            if (::poll(&p, 1, int(left)) <= 0) continue;
            char buf[256];
            const ssize_t n = ::read(output_, buf, sizeof buf);
            // On end of file or a read error, any partial line stays in buffer_.
            if (n <= 0) return {};
            buffer_.append(buf, size_t(n));
        }
    }
    // Skips output lines until one starts with prefix; that line, or empty.
    std::string lineStartingWith(const std::string& prefix)
    {
        // The scan stops at the first empty result; rfind(prefix, 0) == 0 is a starts-with test.
        for (std::string l = line(); !l.empty(); l = line())
            if (l.rfind(prefix, 0) == 0) return l;
        return {};
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    // Bytes already read but not yet returned as a line.
    std::string buffer_;
};

// Sends 0xF1 with the selector and reads the first two of three reply bytes big-endian; a reply 40
// 00 xx gives 0x4000. A missing or short reply records a failure and gives 0xFFFF.
std::uint16_t systemWord(SlavePort& port, std::uint8_t selector)
{
    const auto r = port.transact(BoardSim::frame({0xF1, selector}), 3);
    EXPECT_TRUE(r && r->size() == 3);
    return r && r->size() == 3 ? std::uint16_t((*r)[0] << 8 | (*r)[1]) : 0xFFFF;
}

struct PowerCycleCase {
    std::string name;
    bool bySignal;  // else typed on its terminal
};

// Lets gtest print a case by its name.
void PrintTo(const PowerCycleCase& c, std::ostream* os) { *os << c.name; }

class StandalonePowerCycle : public ::testing::TestWithParam<PowerCycleCase> {};

TEST_P(StandalonePowerCycle, WorkingWordBecomesTheStoredOne)
{
    Standalone program;
    const std::string path = program.line();
    ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;
    SlavePort port(path);

    // The serial-servo mode is stored; the working word shows it only
    // after the board was switched off and on.
    const auto written = port.transact(BoardSim::frame({0xF2, 0x03, 0x40, 0x00}), 1);
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, Bytes{kAckByte});
    // The write used selector 0x03, and the working word read with selector 0x00 stays 0 until the
    // power cycle.
    EXPECT_EQ(systemWord(port, 0x00), 0x0000);

    if (GetParam().bySignal)
        ASSERT_EQ(::kill(program.pid(), SIGUSR1), 0);
    else
        program.type("p\n");
    // The program's report of the cycle is expected to show the new word's bytes "40 00".
    const std::string said = program.lineStartingWith("boardsim: power cycled");
    EXPECT_NE(said.find("40 00"), std::string::npos) << said;
    EXPECT_EQ(systemWord(port, 0x00), 0x4000);
    // Selector 0x02 reads the stored copy, which now equals the working one.
    EXPECT_EQ(systemWord(port, 0x02), 0x4000);
}

INSTANTIATE_TEST_SUITE_P(Standalone, StandalonePowerCycle,
                         ::testing::Values(PowerCycleCase{"BySignal", true}, PowerCycleCase{"TypedOnItsTerminal", false}),
                         [](const auto& info) { return info.param.name; });

TEST(Standalone, OtherLinesAndTheEndOfInputLeaveTheBoardRunning)
{
    Standalone program;
    const std::string path = program.line();
    SlavePort port(path);
    ASSERT_EQ(port.transact(BoardSim::frame({0xF2, 0x03, 0x40, 0x00}), 1), Bytes{kAckByte});
    // An unrecognised line gets the "boardsim: type p" hint back and changes nothing.
    program.type("x\n");
    EXPECT_NE(program.lineStartingWith("boardsim: type p").size(), 0u);
    program.closeInput();
    // The end of input caused no power cycle.
    EXPECT_EQ(systemWord(port, 0x00), 0x0000) << "no power cycle";
    // The signal still works once its input has ended.
    ASSERT_EQ(::kill(program.pid(), SIGUSR1), 0);
    EXPECT_FALSE(program.lineStartingWith("boardsim: power cycled").empty());
    EXPECT_EQ(systemWord(port, 0x00), 0x4000);
}

// The servos a person trying the serial-servo list finds: 1..4 serial, 5
// and 6 PWM, answering once the mode is on.
TEST(Standalone, ServosOptionFillsTheSerialServoChannels)
{
    Standalone program({"--servos"});
    SlavePort port(program.line());
    EXPECT_EQ(port.transact(BoardSim::frame({0xDC}), 4), (Bytes{0x3F, 0x00, 0x00, 0x3F}));
    EXPECT_EQ(port.transact(BoardSim::frame({0xE9}), 4), (Bytes{0x0F, 0x00, 0x00, 0x0F}));
    // Selector 0x01 writes the working copy, so the mode takes effect without a power cycle.
    ASSERT_EQ(port.transact(BoardSim::frame({0xF2, 0x01, 0x40, 0x00}), 1), Bytes{kAckByte});
    const auto sio = port.transact(BoardSim::frame({0xD8, 0x00}), 30);
    ASSERT_TRUE(sio && sio->size() == 30u);
    EXPECT_EQ((*sio)[1], 60);
    const auto pwm = port.transact(BoardSim::frame({0xDA, 0x05}), 18);
    ASSERT_TRUE(pwm && pwm->size() == 18u);
    EXPECT_EQ((*pwm)[12], 100);
}

} // namespace
