// Internal state of the board simulator, shared by the exchange engine
// (BoardSim.cpp) and the command handlers (BoardCommands.cpp).
#pragma once

#include "boardsim/BoardSim.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace boardsim {

using Header = std::array<std::uint8_t, kHeaderSize>;
using Line = std::array<std::uint8_t, kLineSize>;

inline constexpr int kRecordCount = static_cast<int>(Record::StopPattern) + 1;

// Where a selector byte is expected and which values it may take.
enum class SelectorRule {
    None,      // no selector byte
    ReadCopy,  // 0x00 working, 0x02 stored
    WriteCopy, // 0x01 working, 0x03 stored
    WriteOnce, // 0x01 (a record kept once)
    Zero,      // a 0x00 byte (live commands)
};

struct CommandSpec {
    CommandInfo info;
    SelectorRule selector;
};
const CommandSpec* findCommand(std::uint8_t opcode);
const std::vector<CommandSpec>& commandTable();

// What a handler made of a request.
struct Outcome {
    enum Kind { Answer, Reject, Ignore } kind = Answer;
    Bytes reply;      // Answer: the bytes to send (check byte included), empty for live
    std::string text; // Reject: the error; Ignore: the note
};

struct BoardState {
    std::array<Header, kSlots> headers{};
    // [copy][slot * 30 + row]
    std::array<std::vector<Line>, 2> lines;
    std::array<std::array<std::uint8_t, kScenarioEntries>, kScenarios> scenarios{};
    std::array<std::uint16_t, 2> systemWord{};
    // [record][copy]; records kept once use copy 0 only
    std::array<std::array<Bytes, 2>, kRecordCount> records;
    std::array<Bytes, kChannels> names;
    std::array<std::array<Bytes, 3>, 2> mixing; // [copy][input]
    std::array<Bytes, kChannels> sio;
    std::array<Bytes, kChannels> pwm;
    Inputs inputs;
    std::array<LiveServo, kChannels> live{};
    Playback play;
    bool playStarted = false; // set by 0xF4, taken by the board thread
    bool playEndNow = false;  // set by endPlayback(), taken by the board thread

    BoardState();
};

bool hasTwoCopies(Record r);
inline int copyIndex(Record r, Copy c) { return (hasTwoCopies(r) && c == Copy::Stored) ? 1 : 0; }
inline int copyIndex(Copy c) { return c == Copy::Stored ? 1 : 0; }

// Runs one verified request against the state (caller holds the state lock).
Outcome execute(BoardState& s, const CommandSpec& spec, const Bytes& req);

struct BoardSim::Impl {
    mutable std::mutex m; // state, faults, options, sync counters
    std::condition_variable cv; // the board thread served a sync or a playback end
    std::uint64_t syncRequested = 0, syncServed = 0;
    Options opt;
    BoardState s;
    std::vector<Fault> faults;

    mutable std::mutex logM;
    mutable std::condition_variable logCv;
    std::deque<LogEntry> log;
    std::function<void(const LogEntry&)> listener;

    int master = -1;
    int slave = -1;
    int wakeFd = -1; // eventfd: stop, hang-up, state changed
    std::string path;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<bool> hangUpRequested{false};
    std::atomic<bool> alive{false};

    void addLog(LogKind k, Bytes bytes, std::string text, int opcode = -1);
    void poke();
    void run();
};

} // namespace boardsim
