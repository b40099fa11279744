#pragma once
// The program entry's steps after the application object exists: the
// single-instance rule, the forms, the message loop.

#include <QStringList>

class QApplication;
class QCoreApplication;
class QTranslator;
namespace plat {
class SingleInstanceLock;
}

// Installs Qt's own Japanese texts (standard buttons, file dialogs) in app,
// from Qt's translations folder. The translator belongs to app; null when
// the translation is not installed (Qt's texts then stay English).
QTranslator* InstallQtTranslation(QCoreApplication& app);

// Takes the program's single-instance lock. When another instance holds it:
// the warning "二重起動は出来ないんです" (caption "申し訳ない") and false; no
// form exists at that point.
bool TakeSingleInstance(plat::SingleInstanceLock& lock);

// Creates the 17 forms (args: the command line after the program name),
// shows the main window centred on the screen and runs the message loop
// until the main window closes. Returns the loop's exit code.
int RunProgram(QApplication& app, const QStringList& args);
