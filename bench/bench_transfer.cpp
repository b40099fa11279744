// Board transfers against the simulator pacing both directions at the
// board's 115200 baud, so that every exchange takes at least its wire time
// (a motion line write: wake 1 + answer 1 + request 54 + ACK 1 = 57 bytes,
// 4.95 ms). Five transfers, each run three ways in one process:
//
//   routines  the protocol and chart routines alone (slot headers, the slot
//             transfer, the scenario routines), with no window behind the hooks
//   window    the real main window: its read and write buttons, the slot
//             table's read button, the choosers and questions answered
//             through the dialog seam
//   floor     a minimal blocking client on the same simulator, replaying
//             the exchanges of the transfer it stands beside: write the wake
//             byte, blocking read of its answer, write the request, blocking
//             read of the reply; nothing else
//
// Rounds alternate between the ways (the order turns each round), so the
// machine's noise falls on all of them alike. Each figure is the median
// over the rounds of a ratio: to the wire time of the same exchanges, and
// to the floor run in the same round.
//
//   bench_transfer [ROUNDS]   (default 7; the first round only warms up)
#include "FloorClient.h"
#include "boardsim/BoardSim.h"
#include "chart/ChartDocument.h"
#include "chart/Compiler.h"
#include "chart/DataDlg.h"
#include "chart/Scenario.h"
#include "chart/SlotTransfer.h"
#include "chart/TableDlg.h"
#include "main/FormDlg.h"
#include "main/InfoDlg.h"
#include "main/ItemProperty.h"
#include "main/MainWindow.h"
#include "platform/DialogSeam.h"
#include "protocol/Cmd.h"
#include "protocol/SlotHeaders.h"
#include "serial/CommX.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kByteSeconds = 10.0 / 115200.0;
constexpr int kMotionItems = 254;     // and the END line: 255 lines
constexpr int kScenarioEntries = 199;
constexpr int kMotionSlot = 0;        // M1 (and M2..M9 for the continuation)
constexpr int kScenarioSlot = 80;     // S1

using bench::Exchange;
using bench::FloorClient;

// The exchanges of one run, from the simulator's log.
std::vector<Exchange> exchangesOf(const std::vector<boardsim::LogEntry>& log)
{
    std::vector<Exchange> list;
    bool replied = true;
    for (const auto& e : log) {
        if (e.kind == boardsim::LogKind::Request) {
            list.push_back({e.bytes, 0});
            replied = false;
        } else if (e.kind == boardsim::LogKind::Reply && !replied) {
            list.back().replyLen = int(e.bytes.size());
            replied = true;
        }
    }
    return list;
}

double wireSeconds(const std::vector<Exchange>& list)
{
    double bytes = 0;
    for (const auto& x : list) bytes += 2 + double(x.request.size()) + x.replyLen;
    return bytes * kByteSeconds;
}

// A motion chart of poses chained by main links, or a scenario chart of
// motion references, the first item the start.
void buildChain(TChartDocument& doc, bool scenario)
{
    doc.ClearChart();
    doc.Kind = scenario ? ckScenario : ckMotion;
    const int n = scenario ? kScenarioEntries : kMotionItems;
    for (int i = 0; i < n; ++i) {
        const int item = doc.NewItem(10 + 80 * (i / 20), 10 + 30 * (i % 20), scenario ? itMotion : itPose);
        if (scenario) doc.Items[size_t(item)].Speed = uint8_t(i % 80);
        if (i > 0) {
            const int l = doc.AppendLinks(1);
            doc.Links[size_t(l)].Origin = item - 1;
            doc.Links[size_t(l)].Final = item;
        }
    }
    doc.Start = 0;
}

// Answers every dialog: a chooser picks the row, a question gets Yes.
int g_pick = 0;
plat::DialogAnswer answer(const plat::DialogRequest& r)
{
    plat::DialogAnswer a;
    if (r.kind == plat::DialogKind::Modal) {
        auto* d = static_cast<QDialog*>(r.widget);
        if (auto* list = d->findChild<QComboBox*>(QStringLiteral("List"))) list->setCurrentIndex(g_pick);
        if (auto* ok = d->findChild<QPushButton*>(QStringLiteral("OK"))) ok->click();
        a.result = d->result();
    } else if (r.kind == plat::DialogKind::Message) {
        a.result = plat::mb::IdYes;
    }
    return a;
}

enum Way { Routines, Window, FloorOfRoutines, FloorOfWindow, WayCount };
const char* const kWayNames[] = {"routines", "window", "floor (routines)", "floor (window)"};

struct Transfer {
    const char* name;
    std::function<bool()> routines;
    std::function<bool()> window;
    // What the user has in the window before the click (the chart drawn),
    // run and painted before the clock starts.
    std::function<void()> windowBefore = {};
};

struct Sample {
    double seconds = 0;
    double wire = 0;
    std::size_t exchanges = 0;
    Clock::time_point start{};
};

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void drain(int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral("config"));
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QDir().mkpath(config + QStringLiteral("/velmora3"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 7;

    // A patient board: on a loaded machine the program can take longer than
    // a real board waits between a wake answer and the request, and a
    // benchmark that stops on that measures nothing.
    boardsim::BoardSim sim(
        boardsim::Options{.pace = true, .paceReceive = true, .streams = false, .requestTimeoutMs = 10000});
    sim.start();
    {
        QFile ini(config + QStringLiteral("/velmora3/VLM3.ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write("[VLM3]\r\nCommPort=1\r\n\r\n[Ports]\r\nCOM1=" + QByteArray::fromStdString(sim.slavePath()) +
                  "\r\n\r\n");
    }

    plat::setDialogHandler(answer);
    // The forms of the main window's library, created and connected in the
    // program's order.
    auto w = std::make_unique<TVelmora3>(QStringList{});
    auto table = std::make_unique<TTableDlg>();
    auto info = std::make_unique<TInfoDlg>();
    auto data = std::make_unique<TDataDlg>();
    auto property = std::make_unique<TItemProperty>();
    auto display = std::make_unique<TFormDlg>();
    w->Connect(*table);
    info->Connect(*w);
    w->Connect(*data);
    property->Connect(*w);
    display->Connect(*w);
    w->show();
    drain(200);
    if (!w->CommX1->IsOpen()) {
        std::fprintf(stderr, "bench_transfer: the main window did not open the simulator's port\n");
        return 1;
    }
    const cmd::CmdHooks windowHooks = cmd::hooks();
    cmd::CmdHooks bareHooks;
    bareHooks.CommX1 = w->CommX1.get();

    // The routines' own document and compiler, as the chart tests wire them.
    TChartDocument doc;
    TCompiler comp{doc};
    TSlotTransfer xfer{comp, doc};
    TScenario scen{comp, doc};
    buildChain(doc, false);
    if (!comp.AssembleMotion() || comp.MotionLines.size() != size_t(kMotionItems + 1)) {
        std::fprintf(stderr, "bench_transfer: the motion chart did not compile to 255 lines\n");
        return 1;
    }
    const std::vector<TMotionLine> motion = comp.MotionLines;
    TChartDocument scenarioDoc;
    TCompiler scenarioComp{scenarioDoc};
    TScenario scenarioWriter{scenarioComp, scenarioDoc};
    buildChain(scenarioDoc, true);
    if (!scenarioWriter.ConvertScenario()) {
        std::fprintf(stderr, "bench_transfer: the scenario chart did not convert\n");
        return 1;
    }

    auto click = [&](const char* button, int pick) {
        g_pick = pick;
        w->findChild<QToolButton*>(QString::fromLatin1(button))->click();
        return true;
    };
    const Transfer transfers[] = {
        {"85 slot headers read",
         [] {
             QByteArray header;
             for (int s = 0; s < cmd::SlotCount; ++s)
                 if (!cmd::ReadSlotHeader(uint8_t(s), header)) return false;
             return true;
         },
         [&] {
             table->MotReadBtnClick();
             return true;
         }},
        {"255-line motion written",
         [&] {
             comp.MotionLines = motion;
             return xfer.WriteMotion(kMotionSlot);
         },
         [&] { return click("MotWriteBtn", kMotionSlot); },
         [&] { buildChain(w->Chart, false); }},
        {"255-line motion read back",
         [&] { return xfer.ReadMotion(kMotionSlot); },
         [&] { return click("MotReadBtn", kMotionSlot); }},
        {"199-entry scenario written",
         [&] { return scenarioWriter.WriteScenario(kScenarioSlot); },
         [&] { return click("MotWriteBtn", kScenarioSlot - cmd::FirstScenarioSlot); },
         [&] { buildChain(w->Chart, true); }},
        {"199-entry scenario read",
         [&] { return scen.ReadScenario(kScenarioSlot); },
         [&] { return click("MotReadBtn", kScenarioSlot); }},
    };
    constexpr int kTransfers = int(std::size(transfers));

    // samples[transfer][way][round]
    std::vector<std::vector<std::vector<Sample>>> samples(
        kTransfers, std::vector<std::vector<Sample>>(WayCount));
    std::vector<std::vector<Exchange>> replay[2] = {std::vector<std::vector<Exchange>>(kTransfers),
                                                    std::vector<std::vector<Exchange>>(kTransfers)};

    auto runProgram = [&](int t, Way way) -> Sample {
        if (way == Window && transfers[t].windowBefore) {
            transfers[t].windowBefore();
            drain(20);
        }
        cmd::hooks() = way == Routines ? bareHooks : windowHooks;
        sim.clearLog();
        const auto t0 = Clock::now();
        const bool ok = way == Routines ? transfers[t].routines() : transfers[t].window();
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        cmd::hooks() = windowHooks;
        drain(60);  // what the window left for later (the caption's return)
        const auto list = exchangesOf(sim.log());
        if (!ok || !sim.errors().empty() || list.empty()) {
            std::fprintf(stderr, "bench_transfer: %s (%s) failed\n%s", transfers[t].name, kWayNames[way],
                         sim.dump().c_str());
            std::exit(1);
        }
        replay[way][size_t(t)] = list;
        return {seconds, wireSeconds(list), list.size(), t0};
    };
    // The floor of the program's way `of` (Routines or Window).
    auto runFloor = [&](int t, Way of) -> Sample {
        const auto& list = replay[of][size_t(t)];
        w->CommX1->Close();
        Sample s;
        {
            FloorClient client(sim.slavePath());
            sim.clearLog();
            const auto t0 = Clock::now();
            s.start = t0;
            const bool ok = client.run(list);
            s.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
            if (!ok || !sim.errors().empty()) {
                std::fprintf(stderr, "bench_transfer: the floor client failed on %s\n%s", transfers[t].name,
                             sim.dump().c_str());
                std::exit(1);
            }
        }
        s.wire = wireSeconds(list);
        s.exchanges = list.size();
        cmd::OpenBoardPort();
        drain(20);
        return s;
    };

    // For a profiler or strace: BENCH_TRANSFER_ONLY=<way>:<transfer> runs
    // that one (way 0 routines, 1 window; transfer 0..4) ROUNDS times.
    if (const QByteArray only = qgetenv("BENCH_TRANSFER_ONLY"); !only.isEmpty()) {
        const auto parts = only.split(':');
        const Way way = parts.value(0).toInt() == 1 ? Window : Routines;
        const int t = std::clamp(parts.value(1).toInt(), 0, kTransfers - 1);
        for (int k = 0; k < t; ++k) runProgram(k, way);  // what a read reads back
        // Where the time went: before the first wake byte, after the last
        // reply, and the turn from a reply to the next wake byte.
        auto breakdown = [&](const char* way, const Sample& s) {
            const Clock::time_point t0 = s.start;
            std::vector<double> turns;
            Clock::time_point first{}, last{}, reply{};
            for (const auto& e : sim.log()) {
                if (e.kind == boardsim::LogKind::Wake) {
                    if (first == Clock::time_point{}) first = e.time;
                    if (reply != Clock::time_point{})
                        turns.push_back(std::chrono::duration<double, std::micro>(e.time - reply).count());
                    reply = {};
                } else if (e.kind == boardsim::LogKind::Reply) {
                    reply = last = e.time;
                }
            }
            const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
            const auto end = t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s.seconds));
            std::sort(turns.begin(), turns.end());
            const auto at = [&](double q) { return turns.empty() ? 0 : turns[std::size_t(q * double(turns.size() - 1))]; };
            std::printf("%-17s %zu exchanges, %7.1f ms, %.3f x wire; first wake after %.1f ms, done %.1f ms after "
                        "the last reply; reply to next wake: median %.0f us, 90%% %.0f us, max %.0f us\n",
                        way, s.exchanges, s.seconds * 1000, s.seconds / s.wire, ms(first - t0), ms(end - last),
                        at(0.5), at(0.9), at(1));
        };
        std::printf("%s\n", transfers[t].name);
        for (int r = 0; r < rounds; ++r) {
            breakdown(kWayNames[way], runProgram(t, way));
            breakdown("floor", runFloor(t, way));
        }
        return 0;
    }

    double load[3] = {0, 0, 0};
    for (int r = 0; r < rounds; ++r) {
        for (int t = 0; t < kTransfers; ++t) {
            // The floor replays what the program did in this round, so each
            // program run comes before its floor; which pair goes first turns.
            const Way first = (r + t) % 2 ? Window : Routines;
            const Way second = first == Window ? Routines : Window;
            for (Way way : {first, second}) {
                const Sample program = runProgram(t, way);
                const Sample floor = runFloor(t, way);
                if (r == 0) continue;  // warm-up
                samples[size_t(t)][way].push_back(program);
                samples[size_t(t)][way == Routines ? FloorOfRoutines : FloorOfWindow].push_back(floor);
            }
        }
        std::fprintf(stderr, "round %d of %d done\n", r + 1, rounds);
    }
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3) load[0] = load[1] = load[2] = 0;
        std::fclose(f);
    }

    std::printf("Board transfers at 115200 baud, both directions paced; %d rounds after one warm-up; "
                "load average %.2f %.2f %.2f\n",
                rounds - 1, load[0], load[1], load[2]);
    std::printf("median ratios: x wire = time / wire time of the same exchanges; x floor = time / minimal "
                "client on the same exchanges in the same round\n\n");
    std::printf("%-28s %-17s %9s %9s %10s %8s %8s\n", "transfer", "way", "exchanges", "wire ms", "median ms",
                "x wire", "x floor");
    for (int t = 0; t < kTransfers; ++t) {
        for (Way way : {FloorOfRoutines, Routines, FloorOfWindow, Window}) {
            const auto& list = samples[size_t(t)][way];
            std::vector<double> ms, toWire, toFloor;
            for (std::size_t i = 0; i < list.size(); ++i) {
                ms.push_back(list[i].seconds * 1000);
                toWire.push_back(list[i].seconds / list[i].wire);
                if (way == Routines || way == Window) {
                    const auto& floor = samples[size_t(t)][way == Routines ? FloorOfRoutines : FloorOfWindow][i];
                    toFloor.push_back(list[i].seconds / floor.seconds);
                }
            }
            char floorText[16] = "";
            if (!toFloor.empty()) std::snprintf(floorText, sizeof floorText, "%.3f", median(toFloor));
            std::printf("%-28s %-17s %9zu %9.1f %10.1f %8.3f %8s\n", way == FloorOfRoutines ? transfers[t].name : "",
                        kWayNames[way], list.empty() ? 0 : list[0].exchanges, list.empty() ? 0 : list[0].wire * 1000,
                        median(ms), median(toWire), floorText);
        }
    }

    plat::setDialogHandler({});
    display.reset();
    property.reset();
    data.reset();
    info.reset();
    table.reset();
    w.reset();
    sim.stop();
    return 0;
}
