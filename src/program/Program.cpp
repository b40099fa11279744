#include "program/Program.h"

#include "main/MainWindow.h"
#include "program/ProgramForms.h"
#include "platform/DialogSeam.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>

QTranslator* InstallQtTranslation(QCoreApplication& app)
{
    // The user interface is Japanese whatever the desktop's language, and so
    // are the texts Qt draws itself.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    app.installTranslator(translator);
    return translator;
}

QString NoLockFolderText(const QString& error)
{
    return QStringLiteral("起動中かどうかを確かめる場所が使えないため、起動できません。\n%1\n"
                          "環境変数 XDG_RUNTIME_DIR に自分だけが使えるフォルダを指定すると起動できます。")
        .arg(error);
}

bool TakeSingleInstance(plat::SingleInstanceLock& lock)
{
    if (lock.acquire()) return true;
    // Only a lock that another instance holds means a second start.
    if (!lock.error().isEmpty())
        plat::messageBox(nullptr, QStringLiteral("エラー"), NoLockFolderText(lock.error()),
                         plat::mb::Ok | plat::mb::IconStop);
    else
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
