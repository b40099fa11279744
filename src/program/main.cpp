// velmora3: motion editor for the QVD servo controller board.
#include "main/WindowMessages.h"
#include "program/Program.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <csignal>
#include <cstdio>

namespace {
bool haveDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}
} // namespace

int main(int argc, char** argv)
{
    // Under a file-size limit (ulimit -f) a write past it fails with EFBIG,
    // as on a full disk, instead of ending the program with SIGXFSZ: the
    // settings files report what they could not save (their writer ignores
    // the signal itself as well), and no write of Qt or of a library ends
    // the program with the user's work.
    std::signal(SIGXFSZ, SIG_IGN);
    // `velmora3 --post MSG WPARAM LPARAM` hands one message to the running
    // instance and needs no display.
    if (wm::isPostCommand(argc, argv)) return wm::runPostCommand(argc, argv);
    if (!haveDisplay()) {
        std::fprintf(stderr, "velmora3: no display found (set DISPLAY or WAYLAND_DISPLAY).\n");
        return 2;
    }
    QApplication app(argc, argv);
    // Before the first window: the single-instance warning's button too.
    InstallQtTranslation(app);
    // Held for the life of the process; nothing releases it before the end.
    static plat::SingleInstanceLock lock;
    if (!TakeSingleInstance(lock)) return 1;
    QStringList args = app.arguments();
    if (!args.isEmpty()) args.removeFirst();
    return RunProgram(app, args);
}
