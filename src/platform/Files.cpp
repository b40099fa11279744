#include "Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace plat {

std::optional<QByteArray> readWholeFile(const QString& path, QString* error, qint64 maxBytes)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        if (error) *error = QStringLiteral("%1: no such file").arg(path);
        return std::nullopt;
    }
    if (!info.isFile()) {
        if (error) *error = QStringLiteral("%1: not a regular file").arg(path);
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    const auto tooLarge = [&] {
        if (error) *error = QStringLiteral("%1: larger than %2 bytes").arg(path).arg(maxBytes);
        return std::nullopt;
    };
    if (maxBytes >= 0 && file.size() > maxBytes) return tooLarge();
    QByteArray data;
    if (maxBytes < 0) {
        data = file.readAll();
    } else {
        // In pieces, so that a file that grows after the size was seen is
        // still cut at one byte past the limit.
        data.reserve(qsizetype(file.size()));
        while (data.size() <= maxBytes) {
            const QByteArray piece = file.read(std::min<qint64>(qint64(1) << 20, maxBytes + 1 - data.size()));
            if (piece.isEmpty()) break;
            data += piece;
        }
    }
    if (file.error() != QFileDevice::NoError) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    if (maxBytes >= 0 && data.size() > maxBytes) return tooLarge();
    return data;
}

bool writeFileAtomic(const QString& path, const QByteArray& data, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    };
    if (path.isEmpty()) return fail(QStringLiteral("no file name"));
    if (QFileInfo(path).isDir()) return fail(QStringLiteral("is a folder"));
    QSaveFile file(path);
    // Never fall back to writing in place: that could leave half a file.
    file.setDirectWriteFallback(false);
    // Unbuffered: a buffered write that fails only when the buffer is
    // flushed at the commit (a full disk, a small file) is not noticed by
    // the commit, which would then put a cut file in the old one's place.
    // Written straight away, a short write shows in the count.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return fail(file.errorString());
    errno = 0;
    const qint64 written = file.write(data);
    if (written != data.size()) {
        const int cause = errno;
        QString why = file.error() != QFileDevice::NoError ? file.errorString() : QString();
        if (why.isEmpty() && cause) why = QString::fromLocal8Bit(std::strerror(cause));
        if (why.isEmpty()) why = QStringLiteral("%1 of %2 bytes written").arg(std::max<qint64>(written, 0)).arg(data.size());
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit()) return fail(file.errorString());
    return true;
}

QString configDir()
{
    // XDG: a relative XDG_CONFIG_HOME is to be ignored.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
    const QString dir = base + QStringLiteral("/velmora3");
    QDir().mkpath(dir);
    return dir;
}

QString configFilePath(const QString& fileName) { return configDir() + QLatin1Char('/') + fileName; }

} // namespace plat
