// `velmora3 --post MSG WPARAM LPARAM` as a user runs it from a shell: its
// exit code and what it says on standard error, with and without a running
// instance.
#include "TempDir.h"
#include "main/WindowMessages.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the post command with args after "velmora3 --post"; its exit code
// and its standard error.
std::pair<int, std::string> post(std::vector<std::string> args)
{
    args.insert(args.begin(), {"velmora3", "--post"});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStderr();
    const int code = wm::runPostCommand(int(args.size()), argv.data());
    return {code, testing::internal::GetCapturedStderr()};
}

TEST(PostCommand, WithoutAnInstanceSaysSoOnOneLineAndGivesOne)
{
    TempHome home;
    const auto [code, err] = post({"0x8000", "0", "3"});
    EXPECT_EQ(code, 1);
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_NE(err.find("no running instance"), std::string::npos) << err;
}

// A runtime folder that cannot be used is named with its fault, on one line,
// as the start-up box names it, not taken for a missing instance.
TEST(PostCommand, AnUnusableRuntimeFolderIsNamedWithItsFault)
{
    TempHome home;
    const QString runtime = home.file("runtime");
    ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                   | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                   | QFile::ExeOther));
    QString problem;
    ASSERT_EQ(plat::runtimeDir(&problem), QString());
    const auto [code, err] = post({"0x8000", "0", "3"});
    EXPECT_EQ(code, 1);
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_NE(err.find(problem.toStdString()), std::string::npos) << err;
    EXPECT_NE(err.find("XDG_RUNTIME_DIR"), std::string::npos) << err;
    EXPECT_EQ(err.find("no running instance"), std::string::npos) << err;
}

TEST(PostCommand, ToARunningInstanceIsSilentAndGivesZero)
{
    TempHome home;
    std::vector<int32_t> played;
    wm::WindowMessageServer server([&](uint32_t msg, int32_t, int32_t lparam) {
        if (msg == wm::WM_APP) played.push_back(lparam);
    });
    ASSERT_TRUE(server.start());
    const auto [code, err] = post({"32768", "0", "84"});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(err, "");
    const QDeadlineTimer deadline(10000);
    while (played.empty() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(played, std::vector<int32_t>{84});
}

TEST(PostCommand, BadArgumentsGiveTheUsageAndTwo)
{
    TempHome home;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"0x8000", "0"}, {"0x8000", "zero", "1"}, {"0x1FFFFFFFF", "0", "1"}}) {
        const auto [code, err] = post(args);
        EXPECT_EQ(code, 2);
        EXPECT_EQ(err, "usage: velmora3 --post MSG WPARAM LPARAM\n");
    }
}

} // namespace
