#pragma once
// The main of a benchmark-library program: runs the benchmarks asked for
// and exits non-zero when one of them could not be measured (it stopped
// with SkipWithError, or was skipped), naming each such benchmark on
// standard error, so that `make bench` stops there. runBenchmarks<App>
// first makes Qt's application object: a widgets application on the
// offscreen platform (unless another is asked for), or a core one;
// runWithoutApp makes none.

#include <QApplication>
#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace bench {

// Whether a run measured nothing, and why. The benchmark library calls it
// error_occurred / error_message up to 1.7 and skipped / skip_message from
// 1.8 on, where a run can also be skipped with a message.
template <class Run>
bool runStopped(const Run& run)
{
    if constexpr (requires { run.skipped; })
        return run.skipped != decltype(run.skipped){};
    else
        return run.error_occurred;
}

template <class Run>
std::string stopMessage(const Run& run)
{
    if constexpr (requires { run.skip_message; })
        return run.skip_message;
    else
        return run.error_message;
}

// The console's report of every run, keeping the runs that measured nothing.
class StopRecorder : public benchmark::ConsoleReporter {
public:
    StopRecorder() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (runStopped(run)) stopped_.push_back(run.benchmark_name() + ": " + stopMessage(run));
        }
        ConsoleReporter::ReportRuns(runs);
    }

    const std::vector<std::string>& stopped() const { return stopped_; }

private:
    std::vector<std::string> stopped_;
};

// The figures go to the console (--benchmark_out still writes a file in
// any --benchmark_out_format). argc and argv lose the benchmark flags.
inline int runWithoutApp(int& argc, char** argv)
{
    const std::string program = argc > 0 ? argv[0] : "benchmark";
    const std::string name = program.substr(program.find_last_of('/') + 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    StopRecorder console;
    const std::size_t ran = benchmark::RunSpecifiedBenchmarks(&console);
    benchmark::Shutdown();
    std::fflush(stdout);
    if (ran == 0) {
        std::fprintf(stderr, "%s: no benchmark ran\n", name.c_str());
        return 1;
    }
    if (console.stopped().empty()) return 0;
    std::fprintf(stderr, "%s: %zu benchmark(s) measured nothing:\n", name.c_str(), console.stopped().size());
    for (const std::string& line : console.stopped()) std::fprintf(stderr, "  %s %s\n", name.c_str(), line.c_str());
    return 1;
}

template <class App = QApplication>
int runBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    return runWithoutApp(argc, argv);
}

} // namespace bench
