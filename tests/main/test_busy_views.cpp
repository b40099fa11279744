// The caption and the status line while board commands run: the busy
// caption goes up when the event loop runs and stays across commands that
// follow one another, status texts are coalesced while the board is busy,
// and the end of a flow shows the last of both at once.
#include "PtyPeer.h"
#include "main/BusyViews.h"
#include "protocol/Cmd.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

const QString kBusy = cmd::AppTitle + cmd::BusySuffix;

class BusyViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = cmd::hooks();
        cmd::hooks() = cmd::CmdHooks{};
        window.setWindowTitle(cmd::AppTitle);
        status = new QLineEdit(&window);
        views = new TBusyViews(&window, status);
        QObject::connect(status, &QLineEdit::textChanged, [this](const QString& t) { shown << t; });
    }
    void TearDown() override
    {
        command.reset();
        cmd::hooks() = saved;
    }
    // A board command runs while this holds one.
    void beginCommand() { command.emplace(); }
    void endCommand() { command.reset(); }

    cmd::CmdHooks saved;
    QWidget window;
    QLineEdit* status = nullptr;
    TBusyViews* views = nullptr;
    QStringList shown;
    std::optional<cmd::BusyCaption> command;
};

TEST_F(BusyViewsTest, BusyCaptionGoesUpWhenEventsRunAndStaysAcrossCommands)
{
    views->SetCaption(kBusy);
    EXPECT_EQ(window.windowTitle(), cmd::AppTitle) << "not before the event loop runs";
    QCoreApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), kBusy);
    // One command after another: the caption stays up in between.
    for (int i = 0; i < 5; ++i) {
        views->SetCaption(cmd::AppTitle);
        EXPECT_EQ(window.windowTitle(), kBusy);
        views->SetCaption(kBusy);
        QCoreApplication::processEvents();
        EXPECT_EQ(window.windowTitle(), kBusy);
    }
    views->SetCaption(cmd::AppTitle);
    EXPECT_TRUE(pumpUntil([&] { return window.windowTitle() == cmd::AppTitle; }));
}

TEST_F(BusyViewsTest, CommandThatRunsNoEventsLeavesThePlainTitleAtOnce)
{
    window.setWindowTitle(QStringLiteral("Velmora Part3"));
    views->SetCaption(kBusy);
    views->SetCaption(cmd::AppTitle);
    EXPECT_EQ(window.windowTitle(), cmd::AppTitle);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), cmd::AppTitle);
}

TEST_F(BusyViewsTest, IdleTextsShowAtOnce)
{
    views->ShowStatus(QStringLiteral("1> a"));
    views->ShowStatus(QStringLiteral("2> b"));
    EXPECT_EQ(shown, QStringList({"1> a", "2> b"}));
}

TEST_F(BusyViewsTest, TextsWhileCommandsRunAreCoalescedAndTheLastFollows)
{
    beginCommand();
    QElapsedTimer span;
    span.start();
    for (int i = 1; i <= 200; ++i) views->ShowStatus(QStringLiteral("%1個目").arg(i));
    const qint64 ms = span.elapsed();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.front(), QStringLiteral("1個目")) << "the first text of a burst shows at once";
    // At most one text per interval on a machine however slow.
    EXPECT_LE(shown.size(), 1 + ms / TBusyViews::IntervalMs) << shown.join(u',').toStdString();
    endCommand();
    ASSERT_TRUE(pumpUntil([&] { return status->text() == QStringLiteral("200個目"); }));
    EXPECT_LT(shown.size(), 200);
}

TEST_F(BusyViewsTest, FlushShowsTheLastTextAndTheTitleAtOnce)
{
    beginCommand();
    views->SetCaption(kBusy);
    QCoreApplication::processEvents();
    views->ShowStatus(QStringLiteral("1個目"));
    views->ShowStatus(QStringLiteral("2個目"));
    endCommand();
    views->SetCaption(cmd::AppTitle);
    EXPECT_EQ(window.windowTitle(), kBusy) << "the title waits for the interval";
    views->Flush();
    EXPECT_EQ(window.windowTitle(), cmd::AppTitle);
    EXPECT_EQ(status->text(), QStringLiteral("2個目"));
    // Nothing later changes them back.
    pumpFor(100);
    EXPECT_EQ(window.windowTitle(), cmd::AppTitle);
    EXPECT_EQ(shown, QStringList({"1個目", "2個目"}));
}

}  // namespace
