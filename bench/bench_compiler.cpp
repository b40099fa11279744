// Compiling a motion of the largest size the board takes: 255 lines.
#include "BenchMain.h"
#include "chart/Compiler.h"

#include <benchmark/benchmark.h>

namespace {

// 254 items in one main chain, every tenth a branch item that branches back
// to the start of its block, then the END line: 255 lines.
TChartDocument chart255()
{
    TChartDocument doc;
    for (int i = 0; i < 254; ++i) {
        TChartItem it;
        const bool branch = i % 10 == 9;
        it.Name = QString("%1%2").arg(branch ? "CMP" : "POS").arg(i + 1);
        it.Type = branch ? itBranch : itPose;
        it.Prm.fill(branch ? cwJumpIfLoop : TChannelWord(0x4000 + i));
        it.Speed = branch ? 1 : 100;
        doc.Items.push_back(it);
        if (i > 0) {
            TChartLink link;
            link.Origin = i - 1;
            link.Final = i;
            doc.Links.push_back(link);
        }
        if (branch) {
            TChartLink link;
            link.Kind = lkBranch;
            link.Origin = i;
            link.Final = i - 9;
            doc.Links.push_back(link);
        }
    }
    doc.Start = 0;
    return doc;
}

void BM_Compile255Lines(benchmark::State& state)
{
    TChartDocument doc = chart255();
    TCompiler compiler(doc);
    // Views as the main window fills them.
    QStringList qvd;
    std::vector<QStringList> list;
    compiler.Hooks.QvdClear = [&] { qvd.clear(); };
    compiler.Hooks.QvdAdd = [&](const QString& row) { qvd << row; };
    compiler.Hooks.ListClear = [&] { list.clear(); };
    compiler.Hooks.ListAdd = [&](const QStringList& columns) { list.push_back(columns); };
    for (auto _ : state) {
        if (!compiler.AssembleMotion() || compiler.MotionLines.size() != 255) {
            state.SkipWithError("compilation failed");
            break;
        }
        benchmark::DoNotOptimize(compiler.MotionLines.data());
    }
}
BENCHMARK(BM_Compile255Lines)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return bench::runWithoutApp(argc, argv); }
