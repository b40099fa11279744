#include "TempDir.h"
#include "platform/Files.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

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
    // A folder that cannot take the temporary file.
    ASSERT_TRUE(QDir(home.path()).mkdir("ro"));
    const QString kept = home.file("ro/kept.qvd");
    ASSERT_TRUE(writeFileAtomic(kept, "old contents"));
    QFile::setPermissions(home.file("ro"), QFile::ReadOwner | QFile::ExeOwner);
    const bool writable = QFileInfo(home.file("ro")).isWritable(); // root ignores the mode
    if (!writable) {
        EXPECT_FALSE(writeFileAtomic(kept, "new", &error));
        EXPECT_EQ(readWholeFile(kept), QByteArray("old contents"));
    }
    QFile::setPermissions(home.file("ro"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(writeFileAtomic(home.file("missing/x.qvd"), "x"));
    EXPECT_FALSE(writeFileAtomic(QString(), "x"));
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
