/*
 * Reads and writes the main window's settings in one INI file and reports, in message boxes, a
 * file that could not be read or saved. Each load or save opens the whole file, so keys it does
 * not touch are written back as they were. PortDevicePath reads the same file again on each call
 * to map a port number to a device path.
 */
#include "chart/SettingsFile.h"

#include "chart/MessageDialog.h"
#include "platform/Files.h"
#include "platform/IniFile.h"

#include <QFileInfo>

QString SettingsFilePath() { return plat::configFilePath(QStringLiteral("VLM3.ini")); }

QString SettingsSection() { return QStringLiteral("VLM3"); }

TMainSettings LoadSettings(plat::KeptFile* kept)
{
    plat::IniFile ini(SettingsFilePath());
    // A failed load with an empty reason is taken as a missing file: the defaults below are used
    // and nothing is reported.
    if (!ini.load() && !ini.readError().isEmpty()) {
        ReportNotRead(ini.path(), ini.readError());
        // Hands the caller the KeptFile that stops later saves from writing this file.
        if (kept) *kept = ini.keepUnread();
    }
    const QString s = SettingsSection();
    TMainSettings r;
    // Each key falls back to the same default as the TMainSettings member it fills.
    r.CommPort = ini.readInteger(s, "CommPort", 0);
    r.Grid = ini.readBool(s, "Grid", false);
    r.GridWidth = ini.readInteger(s, "GridWidth", 2);
    r.GridHeight = ini.readInteger(s, "GridHeight", 2);
    // Creates the file on the first run; a failure is ignored, and a file
    // that could not be read is not written.
    ini.save();
    return r;
}

bool SaveSettings(const TMainSettings& settings, QString* error)
{
    plat::IniFile ini(SettingsFilePath());
    // One write: a failed save leaves the file as it was.
    ini.load();
    const QString s = SettingsSection();
    ini.writeInteger(s, "CommPort", settings.CommPort);
    ini.writeBool(s, "Grid", settings.Grid);
    ini.writeInteger(s, "GridWidth", settings.GridWidth);
    ini.writeInteger(s, "GridHeight", settings.GridHeight);
    // The result of the single save is the result of the whole call; any reason goes into *error.
    return ini.save(error);
}

bool SaveSettingsAtExit(const TMainSettings& settings)
{
    QString error;
    // Only a failed save shows a message; a successful one returns true with nothing shown.
    if (SaveSettings(settings, &error)) return true;
    ReportNotSaved(SettingsFilePath(), error);
    return false;
}

QString NotSavedText(const QString& path, const QString& error)
{
    return QStringLiteral("%1 を保存できませんでした。今回の変更は失われます。\n%2")
        .arg(QFileInfo(path).fileName(), error);
}

void ReportNotSaved(const QString& path, const QString& error)
{
    MsgBox(mkError, mbsOk, 0, 0, NotSavedText(path, error));
}

QString NotReadText(const QString& path, const QString& error)
{
    return QStringLiteral("%1 を読み込めませんでした。"
                          "このファイルは書き換えずにそのまま残し、終了時にも保存しません。\n%2")
        .arg(QFileInfo(path).fileName(), error);
}

void ReportNotRead(const QString& path, const QString& error)
{
    MsgBox(mkWarning, mbsOk, 0, 0, NotReadText(path, error));
}

QString PortDevicePath(int n)
{
    // Port entry 0 is "OFF", so it has no device.
    if (n < 1) return QString();
    plat::IniFile ini(SettingsFilePath());
    ini.load();
    const QString path = ini.readString(QStringLiteral("Ports"), QStringLiteral("COM%1").arg(n), QString());
    // An unset or empty key gives the default device, numbered from zero: n = 3 gives
    // "/dev/ttyUSB2".
    return path.isEmpty() ? QStringLiteral("/dev/ttyUSB%1").arg(n - 1) : path;
}
