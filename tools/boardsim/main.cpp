// boardsim: a simulated QVD board on a pseudo-terminal, for trying the
// program without the board. Prints the pseudo-terminal's path and runs
// until SIGINT or SIGTERM. The board is switched off and on (its working
// settings become the stored ones, as after a real power cycle) by SIGUSR1
// or by the line "p" typed on its terminal.
#include "boardsim/BoardSim.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_powerCycle = 0;

void onSignal(int) { g_stop = 1; }
void onPowerCycleSignal(int) { g_powerCycle = 1; }

// Reads what came on standard input; true when a line "p" (or "power")
// arrived. Clears `open` at the end of input, so it is not polled again.
bool powerCycleTyped(bool& open)
{
    static std::string line;
    char buf[256];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
        if (n == 0 || (errno != EINTR && errno != EAGAIN)) open = false;
        return false;
    }
    bool typed = false;
    for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] != '\n') {
            if (line.size() < 64) line += buf[i];
            continue;
        }
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line == "p" || line == "power") typed = true;
        else if (!line.empty()) std::cout << "boardsim: type p and Enter to switch the board off and on" << std::endl;
        line.clear();
    }
    return typed;
}

void usage(const char* prog)
{
    std::cout << "usage: " << prog << " [options]\n"
              << "  --pace             space output bytes by the 115200-baud line time\n"
              << "  --pace-receive     take input bytes at the 115200-baud line time, one after another\n"
              << "  --period MS        status packet period (default 50)\n"
              << "  --playback MS      how long a playback takes (default 100)\n"
              << "  --fault SPEC       inject a fault: kind[:opcode[:count[:arg]]]\n"
              << "                     kinds: silent mute short split late badcheck refuse stray hangup\n"
              << "                     opcode in hex or 'any'; count a number or 'forever';\n"
              << "                     arg: bytes cut (short), delay ms (split, late), reply byte (refuse),\n"
              << "                     stray byte in hex (stray). Example: --fault short:F5:2:1\n"
              << "  --servos           serial servos on channels 1-4, PWM servos on 5 and 6\n"
              << "                     (for the serial-servo list)\n"
              << "  --ad A1,A2,A3      the raw readings of the analog inputs (0..16383, default 0)\n"
              << "  --propo B:P1:P2:P3:P4  the receiver's button word and transmitter inputs PA1..PA4\n"
              << "                     the board measures (default all 0)\n"
              << "  --packets-in-replies N  the first N replies while a stream runs carry a status\n"
              << "                     packet after their first byte\n"
              << "  --quiet            do not print the exchange\n"
              << "  --help             this text\n"
              << "Power cycle (working settings := stored): kill -USR1 <pid>, or type p and Enter.\n";
}

bool number(const char* s, int& out)
{
    try {
        std::size_t used = 0;
        out = std::stoi(s, &used);
        return used == std::strlen(s) && out >= 0;
    } catch (...) {
        return false;
    }
}

// Serial servos on channels 1..4 and PWM servos on 5 and 6, with
// parameter blocks as such servos might report them.
void addServos(boardsim::BoardSim& sim)
{
    sim.setRecord(boardsim::Record::ZvmChannelMask, {0x3F, 0x00, 0x00});
    sim.setRecord(boardsim::Record::SerialServoMask, {0x0F, 0x00, 0x00});
    for (int c = 0; c < 4; ++c) {
        boardsim::Bytes b(29, 0);
        b[1] = std::uint8_t(60 + 10 * c), b[2] = 100, b[13] = 70, b[14] = 90, b[15] = 80, b[16] = 80;
        b[3] = 3, b[4] = 2, b[5] = 1, b[6] = 120, b[7] = c == 1 ? 0x09 : 0x08;
        b[8] = 11000 >> 8, b[9] = 11000 & 0xFF, b[10] = 4000 >> 8, b[11] = 4000 & 0xFF;
        b[12] = 40, b[27] = std::uint8_t(170 + c);
        sim.setZvmSioParams(c, b);
    }
    for (int c = 4; c < 6; ++c) {
        boardsim::Bytes b(17, 0);
        b[1] = 3, b[2] = 2, b[13] = 4, b[14] = 2, b[15] = 5, b[16] = 3;
        b[3] = 5, b[4] = 1, b[5] = 1, b[6] = 5, b[7] = c == 5 ? 0x01 : 0x00;
        b[8] = 2100 >> 8, b[9] = 2100 & 0xFF, b[10] = 900 >> 8, b[11] = 900 & 0xFF;
        b[12] = 100;
        sim.setZvmPwmParams(c, b);
    }
}

} // namespace

int main(int argc, char** argv)
{
    boardsim::Options opt;
    std::vector<boardsim::Fault> faults;
    bool quiet = false;
    bool servos = false;
    boardsim::Inputs inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](int& out) {
            if (i + 1 >= argc || !number(argv[i + 1], out)) {
                std::cerr << "boardsim: " << a << " needs a number\n";
                std::exit(2);
            }
            ++i;
        };
        if (a == "--pace") opt.pace = true;
        else if (a == "--pace-receive") opt.paceReceive = true;
        else if (a == "--period") value(opt.streamPeriodMs);
        else if (a == "--playback") value(opt.playbackMs);
        else if (a == "--packets-in-replies") value(opt.packetsInReplies);
        else if (a == "--quiet") quiet = true;
        else if (a == "--servos") servos = true;
        else if (a == "--propo" && i + 1 < argc) {
            int v[5] = {};
            if (std::sscanf(argv[++i], "%d:%d:%d:%d:%d", &v[0], &v[1], &v[2], &v[3], &v[4]) != 5 ||
                std::any_of(v, v + 5, [](int x) { return x < 0; }) || v[0] > 0xFFFF ||
                std::any_of(v + 1, v + 5, [](int x) { return x > 0xFF; })) {
                std::cerr << "boardsim: --propo needs B:P1:P2:P3:P4 (B 0..65535, P 0..255)\n";
                return 2;
            }
            inputs.buttons = static_cast<std::uint16_t>(v[0]);
            for (int k = 0; k < 4; ++k) inputs.propo[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v[k + 1]);
        }
        else if (a == "--ad" && i + 1 < argc) {
            int ad[3] = {0, 0, 0};
            char tail = 0;
            if (std::sscanf(argv[++i], "%d,%d,%d%c", &ad[0], &ad[1], &ad[2], &tail) != 3) {
                std::cerr << "boardsim: --ad needs three numbers, as 100,200,300\n";
                return 2;
            }
            for (int k = 0; k < 3; ++k) {
                if (ad[k] < 0 || ad[k] > 16383) {
                    std::cerr << "boardsim: --ad readings are 0..16383\n";
                    return 2;
                }
                inputs.ad[size_t(k)] = static_cast<std::uint16_t>(ad[k]);
            }
        }
        else if (a == "--fault" && i + 1 < argc) {
            std::string error;
            auto f = boardsim::parseFault(argv[++i], &error);
            if (!f) {
                std::cerr << "boardsim: " << error << "\n";
                return 2;
            }
            faults.push_back(*f);
        } else if (a == "--help" || a == "-h") {
            usage(argv[0]);
            return 0;
        } else {
            std::cerr << "boardsim: unknown option " << a << "\n";
            usage(argv[0]);
            return 2;
        }
    }

    boardsim::BoardSim sim(opt);
    sim.setInputs(inputs);
    for (const auto& f : faults) sim.addFault(f);
    if (servos) addServos(sim);
    if (!quiet)
        sim.setLogListener([](const boardsim::LogEntry& e) {
            if (e.kind == boardsim::LogKind::Packet) return; // streams would flood the terminal
            std::string line = boardsim::logKindName(e.kind);
            if (!e.bytes.empty()) line += " [" + boardsim::toHex(e.bytes) + "]";
            if (!e.text.empty()) line += " " + e.text;
            std::fprintf(stdout, "%s\n", line.c_str());
            std::fflush(stdout);
        });
    try {
        sim.start();
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }

    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    struct sigaction power {};
    power.sa_handler = onPowerCycleSignal;
    sigemptyset(&power.sa_mask);
    sigaction(SIGUSR1, &power, nullptr);

    std::cout << sim.slavePath() << "\n"
              << "boardsim: board simulator running on " << sim.slavePath() << "\n"
              << "To point COM1 at it, put these lines into ~/.config/velmora3/VLM3.ini:\n"
              << "  [Ports]\n"
              << "  COM1=" << sim.slavePath() << "\n"
              << "and choose COM1 in the program. Stop with Ctrl+C.\n"
              << "Switch the board off and on (e.g. for the serial-servo mode): type p and Enter,\n"
              << "or kill -USR1 " << ::getpid() << ".\n";
    std::cout.flush();

    bool input = true;
    while (!g_stop && sim.running()) {
        // A run in the background of a shell leaves the terminal alone
        // (reading it there would stop the program).
        const bool listen = input && (!::isatty(STDIN_FILENO) || ::tcgetpgrp(STDIN_FILENO) == ::getpgrp());
        pollfd in{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&in, listen ? 1 : 0, 100);
        bool cycle = false;
        if (ready > 0 && (in.revents & POLLNVAL)) input = false;
        else if (ready > 0 && (in.revents & (POLLIN | POLLHUP | POLLERR))) cycle = powerCycleTyped(input);
        if (g_powerCycle) {
            g_powerCycle = 0;
            cycle = true;
        }
        if (cycle) {
            sim.powerCycle();
            std::cout << "boardsim: power cycled: working settings := stored, system word "
                      << boardsim::toHex({std::uint8_t(sim.systemWord(boardsim::Copy::Working) >> 8),
                                          std::uint8_t(sim.systemWord(boardsim::Copy::Working) & 0xFF)})
                      << std::endl;
        }
    }
    sim.stop();
    if (!sim.errors().empty())
        std::cerr << "boardsim: " << sim.errors().size() << " request(s) not understood during the run\n";
    return 0;
}
