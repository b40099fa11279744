// What the canvas costs as its size grows, and how soon the main window
// shows. Every figure is measured side by side in one run, interleaved in
// rounds, and printed as the median of the rounds:
//
// - mouse moves over a 16384 x 16384 canvas and over a 1140 x 780 one, each
//   move repainted (every move redraws the chart), and their ratio;
// - the picture's memory and the process's resident memory for both;
// - one redraw of a 255-item chart through the main window, beside a
//   picture of its whole 1140 x 780 canvas in a fresh image (what every
//   redraw cost when the picture covered the canvas);
// - start-up to the first painted window: with nothing, with a board port
//   set (the board simulator on a pseudo-terminal), with a 1000-item chart
//   and with a 16384 x 16384 chart on the command line, and the renderings
//   of the chart before the window showed; the same again as whole
//   processes, from starting the program to its first painted window (the
//   benchmark starts itself with --startup-once for that).
//
// A plain program (no benchmark library): the figures are ratios and
// medians of interleaved runs, not per-iteration times. A measurement that
// goes wrong (no paint within the wait, a settings file that is not
// written) records no figure, is named on standard error, and makes the
// program fail once it has printed the rest, so that `make bench` stops.

#include "BenchChart.h"
#include "boardsim/BoardSim.h"
#include "chart/ChartFile.h"
#include "chart/SettingsFile.h"
#include "main/CanvasWidget.h"
#include "main/ChartDrawing.h"
#include "main/MainWindow.h"
#include "platform/IniFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QProcess>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using bench::buildChart;
using Clock = std::chrono::steady_clock;

constexpr int kHuge = 16384;
constexpr int kRounds = 7;
constexpr int kMoves = 60;

// A measurement that went wrong: named at once, and the program fails once
// it has printed its figures.
int failures = 0;
void failed(const QString& what)
{
    ++failures;
    std::fprintf(stderr, "bench_canvas_cost: %s\n", qPrintable(what));
}

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Runs the events until done, for up to kWaitSeconds; whether it is done.
constexpr int kWaitSeconds = 30;
bool waitFor(const std::function<bool()>& done)
{
    const auto deadline = Clock::now() + std::chrono::seconds(kWaitSeconds);
    while (!done() && Clock::now() < deadline) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Counts the canvas's paints.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// A shown main window with the same 255-item chart in the middle of a
// canvas of the given size, scrolled there.
struct ShownWindow {
    std::unique_ptr<TVelmora3> w = std::make_unique<TVelmora3>();
    PaintCounter counter;

    ShownWindow(int width, int height)
    {
        w->SetCanvasSize(width, height);
        const QPoint middle(width / 2 - 570, height / 2 - 390);
        buildChart(w->Chart, 255, 1140, 780, middle);
        w->resize(900, 700);
        w->show();
        w->Image1->installEventFilter(&counter);
        if (!waitFor([&] { return counter.paints > 0; }))
            failed(QStringLiteral("the window of a %1x%2 canvas was not painted within %3 s")
                       .arg(width)
                       .arg(height)
                       .arg(kWaitSeconds));
        w->ScrollBox1->horizontalScrollBar()->setValue(middle.x());
        w->ScrollBox1->verticalScrollBar()->setValue(middle.y());
        QApplication::processEvents();
    }

    // Per move: the mouse moved over the shown part, the chart redrawn and
    // painted.
    double moveMs()
    {
        const QRect shown = w->Image1->visibleArea();
        const auto t0 = Clock::now();
        for (int i = 0; i < kMoves; ++i) {
            const QPointF at(shown.left() + 20 + (i * 7) % std::max(1, shown.width() - 40),
                             shown.top() + 20 + (i * 5) % std::max(1, shown.height() - 40));
            QMouseEvent move(QEvent::MouseMove, at, w->Image1->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(w->Image1, &move);
            const int before = counter.paints;
            w->Image1->repaint();
            if (counter.paints == before) failed(QStringLiteral("move %1 not painted").arg(i));
        }
        return msSince(t0) / kMoves;
    }
};

// Start-up of one main window: constructed with args, shown, until the
// canvas's first paint is done; nullopt when no paint came.
struct StartUp {
    double ms = 0;
    int renderings = 0;
};

std::optional<StartUp> startUp(const QStringList& args)
{
    StartUp r;
    PaintCounter counter;
    const auto t0 = Clock::now();
    auto w = std::make_unique<TVelmora3>(args);
    w->show();
    w->Image1->installEventFilter(&counter);
    if (!waitFor([&] { return counter.paints > 0; })) return std::nullopt;
    r.ms = msSince(t0);
    r.renderings = w->Image1->renderings();
    return r;
}

// The child of a whole-process start-up: the window of args, shown, until
// the canvas's first paint; prints the steady clock then (the clock is the
// machine's, so the parent can compare it with its own). Fails when no
// paint came.
int startUpOnce(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList args;
    for (int i = 2; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    PaintCounter counter;
    auto w = std::make_unique<TVelmora3>(args);
    w->show();
    w->Image1->installEventFilter(&counter);
    if (!waitFor([&] { return counter.paints > 0; })) {
        std::fprintf(stderr, "bench_canvas_cost --startup-once: not painted within %d s\n", kWaitSeconds);
        return 1;
    }
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch());
    std::printf("painted %lld\n", (long long)now.count());
    std::fflush(stdout);
    return 0;
}

// A whole-process start-up: this program started with --startup-once and
// args, until it tells its first paint; -1 when it does not, or fails.
double startUpProcess(const QString& self, const QStringList& args)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto t0 = Clock::now();
    child.start(self, QStringList{QStringLiteral("--startup-once")} + args);
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        return -1;
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) return -1;
    const QByteArray out = child.readAllStandardOutput();
    const qsizetype at = out.indexOf("painted ");
    if (at < 0) return -1;
    const long long ns = out.mid(at + 8).trimmed().split('\n').first().toLongLong();
    return double(ns - std::chrono::duration_cast<std::chrono::nanoseconds>(t0.time_since_epoch()).count()) / 1e6;
}

// The settings file of a start-up: no port, or COM1 on port. False (named)
// when it could not be written: the start-up would not be the one named.
bool writeSettings(const QString& port)
{
    const QString path = SettingsFilePath();
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        failed(path + QStringLiteral(" could not be removed"));
        return false;
    }
    TMainSettings s;
    s.CommPort = port.isEmpty() ? 0 : 1;
    QString error;
    if (!SaveSettings(s, &error)) {
        failed(QStringLiteral("the settings were not saved: ") + error);
        return false;
    }
    if (port.isEmpty()) return true;
    plat::IniFile ini(path);
    if (!ini.load()) {
        failed(path + QStringLiteral(" could not be read back: ") + ini.readError());
        return false;
    }
    ini.writeString(QStringLiteral("Ports"), QStringLiteral("COM1"), port);
    if (!ini.save(&error)) {
        failed(QStringLiteral("the port was not saved in the settings: ") + error);
        return false;
    }
    return true;
}

QString saveChart(const QString& dir, const QString& name, int items, int width, int height)
{
    TVelmora3 w;
    w.SetCanvasSize(width, height);
    buildChart(w.Chart, items, width, height);
    const QString path = dir + QLatin1Char('/') + name;
    if (!SaveChartFile(w.Chart, path)) failed(path + QStringLiteral(" not written"));
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && std::string(argv[1]) == "--startup-once") return startUpOnce(argc, argv);
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);

    // ---- Mouse moves, memory, redraw ----
    const long rssStart = residentKiB();
    ShownWindow small(1140, 780);
    const long rssSmall = residentKiB();
    ShownWindow huge(kHuge, kHuge);
    const long rssHuge = residentKiB();
    std::vector<double> smallMove, hugeMove, redraw, wholeCanvas;
    for (int round = 0; round < kRounds; ++round) {
        smallMove.push_back(small.moveMs());
        hugeMove.push_back(huge.moveMs());
        const auto t0 = Clock::now();
        for (int i = 0; i < 20; ++i) {
            small.w->RedrawChart();
            (void)small.w->CanvasImage();
        }
        redraw.push_back(msSince(t0) / 20);
        const TEditorMarks marks = small.w->Canvas.Marks();
        const auto t1 = Clock::now();
        for (int i = 0; i < 20; ++i) {
            TChartPainter painter(small.w->Chart, marks, small.w->palette());
            const QImage whole = painter.Render(1140, 780);
            if (whole.isNull()) failed(QStringLiteral("no picture of the whole canvas"));
        }
        wholeCanvas.push_back(msSince(t1) / 20);
    }
    const QImage& smallPicture = small.w->CanvasImage();
    const QImage& hugePicture = huge.w->CanvasImage();
    std::printf("screen %dx%d, window %dx%d, canvas view %dx%d\n", app.primaryScreen()->availableSize().width(),
                app.primaryScreen()->availableSize().height(), huge.w->width(), huge.w->height(),
                huge.w->ScrollBox1->viewport()->width(), huge.w->ScrollBox1->viewport()->height());
    std::printf("mouse move + repaint, 255 items: canvas 1140x780 %.3f ms, canvas %dx%d %.3f ms, ratio %.2f\n",
                median(smallMove), kHuge, kHuge, median(hugeMove), median(hugeMove) / median(smallMove));
    std::printf("picture: canvas 1140x780 %dx%d (%lld KiB), canvas %dx%d %dx%d (%lld KiB), ratio %.2f\n",
                smallPicture.width(), smallPicture.height(), (long long)(smallPicture.sizeInBytes() / 1024), kHuge,
                kHuge, hugePicture.width(), hugePicture.height(), (long long)(hugePicture.sizeInBytes() / 1024),
                double(hugePicture.sizeInBytes()) / double(smallPicture.sizeInBytes()));
    std::printf("resident memory: start %ld KiB, +small window %ld KiB, +huge window %ld KiB\n", rssStart,
                rssSmall - rssStart, rssHuge - rssSmall);
    std::printf("redraw of 255 items: in the window %.3f ms, whole canvas in a fresh image %.3f ms, ratio %.2f\n",
                median(redraw), median(wholeCanvas), median(redraw) / median(wholeCanvas));

    // ---- Start-up ----
    boardsim::BoardSim sim{boardsim::Options{.pace = true}};
    sim.start();
    const QString port = QString::fromStdString(sim.slavePath());
    const QString chart1000 = saveChart(home.path(), QStringLiteral("items1000.QVD"), 1000, 1200, 3200);
    const QString chartHuge = saveChart(home.path(), QStringLiteral("huge.QVD"), 255, kHuge, kHuge);
    struct Case {
        const char* name;
        QString port;
        QStringList args;
    };
    const std::vector<Case> cases = {{"plain", {}, {}},
                                     {"board port set", port, {}},
                                     {"1000-item chart", {}, {chart1000}},
                                     {"16384x16384 chart", {}, {chartHuge}}};
    std::map<std::string, std::vector<double>> times, processTimes;
    std::map<std::string, int> renderings;
    const QString self = QCoreApplication::applicationFilePath();
    for (int round = 0; round < kRounds; ++round) {
        for (const Case& c : cases) {
            if (!writeSettings(c.port)) continue;
            if (const std::optional<StartUp> s = startUp(c.args)) {
                times[c.name].push_back(s->ms);
                renderings[c.name] = std::max(renderings[c.name], s->renderings);
            } else {
                failed(QStringLiteral("the window for %1 was not painted within %2 s")
                           .arg(QLatin1String(c.name))
                           .arg(kWaitSeconds));
            }
            const double process = startUpProcess(self, c.args);
            if (process < 0) {
                failed(QStringLiteral("the start-up process for %1 did not paint").arg(QLatin1String(c.name)));
            } else {
                processTimes[c.name].push_back(process);
            }
        }
    }
    const double plain = median(times["plain"]);
    for (const Case& c : cases)
        std::printf("start-up to a painted window, %s: %.1f ms (%.2f x plain), renderings before shown %d\n", c.name,
                    median(times[c.name]), median(times[c.name]) / plain, renderings[c.name]);
    const double plainProcess = median(processTimes["plain"]);
    for (const Case& c : cases)
        std::printf("whole process, started to a painted window, %s: %.1f ms (%.2f x plain)\n", c.name,
                    median(processTimes[c.name]), median(processTimes[c.name]) / plainProcess);
    if (failures > 0) {
        std::fprintf(stderr, "bench_canvas_cost: %d measurement(s) failed (named above)\n", failures);
        return 1;
    }
    return 0;
}
