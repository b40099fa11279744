// boardsim::BoardSim — a simulated QVD servo controller board on a
// pseudo-terminal, for tests and for trying the program without a board.
//
// START AND STOP
//   boardsim::BoardSim sim;            // factory state, no faults
//   sim.start();                       // opens the pty, starts the board thread
//   open(sim.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);  // the "COM port"
//   ...
//   sim.stop();                        // also done by the destructor
// The simulator answers on the master side; it keeps one slave descriptor
// open itself, so the program may close and reopen the port at will (the
// line stays in raw mode). start() throws std::runtime_error when no
// pseudo-terminal can be opened. One board thread reads the master, answers
// requests and sends the status packets.
//
// THE EXCHANGE (as the board sees it)
//   wake byte 0x0D -> one answer byte (wakeAnswer(), default 0x06); then one
//   request frame whose length the board knows from its opcode (see
//   commandInfo()); the check byte (sum of the preceding bytes mod 256) is
//   verified; a write is answered by 0x06, a read by its fixed-length data
//   and their check byte, a live command by nothing. A 0x0D where an opcode
//   is expected counts as a new wake byte.
//   Rejected requests are logged as LogKind::Error and get no reply at all:
//   a byte other than 0x0D while idle, an unknown opcode (the rest of the
//   burst is discarded), a frame that stays incomplete, a wrong check byte,
//   a selector the command does not take, a slot/line/channel out of range.
//   Selectors: records kept twice take 0x00 (read working) / 0x02 (read
//   stored) / 0x01 (write working) / 0x03 (write stored); records kept once
//   are written with 0x01 only; live commands carry 0x00.
//   The serial-servo parameter commands (0xD8..0xDB) are answered only while
//   the WORKING system word has 0x4000 set; otherwise the board ignores them
//   (a Note in the log, no reply, nothing written).
//
// STATE (every accessor is thread-safe; set it before or while the program runs)
//   sim.setSlotHeader(5, header);                 // 42 bytes
//   sim.setMotionLine(Copy::Stored, 0, 31, line); // 49 bytes; line 31 of the
//                                                 // motion at slot 0 = slot 1, row 1
//   sim.setSystemWord(Copy::Working, 0x4000);
//   sim.setRecord(Record::BoardInfo, bytes64);
//   sim.setInputs({...});                         // transmitter + analog values
//   sim.powerCycle();                             // working := stored, playback stops
// Motion lines: line i of the motion that starts at slot s lives in slot
// s + i / 30, row i % 30 (a long motion spans the continuation slots); slots
// 0..79 hold 30 rows each, both copies. Slot 0, line 0 of the working copy is
// the live pose. Scenarios: 5 lists of 200 entries (default 255).
//
// PACING
//   Options::pace spaces what the board sends: each byte reaches the program
//   when its stop bit would have gone at 115200 baud (10 bits a byte), one
//   byte time after the previous one. Options::paceReceive does the same for
//   what the board takes in: a byte written by the program is taken one byte
//   time after it came or after the byte before it, so a request is answered
//   no sooner than a board on a real line could. Both on: an exchange takes
//   its wire time (a motion line write, 57 bytes, 4.95 ms).
//
// STATUS PACKETS
//   While the working system word has 0x0004 the board sends the 9-byte 0xFD
//   packet, while it has 0x0100 the 10-byte 0xFE packet, every streamPeriod()
//   (default 50 ms), only between exchanges. When a playback (0xF4) ends and
//   the STORED system word has 0x0200, a 32-byte 0xFF packet reports the slot.
//   Options::packetsInReplies lets a packet come inside a reply instead.
//   Options::streams false keeps the stream bits but sends neither stream
//   (tests of exchanges that run while a stream is switched on; a packet
//   inside a reply is tested on purpose with a Stray fault).
//
// FAULTS
//   sim.addFault(Fault::shortBy(1, 0xF5, 2));  // next two 0xF5 replies 1 byte short
//   sim.addFault(Fault::silent());              // next wake byte unanswered
// Each fault has an opcode (kAnyOpcode for every command) and a count
// (kForever for no end). For each exchange the first pending fault that
// matches and applies to the command is used and its count decreased; see
// FaultKind for what each does. Silent acts on the wake byte, before the
// opcode is known, so it always takes kAnyOpcode.
//
// LOG
//   sim.waitForCount(LogKind::Request, 3, 2000ms);
//   EXPECT_EQ(sim.count(LogKind::Wake), 3);
//   EXPECT_EQ(sim.requests(0xF5).size(), 3);
//   EXPECT_TRUE(sim.errors().empty()) << sim.dump();
// Every wake byte, request, reply (as sent, faults applied), injected byte
// string, status packet, note and error is logged in order with its time.
//
// The standalone program (main.cpp) runs one BoardSim until SIGINT/SIGTERM.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace boardsim {

using Bytes = std::vector<std::uint8_t>;

inline constexpr int kSlots = 85;           // 0..79 motions, 80..84 scenarios
inline constexpr int kMotionSlots = 80;
inline constexpr int kLinesPerSlot = 30;
inline constexpr int kScenarios = 5;
inline constexpr int kScenarioEntries = 200; // 199 entries and the end mark
inline constexpr int kChannels = 24;
inline constexpr int kHeaderSize = 42;
inline constexpr int kLineSize = 49;
inline constexpr std::uint8_t kWakeByte = 0x0D;
inline constexpr std::uint8_t kAckByte = 0x06;
inline constexpr std::uint8_t kNakByte = 0x15;

// System word bits the board itself acts on.
inline constexpr std::uint16_t kSwPause = 0x0002;
inline constexpr std::uint16_t kSwPropoStream = 0x0004;
inline constexpr std::uint16_t kSwAdStream = 0x0100;
inline constexpr std::uint16_t kSwPlayEndReport = 0x0200;
inline constexpr std::uint16_t kSwZvmMode = 0x4000;

enum class Copy { Working, Stored };

// Whole records. Records the board keeps once ignore the Copy argument.
enum class Record {
    SpeedTable,      // 24 bytes (0xCE)
    StretchTable,    // 24 bytes (0xCF)
    HomePosition,    // 48 bytes (0xD2 / 0xD3), kept once
    ServoPositions,  // 48 bytes (0xF0), measured positions
    Trim,            // 48 bytes (0xF9 / 0xFA, 0xFB live), two copies
    ZvmChannelMask,  // 3 bytes (0xDC / 0xDD), kept once
    SerialServoMask, // 3 bytes (0xE9 / 0xEA), kept once
    PropoReference,  // 4 bytes (0xDF / 0xE0), two copies
    SensorTriggers,  // 18 bytes (0xE1 / 0xE2), two copies
    AdReference,     // 6 bytes (0xE5 / 0xE6, 0xE7 live), two copies
    AlarmSetting,    // 3 bytes (0xEB / 0xEC), kept once
    StartMotions,    // 2 bytes (0xEE / 0xEF), kept once
    BoardInfo,       // 64 bytes (0xFF)
    LowSpeedSerial,  // 7 bytes: the last packet sent with 0xDE
    StopPattern,     // 3 bytes: the last pattern sent with 0xF3
};
std::size_t recordSize(Record r);

// Values the board measures: what the status packets and 0xED report.
struct Inputs {
    std::uint16_t buttons = 0;                  // receiver button word
    std::array<std::uint8_t, 4> propo{};        // PA1..PA4
    std::uint16_t supply = 780;                 // 14-bit raw supply voltage
    std::array<std::uint16_t, 3> ad{};          // 14-bit raw AD1..AD3
};

// The last live servo command (0xFE) of a channel.
struct LiveServo {
    int count = 0; // how many 0xFE commands this channel got
    std::uint8_t mode = 0;
    std::uint16_t value = 0;
};

struct Playback {
    bool playing = false;
    std::uint8_t slot = 0;
    std::uint8_t flags = 0; // the play flag byte of the last 0xF4
};

enum class CommandKind { Read, Write, Live };

// The board's own table of one opcode.
struct CommandInfo {
    std::uint8_t opcode;
    const char* name;
    CommandKind kind;
    int requestLength; // opcode through check byte
    int replyLength;   // bytes sent back: data + check byte, 1 (ACK) or 0
};
std::optional<CommandInfo> commandInfo(std::uint8_t opcode);
std::vector<CommandInfo> allCommands();

inline constexpr int kAnyOpcode = -1;
inline constexpr int kForever = -1;

enum class FaultKind {
    Silent,      // the wake byte gets no answer (opcode must be kAnyOpcode)
    Mute,        // wake byte answered, request read, never answered or executed
    Short,       // reply sent without its last `bytes` bytes (reads and writes)
    Split,       // reply in two writes, the first `bytes` long (0: half), `delayMs` apart
    Late,        // reply sent after `delayMs`
    BadCheck,    // read reply with a wrong check byte
    RefuseWrite, // write answered by `refuseByte` instead of 0x06, nothing written
    Stray,       // `stray` bytes written before the reply, `delayMs` ahead of it (0: just before)
    HangUp,      // the master is closed when the request arrives; the board is gone
};

struct Fault {
    FaultKind kind = FaultKind::Mute;
    int opcode = kAnyOpcode;
    int count = 1;
    int bytes = 1;
    int delayMs = 0;
    std::uint8_t refuseByte = kNakByte;
    Bytes stray;

    static Fault silent(int count = 1);
    static Fault mute(int opcode = kAnyOpcode, int count = 1);
    static Fault shortBy(int k, int opcode = kAnyOpcode, int count = 1);
    static Fault split(int delayMs, int opcode = kAnyOpcode, int count = 1, int firstBytes = 0);
    static Fault late(int delayMs, int opcode = kAnyOpcode, int count = 1);
    static Fault badCheck(int opcode = kAnyOpcode, int count = 1);
    static Fault refuseWrite(int opcode = kAnyOpcode, int count = 1, std::uint8_t reply = kNakByte);
    static Fault strayBytes(Bytes bytes, int opcode = kAnyOpcode, int count = 1, int delayMs = 0);
    static Fault hangUp(int opcode = kAnyOpcode);
};
const char* faultName(FaultKind k);
// Parses "kind[:opcode[:count[:arg]]]" (opcode in hex or "any", arg = k bytes,
// delay in ms or the refusal byte); used by the standalone program.
std::optional<Fault> parseFault(const std::string& text, std::string* error = nullptr);

enum class LogKind {
    Wake,     // a wake byte; text "answered" or "not answered"
    Request,  // a complete request frame (check byte included), also rejected ones
    Reply,    // the bytes of a reply as sent (after faults)
    Injected, // stray bytes of a Stray fault
    Packet,   // a status packet
    Note,     // what the board did besides (fault applied, command ignored, hang-up)
    Error,    // a request the board did not understand
};
const char* logKindName(LogKind k);

struct LogEntry {
    LogKind kind;
    Bytes bytes;
    std::string text;
    int opcode = -1; // request/reply: the command's opcode
    std::chrono::steady_clock::time_point time;
};
std::string toHex(const Bytes& b);

struct Options {
    bool pace = false;        // space output bytes by the 115200-baud line time
    bool paceReceive = false; // take input bytes one 115200-baud byte time after the previous one
    int streamPeriodMs = 50;  // status packet period
    bool streams = true;      // false: no transmitter or analog packet, whatever the word says
    int playbackMs = 100;     // how long a playback takes
    int requestTimeoutMs = 500; // wait for the rest of a request after its first byte
    std::uint8_t wakeAnswer = kAckByte;
    // A board slow to wake: each wake byte is answered that many ms after
    // the board took it (0: at once).
    int wakeAnswerDelayMs = 0;
    // A status packet inside a reply, as the board may send one: the first
    // that many replies (kForever: every one) sent while a stream runs get
    // that stream's packet between their first and second byte. Counted
    // from start(); 0 keeps the packets between exchanges. It works also
    // while streams is false, so that a test sees exactly those packets.
    int packetsInReplies = 0;
};

class BoardSim {
public:
    explicit BoardSim(Options options = {});
    ~BoardSim();
    BoardSim(const BoardSim&) = delete;
    BoardSim& operator=(const BoardSim&) = delete;

    void start();
    void stop();
    bool running() const;
    std::string slavePath() const;
    void hangUp(); // close the master now, as an unplugged adapter

    void setOptions(const Options& o);
    Options options() const;

    // ---- state ----
    Bytes slotHeader(int slot) const;
    void setSlotHeader(int slot, const Bytes& header42);
    // line: line number within the motion starting at `slot` (may pass row 29).
    Bytes motionLine(Copy c, int slot, int line) const;
    void setMotionLine(Copy c, int slot, int line, const Bytes& line49);
    std::uint8_t scenarioEntry(int scenario, int entry) const;
    void setScenarioEntry(int scenario, int entry, std::uint8_t motion);
    std::uint16_t systemWord(Copy c) const;
    void setSystemWord(Copy c, std::uint16_t w);
    Bytes record(Record r, Copy c = Copy::Working) const;
    void setRecord(Record r, const Bytes& bytes, Copy c = Copy::Working);
    Bytes portName(int channel) const; // 32 bytes
    void setPortName(int channel, const std::string& name); // cut/padded to 32
    Bytes adMixing(Copy c, int input) const; // 24 bytes
    void setAdMixing(Copy c, int input, const Bytes& bytes24);
    Bytes zvmSioParams(int channel) const; // 29 bytes
    void setZvmSioParams(int channel, const Bytes& bytes29);
    Bytes zvmPwmParams(int channel) const; // 17 bytes
    void setZvmPwmParams(int channel, const Bytes& bytes17);
    // TChannelValues records as 24 values (HomePosition, ServoPositions, Trim).
    std::array<std::uint16_t, kChannels> channelValues(Record r, Copy c = Copy::Working) const;
    void setChannelValues(Record r, const std::array<std::uint16_t, kChannels>& v, Copy c = Copy::Working);
    Inputs inputs() const;
    void setInputs(const Inputs& in);
    LiveServo liveServo(int channel) const;
    Playback playback() const;
    void powerCycle();
    // Ends a running playback now, as if its time had run out (the report
    // packet goes out if the stored bit asks for it); returns when the board
    // has done so. False when the board is not running or did not get to it
    // within the time-out.
    bool endPlayback(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Returns when the board thread has acted on everything set before the
    // call: a status packet decided on the old system word has been sent and
    // logged, and a stream switched off sends nothing more. Waits for the
    // board to be between exchanges only as far as its loop goes (one turn).
    bool sync(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // ---- faults ----
    void addFault(const Fault& f);
    void clearFaults();
    std::size_t pendingFaults() const;

    // ---- log ----
    std::vector<LogEntry> log() const;
    std::vector<LogEntry> entries(LogKind k) const;
    std::size_t count(LogKind k) const;
    std::vector<Bytes> requests(int opcode = kAnyOpcode) const;
    std::vector<LogEntry> errors() const;
    void clearLog();
    std::string dump() const; // the log as text, one entry a line
    // Waits until pred(log) holds or the time-out passes; returns pred's last value.
    bool waitFor(const std::function<bool(const std::vector<LogEntry>&)>& pred,
                 std::chrono::milliseconds timeout) const;
    bool waitForCount(LogKind k, std::size_t n, std::chrono::milliseconds timeout) const;
    // Called on the board thread for every new entry (the standalone program prints them).
    void setLogListener(std::function<void(const LogEntry&)> listener);

    // Frame helpers for tests: the check byte of bytes, and bytes + check byte.
    static std::uint8_t checkByte(const Bytes& b);
    static Bytes frame(Bytes b);
    // A cleared slot header: count 0, value 0, no date, control word 0xFFFF, no name.
    static Bytes clearedHeader();

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace boardsim
