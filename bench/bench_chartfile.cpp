// Loading and saving a chart file of 1000 items and 999 links with bend
// points, the size of a large hand-made chart.

#include "BenchMain.h"
#include "chart/ChartFile.h"
#include "platform/IniFile.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kItems = 1000;

void buildChart(TChartDocument& doc)
{
    // The canvas-size hook is set before items are placed, and the load below sets the same size,
    // so the saved and the loaded documents see one canvas.
    doc.Hooks.canvasSize = [] { return QSize(MaxCanvasSize, MaxCanvasSize); };
    for (int i = 0; i < kItems; ++i) {
        // Items fill columns of 12, 70 apart, rows 40 apart: item 25 sits at (5 + 70 * 2, 5 + 40 *
        // 1) = (145, 45).
        const int k = doc.NewItem(5 + 70 * (i / 12), 5 + 40 * (i % 12), itPose);
        TChartItem& it = doc.Items[size_t(k)];
        it.Name = QStringLiteral("ポーズ%1").arg(i);
        // Channel words differ per channel and drift per item, repeating every 90 items.
        for (int c = 0; c < ChannelCount; ++c) it.Prm[size_t(c)] = TChannelWord(0x4000 + c * 7 - i % 90);
    }
    const int first = doc.AppendLinks(kItems - 1);
    for (int k = 0; k + 1 < kItems; ++k) {
        TChartLink& l = doc.Links[size_t(first + k)];
        l.Origin = k;
        l.Final = k + 1;
        // Bend-point x wraps at 600.
        l.Points = {{k % 600, 10}, {k % 600 + 5, 20}};
    }
    doc.Start = 0;
}

struct ChartOnDisk {
    QTemporaryDir dir;
    QString path = dir.filePath("big.QVD");
    ChartOnDisk()
    {
        TChartDocument doc;
        buildChart(doc);
        // Written once, before any timing; the save's result is not checked here.
        SaveChartFile(doc, path);
    }
};

void BM_LoadChartFile(benchmark::State& state)
{
    ChartOnDisk disk;
    for (auto _ : state) {
        TChartDocument doc;
        doc.Hooks.canvasSize = [] { return QSize(MaxCanvasSize, MaxCanvasSize); };
        LoadChartFile(doc, disk.path);
        benchmark::DoNotOptimize(doc.Items.data());
        // A short load marks the run as measuring nothing, so runWithoutApp exits non-zero.
        if (doc.Items.size() != size_t(kItems)) state.SkipWithError("items lost");
    }
}
BENCHMARK(BM_LoadChartFile)->Unit(benchmark::kMillisecond);

void BM_SaveChartFile(benchmark::State& state)
{
    QTemporaryDir dir;
    TChartDocument doc;
    buildChart(doc);
    const QString path = dir.filePath("big.QVD");
    for (auto _ : state) {
        // Each iteration overwrites the same file.
        if (!SaveChartFile(doc, path)) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveChartFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return bench::runWithoutApp(argc, argv); }
