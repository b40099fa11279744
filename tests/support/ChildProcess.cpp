#include "ChildProcess.h"

#include "TempDir.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A whole program's start and end under the sanitizers on a loaded machine
// fit many times over.
constexpr int DeadlineMs = 180 * 1000;

const QString HomeVariable = QStringLiteral("VLM_CHILD_HOME");
const QString ValuePrefix = QStringLiteral("VLM_CHILD_VALUE_");

// The child's exit codes for what went wrong before its test program ran.
constexpr int CannotGiveUpRoot = 125;

// The test case of the current test's part.
QString partName()
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    if (!test) return QString();
    return QString::fromStdString(std::string(test->test_suite_name()) + ".DISABLED_" + test->name());
}

// When the test runs as root: gives the folder tree at root to ChildUserId.
// False (with a failure) when a folder above it may not be entered by
// others, or a chown fails.
bool handTreeToChild(const QString& root)
{
    for (QDir up = QFileInfo(root).absoluteDir(); !up.isRoot(); up.cdUp()) {
        struct stat info {};
        if (::stat(QFile::encodeName(up.path()).constData(), &info) != 0 || !(info.st_mode & S_IXOTH)) {
            ADD_FAILURE() << up.path().toStdString() << " may not be entered by uid " << ChildUserId
                          << ": let TMPDIR name a folder that others may enter";
            return false;
        }
    }
    bool ok = true;
    const auto give = [&](const QString& path) {
        if (::lchown(QFile::encodeName(path).constData(), ChildUserId, ChildGroupId) != 0) {
            ADD_FAILURE() << "chown " << path.toStdString() << ": " << std::strerror(errno);
            ok = false;
        }
    };
    give(root);
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) give(it.next());
    return ok;
}

} // namespace

bool runInChild(const TempHome& home, ChildUser user, const QMap<QString, QString>& values)
{
    const QString part = partName();
    if (part.isEmpty()) {
        ADD_FAILURE() << "runInChild outside a test";
        return false;
    }
    const bool giveUpRoot = user == ChildUser::Unprivileged && ::geteuid() == 0;
    if (giveUpRoot && !handTreeToChild(home.path())) return false;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child reports through its output and exit code only, and runs
    // its one case whole.
    for (const char* own : {"GTEST_OUTPUT", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"})
        env.remove(QString::fromLatin1(own));
    env.insert(HomeVariable, home.path());
    for (auto it = values.begin(); it != values.end(); ++it) env.insert(ValuePrefix + it.key(), it.value());
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--gtest_filter=") + part, QStringLiteral("--gtest_also_run_disabled_tests")});
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // In the child between fork and exec: plain system calls only.
    child.setChildProcessModifier([giveUpRoot] {
        if (giveUpRoot && (::setgroups(0, nullptr) != 0 || ::setgid(ChildGroupId) != 0 || ::setuid(ChildUserId) != 0))
            ::_exit(CannotGiveUpRoot);
        ::signal(SIGXFSZ, SIG_DFL);
    });
    child.start();
    if (!child.waitForStarted(DeadlineMs)) {
        ADD_FAILURE() << "the child " << part.toStdString() << " did not start: " << child.errorString().toStdString();
        return false;
    }
    const bool ended = child.waitForFinished(DeadlineMs);
    if (!ended) {
        child.kill();
        child.waitForFinished(DeadlineMs);
    }
    const std::string output = child.readAll().toStdString();
    const std::string name = part.toStdString();
    if (!ended) {
        ADD_FAILURE() << "the child " << name << " did not end within " << DeadlineMs / 1000 << " s:\n" << output;
        return false;
    }
    if (child.exitStatus() == QProcess::CrashExit) {
        // QProcess gives the signal's number as the exit code of a crash.
        ADD_FAILURE() << "the child " << name << " was ended by signal " << child.exitCode() << " ("
                      << ::strsignal(child.exitCode()) << "):\n" << output;
        return false;
    }
    if (child.exitCode() == CannotGiveUpRoot) {
        ADD_FAILURE() << "the child " << name << " could not give up root";
        return false;
    }
    if (child.exitCode() != 0 || output.find("[  PASSED  ] 1 test.") == std::string::npos) {
        ADD_FAILURE() << "the child " << name << " failed (exit code " << child.exitCode() << "):\n" << output;
        return false;
    }
    return true;
}

QString childHome() { return qEnvironmentVariable(HomeVariable.toLatin1().constData()); }

QString childValue(const QString& key) { return qEnvironmentVariable((ValuePrefix + key).toLatin1().constData()); }

bool enterChildHome()
{
    const QString home = childHome();
    if (home.isEmpty()) {
        ADD_FAILURE() << "a part of a test runs only in the child that the test starts";
        return false;
    }
    const QDir d(home);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(d.filePath("config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(d.filePath("data")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(d.filePath("runtime")));
    plat::setFallbackRoot(d.filePath("tmp"));
    return true;
}
