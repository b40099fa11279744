#include "ChildProcess.h"

#include "CaseLimit.h"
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

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

const QString HomeVariable = QStringLiteral("VLM_CHILD_HOME");
const QString ValuePrefix = QStringLiteral("VLM_CHILD_VALUE_");

// The child's exit codes for what went wrong before its test program ran.
constexpr int CannotGiveUpRoot = 125;
constexpr int CannotDieWithParent = 124;

// Milliseconds the child may run from now, -1 for no end: until the
// running case's limit (whatever the case did before), less a fifth of the
// limit (between 2 and 20 s), in which the child is stopped and its output
// shown before the watchdog stops the whole program. A whole program's start
// and end under the sanitizers on a loaded machine fit many times over.
int childDeadlineMs()
{
    const auto limit = caseTimeLimit();
    const auto end = caseDeadline();
    if (!limit || !end) return -1;
    const auto margin = std::clamp<Clock::duration>(*limit / 5, seconds(2), seconds(20));
    const auto left = std::chrono::duration_cast<milliseconds>(*end - margin - Clock::now()).count();
    return int(std::max<decltype(left)>(left, 0));
}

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
    // The child reports through its output and exit code only, runs its
    // one case whole, and prints as GoogleTest does by default into a pipe,
    // without colours: no GTEST_ setting of the caller (GTEST_OUTPUT, the
    // shards, GTEST_COLOR=yes, GTEST_BRIEF...) reaches it.
    for (const QString& name : env.keys()) {
        if (name.startsWith(QLatin1String("GTEST_"))) env.remove(name);
    }
    env.insert(HomeVariable, home.path());
    for (auto it = values.begin(); it != values.end(); ++it) env.insert(ValuePrefix + it.key(), it.value());
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--gtest_filter=") + part, QStringLiteral("--gtest_also_run_disabled_tests"),
                        QStringLiteral("--gtest_color=no")});
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // In the child between fork and exec: plain system calls only. The
    // child dies with this program (aborted by its watchdog, killed by
    // ctest): the signal is asked for after the change of user, which
    // clears it, and a parent that died before that is seen as the
    // child's parent no longer being this program. It is sent when the
    // thread that started the child ends: the tests' own.
    const pid_t parent = ::getpid();
    child.setChildProcessModifier([giveUpRoot, parent] {
        if (giveUpRoot && (::setgroups(0, nullptr) != 0 || ::setgid(ChildGroupId) != 0 || ::setuid(ChildUserId) != 0))
            ::_exit(CannotGiveUpRoot);
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(CannotDieWithParent);
        ::signal(SIGXFSZ, SIG_DFL);
    });
    const auto started = Clock::now();
    const int deadlineMs = childDeadlineMs();
    const auto leftMs = [&] {
        if (deadlineMs < 0) return -1;
        const auto spent = std::chrono::duration_cast<milliseconds>(Clock::now() - started).count();
        return int(std::max<decltype(spent)>(deadlineMs - spent, 0));
    };
    child.start();
    const std::string name = part.toStdString();
    if (!child.waitForStarted(leftMs())) {
        ADD_FAILURE() << "the child " << name << " did not start: " << child.errorString().toStdString();
        child.kill();
        child.waitForFinished(5000);
        return false;
    }
    const bool ended = child.waitForFinished(leftMs());
    if (!ended) {
        child.kill();
        child.waitForFinished(5000);
    }
    const std::string output = child.readAll().toStdString();
    if (!ended) {
        ADD_FAILURE() << "the child " << name << " did not end within "
                      << std::chrono::duration_cast<seconds>(Clock::now() - started).count()
                      << " s, close to the case's limit of " << caseTimeLimit().value_or(seconds(0)).count()
                      << " s: it was stopped. Its output:\n" << output;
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
    if (child.exitCode() == CannotDieWithParent) {
        ADD_FAILURE() << "the child " << name << " could not be tied to this program (PR_SET_PDEATHSIG)";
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
