// velmora3: motion editor for the QVD servo controller board.
#include <QApplication>
#include <QMainWindow>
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
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Velmora Part3"));
    window.resize(650, 580);
    window.show();
    return app.exec();
}
