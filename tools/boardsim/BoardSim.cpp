// The simulated board: the pseudo-terminal, the board thread with its
// exchange engine, status packets and faults, the log and the accessors.
#include "BoardImpl.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

namespace boardsim {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Upper bound on kept log entries; addLog drops the oldest entry each time a push goes past it, so
// tests that log for a long time still run in bounded memory.
constexpr std::size_t kLogLimit = 200000;
// Ten bits per byte at 115200 baud: 10^10 / 115200 truncates to 86805 ns, so one byte takes about
// 86.8 µs on the simulated line, both when sending and when receiving.
constexpr auto kByteTime = std::chrono::nanoseconds(1000000000LL * 10 / 115200); // start, 8 data, stop bit
// Quiet time that ends the Drain state: each further byte restarts it, so a whole burst after an
// unknown opcode is swallowed.
constexpr milliseconds kDrainQuiet{20};
// How long a reply write waits for room in the master's buffer before the remaining bytes are
// logged as dropped.
constexpr milliseconds kWriteWait{200};

// Puts a terminal into raw mode with VMIN and VTIME both zero, so a read returns whatever is
// buffered at once instead of waiting for a count or a timer. If tcgetattr fails the descriptor is
// left as it was. The engine does its own byte pacing, so the line speed set here is not what
// paces the bytes.
void setRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0) return;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetspeed(&t, B115200);
    tcsetattr(fd, TCSANOW, &t);
}

// Accepts only 0 <= v < n; the message names what was checked and the value that failed.
void checkIndex(int v, int n, const char* what)
{
    if (v < 0 || v >= n) throw std::out_of_range(std::string("boardsim: ") + what + " " + std::to_string(v) + " out of range");
}

// Sizes must match exactly: a shorter or longer buffer throws instead of being padded or
// truncated.
void checkSize(const Bytes& b, std::size_t n, const char* what)
{
    if (b.size() != n)
        throw std::invalid_argument(std::string("boardsim: ") + what + " needs " + std::to_string(n) + " bytes, got " +
                                    std::to_string(b.size()));
}

// Turns slot and line into an index into the flat line table as slot * kLinesPerSlot + line. The
// slot is checked against kMotionSlots and the line must not be negative, but only the combined
// index is checked against the table size.
std::size_t flatLine(int slot, int line)
{
    checkIndex(slot, kMotionSlots, "motion slot");
    if (line < 0) throw std::out_of_range("boardsim: negative line");
    const int flat = slot * kLinesPerSlot + line;
    checkIndex(flat, kMotionSlots * kLinesPerSlot, "line");
    return static_cast<std::size_t>(flat);
}

// Checks the byte after the opcode against the command's rule. It returns nullptr when the byte is
// accepted, otherwise the text that onRequest logs as the error.
const char* selectorError(SelectorRule rule, std::uint8_t sel)
{
    switch (rule) {
    case SelectorRule::None: return nullptr;
    case SelectorRule::ReadCopy: return (sel == 0x00 || sel == 0x02) ? nullptr : "read selector must be 00 or 02";
    case SelectorRule::WriteCopy: return (sel == 0x01 || sel == 0x03) ? nullptr : "write selector must be 01 or 03";
    case SelectorRule::WriteOnce: return sel == 0x01 ? nullptr : "write selector must be 01 (record kept once)";
    case SelectorRule::Zero: return sel == 0x00 ? nullptr : "live command needs 00 after the opcode";
    }
    // Reached only for a rule value outside the listed enumerators.
    return nullptr;
}

// Chooses whether a pending fault may act on this command. The opcode must match unless the fault
// uses kAnyOpcode. Faults that alter reply bytes need a reply with at least one byte, and Split
// needs two so that a midpoint split leaves bytes on both sides. Silent never matches a request
// because onWake consumes it.
bool faultApplies(const Fault& f, const CommandInfo& c)
{
    if (f.opcode != kAnyOpcode && f.opcode != c.opcode) return false;
    switch (f.kind) {
    case FaultKind::Silent: return false; // acts on wake bytes only
    case FaultKind::Mute:
    case FaultKind::HangUp: return true;
    case FaultKind::Short:
    case FaultKind::Late:
    case FaultKind::Stray: return c.replyLength >= 1;
    case FaultKind::Split: return c.replyLength >= 2;
    case FaultKind::BadCheck: return c.kind == CommandKind::Read;
    case FaultKind::RefuseWrite: return c.kind == CommandKind::Write;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------- helpers

std::uint8_t BoardSim::checkByte(const Bytes& b)
{
    // Sum of all bytes modulo 256, e.g. {0x10, 0xF5} sums to 0x105 and gives 0x05.
    unsigned sum = 0;
    for (std::uint8_t x : b) sum += x;
    return static_cast<std::uint8_t>(sum & 0xFF);
}

// Appends the check byte of b; an empty buffer stays empty and gets no check byte.
Bytes BoardSim::frame(Bytes b)
{
    if (!b.empty()) b.push_back(checkByte(b));
    return b;
}

// kHeaderSize zero bytes with bytes 4 to 9 set to 0xFF; kHeaderSize must be at least 10.
Bytes BoardSim::clearedHeader()
{
    Bytes h(kHeaderSize, 0);
    for (int i = 4; i <= 9; ++i) h[i] = 0xFF;
    return h;
}

// Two upper-case hex digits per byte, separated by single spaces, e.g. {0x0A, 0xFF} gives "0A FF";
// an empty buffer gives an empty string.
std::string toHex(const Bytes& b)
{
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (i) s += ' ';
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
    }
    return s;
}

const char* logKindName(LogKind k)
{
    switch (k) {
    case LogKind::Wake: return "WAKE";
    case LogKind::Request: return "REQUEST";
    case LogKind::Reply: return "REPLY";
    case LogKind::Injected: return "INJECTED";
    case LogKind::Packet: return "PACKET";
    case LogKind::Note: return "NOTE";
    case LogKind::Error: return "ERROR";
    }
    return "?";
}

// parseFault matches its first field against these strings, so they are also the kind names
// accepted in text.
const char* faultName(FaultKind k)
{
    switch (k) {
    case FaultKind::Silent: return "silent";
    case FaultKind::Mute: return "mute";
    case FaultKind::Short: return "short";
    case FaultKind::Split: return "split";
    case FaultKind::Late: return "late";
    case FaultKind::BadCheck: return "badcheck";
    case FaultKind::RefuseWrite: return "refuse";
    case FaultKind::Stray: return "stray";
    case FaultKind::HangUp: return "hangup";
    }
    return "?";
}

// Fields are in the order kind, opcode, count, bytes, delayMs, refuseByte, stray. Silent always
// uses kAnyOpcode because addFault rejects a silent fault with an opcode.
Fault Fault::silent(int count) { return Fault{FaultKind::Silent, kAnyOpcode, count, 0, 0, kNakByte, {}}; }
Fault Fault::mute(int opcode, int count) { return Fault{FaultKind::Mute, opcode, count, 0, 0, kNakByte, {}}; }
Fault Fault::shortBy(int k, int opcode, int count) { return Fault{FaultKind::Short, opcode, count, k, 0, kNakByte, {}}; }
// firstBytes becomes the size of the first part; 0 makes onRequest split the reply in half.
Fault Fault::split(int delayMs, int opcode, int count, int firstBytes)
{
    return Fault{FaultKind::Split, opcode, count, firstBytes, delayMs, kNakByte, {}};
}
Fault Fault::late(int delayMs, int opcode, int count) { return Fault{FaultKind::Late, opcode, count, 0, delayMs, kNakByte, {}}; }
Fault Fault::badCheck(int opcode, int count) { return Fault{FaultKind::BadCheck, opcode, count, 0, 0, kNakByte, {}}; }
Fault Fault::refuseWrite(int opcode, int count, std::uint8_t reply)
{
    return Fault{FaultKind::RefuseWrite, opcode, count, 0, 0, reply, {}};
}
Fault Fault::strayBytes(Bytes bytes, int opcode, int count, int delayMs)
{
    return Fault{FaultKind::Stray, opcode, count, 0, delayMs, kNakByte, std::move(bytes)};
}
// A hang-up ends the board, so its count is always 1.
Fault Fault::hangUp(int opcode) { return Fault{FaultKind::HangUp, opcode, 1, 0, 0, kNakByte, {}}; }

// Parses "kind:opcode:count:arg", where any field after the kind may be left empty or omitted.
// Example: "late:3A:2:800" gives Late for opcode 0x3A, twice, 800 ms late. The opcode is hex and
// accepts "any", the count is decimal or "forever", and the argument is hex for stray and refuse
// and decimal for the other kinds. Fields after the fourth are not read. On failure the reason
// goes to *error when error is non-null.
std::optional<Fault> parseFault(const std::string& text, std::string* error)
{
    auto fail = [&](const std::string& why) -> std::optional<Fault> {
        if (error) *error = why;
        return std::nullopt;
    };
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Splits at every colon, so "a::b" gives an empty middle field and text without a colon gives
    // a single field. Empty text gives one empty field, which matches no kind.
    while (true) {
        const std::size_t colon = text.find(':', start);
        parts.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    // Requires the whole field to be consumed and non-empty. A hex field may start with 0x or 0X,
    // but a bare "0x" keeps its prefix and fails at the 'x'.
    auto number = [](const std::string& s, int base, int& out) {
        const char* b = s.data();
        const char* e = b + s.size();
        if (base == 16 && s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) b += 2;
        auto [p, ec] = std::from_chars(b, e, out, base);
        return ec == std::errc() && p == e && b != e;
    };
    Fault f;
    bool found = false;
    // Only kinds listed here can be named in text.
    for (FaultKind k : {FaultKind::Silent, FaultKind::Mute, FaultKind::Short, FaultKind::Split, FaultKind::Late,
                        FaultKind::BadCheck, FaultKind::RefuseWrite, FaultKind::Stray, FaultKind::HangUp})
        if (parts[0] == faultName(k)) {
            f.kind = k;
            found = true;
        }
    if (!found) return fail("unknown fault kind '" + parts[0] + "'");
    // An empty field or "any" keeps the opcode a default Fault has. Any other value must be hex
    // from 0 to FF, and a silent fault may not have one.
    if (parts.size() > 1 && parts[1] != "any" && !parts[1].empty()) {
        if (!number(parts[1], 16, f.opcode) || f.opcode < 0 || f.opcode > 0xFF) return fail("bad opcode '" + parts[1] + "'");
        if (f.kind == FaultKind::Silent) return fail("silent acts on the wake byte and takes no opcode");
    }
    if (parts.size() > 2 && !parts[2].empty()) {
        if (parts[2] == "forever") f.count = kForever;
        else if (!number(parts[2], 10, f.count) || f.count < 1) return fail("bad count '" + parts[2] + "'");
    }
    // -1 marks a missing argument, and the switch below then fills in the per-kind default.
    int arg = -1;
    if (parts.size() > 3 && !parts[3].empty() && !number(parts[3], f.kind == FaultKind::Stray || f.kind == FaultKind::RefuseWrite ? 16 : 10, arg))
        return fail("bad argument '" + parts[3] + "'");
    switch (f.kind) {
    // Defaults: short drops 1 byte, split waits 50 ms between halves of equal size (bytes 0), and
    // late waits 500 ms. A text stray fault always carries exactly one byte.
    case FaultKind::Short: f.bytes = arg >= 0 ? arg : 1; break;
    case FaultKind::Split: f.bytes = 0; f.delayMs = arg >= 0 ? arg : 50; break;
    case FaultKind::Late: f.delayMs = arg >= 0 ? arg : 500; break;
    case FaultKind::RefuseWrite: if (arg >= 0) f.refuseByte = static_cast<std::uint8_t>(arg); break;
    case FaultKind::Stray: f.stray = {static_cast<std::uint8_t>(arg >= 0 ? arg : 0x55)}; break;
    default: break;
    }
    return f;
}

// ---------------------------------------------------------------- log

void BoardSim::Impl::addLog(LogKind k, Bytes bytes, std::string text, int opcode)
{
    // The entry is timestamped and built before the lock. It is pushed and trimmed under logM, and
    // the listener is copied there too. Waiters are woken and the listener is called only after
    // the lock is released, so a listener may call the log accessors without blocking on logM.
    // Both the board thread and callers such as powerCycle log through this.
    LogEntry e{k, std::move(bytes), std::move(text), opcode, Clock::now()};
    std::function<void(const LogEntry&)> l;
    {
        std::lock_guard lock(logM);
        log.push_back(e);
        if (log.size() > kLogLimit) log.pop_front();
        l = listener;
    }
    logCv.notify_all();
    if (l) l(e);
}

// Wakes the board thread out of poll, ppoll or wait by adding 1 to the eventfd counter. Pokes that
// pile up are cleared by one read on the other side. It does nothing while no eventfd is open,
// that is before start or after stop.
void BoardSim::Impl::poke()
{
    if (wakeFd < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd, &one, sizeof one);
}

// ---------------------------------------------------------------- the board thread

namespace {

// Runs the board's side of the line on its own thread. Each incoming byte moves a small state
// machine: Idle waits for the wake byte, AwaitOpcode takes the opcode, Collect gathers the rest of
// the request until its length is reached, and Drain swallows bytes after an unknown opcode.
// Between exchanges, periodic sends status packets and runs the playback timer.
class Engine {
public:
    explicit Engine(BoardSim::Impl& d) : d_(d) {}
    void run();

private:
    enum class St { Idle, AwaitOpcode, Collect, Drain };

    BoardSim::Impl& d_;
    St st_ = St::Idle;
    // Timeout of the current non-Idle state: the inter-byte request timeout in AwaitOpcode and
    // Collect, and the quiet time in Drain.
    Clock::time_point deadline_{};
    Bytes req_;
    // Set from the opcode in AwaitOpcode and read while collecting and in onRequest.
    const CommandSpec* spec_ = nullptr;
    Bytes strayIn_; // unexpected bytes while idle, logged as one error
    // Paced receiving: bytes read from the master wait here until the line
    // would have delivered them, one byte time after the previous one.
    struct Arrival {
        std::uint8_t byte;
        Clock::time_point due;
    };
    std::deque<Arrival> inLine_;
    Clock::time_point inFree_{};  // when the receiving line has delivered its last byte
    Clock::time_point outFree_{}; // when the sending line has sent its last byte
    // Due time of the next stream packets. The zero time point means streams are off and the first
    // packet goes out at once when they are turned on.
    Clock::time_point nextStream_{};
    // Moved later by the length of every pause, so paused time does not count toward playbackMs.
    Clock::time_point playEnd_{};
    bool playing_ = false;
    bool paused_ = false;
    Clock::time_point pausedSince_{};
    // Set by hangUp. After that nothing is written and emit returns false.
    bool dead_ = false;

    // A fresh copy each call, so options changed through setOptions take effect at the next read,
    // even in the middle of an exchange.
    Options opts() const
    {
        std::lock_guard lock(d_.m);
        return d_.opt;
    }
    bool wait(milliseconds ms); // false when stopping
    void receive(const std::uint8_t* bytes, std::size_t n);
    void deliverDue();
    bool emit(const Bytes& b, bool mayBlock);
    void onByte(std::uint8_t b);
    void onWake();
    void onRequest();
    void flushStray();
    void periodic();
    void sendPacket(Bytes p, const char* what);
    // The packets of the streams the working word has on, transmitter
    // first; none while Options::streams is false unless inReply.
    std::vector<Bytes> streamPackets(bool inReply = false);
    // Sends a reply, with a stream packet inside it while packetsInReplies allows.
    void sendReply(const Bytes& reply, const std::string& text, int op);
    // Counted for as long as this engine runs and compared with Options::packetsInReplies.
    int packetsInReplies_ = 0; // replies that got a packet so far
    void hangUp(const char* why);
    int pollTimeout();
    void serveSync();
};

// Sleeps ms in total, waking on every poke. A poke for any other reason is drained and the wait
// goes on. The master is not read meanwhile, so host bytes stay queued in the pseudo-terminal
// until the wait ends. It returns false as soon as a stop or a hang-up is requested.
bool Engine::wait(milliseconds ms)
{
    const auto end = Clock::now() + ms;
    while (!d_.stopping && !d_.hangUpRequested) {
        const auto now = Clock::now();
        if (now >= end) return true;
        // Rounded up: the delay is never cut short.
        const auto left = std::chrono::ceil<milliseconds>(end - now).count();
        pollfd p{d_.wakeFd, POLLIN, 0};
        // Reading the eventfd resets its counter, so the next poll blocks again instead of
        // returning at once.
        if (::poll(&p, 1, static_cast<int>(left)) > 0 && (p.revents & POLLIN)) {
            std::uint64_t v;
            [[maybe_unused]] ssize_t n = ::read(d_.wakeFd, &v, sizeof v);
        }
    }
    return false;
}

// Writes to the master. Packets (mayBlock false) are dropped when the line's
// buffer is full, as a receiver that does not read loses bytes.
bool Engine::emit(const Bytes& b, bool mayBlock)
{
    // A dead board reports failure. An empty buffer counts as sent without a write.
    if (dead_ || b.empty()) return !dead_;
    const bool pace = opts().pace;
    // Paced: each byte reaches the other end when its stop bit has been
    // sent, one byte time after the previous one (or after the start).
    auto t = std::max(Clock::now(), outFree_);
    std::size_t done = 0;
    while (done < b.size()) {
        // Unpaced output tries to write everything in one call; paced output writes one byte per
        // call at its own time.
        const std::size_t chunk = pace ? 1 : b.size() - done;
        if (pace) {
            // Example: three bytes sent on an idle line at time T are written at about T+86.8 µs,
            // T+173.6 µs and T+260.4 µs.
            t += kByteTime;
            std::this_thread::sleep_until(t);
        }
        const ssize_t n = ::write(d_.master, b.data() + done, chunk);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            // outFree_ moves on only after a byte is written, so the next emit continues after the
            // last byte actually sent.
            if (pace) outFree_ = t;
            continue;
        }
        const int err = errno;
        if (pace) t -= kByteTime; // the byte goes again once there is room
        if (n < 0 && err == EINTR) continue;
        // Only replies (mayBlock) wait for room, and for at most kWriteWait. Packets, EAGAIN past
        // the wait, other errors and a zero-byte write all end in the drop below.
        if (n < 0 && (err == EAGAIN || err == EWOULDBLOCK) && mayBlock) {
            pollfd p{d_.master, POLLOUT, 0};
            if (::poll(&p, 1, static_cast<int>(kWriteWait.count())) > 0 && (p.revents & POLLOUT)) {
                // t is raised to no earlier than one byte time ago, so the retried byte (t +=
                // kByteTime) goes out at once instead of waiting, and later bytes are paced from
                // there.
                if (pace) t = std::max(t, Clock::now() - kByteTime);
                continue;
            }
        }
        // Logs only the bytes not yet written.
        d_.addLog(LogKind::Note, Bytes(b.begin() + static_cast<long>(done), b.end()), "output buffer full: bytes dropped");
        return false;
    }
    return true;
}

// Bytes that arrive while Idle and are not the wake byte are gathered and logged as one error.
// This happens when a wake byte comes, when the line goes quiet, and when the engine stops.
void Engine::flushStray()
{
    if (strayIn_.empty()) return;
    d_.addLog(LogKind::Error, strayIn_, "unexpected bytes while waiting for a wake byte");
    strayIn_.clear();
}

// The first Silent fault in the list is used: its count goes down and it is erased at zero. The
// loop breaks right after the erase, so the invalid iterator is never used. A silent wake leaves
// the engine Idle, so the next wake byte is judged again.
void Engine::onWake()
{
    flushStray();
    bool silent = false;
    {
        std::lock_guard lock(d_.m);
        for (auto it = d_.faults.begin(); it != d_.faults.end(); ++it) {
            if (it->kind != FaultKind::Silent) continue;
            silent = true;
            if (it->count != kForever && --it->count <= 0) d_.faults.erase(it);
            break;
        }
    }
    if (silent) {
        d_.addLog(LogKind::Wake, {kWakeByte}, "not answered (fault silent)");
        st_ = St::Idle;
        return;
    }
    const Options o = opts();
    // A false return means a stop or a hang-up was requested. The state is left as it is, and the
    // run loop then exits or hangs up.
    if (o.wakeAnswerDelayMs > 0 && !wait(milliseconds(o.wakeAnswerDelayMs))) return;
    d_.addLog(LogKind::Wake, {kWakeByte}, "answered");
    emit({o.wakeAnswer}, true);
    // The timeout starts only after the answer has been emitted, which may take a while when
    // output is paced.
    st_ = St::AwaitOpcode;
    deadline_ = Clock::now() + milliseconds(o.requestTimeoutMs);
}

void Engine::onByte(std::uint8_t b)
{
    switch (st_) {
    case St::Idle:
        // In Idle only the wake byte starts an exchange; any other byte is kept for flushStray.
        if (b == kWakeByte) onWake();
        else strayIn_.push_back(b);
        return;
    case St::AwaitOpcode:
        // A repeated wake byte restarts the handshake instead of being read as an opcode.
        if (b == kWakeByte) {
            onWake();
            return;
        }
        spec_ = findCommand(b);
        req_ = {b};
        if (!spec_) {
            d_.addLog(LogKind::Error, req_, "unknown opcode; rest of the burst discarded", b);
            // After an unknown opcode the engine discards bytes until the line is quiet for
            // kDrainQuiet. The deadline check in run then returns it to Idle without a log entry.
            st_ = St::Drain;
            deadline_ = Clock::now() + kDrainQuiet;
            return;
        }
        st_ = St::Collect;
        // Each byte pushes the deadline forward, so requestTimeoutMs limits the gap between bytes,
        // not the whole request.
        deadline_ = Clock::now() + milliseconds(opts().requestTimeoutMs);
        return;
    case St::Collect:
        req_.push_back(b);
        deadline_ = Clock::now() + milliseconds(opts().requestTimeoutMs);
        // The request ends when exactly requestLength bytes have arrived. The state goes back to
        // Idle first, so the engine is ready for the next wake byte whatever onRequest does.
        if (static_cast<int>(req_.size()) == spec_->info.requestLength) {
            st_ = St::Idle;
            onRequest();
        }
        return;
    case St::Drain:
        deadline_ = Clock::now() + kDrainQuiet;
        return;
    }
}

// Checks the request in a fixed order: check byte, then selector, then faults and execution under
// one lock, then logging, then the reply. A request that fails either check is logged and gets no
// reply, and the board state stays as it was.
void Engine::onRequest()
{
    const CommandInfo& c = spec_->info;
    const int op = c.opcode;
    // The request is logged once the board has acted on it, so a test that
    // sees the entry sees the state it left.
    const Bytes body(req_.begin(), req_.end() - 1);
    if (BoardSim::checkByte(body) != req_.back()) {
        d_.addLog(LogKind::Request, req_, c.name, op);
        d_.addLog(LogKind::Error, req_, "bad check byte (expected " + toHex({BoardSim::checkByte(body)}) + ")", op);
        return;
    }
    // The selector is req_[1] only when the request is longer than opcode plus check byte.
    // Example: a 2-byte request is checked as if its selector were 00.
    if (const char* why = selectorError(spec_->selector, req_.size() > 2 ? req_[1] : 0)) {
        d_.addLog(LogKind::Request, req_, c.name, op);
        d_.addLog(LogKind::Error, req_, why, op);
        return;
    }

    // The first fault in list order that applies is chosen. Faults are picked and board state is
    // changed under the same lock, so no other thread sees a half-finished step.
    std::optional<Fault> fault;
    Outcome out;
    {
        std::lock_guard lock(d_.m);
        auto it = d_.faults.begin();
        for (; it != d_.faults.end(); ++it)
            if (faultApplies(*it, c)) break;
        // Mute, HangUp and RefuseWrite stop execute from running, so the request leaves the board
        // state as it was.
        const bool preventing = it != d_.faults.end() &&
                                (it->kind == FaultKind::Mute || it->kind == FaultKind::HangUp || it->kind == FaultKind::RefuseWrite);
        if (!preventing) out = execute(d_.s, *spec_, req_);
        // Any other fault is used up only when the command really answers with a reply. Rejected,
        // ignored or live requests leave its count as it is.
        if (it != d_.faults.end() && (preventing || (out.kind == Outcome::Answer && c.replyLength > 0))) {
            fault = *it;
            if (it->count != kForever && --it->count <= 0) d_.faults.erase(it);
        }
    }
    d_.addLog(LogKind::Request, req_, c.name, op);

    if (fault) {
        std::string what = std::string("fault ") + faultName(fault->kind);
        switch (fault->kind) {
        case FaultKind::Mute:
            d_.addLog(LogKind::Note, {}, what + ": request not answered", op);
            return;
        case FaultKind::HangUp:
            d_.addLog(LogKind::Note, {}, what, op);
            hangUp("hang-up on request");
            return;
        case FaultKind::RefuseWrite:
            // The whole reply becomes the single refuseByte, with no check byte added.
            out = Outcome{Outcome::Answer, Bytes{fault->refuseByte}, {}};
            break;
        default:
            break;
        }
        d_.addLog(LogKind::Note, {}, what, op);
    }

    // Reject and Ignore produce no reply; they differ only in being logged as an error or as a
    // note.
    if (out.kind == Outcome::Reject) {
        d_.addLog(LogKind::Error, req_, out.text, op);
        return;
    }
    if (out.kind == Outcome::Ignore) {
        d_.addLog(LogKind::Note, req_, out.text, op);
        return;
    }
    if (c.replyLength == 0) return; // live command: nothing goes back

    Bytes reply = out.reply;
    std::string text;
    if (fault) {
        switch (fault->kind) {
        case FaultKind::Short:
            // Drops fault->bytes from the end, but never more than the reply has. Example: 5 bytes
            // short by 2 leaves 3; short by 9 leaves none, and the empty reply is logged but
            // nothing is written.
            reply.resize(reply.size() > static_cast<std::size_t>(fault->bytes) ? reply.size() - fault->bytes : 0);
            text = "short by " + std::to_string(fault->bytes);
            break;
        case FaultKind::BadCheck:
            // Adds 1 to the check byte, wrapping 0xFF to 0x00. Only Read commands with a reply get
            // this fault.
            reply.back() = static_cast<std::uint8_t>(reply.back() + 1);
            text = "bad check byte";
            break;
        case FaultKind::Late:
            text = "late by " + std::to_string(fault->delayMs) + " ms";
            // Delays the whole reply. If a stop or hang-up cuts the delay short, nothing is sent.
            if (!wait(milliseconds(fault->delayMs))) return;
            break;
        case FaultKind::Stray:
            // The stray bytes are logged and written before the reply, followed by an optional
            // pause.
            d_.addLog(LogKind::Injected, fault->stray, "stray bytes before the reply", op);
            emit(fault->stray, true);
            if (fault->delayMs > 0) {
                text = std::to_string(fault->delayMs) + " ms after the stray bytes";
                if (!wait(milliseconds(fault->delayMs))) return;
            }
            break;
        case FaultKind::RefuseWrite:
            text = "write refused";
            break;
        default:
            break;
        }
    }
    if (fault && fault->kind == FaultKind::Split) {
        // The first part is fault->bytes, or half the reply rounded down when that is 0, e.g. 7
        // bytes give 3+4. It is capped at the reply length. A split reply never carries a status
        // packet.
        std::size_t first = fault->bytes > 0 ? static_cast<std::size_t>(fault->bytes) : reply.size() / 2;
        first = std::min(first, reply.size());
        d_.addLog(LogKind::Reply, reply, "split " + std::to_string(first) + "+" + std::to_string(reply.size() - first), op);
        emit(Bytes(reply.begin(), reply.begin() + static_cast<long>(first)), true);
        if (!wait(milliseconds(fault->delayMs))) return;
        emit(Bytes(reply.begin() + static_cast<long>(first), reply.end()), true);
        return;
    }
    sendReply(reply, text, op);
}

// When the budget allows and the reply has at least 2 bytes, the first stream packet is placed
// after the reply's first byte. Example: reply [A B C] with packet [P Q] is sent as [A P Q B C].
// Without a packet the reply is sent unchanged.
void Engine::sendReply(const Bytes& reply, const std::string& text, int op)
{
    const int allowed = opts().packetsInReplies;
    std::vector<Bytes> packets;
    // kForever lifts the limit. Otherwise at most packetsInReplies replies carry a packet for as
    // long as the engine runs.
    if (reply.size() >= 2 && (allowed == kForever || packetsInReplies_ < allowed)) packets = streamPackets(true);
    if (packets.empty()) {
        d_.addLog(LogKind::Reply, reply, text, op);
        emit(reply, true);
        return;
    }
    ++packetsInReplies_;
    d_.addLog(LogKind::Reply, reply, text.empty() ? "status packet after its first byte" : text + ", status packet after its first byte", op);
    // One write, so the reply's rest is there as soon as its first bytes.
    Bytes out(reply.begin(), reply.begin() + 1);
    out.insert(out.end(), packets.front().begin(), packets.front().end());
    out.insert(out.end(), reply.begin() + 1, reply.end());
    d_.addLog(LogKind::Packet, packets.front(), "inside a reply", packets.front()[0]);
    emit(out, true);
}

// The packets are built from a snapshot of the working system word and the inputs taken under the
// lock. The transmitter packet is 9 bytes. The analog packet is 10 bytes and sends each value as
// its high and low 7 bits, e.g. supply 1000 (0x3E8) gives 07 68. Bits above the fourteenth are
// lost.
std::vector<Bytes> Engine::streamPackets(bool inReply)
{
    std::uint16_t working = 0;
    Inputs in;
    {
        std::lock_guard lock(d_.m);
        if (!d_.opt.streams && !inReply) return {};
        working = d_.s.systemWord[0];
        in = d_.s.inputs;
    }
    std::vector<Bytes> packets;
    if (working & kSwPropoStream)
        packets.push_back({0xFD, 0x00, static_cast<std::uint8_t>(in.buttons >> 8), static_cast<std::uint8_t>(in.buttons & 0xFF),
                           in.propo[0], in.propo[1], in.propo[2], in.propo[3], 0x00});
    if (working & kSwAdStream) {
        Bytes p{0xFE};
        for (std::uint16_t v : {in.supply, in.ad[0], in.ad[1], in.ad[2]}) {
            p.push_back(static_cast<std::uint8_t>((v >> 7) & 0x7F));
            p.push_back(static_cast<std::uint8_t>(v & 0x7F));
        }
        p.push_back(0x00);
        packets.push_back(std::move(p));
    }
    return packets;
}

// Logged with the packet's first byte in the opcode field. It is sent with mayBlock false, so a
// full buffer drops it. p must not be empty.
void Engine::sendPacket(Bytes p, const char* what)
{
    d_.addLog(LogKind::Packet, p, what, p[0]);
    emit(p, false);
}

// Runs only in Idle and on a live board, so packets never break into an exchange. playStarted and
// playEndNow are one-shot flags: they are read and cleared here under the lock.
void Engine::periodic()
{
    if (st_ != St::Idle || dead_) return;
    const auto now = Clock::now();
    std::uint16_t working = 0, stored = 0;
    int period = 50, playMs = 100;
    bool started = false, stillPlaying = false, endNow = false;
    std::uint8_t slot = 0;
    bool streams = true;
    {
        std::lock_guard lock(d_.m);
        working = d_.s.systemWord[0];
        streams = d_.opt.streams;
        stored = d_.s.systemWord[1];
        // A period below 1 ms is raised to 1 ms.
        period = std::max(1, d_.opt.streamPeriodMs);
        playMs = d_.opt.playbackMs;
        started = d_.s.playStarted;
        d_.s.playStarted = false;
        endNow = d_.s.playEndNow;
        d_.s.playEndNow = false;
        stillPlaying = d_.s.play.playing;
        slot = d_.s.play.slot;
    }
    // Playback: runs for playbackMs, held while the pause bit is set.
    if (started) {
        playing_ = true;
        paused_ = false;
        playEnd_ = now + milliseconds(playMs);
    }
    // When the state no longer reports playing (for example after powerCycle), the engine's timer
    // stops without an end report.
    if (!stillPlaying) playing_ = false;
    // The notify wakes endPlayback, which waits for playEndNow to be cleared. A playback still
    // running ends at once, even a paused one.
    if (endNow) {
        d_.cv.notify_all();
        if (playing_) {
            paused_ = false;
            playEnd_ = now;
        }
    }
    // Example: a 100 ms playback paused 30 ms in for 50 ms ends 150 ms after it started.
    if (playing_) {
        const bool pause = (working & kSwPause) != 0;
        if (pause && !paused_) {
            paused_ = true;
            pausedSince_ = now;
        } else if (!pause && paused_) {
            paused_ = false;
            playEnd_ += now - pausedSince_;
        }
        if (!paused_ && now >= playEnd_) {
            playing_ = false;
            {
                std::lock_guard lock(d_.m);
                d_.s.play.playing = false;
            }
            // The end report depends on the stored system word (systemWord[1]), not the working
            // one. The 32-byte packet carries 0xFF, 0x01 and the slot in byte 7, with zeros
            // elsewhere.
            if (stored & kSwPlayEndReport) {
                Bytes p(32, 0);
                p[0] = 0xFF;
                p[1] = 0x01; // entry 0 reported
                p[7] = slot;
                sendPacket(p, "end of playback");
            }
        }
    }
    // Status streams.
    const bool propo = streams && (working & kSwPropoStream) != 0;
    const bool ad = streams && (working & kSwAdStream) != 0;
    if (!propo && !ad) {
        // Clearing the schedule makes streams start at once when they are turned on again.
        nextStream_ = {};
        return;
    }
    if (nextStream_ == Clock::time_point{}) nextStream_ = now;
    if (now < nextStream_) return;
    // The next time is counted from now, not from the previous due time, so a late tick delays the
    // later ones instead of making them catch up in a burst.
    nextStream_ = now + milliseconds(period);
    for (Bytes& p : streamPackets()) {
        const char* what = p[0] == 0xFD ? "transmitter inputs" : "analog inputs";
        sendPacket(std::move(p), what);
    }
}

// Gives the poll timeout in ms, or -1 for no timer. In an exchange it is the time to the deadline.
// In Idle it is the earliest of the next stream, the end of an unpaused playback, and 5 ms while
// stray bytes wait to be flushed. The +1 makes up for truncation: 2.4 ms left becomes 3, so the
// poll does not wake just before the due time.
int Engine::pollTimeout()
{
    const auto now = Clock::now();
    auto until = [&](Clock::time_point t) {
        const auto ms = std::chrono::duration_cast<milliseconds>(t - now).count() + 1;
        return static_cast<int>(std::max<long long>(0, ms));
    };
    if (st_ != St::Idle) return until(deadline_);
    int t = -1;
    if (nextStream_ != Clock::time_point{}) t = until(nextStream_);
    if (playing_ && !paused_) t = t < 0 ? until(playEnd_) : std::min(t, until(playEnd_));
    if (!strayIn_.empty()) t = t < 0 ? 5 : std::min(t, 5);
    return t;
}

// Closing both ends of the pseudo-terminal is what the host sees as the hang-up. dead_ makes a
// second call do nothing. The descriptors are set to -1 under the lock so that stop does not close
// them again.
void Engine::hangUp(const char* why)
{
    if (dead_) return;
    dead_ = true;
    d_.addLog(LogKind::Note, {}, why);
    std::lock_guard lock(d_.m);
    ::close(d_.master);
    d_.master = -1;
    ::close(d_.slave);
    d_.slave = -1;
}

// Unpaced bytes go straight to onByte, and delivery stops if one of them hangs up the board. Paced
// bytes are queued one byte time apart, starting from now or from the last queued byte. Example: 3
// bytes read at once on a quiet line are due at now+86.8 µs, +173.6 µs and +260.4 µs.
void Engine::receive(const std::uint8_t* bytes, std::size_t n)
{
    if (!opts().paceReceive) {
        for (std::size_t i = 0; i < n && !dead_; ++i) onByte(bytes[i]);
        return;
    }
    const auto now = Clock::now();
    for (std::size_t i = 0; i < n; ++i) {
        inFree_ = std::max(now, inFree_) + kByteTime;
        inLine_.push_back({bytes[i], inFree_});
    }
    deliverDue();
}

// Delivers every queued byte whose time has come. Bytes still queued on stop or hang-up are never
// delivered.
void Engine::deliverDue()
{
    while (!inLine_.empty() && !dead_ && !d_.stopping && inLine_.front().due <= Clock::now()) {
        const std::uint8_t b = inLine_.front().byte;
        inLine_.pop_front();
        onByte(b);
    }
}

// Each pass of the loop serves syncs, checks for a hang-up, waits on the master and the eventfd,
// delivers bytes, expires timeouts, flushes strays, and runs periodic. The loop ends on stop, on
// hang-up, or on a poll error other than EINTR.
void Engine::run()
{
    // Byte times are a tenth of a millisecond: the default timer slack of
    // the thread's sleeps would make up half of one.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    // Each read takes up to 256 bytes; anything more stays in the pseudo-terminal for the next
    // pass.
    Bytes buf(256);
    // Streams that are already on start without waiting for the first byte or poke.
    periodic();
    while (!d_.stopping && !dead_) {
        serveSync();
        if (d_.hangUpRequested) {
            hangUp("hang-up");
            break;
        }
        pollfd p[2] = {{d_.master, POLLIN, 0}, {d_.wakeFd, POLLIN, 0}};
        const int ms = pollTimeout();
        timespec ts{};
        timespec* timeout = nullptr;
        // ppoll takes a nanosecond timeout, so the pass wakes exactly when the next paced byte is
        // due, well under a millisecond away. A null timeout blocks until a byte or a poke
        // arrives.
        if (ms >= 0 || !inLine_.empty()) {
            auto wait = ms >= 0 ? std::chrono::nanoseconds(milliseconds(ms)) : std::chrono::nanoseconds::max();
            if (!inLine_.empty())
                wait = std::min(wait, std::max(std::chrono::nanoseconds(0),
                                               std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                   inLine_.front().due - Clock::now())));
            ts.tv_sec = static_cast<time_t>(wait.count() / 1000000000LL);
            ts.tv_nsec = static_cast<long>(wait.count() % 1000000000LL);
            timeout = &ts;
        }
        const int r = ::ppoll(p, 2, timeout, nullptr);
        if (r < 0 && errno != EINTR) break;
        if (p[1].revents & POLLIN) {
            std::uint64_t v;
            [[maybe_unused]] ssize_t n = ::read(d_.wakeFd, &v, sizeof v);
        }
        // Checked after the eventfd is drained, so a stop wins over any bytes read in the same
        // pass.
        if (d_.stopping) break;
        if (p[0].revents & POLLIN) {
            const ssize_t n = ::read(d_.master, buf.data(), buf.size());
            if (n > 0)
                receive(buf.data(), static_cast<std::size_t>(n));
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                ::usleep(2000); // EIO while no slave is open; we keep one, so this is transient
        }
        deliverDue();
        if (dead_) break;
        const auto now = Clock::now();
        // An expired state goes back to Idle and the partial request is discarded. AwaitOpcode
        // logs a note and Collect logs an error, while Drain ends without a log entry.
        if (st_ != St::Idle && now >= deadline_) {
            if (st_ == St::AwaitOpcode) d_.addLog(LogKind::Note, {}, "no request after the wake byte");
            else if (st_ == St::Collect)
                d_.addLog(LogKind::Error, req_,
                          "incomplete request: " + std::to_string(req_.size()) + " of " +
                              std::to_string(spec_->info.requestLength) + " bytes",
                          req_[0]);
            st_ = St::Idle;
        }
        // Strays are flushed only after a pass that read nothing and left nothing queued, so a
        // burst of stray bytes is logged as one entry.
        if (st_ == St::Idle && !(p[0].revents & POLLIN) && inLine_.empty()) flushStray();
        periodic();
    }
    // A last flush and sync, so stray bytes and a sync requested during shutdown are not left
    // pending.
    flushStray();
    serveSync();
}

// A sync is served at the top of the loop: everything the board did on the
// state it saw before the request (a packet decided, a request answered) is
// done and logged by then.
void Engine::serveSync()
{
    {
        // sync raises syncRequested. Setting served to requested answers every pending sync at
        // once, and the notify happens after the lock is released.
        std::lock_guard lock(d_.m);
        if (d_.syncServed == d_.syncRequested) return;
        d_.syncServed = d_.syncRequested;
    }
    d_.cv.notify_all();
}

} // namespace

// Body of the board thread. Once the engine returns, alive is cleared and waiters are woken, so
// hangUp, sync and endPlayback stop waiting.
void BoardSim::Impl::run()
{
    Engine e(*this);
    e.run();
    {
        std::lock_guard lock(m);
        alive = false;
    }
    cv.notify_all();
}

// ---------------------------------------------------------------- lifecycle

BoardSim::BoardSim(Options options) : d(std::make_unique<Impl>()) { d->opt = options; }

// The thread captures this, so stop must join it before Impl is destroyed.
BoardSim::~BoardSim() { stop(); }

// Does nothing while a thread exists; after a hang-up the thread has ended but is not joined, so
// start does nothing until stop has joined it. The master is non-blocking because emit relies on
// EAGAIN and the read loop must never stall. The simulator keeps the slave end open itself. The
// flags are reset before the thread starts so that it does not see a previous stop.
void BoardSim::start()
{
    if (d->thread.joinable()) return;
    int master = -1, slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
        throw std::runtime_error(std::string("boardsim: openpty failed: ") + std::strerror(errno));
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    setRaw(slave);
    setRaw(master);
    const int efd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (efd < 0) {
        ::close(master);
        ::close(slave);
        throw std::runtime_error("boardsim: eventfd failed");
    }
    {
        std::lock_guard lock(d->m);
        d->master = master;
        d->slave = slave;
        d->wakeFd = efd;
        d->path = name;
    }
    d->stopping = false;
    d->hangUpRequested = false;
    d->alive = true;
    d->thread = std::thread([this] { d->run(); });
}

// Sets stopping, pokes the thread so it leaves its wait, and joins it. It then closes whatever is
// still open, since a hang-up may already have closed the pseudo-terminal ends.
void BoardSim::stop()
{
    if (!d->thread.joinable()) return;
    d->stopping = true;
    d->poke();
    d->thread.join();
    std::lock_guard lock(d->m);
    if (d->master >= 0) ::close(d->master);
    if (d->slave >= 0) ::close(d->slave);
    ::close(d->wakeFd);
    d->master = d->slave = d->wakeFd = -1;
}

// False once the engine loop has returned, which includes after a hang-up.
bool BoardSim::running() const { return d->alive; }

std::string BoardSim::slavePath() const
{
    std::lock_guard lock(d->m);
    return d->path;
}

// The engine handles the request at the top of its loop, or cuts an ongoing wait short. This call
// blocks until the board thread has finished.
void BoardSim::hangUp()
{
    if (!d->thread.joinable()) return;
    d->hangUpRequested = true;
    d->poke();
    std::unique_lock lock(d->m);
    d->cv.wait(lock, [&] { return !d->alive; });
}

// The poke makes the board thread work out its timeouts again with the new values.
void BoardSim::setOptions(const Options& o)
{
    {
        std::lock_guard lock(d->m);
        d->opt = o;
    }
    d->poke();
}

Options BoardSim::options() const
{
    std::lock_guard lock(d->m);
    return d->opt;
}

// ---------------------------------------------------------------- state

Bytes BoardSim::slotHeader(int slot) const
{
    // Indices are checked before the lock is taken, so a bad index throws without blocking.
    checkIndex(slot, kSlots, "slot");
    std::lock_guard lock(d->m);
    return Bytes(d->s.headers[slot].begin(), d->s.headers[slot].end());
}

void BoardSim::setSlotHeader(int slot, const Bytes& header)
{
    checkIndex(slot, kSlots, "slot");
    checkSize(header, kHeaderSize, "slot header");
    std::lock_guard lock(d->m);
    std::copy(header.begin(), header.end(), d->s.headers[slot].begin());
}

// copyIndex(c) chooses which of the two line tables is read.
Bytes BoardSim::motionLine(Copy c, int slot, int line) const
{
    const std::size_t i = flatLine(slot, line);
    std::lock_guard lock(d->m);
    const Line& l = d->s.lines[copyIndex(c)][i];
    return Bytes(l.begin(), l.end());
}

void BoardSim::setMotionLine(Copy c, int slot, int line, const Bytes& data)
{
    const std::size_t i = flatLine(slot, line);
    checkSize(data, kLineSize, "motion line");
    std::lock_guard lock(d->m);
    std::copy(data.begin(), data.end(), d->s.lines[copyIndex(c)][i].begin());
}

std::uint8_t BoardSim::scenarioEntry(int scenario, int entry) const
{
    checkIndex(scenario, kScenarios, "scenario");
    checkIndex(entry, kScenarioEntries, "scenario entry");
    std::lock_guard lock(d->m);
    return d->s.scenarios[scenario][entry];
}

void BoardSim::setScenarioEntry(int scenario, int entry, std::uint8_t motion)
{
    checkIndex(scenario, kScenarios, "scenario");
    checkIndex(entry, kScenarioEntries, "scenario entry");
    std::lock_guard lock(d->m);
    d->s.scenarios[scenario][entry] = motion;
}

std::uint16_t BoardSim::systemWord(Copy c) const
{
    std::lock_guard lock(d->m);
    return d->s.systemWord[copyIndex(c)];
}

// The poke matters because the working word's stream and pause bits drive periodic, which would
// otherwise see them only at its next timeout.
void BoardSim::setSystemWord(Copy c, std::uint16_t w)
{
    {
        std::lock_guard lock(d->m);
        d->s.systemWord[copyIndex(c)] = w;
    }
    d->poke();
}

Bytes BoardSim::record(Record r, Copy c) const
{
    std::lock_guard lock(d->m);
    return d->s.records[static_cast<int>(r)][copyIndex(r, c)];
}

void BoardSim::setRecord(Record r, const Bytes& bytes, Copy c)
{
    // The size must equal recordSize(r) exactly.
    checkSize(bytes, recordSize(r), "record");
    std::lock_guard lock(d->m);
    d->s.records[static_cast<int>(r)][copyIndex(r, c)] = bytes;
}

Bytes BoardSim::portName(int channel) const
{
    checkIndex(channel, kChannels, "channel");
    std::lock_guard lock(d->m);
    return d->s.names[channel];
}

// The name is cut or zero-padded to 32 bytes, e.g. "ABC" becomes 3 bytes followed by 29 zeros.
void BoardSim::setPortName(int channel, const std::string& name)
{
    checkIndex(channel, kChannels, "channel");
    Bytes b(name.begin(), name.end());
    b.resize(32, 0);
    std::lock_guard lock(d->m);
    d->s.names[channel] = b;
}

Bytes BoardSim::adMixing(Copy c, int input) const
{
    // There are three analog inputs, each with a 24-byte mixing row.
    checkIndex(input, 3, "analog input");
    std::lock_guard lock(d->m);
    return d->s.mixing[copyIndex(c)][input];
}

void BoardSim::setAdMixing(Copy c, int input, const Bytes& bytes)
{
    checkIndex(input, 3, "analog input");
    checkSize(bytes, 24, "mixing row");
    std::lock_guard lock(d->m);
    d->s.mixing[copyIndex(c)][input] = bytes;
}

namespace {

// The per-channel blocks (serial-servo and PWM-servo parameters).
Bytes channelBlock(const BoardSim::Impl& d, std::array<Bytes, kChannels> BoardState::*blocks, int channel)
{
    checkIndex(channel, kChannels, "channel");
    std::lock_guard lock(d.m);
    return (d.s.*blocks)[channel];
}

void setChannelBlock(BoardSim::Impl& d, std::array<Bytes, kChannels> BoardState::*blocks, int channel,
                     const Bytes& bytes, std::size_t size, const char* what)
{
    checkIndex(channel, kChannels, "channel");
    checkSize(bytes, size, what);
    std::lock_guard lock(d.m);
    (d.s.*blocks)[channel] = bytes;
}

} // namespace

Bytes BoardSim::zvmSioParams(int channel) const { return channelBlock(*d, &BoardState::sio, channel); }

void BoardSim::setZvmSioParams(int channel, const Bytes& bytes)
{
    setChannelBlock(*d, &BoardState::sio, channel, bytes, 29, "serial-servo block");
}

Bytes BoardSim::zvmPwmParams(int channel) const { return channelBlock(*d, &BoardState::pwm, channel); }

void BoardSim::setZvmPwmParams(int channel, const Bytes& bytes)
{
    setChannelBlock(*d, &BoardState::pwm, channel, bytes, 17, "PWM-servo block");
}

// Reads the 48-byte record as big-endian 16-bit values, two bytes per channel, e.g. bytes 01 F4
// give 500.
std::array<std::uint16_t, kChannels> BoardSim::channelValues(Record r, Copy c) const
{
    const Bytes b = record(r, c);
    checkSize(b, 48, "channel values record");
    std::array<std::uint16_t, kChannels> v{};
    for (int i = 0; i < kChannels; ++i) v[i] = static_cast<std::uint16_t>(b[2 * i] << 8 | b[2 * i + 1]);
    return v;
}

// The inverse of channelValues. The size of the packed buffer is checked by setRecord against
// recordSize(r).
void BoardSim::setChannelValues(Record r, const std::array<std::uint16_t, kChannels>& v, Copy c)
{
    Bytes b;
    for (std::uint16_t x : v) {
        b.push_back(static_cast<std::uint8_t>(x >> 8));
        b.push_back(static_cast<std::uint8_t>(x & 0xFF));
    }
    setRecord(r, b, c);
}

Inputs BoardSim::inputs() const
{
    std::lock_guard lock(d->m);
    return d->s.inputs;
}

// No poke: the next stream packet picks up the new inputs.
void BoardSim::setInputs(const Inputs& in)
{
    std::lock_guard lock(d->m);
    d->s.inputs = in;
}

LiveServo BoardSim::liveServo(int channel) const
{
    checkIndex(channel, kChannels, "channel");
    std::lock_guard lock(d->m);
    return d->s.live[channel];
}

Playback BoardSim::playback() const
{
    std::lock_guard lock(d->m);
    return d->s.play;
}

// Index 1 is copied into index 0 for the system word, the line table, the two-copy records and the
// mixing rows. Live servos and playback are cleared. The poke lets periodic see the new working
// word and the stopped playback.
void BoardSim::powerCycle()
{
    {
        std::lock_guard lock(d->m);
        BoardState& s = d->s;
        s.systemWord[0] = s.systemWord[1];
        s.lines[0] = s.lines[1];
        for (int r = 0; r < kRecordCount; ++r)
            if (hasTwoCopies(static_cast<Record>(r))) s.records[r][0] = s.records[r][1];
        s.mixing[0] = s.mixing[1];
        s.live.fill({});
        s.play.playing = false;
        s.playStarted = false;
    }
    d->addLog(LogKind::Note, {}, "power cycle: working copies := stored copies");
    d->poke();
}

// A round trip with the board thread: it raises syncRequested, pokes outside the lock, and waits
// until the thread serves a value at least that high. It returns false if the board is not
// running, if the timeout passes, or if the thread ends first.
bool BoardSim::sync(milliseconds timeout)
{
    std::unique_lock lock(d->m);
    if (!d->alive) return false;
    const std::uint64_t target = ++d->syncRequested;
    lock.unlock();
    d->poke();
    lock.lock();
    return d->cv.wait_for(lock, timeout, [&] { return d->syncServed >= target || !d->alive; }) && d->alive;
}

// Sets the one-shot flag, waits for periodic to take it, then syncs so that any end-of-playback
// packet is logged. Each of the two waits may use the full timeout.
bool BoardSim::endPlayback(milliseconds timeout)
{
    {
        std::unique_lock lock(d->m);
        if (!d->alive) return false;
        d->s.playEndNow = true;
        lock.unlock();
        d->poke();
        lock.lock();
        // The board takes the request between exchanges.
        if (!d->cv.wait_for(lock, timeout, [&] { return !d->s.playEndNow || !d->alive; }) || !d->alive) return false;
    }
    return sync(timeout);
}

// ---------------------------------------------------------------- faults

void BoardSim::addFault(const Fault& f)
{
    // Faults are kept in the order they were added, and onWake and onRequest use the first one
    // that applies.
    if (f.kind == FaultKind::Silent && f.opcode != kAnyOpcode)
        throw std::invalid_argument("boardsim: a silent fault acts on the wake byte and takes kAnyOpcode");
    if (f.count == 0 || f.count < kForever) throw std::invalid_argument("boardsim: fault count must be >= 1 or kForever");
    std::lock_guard lock(d->m);
    d->faults.push_back(f);
}

void BoardSim::clearFaults()
{
    std::lock_guard lock(d->m);
    d->faults.clear();
}

// A kForever fault never leaves the list, so it always counts here.
std::size_t BoardSim::pendingFaults() const
{
    std::lock_guard lock(d->m);
    return d->faults.size();
}

// ---------------------------------------------------------------- log accessors

std::vector<LogEntry> BoardSim::log() const
{
    // A copy taken under logM, so it stays consistent while the board goes on logging.
    std::lock_guard lock(d->logM);
    return std::vector<LogEntry>(d->log.begin(), d->log.end());
}

std::vector<LogEntry> BoardSim::entries(LogKind k) const
{
    std::vector<LogEntry> out;
    std::lock_guard lock(d->logM);
    for (const auto& e : d->log)
        if (e.kind == k) out.push_back(e);
    return out;
}

std::size_t BoardSim::count(LogKind k) const
{
    std::lock_guard lock(d->logM);
    std::size_t n = 0;
    for (const auto& e : d->log) n += e.kind == k;
    return n;
}

// Includes requests that were rejected for a bad check byte or selector, because those are logged
// as Request as well.
std::vector<Bytes> BoardSim::requests(int opcode) const
{
    std::vector<Bytes> out;
    std::lock_guard lock(d->logM);
    for (const auto& e : d->log)
        if (e.kind == LogKind::Request && (opcode == kAnyOpcode || e.opcode == opcode)) out.push_back(e.bytes);
    return out;
}

std::vector<LogEntry> BoardSim::errors() const { return entries(LogKind::Error); }

void BoardSim::clearLog()
{
    std::lock_guard lock(d->logM);
    d->log.clear();
}

// Times are in ms from the first entry, from microsecond differences; std::to_string prints six
// decimals, e.g. "1.250000 ms REPLY [06 41]".
std::string BoardSim::dump() const
{
    std::string out;
    const auto all = log();
    const auto t0 = all.empty() ? Clock::now() : all.front().time;
    for (const auto& e : all) {
        const auto ms = std::chrono::duration_cast<std::chrono::microseconds>(e.time - t0).count() / 1000.0;
        out += std::to_string(ms) + " ms " + logKindName(e.kind);
        if (!e.bytes.empty()) out += " [" + toHex(e.bytes) + "]";
        if (!e.text.empty()) out += " " + e.text;
        out += '\n';
    }
    return out;
}

// The predicate runs on a fresh snapshot after every new log entry and once more at the timeout.
// It is called while logM is held, so it must not call the log accessors, which lock the same
// non-recursive mutex.
bool BoardSim::waitFor(const std::function<bool(const std::vector<LogEntry>&)>& pred, milliseconds timeout) const
{
    const auto end = Clock::now() + timeout;
    std::unique_lock lock(d->logM);
    while (true) {
        const std::vector<LogEntry> snapshot(d->log.begin(), d->log.end());
        if (pred(snapshot)) return true;
        if (d->logCv.wait_until(lock, end) == std::cv_status::timeout) {
            const std::vector<LogEntry> last(d->log.begin(), d->log.end());
            return pred(last);
        }
    }
}

// Counts the whole log, including entries from before this call, unless clearLog was called first.
bool BoardSim::waitForCount(LogKind k, std::size_t n, milliseconds timeout) const
{
    return waitFor(
        [&](const std::vector<LogEntry>& log) {
            std::size_t c = 0;
            for (const auto& e : log) c += e.kind == k;
            return c >= n;
        },
        timeout);
}

// The listener runs on whichever thread logs, usually the board thread, and it is called after
// logM has been released.
void BoardSim::setLogListener(std::function<void(const LogEntry&)> listener)
{
    std::lock_guard lock(d->logM);
    d->listener = std::move(listener);
}

} // namespace boardsim
