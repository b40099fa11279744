#pragma once
// Shared pieces of the fuzz targets. Each target is a function of the input
// bytes that runs one reader as the program runs it and checks what must
// hold of the result (reading what was written gives what was read). The
// fuzzers (built with clang, `make fuzz`) call one target each; the test
// suite replays every file of fuzz/corpus/<target>/ through the same
// functions.

#include "chart/ChartDocument.h"
#include "platform/DialogSeam.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace fuzz {

using TargetFunction = int (*)(const uint8_t* data, size_t size);

struct Target {
    const char* name;  // the corpus folder fuzz/corpus/<name> and the fuzzer fuzz_<name>
    TargetFunction run;
};

// Each is defined in targets/<name>Target.cpp.
int ChartFile(const uint8_t* data, size_t size);
int ItemFile(const uint8_t* data, size_t size);
int CsvTable(const uint8_t* data, size_t size);
int IniFile(const uint8_t* data, size_t size);
int Cp932(const uint8_t* data, size_t size);
int StatusPackets(const uint8_t* data, size_t size);
int WindowMessages(const uint8_t* data, size_t size);

inline constexpr Target Targets[] = {
    {"ChartFile", ChartFile}, {"ItemFile", ItemFile},           {"CsvTable", CsvTable},
    {"IniFile", IniFile},     {"Cp932", Cp932},                 {"StatusPackets", StatusPackets},
    {"WindowMessages", WindowMessages},
};

// A property that failed. The handler in force runs; the default one prints
// `what` and aborts, which the fuzzer reports with the input.
using FailureHandler = std::function<void(const char* what)>;
FailureHandler setFailureHandler(FailureHandler handler);
void check(bool ok, const char* what);

// The path of a file of this name in a folder of this process (in memory
// where /dev/shm exists), and the same after writing the bytes into it.
QString scratchPath(const QString& name);
QString writeScratchFile(const QString& name, const uint8_t* data, size_t size);

// Answers the dialog seam while it lives: a message box with its first
// button (OK, Yes, Abort, Retry), the open dialog with openPath. Any other
// dialog fails the check.
class DialogAnswers {
public:
    explicit DialogAnswers(QString openPath = {});
    ~DialogAnswers();
    DialogAnswers(const DialogAnswers&) = delete;
    DialogAnswers& operator=(const DialogAnswers&) = delete;

private:
    plat::DialogHandler previous_;
};

// A chart document with hooks that keep the canvas and client size and the
// press point, as the main window does.
class Chart {
public:
    Chart();
    Chart(const Chart&) = delete;
    Chart& operator=(const Chart&) = delete;

    TChartDocument doc;
    QSize canvas{DefaultCanvasWidth, DefaultCanvasHeight};
    QSize client{DefaultCanvasWidth + 4, DefaultCanvasHeight + 4};
    QPoint press;
};

bool sameItem(const TChartItem& a, const TChartItem& b);
bool sameLink(const TChartLink& a, const TChartLink& b);
// Items, links, start, kind, data name, control word and canvas.
bool sameChart(const Chart& a, const Chart& b);

} // namespace fuzz
