// Redrawing a chart of 255 items (the most a motion can hold) with links and
// bend points, as the canvas editor does on every mouse move: one full
// render into a fresh canvas image, and the same through the main window.

#include "BenchChart.h"
#include "main/ChartDrawing.h"
#include "main/MainWindow.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kItems = 255;

void buildChart(TChartDocument& doc) { bench::buildChart(doc, kItems, 1140, 780); }

void BM_RenderChart255(benchmark::State& state)
{
    TChartDocument doc;
    buildChart(doc);
    TEditorMarks marks;
    const QPalette palette = QApplication::palette();
    for (auto _ : state) {
        TChartPainter painter(doc, marks, palette);
        QImage image = painter.Render(1140, 780);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_RenderChart255)->Unit(benchmark::kMillisecond);

void BM_RedrawChartInWindow255(benchmark::State& state)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    TVelmora3 window;
    TVelmora3* w = &window;
    w->SetCanvasSize(1140, 780);
    buildChart(w->Chart);
    for (auto _ : state) {
        // The window only marks the picture stale; reading it draws it.
        w->RedrawChart();
        benchmark::DoNotOptimize(w->CanvasImage().constBits());
    }
}
BENCHMARK(BM_RedrawChartInWindow255)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
