#pragma once
// The program entry's steps after the application object exists: the
// single-instance rule, the forms, the message loop.

#include <QString>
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
// the warning "二重起動は出来ないんです" (caption "申し訳ない") and false; when
// the lock cannot be taken for another reason (its folder is refused or
// cannot be made, the lock file cannot be opened): the error box of
// NoLockFolderText and false. No form exists at that point.
bool TakeSingleInstance(plat::SingleInstanceLock& lock);
// The text of that error box: the folder or file and why it cannot be
// used (error as SingleInstanceLock::error gives it), and that
// XDG_RUNTIME_DIR naming a private folder lets the program start.
QString NoLockFolderText(const QString& error);

// Creates the 17 forms (args: the command line after the program name),
// shows the main window centred on the screen and runs the message loop
// until the main window closes. Returns the loop's exit code.
int RunProgram(QApplication& app, const QStringList& args);
