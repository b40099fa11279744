/*
 * Registers the chart file type with a freedesktop desktop, or removes that registration. It
 * writes or deletes a shared-mime-info package and a desktop entry under the XDG data folder, and
 * edits one default line of mimeapps.list under the XDG config folder. SetFileAssociation reads
 * the current list, gets the edited text from withDefaultLine, writes or removes the two entry
 * files, and writes the list only when its text changed. It can then run the update tools on the
 * two data folders. IsFileAssociated looks only at the two entry files.
 */
#include "FileTypeRegistration.h"

#include "platform/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QStandardPaths>

namespace ftreg {

namespace {

// An unset, empty or relative value gives the home folder plus fallback. For example,
// XDG_CONFIG_HOME="cfg" yields $HOME/.config, while "/x//y/" is cleaned to "/x/y".
QString xdgHome(const char* variable, const char* fallback)
{
    // The basedir rules: a relative value is invalid and ignored.
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
    return QDir::homePath() + QLatin1Char('/') + QLatin1String(fallback);
}

bool writeFile(const QString& path, const QByteArray& data)
{
    // The parent folders may not exist yet on a fresh account, so they are created first; if that
    // fails, nothing is written.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    return plat::writeFileAtomic(path, data);
}

// A file that is already absent counts as removed, so unregistering twice, or without a prior
// registration, succeeds.
bool removeFile(const QString& path) { return !QFile::exists(path) || QFile::remove(path); }

// Runs a tool without a shell; a missing tool is no failure.
void runTool(const QString& name, const QString& folder)
{
    const QString exe = QStandardPaths::findExecutable(name);
    // Without the tool on PATH, or without the folder to update, nothing is run.
    if (exe.isEmpty() || !QFileInfo(folder).isDir()) return;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(exe, {folder});
    // Allows 2 s to start and 10 s to finish. A tool still running after that is killed and reaped
    // for up to 1 s, and its output is discarded.
    if (p.waitForStarted(2000) && !p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(1000);
    }
}

QByteArray trimmed(const QByteArray& line) { return line.trimmed(); }

// After trimming, "[Added Associations]" and "  [x]  " both count as headers.
bool isGroupHeader(const QByteArray& line)
{
    const QByteArray t = trimmed(line);
    return t.startsWith('[') && t.endsWith(']');
}

} // namespace

QString dataHome() { return xdgHome("XDG_DATA_HOME", ".local/share"); }
QString configHome() { return xdgHome("XDG_CONFIG_HOME", ".config"); }
// SetFileAssociation and IsFileAssociated both use these fixed paths, so there is one package and
// one entry per user.
QString mimePackagePath() { return dataHome() + QStringLiteral("/mime/packages/velmora3-qvd.xml"); }
QString desktopEntryPath() { return dataHome() + QStringLiteral("/applications/") + DesktopId; }
QString mimeAppsListPath() { return configHome() + QStringLiteral("/mimeapps.list"); }

QString execArgument(const QString& programPath)
{
    // Quoting rule of the Exec key, then the string escapes of the file
    // (applied to the quoted text, so a backslash ends up as four).
    QString quoted = QStringLiteral("\"");
    // Example: a"b%c becomes "a\"b%%c" in this pass and "a\\"b%%c" after the next.
    for (const QChar c : programPath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        if (c == u'%') quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    QString out;
    // The second pass also doubles the backslashes added by the first, so a reader undoes the file
    // escapes first and the Exec quoting second.
    for (const QChar c : quoted) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

QByteArray desktopEntry(const QString& programPath)
{
    QString s;
    s += QStringLiteral("[Desktop Entry]\n");
    s += QStringLiteral("Type=Application\n");
    s += QStringLiteral("Name=Velmora 3\n");
    s += QStringLiteral("Comment=") + QvdComment + u'\n';
    // %f is the field code that lets a single file name follow the program.
    s += QStringLiteral("Exec=") + execArgument(programPath) + QStringLiteral(" %f\n");
    s += QStringLiteral("MimeType=") + QvdMimeType + QStringLiteral(";\n");
    s += QStringLiteral("Terminal=false\n");
    // NoDisplay keeps the entry out of application menus while it still serves as an opener for
    // the type.
    s += QStringLiteral("NoDisplay=true\n");
    return s.toUtf8();
}

// The type name in this text has to equal QvdMimeType, which the desktop entry and the
// mimeapps.list line refer to.
QByteArray mimePackage()
{
    // Globs of shared-mime-info match without regard to case, so "*.QVD"
    // is covered as well.
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                             "  <mime-type type=\"application/x-velmora3-qvd\">\n"
                             "    <comment>QVD DataFile</comment>\n"
                             "    <generic-icon name=\"text-x-generic\"/>\n"
                             "    <glob pattern=\"*.qvd\"/>\n"
                             "  </mime-type>\n"
                             "</mime-info>\n");
}

QByteArray withDefaultLine(const QByteArray& mimeApps, bool on)
{
    static const QByteArray group = QByteArrayLiteral("[Default Applications]");
    const QByteArray key = QvdMimeType.toUtf8();
    const QByteArray id = DesktopId.toUtf8();

    QList<QByteArray> lines = mimeApps.split('\n');
    // The empty piece after a final newline is dropped, so no blank line is gained; the newline is
    // restored at the end.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();

    // groupEnd stays at the end of the text when our group is the last one.
    qsizetype groupAt = -1, groupEnd = lines.size(), keyAt = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (isGroupHeader(lines[i])) {
            // The scan stops at the next header after our group, so only the first [Default
            // Applications] group is read or edited.
            if (groupAt >= 0) {
                groupEnd = i;
                break;
            }
            if (trimmed(lines[i]) == group) groupAt = i;
            continue;
        }
        // Only the first line whose key matches is taken; lines with no '=', or with '=' first,
        // never match.
        if (groupAt < 0 || keyAt >= 0) continue;
        const QByteArray t = trimmed(lines[i]);
        const qsizetype eq = t.indexOf('=');
        if (eq > 0 && t.left(eq).trimmed() == key) keyAt = i;
    }

    // The desktop ids of our line, ours taken out.
    QList<QByteArray> others;
    if (keyAt >= 0) {
        const QByteArray t = trimmed(lines[keyAt]);
        // Empty ids and every copy of ours are dropped. "key=a.desktop;ours;;b.desktop" becomes
        // "key=ours;a.desktop;b.desktop;" when on, and "key=a.desktop;b.desktop;" when off.
        for (const QByteArray& entry : t.mid(t.indexOf('=') + 1).split(';')) {
            const QByteArray e = entry.trimmed();
            if (!e.isEmpty() && e != id) others << e;
        }
    }
    QList<QByteArray> ids = others;
    if (on) ids.prepend(id);
    const QByteArray line = key + '=' + ids.join(';') + ';';

    if (keyAt >= 0) {
        // A line left with no ids is removed rather than written as "key=;". When off and no line
        // exists, the text stays the same.
        if (ids.isEmpty()) lines.removeAt(keyAt);
        else lines[keyAt] = line;
    } else if (on) {
        if (groupAt < 0) {
            // When the group is missing, it is appended, separated by a blank line unless the text
            // is empty or already ends blank.
            if (!lines.isEmpty() && !trimmed(lines.last()).isEmpty()) lines << QByteArray();
            lines << group << line;
        } else {
            // After the group's last non-empty line.
            qsizetype at = groupEnd;
            while (at > groupAt + 1 && trimmed(lines[at - 1]).isEmpty()) --at;
            // Inserting before the group's trailing blank lines keeps the blank separator before
            // the next header.
            lines.insert(at, line);
        }
    }
    QByteArray out = lines.join('\n');
    // An empty result stays empty, so the caller can tell an emptied list from a one-newline file.
    if (!out.isEmpty()) out += '\n';
    return out;
}

bool SetFileAssociation(bool on, const QString& programPath, const Options& options)
{
    bool ok = true;
    const QString listPath = mimeAppsListPath();
    // A missing or unreadable list reads as empty text.
    const QByteArray list = plat::readWholeFile(listPath).value_or(QByteArray());
    const QByteArray newList = withDefaultLine(list, on);

    if (on) {
        // An empty programPath registers the running executable.
        const QString path = programPath.isEmpty() ? QCoreApplication::applicationFilePath() : programPath;
        // The call comes before "&& ok", so each later step still runs after an earlier failure.
        ok = writeFile(mimePackagePath(), mimePackage()) && ok;
        ok = writeFile(desktopEntryPath(), desktopEntry(path)) && ok;
    } else {
        ok = removeFile(mimePackagePath()) && ok;
        ok = removeFile(desktopEntryPath()) && ok;
    }
    // The list is written only when our line changes it, and never created
    // just to hold nothing.
    if (newList != list && !(newList.isEmpty() && !QFile::exists(listPath))) ok = writeFile(listPath, newList) && ok;

    // Tell the desktop: the MIME database and the desktop entry cache.
    if (options.runUpdateTools) {
        // This runs for both on and off, and even after a failed step, so the caches also drop
        // removed entries.
        runTool(QStringLiteral("update-mime-database"), dataHome() + QStringLiteral("/mime"));
        runTool(QStringLiteral("update-desktop-database"), dataHome() + QStringLiteral("/applications"));
    }
    return ok;
}

bool IsFileAssociated()
{
    // The mimeapps.list line is not checked here, and an entry for another program path still
    // counts as associated.
    return QFileInfo(mimePackagePath()).isFile() && QFileInfo(desktopEntryPath()).isFile();
}

} // namespace ftreg
