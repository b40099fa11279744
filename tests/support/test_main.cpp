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
// Leaks inside the system libraries that Qt loads (fonts, the platform
// plugin), not in the program's own code.
const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n"
           "leak:libfreetype\n"
           "leak:libglib\n"
           "leak:libdbus\n"
           "leak:libQt6Gui\n"
           "leak:libQt6Core\n"
           "leak:libQt6Widgets\n"
           "leak:libxkbcommon\n";
}
}
