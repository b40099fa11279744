/*
 * Builds the four kinds of path that exist but cannot be read as file content, and later checks
 * that one is still exactly as built. makeUnreadable and expectUntouched switch on the same kind,
 * so each case made has a matching check. readBytes gives a fixed marker text when opening fails,
 * so a failed read shows as a mismatch.
 */
#include "UnreadableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
const QString InsideName = QStringLiteral("inside");
const QString ReadErrorTarget = QStringLiteral("/proc/self/mem");

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // The marker keeps a failed read from matching empty expected content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}
} // namespace

const char* unreadableName(Unreadable kind)
{
    switch (kind) {
    case Unreadable::NoReadPermission: return "NoReadPermission";
    case Unreadable::Folder: return "Folder";
    case Unreadable::Fifo: return "Fifo";
    case Unreadable::ReadError: return "ReadError";
    }
    return "?";
}

void makeUnreadable(Unreadable kind, const QString& path, const QByteArray& content)
{
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case Unreadable::NoReadPermission:
        writeBytes(path, content);
        // Mode 0200: the owner may write but not read.
        ASSERT_EQ(::chmod(name.constData(), 0200), 0);
        break;
    case Unreadable::Folder:
        ASSERT_TRUE(QDir().mkpath(path));
        // The folder holds one file, so the check can tell whether it was emptied or its file was
        // replaced.
        writeBytes(path + "/" + InsideName, content);
        break;
    // Nothing ever writes this FIFO, so an open for reading blocks.
    case Unreadable::Fifo: ASSERT_EQ(::mkfifo(name.constData(), 0600), 0); break;
    case Unreadable::ReadError: ASSERT_TRUE(QFile::link(ReadErrorTarget, path)); break;
    }
}

void expectUntouched(Unreadable kind, const QString& path, const QByteArray& content)
{
    SCOPED_TRACE(unreadableName(kind));
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    // lstat rather than stat, so the ReadError case sees the link itself and not its target.
    ASSERT_EQ(::lstat(name.constData(), &info), 0) << path.toStdString() << " is gone";
    switch (kind) {
    case Unreadable::NoReadPermission:
        ASSERT_TRUE(S_ISREG(info.st_mode));
        // The mask keeps the permission bits and drops the file type bits.
        EXPECT_EQ(info.st_mode & 07777, 0200u);
        // Readable for a moment (root reads it as it is).
        ASSERT_EQ(::chmod(name.constData(), 0600), 0);
        EXPECT_EQ(readBytes(path), content);
        // The mode goes back to 0200 so the path stays as makeUnreadable left it.
        ASSERT_EQ(::chmod(name.constData(), 0200), 0);
        break;
    case Unreadable::Folder:
        ASSERT_TRUE(S_ISDIR(info.st_mode));
        // Exactly one entry, hidden ones counted, so no file was added beside it.
        EXPECT_EQ(QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{InsideName});
        EXPECT_EQ(readBytes(path + "/" + InsideName), content);
        break;
    case Unreadable::Fifo: EXPECT_TRUE(S_ISFIFO(info.st_mode)); break;
    case Unreadable::ReadError:
        ASSERT_TRUE(S_ISLNK(info.st_mode));
        EXPECT_EQ(QFileInfo(path).symLinkTarget(), ReadErrorTarget);
        break;
    }
}
