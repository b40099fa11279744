#include "ChildProcess.h"
#include "FileSizeLimit.h"
#include "TempDir.h"
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace plat;

TEST(Files, AtomicWriteReplacesAndReadsBack)
{
    TempHome home;
    const QString path = home.file("a.qvd");
    ASSERT_TRUE(writeFileAtomic(path, "old"));
    ASSERT_TRUE(writeFileAtomic(path, QByteArray("new\0data", 8)));
    EXPECT_EQ(readWholeFile(path), QByteArray("new\0data", 8));
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList{"a.qvd"}); // no temporary left
}

TEST(Files, FailedWriteLeavesTheOldFile)
{
    TempHome home;
    QString error;
    // A folder in place of the file.
    ASSERT_TRUE(QDir(home.path()).mkdir("dir.qvd"));
    EXPECT_FALSE(writeFileAtomic(home.file("dir.qvd"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(home.file("dir.qvd")).isDir());
    EXPECT_FALSE(writeFileAtomic(home.file("missing/x.qvd"), "x"));
    EXPECT_FALSE(writeFileAtomic(QString(), "x"));
}

// A kept file is not written while it is kept, under any name of its place
// and whatever happens to it meanwhile (made readable, removed); the refusal
// gives the keeper's reason. A name reaches the place as the kernel resolves
// it (a linked folder before ".."), and another name of the same file (a
// hard link) is the file too. Other files are written, and so is the file
// once its last keep is gone; a keep moves with its object.
TEST(Files, AKeptFileIsWrittenByNoOneWhileItIsKept)
{
    TempHome home;
    const QString folder = home.file("config");
    ASSERT_TRUE(QDir().mkpath(folder + "/sub"));
    ASSERT_TRUE(QDir().mkpath(home.file("x")));
    const QString path = folder + "/VLM3.ini";
    ASSERT_TRUE(writeFileAtomic(path, "old"));
    ASSERT_TRUE(writeFileAtomic(home.file("copy.ini"), "old"));
    ASSERT_TRUE(QFile::link(folder, home.file("alias")));
    ASSERT_TRUE(QFile::link(path, home.file("link.ini")));
    // x/l/.. is config: the kernel follows the link before "..", while the
    // name read as text says x.
    ASSERT_TRUE(QFile::link(folder + "/sub", home.file("x/l")));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(home.file("hard.ini")).constData()), 0)
        << std::strerror(errno);
    // For the relative name, put back before the folder goes.
    struct CurrentFolder {
        QString saved = QDir::currentPath();
        ~CurrentFolder() { QDir::setCurrent(saved); }
    } current;
    ASSERT_TRUE(QDir::setCurrent(home.path()));
    const QStringList names = {path,
                               folder + "/./VLM3.ini",
                               folder + "/../config/VLM3.ini",
                               "config/VLM3.ini",
                               home.file("alias/VLM3.ini"),
                               home.file("link.ini"),
                               home.file("x/l/../VLM3.ini"),
                               "x/l/../VLM3.ini",
                               home.file("hard.ini")};
    // Other files: beside it, where the linked folder's name leads read as
    // text or without "..", and a copy of the same bytes.
    const QStringList others = {folder + "/PATTERN.ini", home.file("x/VLM3.ini"), home.file("x/l/VLM3.ini"),
                                home.file("copy.ini")};
    const QString reason = path + ": not a regular file";
    {
        KeptFile first(path, reason);
        auto refusedEverywhere = [&](const char* when) {
            SCOPED_TRACE(when);
            for (const QString& name : names) {
                SCOPED_TRACE(name.toStdString());
                QString error;
                EXPECT_FALSE(writeFileAtomic(name, "new", &error));
                EXPECT_EQ(error, keptFileError(reason));
                EXPECT_EQ(keptReason(name), reason);
            }
        };
        refusedEverywhere("kept");
        for (const QString& name : others) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_TRUE(keptReason(name).isEmpty());
            EXPECT_TRUE(writeFileAtomic(name, "other"));
        }

        // A second keep of the same file, moved on: the file stays kept
        // until both are gone.
        KeptFile second(folder + "/VLM3.ini", reason);
        KeptFile moved = std::move(second);
        EXPECT_FALSE(second.keeps());
        EXPECT_TRUE(moved.keeps());
        first = KeptFile();
        EXPECT_FALSE(first.keeps());
        refusedEverywhere("kept by the moved one");
        EXPECT_EQ(readWholeFile(path), QByteArray("old"));

        ASSERT_TRUE(QFile::remove(path));
        refusedEverywhere("removed");
        EXPECT_TRUE(nothingAt(path)) << "made again";
        EXPECT_EQ(readWholeFile(home.file("hard.ini")), QByteArray("old"));
    }
    EXPECT_TRUE(keptReason(path).isEmpty());
    EXPECT_TRUE(keptReason(home.file("hard.ini")).isEmpty());
    EXPECT_TRUE(writeFileAtomic("config/VLM3.ini", "new"));
    EXPECT_EQ(readWholeFile(path), QByteArray("new"));
}

// Whether a place takes a file is found out without writing into it: a
// file there keeps its bytes and is the same file (inode) afterwards, no
// file is made where there was none (nor a link's target), nothing is left
// beside it, and every place the write refuses is refused with the write's
// own reason.
TEST(Files, CheckingAPlaceWritesNothing)
{
    TempHome home;
    const QString kept = home.file("kept.ini");
    home.writeFile("kept.ini", "kept bytes");
    const KeptFile keep(kept, kept + ": no such file");
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
        bool takes;
    };
    const Case cases[] = {
        {"NewFile", [](const QString&) {}, true},
        {"OldFile", [](const QString& path) { ASSERT_TRUE(writeFileAtomic(path, "old\r\nbytes")); }, true},
        {"LinkToNothing", [&](const QString& path) { ASSERT_TRUE(QFile::link(home.file("target"), path)); }, true},
        {"Folder", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }, false},
        {"KeptFile", [&](const QString& path) { ASSERT_TRUE(QFile::link(kept, path)); }, false},
        {"MissingFolder", [](const QString&) {}, false},
        {"NoName", [](const QString&) {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = home.file(QString::fromLatin1(c.name));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = QLatin1String(c.name) == "NoName"          ? QString()
                             : QLatin1String(c.name) == "MissingFolder" ? folder + "/none/f.QVD"
                                                                        : folder + "/f.QVD";
        if (!path.isEmpty()) c.make(path);
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        const std::optional<QByteArray> bytes = readWholeFile(path);
        struct stat old {};
        const bool existed = !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &old) == 0;

        QString error;
        EXPECT_EQ(canWriteFileAtomic(path, &error), c.takes) << error.toStdString();
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
        EXPECT_EQ(readWholeFile(path), bytes);
        struct stat now {};
        if (existed) {
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &now), 0);
            EXPECT_EQ(now.st_ino, old.st_ino) << "replaced";
        }
        EXPECT_FALSE(QFileInfo::exists(home.file("target")));
        if (!c.takes) {
            QString writeError;
            EXPECT_FALSE(writeFileAtomic(path, "new", &writeError));
            EXPECT_EQ(error, writeError);
        }
    }
    EXPECT_EQ(readWholeFile(kept), QByteArray("kept bytes"));
}

// A write that fails half-way (here: the file-size limit, which holds for
// root too, unlike a folder's mode) leaves the old file whole and no
// temporary file behind. The limit comes as a user's `ulimit -f` does, with
// SIGXFSZ in its default disposition, in a child that the signal would end:
// the writer ignores it for its write, so the write fails with EFBIG and
// the signal's disposition is the same afterwards.
TEST(Files, WriteFailingHalfWayKeepsTheOldFile)
{
    TempHome home;
    const QString kept = home.file("kept.qvd");
    ASSERT_TRUE(writeFileAtomic(kept, "old contents"));
    EXPECT_TRUE(runInChild(home, ChildUser::Same));
    EXPECT_EQ(readWholeFile(kept), QByteArray("old contents"));
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList{"kept.qvd"}) << "no temporary left";
}

TEST(Files, DISABLED_WriteFailingHalfWayKeepsTheOldFile)
{
    ASSERT_TRUE(enterChildHome());
    const QString kept = childHome() + "/kept.qvd";
    QString error;
    bool written = true;
    {
        FileSizeLimit small(4096);
        ASSERT_TRUE(small.ok());
        written = writeFileAtomic(kept, QByteArray(100000, 'n'), &error);
        struct sigaction now {};
        ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << "the writer changed the signal for good";
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(error, kept + ": " + QString::fromLocal8Bit(std::strerror(EFBIG)));
}

// A disk that fills up during a write of a file of any size, small ones
// too (they pass through a buffer that is written only at the commit): the
// old file stays whole, nothing is left beside it, and the reason is given.
TEST(Files, WriteOnAFullDiskKeepsTheOldFileWhateverItsSize)
{
    for (const qsizetype size : {qsizetype(40), qsizetype(2000), qsizetype(100000)}) {
        SCOPED_TRACE(size);
        TempHome home;
        const QString kept = home.file("VLM3.ini");
        ASSERT_TRUE(writeFileAtomic(kept, "old contents"));
        EXPECT_TRUE(runInChild(home, ChildUser::Same, {{"size", QString::number(size)}}));
        EXPECT_EQ(readWholeFile(kept), QByteArray("old contents"));
        EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"VLM3.ini"});
    }
}

TEST(Files, DISABLED_WriteOnAFullDiskKeepsTheOldFileWhateverItsSize)
{
    ASSERT_TRUE(enterChildHome());
    const QString kept = childHome() + "/VLM3.ini";
    bool sized = false;
    const qsizetype size = childValue("size").toLongLong(&sized);
    ASSERT_TRUE(sized);
    QString error;
    bool written = true;
    {
        FileSizeLimit full(32);
        ASSERT_TRUE(full.ok());
        written = writeFileAtomic(kept, QByteArray(size, 'n'), &error);
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(error.startsWith(kept + ": ")) << error.toStdString();
    EXPECT_GT(error.size(), kept.size() + 2) << "no reason given";
}

// What is there but cannot be read is told from what is not there at all:
// a save may create a missing file, but must not replace one it could not
// read. Nothing is waited on, not even a FIFO that no one writes.
TEST(Files, WhatCannotBeReadIsToldFromWhatIsNotThere)
{
    TempHome home;
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
        bool nothing;  // nothingAt
    };
    const auto link = [](const char* target) {
        return [target](const QString& path) { ASSERT_TRUE(QFile::link(QString::fromLatin1(target), path)); };
    };
    const Case cases[] = {
        {"Missing", [](const QString&) {}, true},
        {"LinkToNothing", link("/nonexistent/velmora3"), true},
        {"Folder", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path + "/inside")); }, false},
        {"Fifo", [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }, false},
        // A regular file whose read fails (EIO).
        {"ReadError", link("/proc/self/mem"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home.file(QString::fromLatin1(c.name));
        c.make(path);
        QString error;
        EXPECT_FALSE(readWholeFile(path, &error));
        EXPECT_TRUE(error.startsWith(path + ": ")) << error.toStdString();
        EXPECT_GT(error.size(), path.size() + 2) << "no reason given";
        EXPECT_EQ(nothingAt(path), c.nothing);
    }
    // A folder on the way that is a file: nothing can be there.
    home.writeFile("plain", "x");
    EXPECT_TRUE(nothingAt(home.file("plain/VLM3.ini")));
    EXPECT_FALSE(nothingAt(home.file("plain")));
}

TEST(Files, ReadWholeFileRefusesWhatIsNoFile)
{
    TempHome home;
    QString error;
    EXPECT_FALSE(readWholeFile(home.file("none"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(readWholeFile(home.path()));
    home.writeFile("empty", "");
    EXPECT_EQ(readWholeFile(home.file("empty")), QByteArray());
}

TEST(Files, ReadWholeFileRefusesAFileOverTheLimitUnread)
{
    // Sparse files: a refused one is never read, so even 1.5 GB costs
    // nothing.
    TempHome home;
    struct Case {
        const char* name;
        qint64 size;
        qint64 limit;
        bool read;
    } cases[] = {
        {"Empty", 0, 0, true},
        {"AtTheLimit", 4096, 4096, true},
        {"OneByteOver", 4097, 4096, false},
        {"HugeOverALargeLimit", qint64(1536) << 20, qint64(64) << 20, false},
        {"NoLimit", 5000, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home.file(QString::fromLatin1(c.name));
        home.writeFile(c.name, "head");
        {
            QFile f(path);
            ASSERT_TRUE(f.resize(c.size));
        }
        QString error;
        const std::optional<QByteArray> data = readWholeFile(path, &error, c.limit);
        ASSERT_EQ(data.has_value(), c.read) << error.toStdString();
        if (c.read) {
            EXPECT_EQ(data->size(), c.size);
            EXPECT_TRUE(data->startsWith(QByteArray("head").left(c.size)));
        } else {
            EXPECT_TRUE(error.startsWith(path + ": ")) << error.toStdString();
        }
    }
}

TEST(Files, ConfigDirFollowsXdgAndIsCreated)
{
    TempHome home;
    EXPECT_FALSE(QFileInfo::exists(home.configDir()));
    EXPECT_EQ(configDir(), home.configDir());
    EXPECT_TRUE(QFileInfo(home.configDir()).isDir());
    EXPECT_EQ(configFilePath("VLM3.ini"), home.configDir() + "/VLM3.ini");

    // Without XDG_CONFIG_HOME (or with a relative one) it is ~/.config.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    for (const char* value : {"", "relative/dir"}) {
        qputenv("XDG_CONFIG_HOME", value);
        EXPECT_EQ(configDir(), home.path() + "/.config/velmora3");
    }
    qputenv("HOME", oldHome);
}
