// The child-process helper (ChildProcess.h): a hung child is stopped and its
// output shown before the case's watchdog stops the program, a child dies
// with its parent, and a passing child passes whatever GTEST_COLOR the
// caller has. A part that starts a child of its own runs as the parent of
// these; its child is the part of the part (DISABLED_DISABLED_...).

#include "ChildProcess.h"
#include "TempDir.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

// An environment variable set for the life of the object, as it was after.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value) : name_(name)
    {
        if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (old_) {
            qputenv(name_, *old_);
        } else {
            qunsetenv(name_);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> old_;
};

// runInChild with its failures caught: the message of each.
struct ChildRun {
    bool passed = false;
    std::vector<std::string> failures;
};

ChildRun runCaught(const TempHome& home, ChildUser user, const QMap<QString, QString>& values = {})
{
    ChildRun run;
    testing::TestPartResultArray results;
    {
        testing::ScopedFakeTestPartResultReporter catcher(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        run.passed = runInChild(home, user, values);
    }
    for (int i = 0; i < results.size(); ++i) run.failures.push_back(results.GetTestPartResult(i).message());
    return run;
}

// Written by a hung child before it hangs: its output must be shown.
constexpr const char* HungMarker = "the hung child has started";

// The part of the part stops well before its own watchdog: the parent's
// case started first, with the same limit.
constexpr const char* SmallCaseLimit = "10";

TEST(ChildProcess, HungChildIsStoppedAndShownWithinTheCaseLimit)
{
    // The parent runs with a small case limit; it passes when its child's
    // hang is reported before its own watchdog stops it.
    TempHome home;
    const ScopedVariable limit("VLM_CASE_TIMEOUT", SmallCaseLimit);
    EXPECT_TRUE(runInChild(home, ChildUser::Same));
}

TEST(ChildProcess, DISABLED_HungChildIsStoppedAndShownWithinTheCaseLimit)
{
    ASSERT_TRUE(enterChildHome());
    TempHome inner;
    const ChildRun run = runCaught(inner, ChildUser::Same);
    EXPECT_FALSE(run.passed);
    ASSERT_EQ(run.failures.size(), 1u);
    EXPECT_THAT(run.failures[0], HasSubstr("did not end within"));
    EXPECT_THAT(run.failures[0], HasSubstr(HungMarker));
    // Stopped by the deadline, not by the child's own watchdog.
    EXPECT_THAT(run.failures[0], testing::Not(HasSubstr("[  HUNG    ]")));
}

TEST(ChildProcess, DISABLED_DISABLED_HungChildIsStoppedAndShownWithinTheCaseLimit)
{
    std::printf("%s\n", HungMarker);
    std::fflush(stdout);
    for (;;) ::pause();
}

// Whether the process pid is the part of the part named and has not ended:
// its command line names the part (a zombie's is empty, a new process of
// the same number has another).
bool partRuns(pid_t pid, const std::string& part)
{
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly)) return false;
    return cmdline.readAll().contains(QByteArray::fromStdString("--gtest_filter=" + part));
}

const std::string OrphanPart = "ChildProcess.DISABLED_DISABLED_ChildDiesWithItsParent";

TEST(ChildProcess, ChildDiesWithItsParent)
{
    // The parent is killed while its child runs; the child, which would
    // wait for ever, must end at once. Its process number comes through a
    // file. An unprivileged child of root the same: giving up root clears
    // the parent-death signal.
    for (const ChildUser user : {ChildUser::Same, ChildUser::Unprivileged}) {
        const bool unprivileged = user == ChildUser::Unprivileged;
        SCOPED_TRACE(unprivileged ? "unprivileged child" : "child as the test");
        TempHome home;
        const QString pidFile = home.file(QStringLiteral("orphan.pid"));
        const ChildRun run = runCaught(
            home, ChildUser::Same,
            {{QStringLiteral("pidFile"), pidFile}, {QStringLiteral("user"), unprivileged ? "nobody" : "same"}});
        EXPECT_FALSE(run.passed);
        ASSERT_EQ(run.failures.size(), 1u);
        ASSERT_THAT(run.failures[0], HasSubstr("was ended by signal " + std::to_string(SIGKILL)));
        QFile file(pidFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << run.failures[0];
        const pid_t pid = file.readAll().trimmed().toInt();
        ASSERT_GT(pid, 0);
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (partRuns(pid, OrphanPart) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        if (partRuns(pid, OrphanPart)) {
            ADD_FAILURE() << "the child " << pid << " of the killed parent still runs after 30 s";
            ::kill(pid, SIGKILL);
        }
    }
}

TEST(ChildProcess, DISABLED_ChildDiesWithItsParent)
{
    // Kills itself, as a watchdog or ctest would, once its child has
    // written its number, and hands that number on.
    ASSERT_TRUE(enterChildHome());
    TempHome inner;
    const QString written = inner.file(QStringLiteral("pid"));
    const QString handedOn = childValue(QStringLiteral("pidFile"));
    std::atomic<bool> stop = false;
    std::thread killer([&] {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!stop && std::chrono::steady_clock::now() < deadline) {
            QFile file(written);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray pid = file.readAll();
                QFile out(handedOn);
                if (out.open(QIODevice::WriteOnly) && out.write(pid) == pid.size() && out.flush()) {
                    out.close();
                    ::kill(::getpid(), SIGKILL);
                }
            }
            std::this_thread::sleep_for(10ms);
        }
    });
    const ChildUser user =
        childValue(QStringLiteral("user")) == QLatin1String("nobody") ? ChildUser::Unprivileged : ChildUser::Same;
    const bool passed = runInChild(inner, user);
    stop = true;
    killer.join();
    ADD_FAILURE() << "the child ended before its parent was killed (passed: " << passed << ")";
}

TEST(ChildProcess, DISABLED_DISABLED_ChildDiesWithItsParent)
{
    // Its number, whole or not at all; then it waits for ever.
    const QString home = childHome();
    QFile file(home + QStringLiteral("/pid.new"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::number(::getpid()) + '\n');
    file.close();
    ASSERT_TRUE(QFile::rename(home + QStringLiteral("/pid.new"), home + QStringLiteral("/pid")));
    for (;;) ::pause();
}

TEST(ChildProcess, PassesUnderAnInheritedGtestColor)
{
    // GoogleTest colours its summary when GTEST_COLOR=yes, even into a pipe.
    TempHome home;
    const ScopedVariable inherited("GTEST_COLOR", "yes");
    EXPECT_TRUE(runInChild(home, ChildUser::Same));
}

TEST(ChildProcess, DISABLED_PassesUnderAnInheritedGtestColor)
{
    ASSERT_TRUE(enterChildHome());
    SUCCEED();
}

} // namespace
