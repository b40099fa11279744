#pragma once
// A temporary folder for one test, with XDG_CONFIG_HOME, XDG_DATA_HOME and
// XDG_RUNTIME_DIR pointed into it, and the root of the per-user runtime
// fallback folder too (path() + "/tmp"), so settings, lock files and
// sockets of the test never touch the user's own or a shared folder.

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
    QString fallbackRoot() const;  // stands for /tmp
    void writeFile(const QString& name, const QByteArray& bytes) const;
    // A settings file whose stored port is COM1 and whose COM1 is device
    // (the simulator's pseudo-terminal): the main window opens it at start.
    void writeBoardPort(const QByteArray& device) const;
    QByteArray readFile(const QString& name) const;

private:
    QTemporaryDir dir_;
    QByteArray oldConfig_, oldData_, oldRuntime_;
    QString oldFallbackRoot_;
    bool hadConfig_, hadData_, hadRuntime_;
};
