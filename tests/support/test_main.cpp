// Test entry for every test program: a QApplication on the offscreen
// platform, the failing dialog handler, then GoogleTest with two listeners:
//
// - each case that skips is appended as "Suite.Case: reason" to the file
//   that VLM_SKIPPED_CASES names (make test prints them at the end: a
//   skipped case leaves its suite "Passed");
// - a case that runs longer than VLM_CASE_TIMEOUT seconds (default
//   DefaultCaseTimeout, 0 for none, e.g. under a debugger) is named on
//   standard error and the program aborts, so that a hang is reported
//   within minutes, not when the suite's time limit is over. What waits
//   within a case keeps inside its limit (CaseLimit.h).
#include "CaseLimit.h"
#include "DialogScript.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Far above the slowest case on a loaded 2-core machine under a sanitizer,
// well below the suite's time limit (tests/support/SuiteTests.cmake).
constexpr int DefaultCaseTimeout = 120;

std::string caseName(const ::testing::TestInfo& info)
{
    return std::string(info.test_suite_name()) + '.' + info.name();
}

// The messages of the skips in a result, on one line.
std::string skipReason(const ::testing::TestResult& result)
{
    std::string reason;
    for (int i = 0; i < result.total_part_count(); ++i) {
        const ::testing::TestPartResult& part = result.GetTestPartResult(i);
        if (!part.skipped()) continue;
        if (!reason.empty()) reason += "; ";
        reason += part.message();
    }
    for (char& ch : reason) {
        if (ch == '\n' || ch == '\r') ch = ' ';
    }
    return reason;
}

// Appends one line per skipped case to a file that the suites of several
// programs, running at once, share: one write of a whole line to a file
// opened for appending, so lines never interleave.
class SkipRecorder : public ::testing::EmptyTestEventListener {
public:
    explicit SkipRecorder(std::string path) : path_(std::move(path)) {}

    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        if (!info.result()->Skipped()) return;
        std::string reason = skipReason(*info.result());
        // Skipped in the suite's set-up: the reason is the suite's.
        if (reason.empty()) {
            if (const ::testing::TestSuite* suite = ::testing::UnitTest::GetInstance()->current_test_suite())
                reason = skipReason(suite->ad_hoc_test_result());
        }
        if (reason.empty()) reason = "(no reason given)";
        const std::string line = caseName(info) + ": " + reason + '\n';
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::fprintf(stderr, "cannot record the skipped case in %s\n", path_.c_str());
            return;
        }
        if (::write(fd, line.data(), line.size()) != ssize_t(line.size()))
            std::fprintf(stderr, "cannot record the skipped case in %s\n", path_.c_str());
        ::close(fd);
    }

private:
    std::string path_;
};

// Watches the running case from a thread of its own: a case that hangs
// never returns to GoogleTest, so only another thread can report it.
class CaseWatchdog : public ::testing::EmptyTestEventListener {
public:
    explicit CaseWatchdog(std::chrono::seconds limit) : limit_(limit), thread_([this] { watch(); }) {}
    ~CaseWatchdog() override
    {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    CaseWatchdog(const CaseWatchdog&) = delete;
    CaseWatchdog& operator=(const CaseWatchdog&) = delete;

    void OnTestStart(const ::testing::TestInfo& info) override
    {
        {
            const std::lock_guard lock(mutex_);
            running_ = caseName(info);
            deadline_ = std::chrono::steady_clock::now() + limit_;
        }
        wake_.notify_one();
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        const std::lock_guard lock(mutex_);
        running_.clear();
    }

    std::chrono::seconds limit() const { return limit_; }
    std::optional<std::chrono::steady_clock::time_point> deadline()
    {
        const std::lock_guard lock(mutex_);
        if (running_.empty()) return std::nullopt;
        return deadline_;
    }

private:
    void watch()
    {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            if (running_.empty()) {
                wake_.wait(lock);
            } else if (std::chrono::steady_clock::now() < deadline_) {
                wake_.wait_until(lock, deadline_);
            } else {
                std::fprintf(stderr, "\n[  HUNG    ] %s has run for %lld s: the program stops\n", running_.c_str(),
                             static_cast<long long>(limit_.count()));
                std::fflush(stderr);
                std::abort();
            }
        }
    }

    const std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string running_; // the case that runs, empty between cases
    std::chrono::steady_clock::time_point deadline_;
    bool stop_ = false;
    std::thread thread_; // last: it uses the members above
};

int caseTimeout()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("VLM_CASE_TIMEOUT", &ok);
    return ok && seconds >= 0 ? seconds : DefaultCaseTimeout;
}

// The program's watchdog, while the tests run.
CaseWatchdog* runningWatchdog = nullptr;

} // namespace

std::optional<std::chrono::seconds> caseTimeLimit()
{
    if (!runningWatchdog) return std::nullopt;
    return runningWatchdog->limit();
}

std::optional<std::chrono::steady_clock::time_point> caseDeadline()
{
    if (!runningWatchdog) return std::nullopt;
    return runningWatchdog->deadline();
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    installFailingDialogHandler();

    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    const QByteArray skipFile = qgetenv("VLM_SKIPPED_CASES");
    SkipRecorder skips(skipFile.toStdString());
    if (!skipFile.isEmpty()) listeners.Append(&skips);
    std::optional<CaseWatchdog> watchdog;
    if (const int seconds = caseTimeout(); seconds > 0) {
        watchdog.emplace(std::chrono::seconds(seconds));
        listeners.Append(&*watchdog);
        runningWatchdog = &*watchdog;
    }
    const int result = RUN_ALL_TESTS();
    runningWatchdog = nullptr;
    // Ours, not GoogleTest's, to delete.
    if (watchdog) listeners.Release(&*watchdog);
    if (!skipFile.isEmpty()) listeners.Release(&skips);
    return result;
}

// Sanitizer settings of every test program, compiled in so that they hold
// however the test is started.
extern "C" {
const char* __asan_default_options() { return "detect_leaks=1:strict_string_checks=1"; }
const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
const char* __tsan_default_options() { return "halt_on_error=1:second_deadlock_stack=1"; }
// Leaks inside the system libraries that Qt loads for fonts and keyboard
// maps: allocations made there, never above the program's own frames (a
// handler of ours is never called from these libraries). Whole Qt libraries
// and the GLib event loop are not listed: every slot, timer and event
// handler of the program runs below their frames, so a leak made there
// would be hidden. A Qt-internal allocation that needs it is listed by its
// function (leak:QtFunctionName), not by its library.
const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n"
           "leak:libfreetype\n"
           "leak:libxkbcommon\n";
}
}
