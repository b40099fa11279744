#pragma once
// A temporary folder for one test, with XDG_CONFIG_HOME, XDG_DATA_HOME and
// XDG_RUNTIME_DIR pointed into it, so settings and lock files of the test
// never touch the user's own.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TempHome {
public:
    TempHome();
    ~TempHome();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    QString configDir() const;  // $XDG_CONFIG_HOME/velmora3
    void writeFile(const QString& name, const QByteArray& bytes) const;
    QByteArray readFile(const QString& name) const;

private:
    QTemporaryDir dir_;
    QByteArray oldConfig_, oldData_, oldRuntime_;
    bool hadConfig_, hadData_, hadRuntime_;
};
