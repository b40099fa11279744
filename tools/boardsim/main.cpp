// boardsim: a simulated QVD board on a pseudo-terminal, for trying the
// program without the board. Prints the pseudo-terminal's path and runs
// until SIGINT or SIGTERM.
#include "boardsim/BoardSim.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

// Set only by onSignal and polled by the main loop; volatile sig_atomic_t makes the handler's
// store safe to read there.
volatile std::sig_atomic_t g_stop = 0;

void onSignal(int) { g_stop = 1; }

void usage(const char* prog)
{
    std::cout << "usage: " << prog << " [options]\n"
              << "  --pace             space output bytes by the 115200-baud line time\n"
              << "  --period MS        status packet period (default 50)\n"
              << "  --playback MS      how long a playback takes (default 100)\n"
              << "  --fault SPEC       inject a fault: kind[:opcode[:count[:arg]]]\n"
              << "                     kinds: silent mute short split late badcheck refuse stray hangup\n"
              << "                     opcode in hex or 'any'; count a number or 'forever';\n"
              << "                     arg: bytes cut (short), delay ms (split, late), reply byte (refuse),\n"
              << "                     stray byte in hex (stray). Example: --fault short:F5:2:1\n"
              << "  --ad A1,A2,A3      the raw readings of the analog inputs (0..16383, default 0)\n"
              << "  --quiet            do not print the exchange\n"
              << "  --help             this text\n";
}

// Accepts only a whole non-negative decimal: for "50ms", stoi stops after 2 of 4 characters, so it
// fails, and "-5" fails the sign test; stoi throws on text that is not a number or overflows int,
// and that becomes false.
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

} // namespace

int main(int argc, char** argv)
{
    boardsim::Options opt;
    std::vector<boardsim::Fault> faults;
    bool quiet = false;
    boardsim::Inputs inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Consumes the next argument as the option's number, or exits with status 2 when it is
        // missing or not a plain number, as with "--period" as the last argument.
        auto value = [&](int& out) {
            if (i + 1 >= argc || !number(argv[i + 1], out)) {
                std::cerr << "boardsim: " << a << " needs a number\n";
                std::exit(2);
            }
            ++i;
        };
        if (a == "--pace") opt.pace = true;
        else if (a == "--period") value(opt.streamPeriodMs);
        else if (a == "--playback") value(opt.playbackMs);
        else if (a == "--quiet") quiet = true;
        else if (a == "--ad" && i + 1 < argc) {
            int ad[3] = {0, 0, 0};
            char tail = 0;
            // The trailing %c only matches when something follows the third number, so "1,2,3"
            // yields 3 and is taken, while "1,2,3x" yields 4 and is rejected.
            if (std::sscanf(argv[++i], "%d,%d,%d%c", &ad[0], &ad[1], &ad[2], &tail) != 3) {
                std::cerr << "boardsim: --ad needs three numbers, as 100,200,300\n";
                return 2;
            }
            for (int k = 0; k < 3; ++k) {
                if (ad[k] < 0 || ad[k] > 16383) {
                    std::cerr << "boardsim: --ad readings are 0..16383\n";
                    return 2;
                }
                // Each reading is stored only after its range check, and a bad reading returns
                // before any simulator is built.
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

    // Built after all arguments are parsed so that inputs and faults are in place before start()
    // lets the board thread answer anything.
    boardsim::BoardSim sim(opt);
    sim.setInputs(inputs);
    for (const auto& f : faults) sim.addFault(f);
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
        // Fails with the exception's message and status 1 when no pseudo-terminal can be opened.
        sim.start();
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }

    // The handlers are installed only after start(); a signal before this ends the process by
    // default.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    // The slave path comes alone on the first line, ahead of the explanation.
    std::cout << sim.slavePath() << "\n"
              << "boardsim: board simulator running on " << sim.slavePath() << "\n"
              << "To point COM1 at it, put these lines into ~/.config/velmora3/VLM3.ini:\n"
              << "  [Ports]\n"
              << "  COM1=" << sim.slavePath() << "\n"
              << "and choose COM1 in the program. Stop with Ctrl+C.\n";
    std::cout.flush();

    while (!g_stop && sim.running()) ::poll(nullptr, 0, 100);
    // The loop above ends on a signal or when the board thread stops on its own, as after a HangUp
    // fault.
    sim.stop();
    // Rejected requests are reported on stderr, but the exit status stays 0.
    if (!sim.errors().empty())
        std::cerr << "boardsim: " << sim.errors().size() << " request(s) not understood during the run\n";
    return 0;
}
