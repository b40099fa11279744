// velmora3: motion editor for the QVD servo controller board.
#include "main/MainWindow.h"
#include "main/ProgramForms.h"

#include <QApplication>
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
    if (!haveDisplay()) {
        std::fprintf(stderr, "velmora3: no display found (set DISPLAY or WAYLAND_DISPLAY).\n");
        return 2;
    }
    QApplication app(argc, argv);
    // The main window's closing ends the program, also while a modeless
    // dialog is still shown.
    app.setQuitOnLastWindowClosed(false);
    QStringList args = app.arguments();
    if (!args.isEmpty()) args.removeFirst();
    TProgramForms forms(args);
    QObject::connect(forms.mainWindow(), &TVelmora3::closed, &app, &QCoreApplication::quit);
    forms.mainWindow()->show();
    return app.exec();
}
