#include "TempDir.h"
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <functional>
#include <ostream>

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
        EXPECT_EQ(second.error(), QString()) << "held by another: nothing else is wrong";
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

// The per-user fallback folder, made under the temporary home's stand-in
// for /tmp (no test touches the real shared folder).
class RuntimeFallback : public ::testing::Test {
protected:
    void SetUp() override { qunsetenv("XDG_RUNTIME_DIR"); }
    QString folder() const { return home.fallbackRoot() + QStringLiteral("/velmora3-%1").arg(::getuid()); }
    QByteArray folderName() const { return QFile::encodeName(folder()); }

    TempHome home;
};

TEST_F(RuntimeFallback, TheRootIsTmpUnlessATestSetsAnother)
{
    EXPECT_EQ(fallbackRoot(), home.fallbackRoot());
    const QString saved = fallbackRoot();
    setFallbackRoot(QString());
    EXPECT_EQ(fallbackRoot(), QStringLiteral("/tmp"));
    setFallbackRoot(saved);
}

// Also when the runtime folder named is not there (a session gone).
TEST_F(RuntimeFallback, UsedWithoutAnAbsoluteRuntimeDir)
{
    const QByteArray gone = QFile::encodeName(home.file("gone"));
    for (const char* value : {"", "relative/run", gone.constData()}) {
        SCOPED_TRACE(value);
        qputenv("XDG_RUNTIME_DIR", value);
        EXPECT_EQ(runtimeDir(), folder());
        EXPECT_EQ(localSocketPath(), folder() + "/VLM3.sock");
    }
}

TEST_F(RuntimeFallback, IsCreatedPrivateWhateverTheUmask)
{
    const mode_t saved = ::umask(0);
    const QString dir = runtimeDir();
    ::umask(saved);
    ASSERT_EQ(dir, folder());
    struct stat st{};
    ASSERT_EQ(::lstat(folderName().constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    SingleInstanceLock lock;
    EXPECT_TRUE(lock.acquire());
    EXPECT_TRUE(QFileInfo::exists(folder() + "/VLM3"));
}

TEST_F(RuntimeFallback, OpenedUpToOthersItIsRefusedAndSoIsTheLock)
{
    ASSERT_EQ(runtimeDir(), folder());
    ASSERT_EQ(::chmod(folderName().constData(), 0755), 0);
    QString problem;
    EXPECT_EQ(runtimeDir(&problem), QString());
    EXPECT_EQ(problem, folder() + QStringLiteral(": 他のユーザーも使えるフォルダです（アクセス権 0755）"));
    EXPECT_EQ(localSocketPath(), QString());
    SingleInstanceLock lock;
    EXPECT_FALSE(lock.acquire());
    EXPECT_EQ(lock.error(), problem);
    ASSERT_EQ(::chmod(folderName().constData(), 0700), 0);
    EXPECT_EQ(runtimeDir(&problem), folder());
    EXPECT_EQ(problem, QString());
    EXPECT_TRUE(lock.acquire());
    EXPECT_EQ(lock.error(), QString());
}

// A lock file that cannot be opened (here a folder in its place) is no
// second instance either: the lock says which file and why.
TEST(SingleInstance, ALockFileThatCannotBeOpenedIsSaid)
{
    TempHome home;
    ASSERT_TRUE(QDir().mkpath(home.file("runtime/VLM3")));
    SingleInstanceLock lock;
    EXPECT_FALSE(lock.acquire());
    EXPECT_EQ(lock.error(), home.file("runtime/VLM3") + ": " + QString::fromLocal8Bit(std::strerror(EISDIR)));
}

// What another user may have put in the folder's place.
struct PlantedCase {
    const char* name;
    std::function<bool(const QByteArray& path, const QByteArray& elsewhere)> plant;
    const char* cause; // as the refusal gives it after the folder's path
};

void PrintTo(const PlantedCase& c, std::ostream* os) { *os << c.name; }

class PlantedFallback : public RuntimeFallback, public ::testing::WithParamInterface<PlantedCase> {};

TEST_P(PlantedFallback, IsRefused)
{
    // A private folder of this user elsewhere, which a link could point to.
    const QByteArray elsewhere = QFile::encodeName(home.file("elsewhere"));
    ASSERT_EQ(::mkdir(elsewhere.constData(), 0700), 0);
    ASSERT_TRUE(GetParam().plant(folderName(), elsewhere));
    QString problem;
    EXPECT_EQ(runtimeDir(&problem), QString());
    EXPECT_EQ(problem, folder() + ": " + QString::fromUtf8(GetParam().cause));
    SingleInstanceLock lock;
    EXPECT_FALSE(lock.acquire());
    EXPECT_EQ(lock.error(), problem);
    EXPECT_FALSE(QFileInfo::exists(home.file("elsewhere/VLM3"))) << "nothing made through the link";
}

INSTANTIATE_TEST_SUITE_P(
    Planted, PlantedFallback,
    ::testing::Values(PlantedCase{"LinkToAFolder",
                                  [](const QByteArray& path, const QByteArray& elsewhere) {
                                      return ::symlink(elsewhere.constData(), path.constData()) == 0;
                                  },
                                  "フォルダではなくリンクです"},
                      PlantedCase{"PlainFile",
                                  [](const QByteArray& path, const QByteArray&) {
                                      const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
                                      return fd >= 0 && ::close(fd) == 0;
                                  },
                                  "フォルダではありません"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RuntimeFallback, AFolderOfAnotherUserIsRefused)
{
    if (::geteuid() != 0) GTEST_SKIP() << "giving the folder to another user needs root";
    ASSERT_EQ(::mkdir(folderName().constData(), 0700), 0);
    ASSERT_EQ(::chown(folderName().constData(), 65534, 65534), 0);
    QString problem;
    EXPECT_EQ(runtimeDir(&problem), QString());
    EXPECT_EQ(problem, folder() + QStringLiteral(": 他のユーザー（uid 65534）のフォルダです"));
    SingleInstanceLock lock;
    EXPECT_FALSE(lock.acquire());
    EXPECT_EQ(lock.error(), problem);
}

// The folder XDG_RUNTIME_DIR names gets the fallback's checks: in a folder
// that is not this user's own private folder another user could take the
// lock or the socket first. It is refused with the reason, and the fallback
// is not used in its place either (the user named that folder).
struct RuntimeCase {
    const char* name;
    // Spoils the folder at path (a private folder of this user at first);
    // false when that cannot be done here.
    std::function<bool(const QByteArray& path, const QByteArray& elsewhere)> spoil;
    const char* cause;   // as the refusal gives it after the folder's path
    const char* suffix;  // the variable's value after the path
};

void PrintTo(const RuntimeCase& c, std::ostream* os) { *os << c.name; }

class NamedRuntimeFolder : public ::testing::TestWithParam<RuntimeCase> {
protected:
    TempHome home;
};

TEST_P(NamedRuntimeFolder, IsRefusedWhenNotPrivate)
{
    const RuntimeCase& c = GetParam();
    const QString runtime = home.file("runtime");
    const QByteArray path = QFile::encodeName(runtime);
    const QByteArray elsewhere = QFile::encodeName(home.file("elsewhere"));
    ASSERT_EQ(::mkdir(elsewhere.constData(), 0700), 0);
    if (!c.spoil(path, elsewhere)) GTEST_SKIP() << "giving the folder to another user needs root";
    qputenv("XDG_RUNTIME_DIR", path + c.suffix);
    QString problem;
    EXPECT_EQ(runtimeDir(&problem), QString());
    EXPECT_EQ(problem, runtime + ": " + QString::fromUtf8(c.cause));
    EXPECT_EQ(localSocketPath(), QString());
    SingleInstanceLock lock;
    EXPECT_FALSE(lock.acquire());
    EXPECT_EQ(lock.error(), problem);
    EXPECT_FALSE(QFileInfo::exists(home.file("elsewhere/VLM3"))) << "nothing made through the link";
    EXPECT_FALSE(QFileInfo::exists(home.fallbackRoot() + QStringLiteral("/velmora3-%1").arg(::getuid())))
        << "no fallback in its place";
}

namespace {
bool replaceFolder(const QByteArray& path, const std::function<bool()>& make)
{
    return ::rmdir(path.constData()) == 0 && make();
}
} // namespace

INSTANTIATE_TEST_SUITE_P(
    Spoilt, NamedRuntimeFolder,
    ::testing::Values(
        RuntimeCase{"OpenToOthers",
                    [](const QByteArray& path, const QByteArray&) { return ::chmod(path.constData(), 0755) == 0; },
                    "他のユーザーも使えるフォルダです（アクセス権 0755）", ""},
        RuntimeCase{"GroupMayWrite",
                    [](const QByteArray& path, const QByteArray&) { return ::chmod(path.constData(), 0770) == 0; },
                    "他のユーザーも使えるフォルダです（アクセス権 0770）", ""},
        RuntimeCase{"LinkToAPrivateFolder",
                    [](const QByteArray& path, const QByteArray& elsewhere) {
                        return replaceFolder(path, [&] { return ::symlink(elsewhere.constData(), path.constData()) == 0; });
                    },
                    "フォルダではなくリンクです", ""},
        RuntimeCase{"LinkNamedWithASlash",
                    [](const QByteArray& path, const QByteArray& elsewhere) {
                        return replaceFolder(path, [&] { return ::symlink(elsewhere.constData(), path.constData()) == 0; });
                    },
                    "フォルダではなくリンクです", "//"},
        RuntimeCase{"PlainFile",
                    [](const QByteArray& path, const QByteArray&) {
                        return replaceFolder(path, [&] {
                            const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
                            return fd >= 0 && ::close(fd) == 0;
                        });
                    },
                    "フォルダではありません", ""},
        RuntimeCase{"OfAnotherUser",
                    [](const QByteArray& path, const QByteArray&) {
                        return ::geteuid() == 0 && ::chown(path.constData(), 65534, 65534) == 0;
                    },
                    "他のユーザー（uid 65534）のフォルダです", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A private folder of this user named with a trailing slash is used.
TEST(SingleInstance, ANamedPrivateFolderIsUsed)
{
    TempHome home;
    const QString runtime = home.file("runtime");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime) + "/");
    QString problem = QStringLiteral("stale");
    EXPECT_EQ(runtimeDir(&problem), runtime);
    EXPECT_EQ(problem, QString());
    SingleInstanceLock lock;
    EXPECT_TRUE(lock.acquire());
    EXPECT_TRUE(QFileInfo::exists(runtime + "/VLM3"));
}
