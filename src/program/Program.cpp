#include "program/Program.h"

#include "main/MainWindow.h"
#include "program/ProgramForms.h"
#include "platform/DialogSeam.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QScreen>

bool TakeSingleInstance(plat::SingleInstanceLock& lock)
{
    if (lock.acquire()) return true;
    plat::messageBox(nullptr, QStringLiteral("申し訳ない"), QStringLiteral("二重起動は出来ないんです"),
                     plat::mb::Ok | plat::mb::IconExclamation);
    return false;
}

int RunProgram(QApplication& app, const QStringList& args)
{
    // The main window's closing ends the program, also while a modeless
    // dialog is still shown.
    app.setQuitOnLastWindowClosed(false);
    TProgramForms forms(args);
    TVelmora3* main = forms.mainWindow();
    QObject::connect(main, &TVelmora3::closed, &app, &QCoreApplication::quit);
    if (const QScreen* screen = main->screen()) {
        QRect frame = main->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        main->move(frame.topLeft());
    }
    main->show();
    return app.exec();
}
