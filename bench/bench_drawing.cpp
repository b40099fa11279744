// Redrawing a chart of 255 items (the most a motion can hold) with links and
// bend points, as the canvas editor does on every mouse move:
//
//   BM_RenderChart255Fresh    the whole 1140 x 780 canvas into a fresh image
//                             (what every redraw cost when the picture
//                             covered the canvas and was made anew)
//   BM_RenderChart255Reused   the whole canvas into the one image the
//                             window keeps between redraws
//   BM_RedrawChartInWindow255 the shown main window at its start-up size:
//                             the part of the canvas it shows
//
// Each reports the picture's size as counters.

#include "BenchMain.h"
#include "BenchChart.h"
#include "main/ChartDrawing.h"
#include "main/MainWindow.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int kItems = 255;
constexpr int kWidth = 1140, kHeight = 780;

void buildChart(TChartDocument& doc) { bench::buildChart(doc, kItems, kWidth, kHeight); }

void countPicture(benchmark::State& state, const QImage& image)
{
    state.counters["width"] = image.width();
    state.counters["height"] = image.height();
}

void BM_RenderChart255Fresh(benchmark::State& state)
{
    TChartDocument doc;
    buildChart(doc);
    TEditorMarks marks;
    const QPalette palette = QApplication::palette();
    QImage last;
    for (auto _ : state) {
        TChartPainter painter(doc, marks, palette);
        QImage image = painter.Render(kWidth, kHeight);
        benchmark::DoNotOptimize(image.constBits());
        last = image;
    }
    countPicture(state, last);
}
BENCHMARK(BM_RenderChart255Fresh)->Unit(benchmark::kMillisecond);

void BM_RenderChart255Reused(benchmark::State& state)
{
    TChartDocument doc;
    buildChart(doc);
    TEditorMarks marks;
    const QPalette palette = QApplication::palette();
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        TChartPainter painter(doc, marks, palette);
        painter.Render(image, QPoint(0, 0));
        benchmark::DoNotOptimize(image.constBits());
    }
    countPicture(state, image);
}
BENCHMARK(BM_RenderChart255Reused)->Unit(benchmark::kMillisecond);

void BM_RedrawChartInWindow255(benchmark::State& state)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    TVelmora3 window;
    TVelmora3* w = &window;
    w->SetCanvasSize(kWidth, kHeight);
    buildChart(w->Chart);
    w->show();
    // Laid out and painted once, so the picture covers what the window shows.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (w->Image1->renderings() == 0 && std::chrono::steady_clock::now() < deadline)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::processEvents();
    for (auto _ : state) {
        // The window only marks the picture stale; reading it draws it.
        w->RedrawChart();
        benchmark::DoNotOptimize(w->CanvasImage().constBits());
    }
    countPicture(state, w->CanvasImage());
}
BENCHMARK(BM_RedrawChartInWindow255)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return bench::runBenchmarks(argc, argv); }
