/*
 * Points XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_RUNTIME_DIR and the platform fallback root into a
 * fresh temporary folder for the life of a TempHome, and puts back on destruction what was there
 * before. A variable that was unset before is unset again, not left empty. Helpers read and write
 * files under that folder; writeBoardPort writes a settings file whose stored port is COM1.
 */
#include "TempDir.h"

#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
void setOrUnset(const char* name, bool had, const QByteArray& value)
{
    if (had) qputenv(name, value);
    else qunsetenv(name);
}
} // namespace

TempHome::TempHome()
{
    // Kept apart from the values, since qgetenv gives an empty array both for an unset variable
    // and for one set to empty.
    hadConfig_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    hadData_ = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    hadRuntime_ = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    oldConfig_ = qgetenv("XDG_CONFIG_HOME");
    oldData_ = qgetenv("XDG_DATA_HOME");
    oldRuntime_ = qgetenv("XDG_RUNTIME_DIR");
    QDir d(dir_.path());
    d.mkpath("config");
    d.mkpath("data");
    d.mkpath("runtime");
    d.mkpath("tmp");
    // Owner-only access (0700), as the XDG rules require of a runtime folder.
    QFile::setPermissions(d.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_CONFIG_HOME", d.filePath("config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", d.filePath("data").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", d.filePath("runtime").toLocal8Bit());
    oldFallbackRoot_ = plat::fallbackRoot();
    plat::setFallbackRoot(fallbackRoot());
}

TempHome::~TempHome()
{
    setOrUnset("XDG_CONFIG_HOME", hadConfig_, oldConfig_);
    setOrUnset("XDG_DATA_HOME", hadData_, oldData_);
    setOrUnset("XDG_RUNTIME_DIR", hadRuntime_, oldRuntime_);
    // A saved root of "/tmp" is put back as an empty string.
    plat::setFallbackRoot(oldFallbackRoot_ == QStringLiteral("/tmp") ? QString() : oldFallbackRoot_);
}

QString TempHome::fallbackRoot() const { return QDir(dir_.path()).filePath("tmp"); }

QString TempHome::configDir() const
{
    return QDir(dir_.path()).filePath("config/velmora3");
}

void TempHome::writeFile(const QString& name, const QByteArray& bytes) const
{
    QFile f(file(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    f.write(bytes);
}

void TempHome::writeBoardPort(const QByteArray& device) const
{
    QDir().mkpath(configDir());
    writeFile("config/velmora3/VLM3.ini", "[VLM3]\r\nCommPort=1\r\n\r\n[Ports]\r\nCOM1=" + device + "\r\n");
}

QByteArray TempHome::readFile(const QString& name) const
{
    QFile f(file(name));
    // A missing or unreadable file gives an empty array, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}
