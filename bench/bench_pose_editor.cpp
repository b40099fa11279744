// The pose editor: opening it on a pose (its 27 panels shown and painted)
// after the first time, against the budget of 50 ms; and a bar dragged over
// 100 positions with SYNC against the simulator pacing both directions at
// 115200 baud, where each position is one live servo frame (wake byte, its
// answer and the 7-byte request, 10 bits a byte). Each drag is followed by
// a minimal blocking client on the same simulator sending the same frames
// (write the wake byte, read its answer, write the request): the ratio of
// the two, per frame, is what a scroll costs beyond the line. The figures
// are medians over the drags after the first, which only warms up; the
// turn and wake-to-request counters tell, from the board's log, on which
// side of the wake answer a slower frame lost its time.
#include "BenchMain.h"
#include "FloorClient.h"
#include "boardsim/BoardSim.h"
#include "editors/PrmDlg.h"
#include "protocol/Cmd.h"
#include "serial/CommX.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kByteSeconds = 10.0 / 115200.0;
constexpr int kFrameBytes = 1 + 1 + 7;  // wake, answer, FE 00 ch mode hi lo check
constexpr double kOpenBudgetMs = 50.0;
constexpr std::uint8_t kLiveOpcode = 0xFE;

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

// The board simulator pacing both directions, on the protocol's port. A
// patient board: on a loaded machine the program can take longer than a
// real board waits between a wake answer and the request.
struct PacedBoard {
    boardsim::BoardSim sim{
        boardsim::Options{.pace = true, .paceReceive = true, .streams = false, .requestTimeoutMs = 10000}};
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

// The live frames of the log and the time the last of them was taken; and
// where a frame's time goes, as the board saw it: the turn from a request
// taken to the next wake byte taken (one byte time when the client had its
// wake byte on the line in time), and from a wake byte taken to its request
// taken (the answer's byte time, the client's reaction to it and the
// request's seven byte times).
struct Frames {
    std::vector<bench::Exchange> requests;  // the live frames: no reply
    std::vector<double> turnsUs, wakeToRequestUs;
    std::size_t others = 0;
    std::chrono::steady_clock::time_point last{};
};
Frames framesOf(const std::vector<boardsim::LogEntry>& log)
{
    using Clock = std::chrono::steady_clock;
    const auto us = [](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
    Frames f;
    Clock::time_point request{}, wake{};
    for (const auto& entry : log) {
        if (entry.kind == boardsim::LogKind::Wake) {
            if (request != Clock::time_point{}) f.turnsUs.push_back(us(entry.time - request));
            request = {};
            wake = entry.time;
        }
        if (entry.kind != boardsim::LogKind::Request) continue;
        if (entry.opcode != kLiveOpcode) {
            ++f.others;
            continue;
        }
        f.requests.push_back({entry.bytes, 0});
        if (wake != Clock::time_point{}) f.wakeToRequestUs.push_back(us(entry.time - wake));
        f.last = request = entry.time;
    }
    return f;
}

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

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
    using Clock = std::chrono::steady_clock;
    PacedBoard board;
    if (!board.ready) {
        state.SkipWithError("port not ready");
        return;
    }
    Editor e;
    e.dlg->ShowPose(0);
    e.sync = true;
    plat::ScrollBar* bar = e.dlg->Scroll(1);
    constexpr std::size_t kPositions = 100;
    const double lineSeconds = kFrameBytes * kByteSeconds;
    int direction = 1;
    bool warmUp = true;
    std::vector<double> program, floor, toFloor, turns, floorTurns, answers, floorAnswers;
    std::size_t others = 0;
    for (auto _ : state) {
        // The drag: the board has had every frame when the last one came in.
        QCoreApplication::processEvents();
        board.sim.clearLog();
        const auto start = Clock::now();
        for (std::size_t i = 0; i < kPositions; ++i) bar->setSliderPosition(bar->value() + direction);
        direction = -direction;
        if (!board.sim.waitForCount(boardsim::LogKind::Request, kPositions, std::chrono::seconds(30))) {
            state.SkipWithError("frames missing");
            return;
        }
        const Frames drag = framesOf(board.sim.log());
        if (drag.requests.size() != kPositions) {
            state.SkipWithError("not one live frame per position");
            return;
        }
        const double dragSeconds = std::chrono::duration<double>(drag.last - start).count();

        // The same frames from the minimal client, on the port the editor
        // let go of.
        board.port.Close();
        double floorSeconds = 0;
        {
            bench::FloorClient client(board.sim.slavePath());
            board.sim.clearLog();
            const auto floorStart = Clock::now();
            if (!client.run(drag.requests) ||
                !board.sim.waitForCount(boardsim::LogKind::Request, kPositions, std::chrono::seconds(30))) {
                state.SkipWithError("the minimal client failed");
                return;
            }
            const Frames replay = framesOf(board.sim.log());
            floorSeconds = std::chrono::duration<double>(replay.last - floorStart).count();
            if (!warmUp) {
                floorTurns.insert(floorTurns.end(), replay.turnsUs.begin(), replay.turnsUs.end());
                floorAnswers.insert(floorAnswers.end(), replay.wakeToRequestUs.begin(), replay.wakeToRequestUs.end());
            }
        }
        board.ready = false;
        cmd::OpenBoardPort();
        if (!board.ready || !board.sim.errors().empty()) {
            state.SkipWithError("the board or its port failed");
            return;
        }
        if (warmUp) {
            warmUp = false;
            continue;
        }
        others += drag.others;
        turns.insert(turns.end(), drag.turnsUs.begin(), drag.turnsUs.end());
        answers.insert(answers.end(), drag.wakeToRequestUs.begin(), drag.wakeToRequestUs.end());
        program.push_back(dragSeconds / kPositions);
        floor.push_back(floorSeconds / kPositions);
        toFloor.push_back(dragSeconds / floorSeconds);
    }
    const double perFrame = median(program);
    state.counters["frame_ms"] = perFrame * 1000.0;
    state.counters["floor_ms"] = median(floor) * 1000.0;
    state.counters["line_ms"] = lineSeconds * 1000.0;
    state.counters["ratio_floor"] = median(toFloor);
    state.counters["ratio_line"] = perFrame / lineSeconds;
    // The turns: median and the slowest tenth, the editor's beside the
    // minimal client's.
    auto tenth = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v[v.size() * 9 / 10];
    };
    state.counters["turn_us"] = median(turns);
    state.counters["turn90_us"] = tenth(turns);
    state.counters["floor_turn_us"] = median(floorTurns);
    state.counters["floor_turn90_us"] = tenth(floorTurns);
    state.counters["wake_request_us"] = median(answers);
    state.counters["floor_wake_request_us"] = median(floorAnswers);
    state.counters["frames"] = double(program.size() * kPositions);
    // Nothing but the frames went to the board.
    state.counters["other_requests"] = double(others);
}

BENCHMARK(BM_OpenPoseEditor)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();
BENCHMARK(BM_ScrollWithSync)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return bench::runBenchmarks(argc, argv); }
