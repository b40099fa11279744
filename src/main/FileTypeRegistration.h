#pragma once
// Registration of the chart file type "*.qvd" with the desktop, the
// freedesktop way, in the user's own data and configuration folders:
//
//   $XDG_DATA_HOME/mime/packages/velmora3-qvd.xml   the MIME type and its glob
//   $XDG_DATA_HOME/applications/velmora3.desktop     how to open such a file
//   $XDG_CONFIG_HOME/mimeapps.list                    our default line
//
// then update-mime-database and update-desktop-database where installed.
// Only these entries are ever written or removed: every other line of
// mimeapps.list stays as it was.

#include <QByteArray>
#include <QString>

namespace ftreg {

// The MIME type of chart files, the name of the desktop entry and its
// description.
inline const QString QvdMimeType = QStringLiteral("application/x-velmora3-qvd");
inline const QString DesktopId = QStringLiteral("velmora3.desktop");
inline const QString QvdComment = QStringLiteral("QVD DataFile");

// $XDG_DATA_HOME (an absolute value) or ~/.local/share; $XDG_CONFIG_HOME or
// ~/.config.
QString dataHome();
QString configHome();
QString mimePackagePath();
QString desktopEntryPath();
QString mimeAppsListPath();

// The program path as one argument of a desktop entry's Exec key: always
// double-quoted, with '"', '`', '$' and '\' escaped by a backslash, '%' as
// "%%", then the string escapes of the file (backslash, newline, tab, CR).
QString execArgument(const QString& programPath);

// The desktop entry's text for the program at programPath.
QByteArray desktopEntry(const QString& programPath);
// The shared-mime-info package.
QByteArray mimePackage();

// mimeapps.list text with our default line set (on) or taken away (off);
// every other line kept as it was.
QByteArray withDefaultLine(const QByteArray& mimeApps, bool on);

struct Options {
    // Run update-mime-database and update-desktop-database when installed.
    bool runUpdateTools = true;
};

// Writes (on) or removes (off) our entries. programPath empty: the running
// program. False when a file could not be written or removed.
bool SetFileAssociation(bool on, const QString& programPath = {}, const Options& options = {});

// True when our MIME package and our desktop entry are both in place.
bool IsFileAssociated();

} // namespace ftreg
