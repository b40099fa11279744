// Test entry for every test program: a QApplication on the offscreen
// platform, the failing dialog handler, then GoogleTest.
#include "DialogScript.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    installFailingDialogHandler();
    return RUN_ALL_TESTS();
}

// Sanitizer settings of every test program, compiled in so that they hold
// however the test is started.
extern "C" {
const char* __asan_default_options() { return "detect_leaks=1:strict_string_checks=1"; }
const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
const char* __tsan_default_options() { return "halt_on_error=1:second_deadlock_stack=1"; }
// Leaks inside the system libraries that Qt loads for fonts and keyboard
// maps: allocations made there, never above the program's own frames (a
// handler of ours is never called from these libraries). Whole Qt libraries
// and the GLib event loop are not listed: every slot, timer and event
// handler of the program runs below their frames, so a leak made there
// would be hidden. A Qt-internal allocation that needs it is listed by its
// function (leak:QtFunctionName), not by its library.
const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n"
           "leak:libfreetype\n"
           "leak:libxkbcommon\n";
}
}
