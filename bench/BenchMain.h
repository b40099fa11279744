#pragma once
// The main of a benchmark-library program that needs Qt's application
// object: a widgets application on the offscreen platform (unless another
// is asked for), or a core one.

#include <QApplication>
#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace bench {

template <class App = QApplication>
int runBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
