// Reading PATTERN.ini with 1,000, 10,000 and 50,000 named sets (half link
// sets, half conversion sets), measured side by side in each iteration so
// that the growth shows as ratios of one run: a reading that grows linearly
// gives ratio_10k_1k near 10 and ratio_50k_10k near 5.
//
//   BM_ReadNamedSets     the store: the file read, both name lists and the
//                        24 texts of every set
//   BM_ChannelTableStart the start-up step: the channel table dialog reads
//                        the file and fills the pose editor's link list
#include "BenchMain.h"
#include "chart/Compiler.h"
#include "editors/NamedSets.h"
#include "editors/PortDlg.h"
#include "editors/PrmDlg.h"
#include "main/FormHooks.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <array>
#include <chrono>
#include <memory>

namespace {

constexpr std::array<int, 3> kSizes{1000, 10000, 50000};

// A configuration folder holding a PATTERN.ini of n sets: n / 2 link sets
// with Japanese names and n / 2 conversion sets with ASCII names, each of
// 24 texts, written by the store itself.
struct PatternFolder {
    QTemporaryDir dir;
    int sets = 0;

    explicit PatternFolder(int n) : sets(n)
    {
        QDir().mkpath(configDir());
        TNamedSets store(configDir() + QStringLiteral("/PATTERN.ini"));
        QStringList linkNames, cnvNames;
        QStringList rules, commands;
        for (int c = 1; c <= 24; ++c) {
            rules << (c % 3 == 0 ? QStringLiteral("PRM(%1)").arg(c) : c % 3 == 1 ? QStringLiteral("FREE")
                                                                                 : QStringLiteral("MOV(+%1)").arg(c));
            commands << (c % 2 ? QStringLiteral("ADD(%1)").arg(c) : QStringLiteral("Reverse"));
        }
        for (int i = 0; i < n / 2; ++i) {
            const QString link = QStringLiteral("歩行%1").arg(i);
            const QString cnv = QStringLiteral("cnv%1").arg(i);
            linkNames << link;
            cnvNames << cnv;
            store.SetTexts(TSetKind::Link, link, rules);
            store.SetTexts(TSetKind::Conversion, cnv, commands);
        }
        store.SetNames(TSetKind::Link, linkNames);
        store.SetNames(TSetKind::Conversion, cnvNames);
        store.Save();
    }
    QString home() const { return dir.path(); }
    QString configDir() const { return dir.path() + QStringLiteral("/velmora3"); }
};

struct Folders {
    std::array<std::unique_ptr<PatternFolder>, kSizes.size()> of;
    Folders()
    {
        for (size_t i = 0; i < kSizes.size(); ++i) of[i] = std::make_unique<PatternFolder>(kSizes[i]);
    }
};

using Clock = std::chrono::steady_clock;

// Runs read(folder) for each size in each iteration and reports the mean
// milliseconds per size and the two ratios.
template <class Read> void sideBySide(benchmark::State& state, const Folders& folders, Read read)
{
    std::array<double, kSizes.size()> ms{};
    for (auto _ : state) {
        for (size_t i = 0; i < kSizes.size(); ++i) {
            const auto t0 = Clock::now();
            if (!read(*folders.of[i])) {
                state.SkipWithError("sets missing");
                return;
            }
            ms[i] += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        }
    }
    const double n = double(state.iterations());
    state.counters["ms_1k"] = ms[0] / n;
    state.counters["ms_10k"] = ms[1] / n;
    state.counters["ms_50k"] = ms[2] / n;
    state.counters["ratio_10k_1k"] = ms[1] / ms[0];
    state.counters["ratio_50k_10k"] = ms[2] / ms[1];
}

void BM_ReadNamedSets(benchmark::State& state)
{
    const Folders folders;
    sideBySide(state, folders, [](const PatternFolder& f) {
        const TNamedSets store(f.configDir() + QStringLiteral("/PATTERN.ini"));
        qsizetype texts = 0;
        int names = 0;
        for (TSetKind kind : {TSetKind::Link, TSetKind::Conversion}) {
            const QStringList list = store.Names(kind);
            names += int(list.size());
            for (const QString& name : list) texts += store.Texts(kind, name).size();
        }
        benchmark::DoNotOptimize(texts);
        return names == f.sets && texts == qsizetype(f.sets) * 24;
    });
}

void BM_ChannelTableStart(benchmark::State& state)
{
    const Folders folders;
    // The pose editor whose link list the dialog fills, with its settings
    // in a folder of its own.
    QTemporaryDir editorHome;
    qputenv("XDG_CONFIG_HOME", editorHome.path().toLocal8Bit());
    auto prm = std::make_unique<TPrmDlg>();
    sideBySide(state, folders, [&prm](const PatternFolder& f) {
        qputenv("XDG_CONFIG_HOME", f.home().toLocal8Bit());
        // Connected as at start-up: the dialog fills the editor's link list.
        TFormHooks forms;
        CompilerHooks compiler;
        TPortDlg port;
        port.Connect(forms.ConversionDialog, compiler.ConversionTexts, forms.AtExit, *prm);
        // The link-set names and the fixed entry.
        return prm->LinkList->count() == f.sets / 2 + 1;
    });
    // The editor writes its layout into its own folder.
    qputenv("XDG_CONFIG_HOME", editorHome.path().toLocal8Bit());
    prm.reset();
}

BENCHMARK(BM_ReadNamedSets)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ChannelTableStart)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return bench::runBenchmarks(argc, argv); }
