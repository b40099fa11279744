// Board protocol throughput against the simulator pacing its bytes at the
// board's 115200 baud: writing 100 motion lines (one exchange each) and
// reading the 85 slot headers. Each figure is compared with the line time,
// the time the bytes of those exchanges need on a 115200-baud line (10 bits
// a byte, both directions: wake byte, its answer, request, reply). A ratio
// near 1 means the program adds almost nothing to what the line costs.
#include "BenchMain.h"
#include "boardsim/BoardSim.h"
#include "protocol/Cmd.h"
#include "protocol/MotionCommands.h"
#include "protocol/SlotHeaders.h"
#include "serial/CommX.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <memory>

namespace {

constexpr double kByteSeconds = 10.0 / 115200.0;

struct Link {
    boardsim::BoardSim sim{boardsim::Options{.pace = true}};
    TCommX port;
    bool ok = false;

    Link()
    {
        sim.start();
        const QString path = QString::fromStdString(sim.slavePath());
        port.SetPortResolver([path](int) { return path; });
        port.SetBitRate(115200);
        port.SetFlowCtrl(cfcNone);
        cmd::hooks() = cmd::CmdHooks{};
        cmd::hooks().CommX1 = &port;
        cmd::hooks().commPortIndex = [] { return 1; };
        cmd::hooks().showStatus = [this](const QString& s) { ok = s.endsWith(cmd::PortReadyText); };
        cmd::RetryCount = cmd::DefaultRetryCount;
        cmd::OpenBoardPort();
    }
    ~Link()
    {
        port.Close();
        cmd::hooks() = cmd::CmdHooks{};
    }
};

Link& link()
{
    static Link l;
    return l;
}

// Counters of one benchmark: the measured time per run, the line time of
// all bytes of its exchanges (line_ms), the line time of the bytes the board
// sends, which the simulator actually paces (board_ms), and the ratios.
void report(benchmark::State& state, double seconds, int exchanges, int bytesPerExchange,
            int boardBytesPerExchange)
{
    const double measured = seconds / double(state.iterations());
    const double line = exchanges * bytesPerExchange * kByteSeconds;
    const double board = exchanges * boardBytesPerExchange * kByteSeconds;
    state.counters["measured_ms"] = measured * 1000.0;
    state.counters["line_ms"] = line * 1000.0;
    state.counters["board_ms"] = board * 1000.0;
    state.counters["ratio_line"] = measured / line;
    state.counters["ratio_board"] = measured / board;
}

void BM_WriteMotionLines(benchmark::State& state)
{
    Link& l = link();
    if (!l.ok) {
        state.SkipWithError("port not ready");
        return;
    }
    QByteArray line(cmd::MotionLineLen, '\0');
    line[0] = 10;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            line[1] = char(i);
            if (!cmd::WriteMotionLine(true, true, uint8_t(i / 30), uint8_t(i % 30), line)) {
                state.SkipWithError("write failed");
                return;
            }
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // wake 1 + answer 1 + request 54 + ACK 1; the board sends the answer and the ACK
    report(state, elapsed.count(), 100, 1 + 1 + 54 + 1, 2);
}

void BM_ReadSlotHeaders(benchmark::State& state)
{
    Link& l = link();
    if (!l.ok) {
        state.SkipWithError("port not ready");
        return;
    }
    QByteArray reply;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int slot = 0; slot < cmd::SlotCount; ++slot) {
            if (!cmd::ReadSlotHeader(uint8_t(slot), reply)) {
                state.SkipWithError("read failed");
                return;
            }
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // wake 1 + answer 1 + request 3 + header 42 and check byte; the board
    // sends the answer and the 43 reply bytes
    report(state, elapsed.count(), cmd::SlotCount, 1 + 1 + 3 + 43, 44);
}

BENCHMARK(BM_WriteMotionLines)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ReadSlotHeaders)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return bench::runBenchmarks<QCoreApplication>(argc, argv); }
