#include "TempDir.h"
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace plat;

TEST(SingleInstance, SecondLockFailsUntilTheFirstIsGone)
{
    TempHome home;
    const QString runtime = home.file("runtime");
    EXPECT_EQ(runtimeDir(), runtime);
    EXPECT_EQ(localSocketPath(), runtime + "/VLM3.sock");
    {
        SingleInstanceLock first;
        ASSERT_TRUE(first.acquire());
        EXPECT_TRUE(first.held());
        EXPECT_TRUE(first.acquire()); // held already
        EXPECT_TRUE(QFileInfo::exists(runtime + "/VLM3"));
        SingleInstanceLock second; // another open file in the same process
        EXPECT_FALSE(second.acquire());
        EXPECT_FALSE(second.held());
    }
    SingleInstanceLock third;
    EXPECT_TRUE(third.acquire());
    third.release();
    SingleInstanceLock fourth;
    EXPECT_TRUE(fourth.acquire());
}

TEST(SingleInstance, LockDescriptorIsNotInherited)
{
    TempHome home;
    SingleInstanceLock lock;
    ASSERT_TRUE(lock.acquire());
    // The lock file's descriptor is the only one open on it: find it and
    // check its close-on-exec flag.
    const QByteArray target = QFile::encodeName(home.file("runtime/VLM3"));
    bool found = false;
    for (const QString& fd : QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
        if (QFileInfo("/proc/self/fd/" + fd).symLinkTarget().toLocal8Bit() != target) continue;
        found = true;
        EXPECT_TRUE(::fcntl(fd.toInt(), F_GETFD) & FD_CLOEXEC);
    }
    EXPECT_TRUE(found);
}

TEST(SingleInstance, FallbackFolderIsPrivate)
{
    TempHome home;
    qunsetenv("XDG_RUNTIME_DIR");
    const QString expected = QStringLiteral("/tmp/velmora3-%1").arg(::getuid());
    ASSERT_EQ(runtimeDir(), expected);
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(expected).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    // Opened up to others, the folder is refused, and so is the lock.
    ASSERT_EQ(::chmod(QFile::encodeName(expected).constData(), 0755), 0);
    EXPECT_EQ(runtimeDir(), QString());
    EXPECT_EQ(localSocketPath(), QString());
    SingleInstanceLock lock;
    EXPECT_FALSE(lock.acquire());
    ::chmod(QFile::encodeName(expected).constData(), 0700);
    EXPECT_EQ(runtimeDir(), expected);
}
