// The pose editor: opening it on a pose (its 27 panels shown and painted)
// after the first time, against the budget of 50 ms; and a bar dragged over
// 100 positions with SYNC against the simulator pacing its bytes at
// 115200 baud, where each position is one live servo frame. The time per
// frame is compared with the frame's line time (wake byte, its answer and
// the 7-byte request, 10 bits a byte): a ratio near 1 means a scroll costs
// the line and nothing more.
#include "BenchMain.h"
#include "boardsim/BoardSim.h"
#include "editors/PrmDlg.h"
#include "protocol/Cmd.h"
#include "serial/CommX.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace {

constexpr double kByteSeconds = 10.0 / 115200.0;
constexpr int kFrameBytes = 1 + 1 + 7;  // wake, answer, FE 00 ch mode hi lo check
constexpr double kOpenBudgetMs = 50.0;

// The editor on a chart of two poses, in a settings folder of its own.
struct Editor {
    QTemporaryDir config;
    TChartDocument chart;
    std::unique_ptr<TPrmDlg> dlg;
    bool sync = false;

    Editor()
    {
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        for (int i = 0; i < 2; ++i) {
            const int k = chart.AppendItems(1);
            TChartItem& item = chart.Items[size_t(k)];
            item.Type = itPose;
            item.Speed = uint8_t(50 + i);
            for (int n = 0; n < ChannelCount; ++n)
                item.Prm[size_t(n)] = TChannelWord(n % 4 == 0 ? 16384 + 10 * i : n % 4 == 1 ? 0x8001 - i
                                                   : n % 4 == 2 ? 0x8010 + i : 0x8002 + i);
        }
        dlg = std::make_unique<TPrmDlg>();
        dlg->Context = TEditorContext(chart);
        dlg->Context.SyncChecked = [this] { return sync; };
    }
    ~Editor() { dlg.reset(); }
};

// The board simulator, paced, on the protocol's port.
struct PacedBoard {
    boardsim::BoardSim sim{boardsim::Options{.pace = true}};
    TCommX port;
    bool ready = false;

    PacedBoard()
    {
        sim.start();
        const QString device = QString::fromStdString(sim.slavePath());
        port.SetPortResolver([device](int) { return device; });
        port.SetBitRate(115200);
        port.SetFlowCtrl(cfcNone);
        cmd::CmdHooks hooks;
        hooks.CommX1 = &port;
        hooks.commPortIndex = [] { return 1; };
        hooks.showStatus = [this](const QString& text) { ready = text.endsWith(cmd::PortReadyText); };
        cmd::hooks() = hooks;
        cmd::RetryCount = cmd::DefaultRetryCount;
        cmd::OpenBoardPort();
    }
    ~PacedBoard()
    {
        port.Close();
        cmd::hooks() = cmd::CmdHooks{};
    }
};

void BM_OpenPoseEditor(benchmark::State& state)
{
    Editor e;
    e.dlg->ShowPose(0);  // the first opening lays out and polishes everything
    QCoreApplication::processEvents();
    e.dlg->hide();
    int k = 0;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        e.dlg->ShowPose(k);
        QCoreApplication::processEvents();  // shown and painted
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        e.dlg->hide();
        k = 1 - k;
    }
    const double perOpen = total / double(state.iterations());
    state.counters["open_ms"] = perOpen;
    state.counters["ratio_budget"] = perOpen / kOpenBudgetMs;
}

void BM_ScrollWithSync(benchmark::State& state)
{
    PacedBoard board;
    if (!board.ready) {
        state.SkipWithError("port not ready");
        return;
    }
    Editor e;
    e.dlg->ShowPose(0);
    e.sync = true;
    plat::ScrollBar* bar = e.dlg->Scroll(1);
    constexpr int kPositions = 100;
    size_t frames = 0;
    int direction = 1;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < kPositions; ++i) bar->setSliderPosition(bar->value() + direction);
        direction = -direction;
        frames += kPositions;
        // The drag is over when the board has had every frame.
        if (!board.sim.waitFor(
                [&](const std::vector<boardsim::LogEntry>& log) {
                    size_t n = 0;
                    for (const auto& entry : log)
                        if (entry.kind == boardsim::LogKind::Request && entry.opcode == 0xFE) ++n;
                    return n >= frames;
                },
                std::chrono::seconds(30))) {
            state.SkipWithError("frames missing");
            return;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double perFrame = seconds / double(frames);
    state.counters["frame_ms"] = perFrame * 1000.0;
    state.counters["line_ms"] = kFrameBytes * kByteSeconds * 1000.0;
    state.counters["ratio_line"] = perFrame / (kFrameBytes * kByteSeconds);
    state.counters["frames"] = double(frames);
    // Nothing but the frames went to the board.
    state.counters["other_requests"] = double(board.sim.count(boardsim::LogKind::Request) - frames);
}

BENCHMARK(BM_OpenPoseEditor)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();
BENCHMARK(BM_ScrollWithSync)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return bench::runBenchmarks(argc, argv); }
