// The caption, the status line and the cursor while board commands run: the
// busy caption goes up when the event loop runs and stays across commands
// that follow one another, status texts are coalesced while the board is
// busy, the wait cursor shows once the board has kept the program waiting a
// while, and the end of a flow shows the last of them at once.
#include "ProtocolFixture.h"
#include "PtyPeer.h"
#include "main/BusyViews.h"
#include "protocol/Cmd.h"
#include "protocol/SystemWord.h"
#include "serial/CommX.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMap>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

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

// The line is written out when it shows, with the time its text was given:
// a text that waited for the interval keeps its own time, not the time it
// came up. The views' clock stands still during the burst, as if the
// machine ran it in no time.
TEST_F(BusyViewsTest, ACoalescedTextShowsTheTimeItWasGiven)
{
    QWidget timed;
    auto* line = new QLineEdit(&timed);
    QList<QPair<qint64, QString>> written;
    auto* lineViews = new TBusyViews(
        &timed, line,
        [&](const QDateTime& given, const QString& text) {
            written.append({given.toMSecsSinceEpoch(), text});
            return QString::number(given.toMSecsSinceEpoch()) + QStringLiteral("> ") + text;
        },
        [] { return qint64(1000); });
    beginCommand();
    // Each text with the span of its call.
    QMap<QString, QPair<qint64, qint64>> given;
    for (const QString& text : {QStringLiteral("1個目"), QStringLiteral("2個目"), QStringLiteral("3個目")}) {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        lineViews->ShowStatus(text);
        given[text] = {before, QDateTime::currentMSecsSinceEpoch()};
    }
    EXPECT_EQ(written.size(), 1) << "the texts a burst passes over are never written out";
    EXPECT_EQ(line->text().section(QStringLiteral("> "), 1), QStringLiteral("1個目"));
    // The last text waits for the interval: it comes up after it was given.
    endCommand();
    ASSERT_TRUE(pumpUntil([&] { return line->text().endsWith(QStringLiteral("> 3個目")); }));
    ASSERT_EQ(written.size(), 2) << "only the first and the last text of the burst are written out";
    EXPECT_EQ(written.last().second, QStringLiteral("3個目"));
    EXPECT_GT(QDateTime::currentMSecsSinceEpoch(), given["3個目"].second) << "it came up after it was given";
    for (const auto& [ms, text] : written) {
        EXPECT_GE(ms, given[text].first) << text.toStdString();
        EXPECT_LE(ms, given[text].second) << text.toStdString() << " keeps the time it was given";
    }
    EXPECT_EQ(line->text(), QString::number(written.last().first) + QStringLiteral("> 3個目"));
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

// ---- The wait cursor ---------------------------------------------------------

class WaitCursorTest : public BusyViewsTest {
protected:
    void SetUp() override
    {
        BusyViewsTest::SetUp();
        ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
        connectViews();
    }
    void TearDown() override
    {
        BusyViewsTest::TearDown();
        delete views;
        // Never left on, whatever the test did.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }
    // The protocol's busy hook to the views, as the main window sets it.
    void connectViews()
    {
        cmd::hooks().busyChanged.set(views, [v = views](bool busy) { v->CommandBusy(busy); });
    }
    static bool waitCursor()
    {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c && c->shape() == Qt::WaitCursor;
    }
    // The event loop goes idle once, as when the program waits for the user.
    static void goIdle()
    {
        QEventLoop loop;
        const auto idle = QObject::connect(QAbstractEventDispatcher::instance(),
                                           &QAbstractEventDispatcher::aboutToBlock, &loop, [&loop] { loop.quit(); });
        QTimer::singleShot(10000, &loop, [&loop] { loop.quit(); });
        loop.exec();
        QObject::disconnect(idle);
    }
};

TEST_F(WaitCursorTest, CommandsThatFollowOneAnotherShowItOnceTheyLastAWhile)
{
    QElapsedTimer since;
    since.start();
    // Command after command, the event loop served between them as the
    // commands' waits serve it, but never idle.
    while (!waitCursor() && since.elapsed() < 10000) {
        beginCommand();
        QCoreApplication::processEvents();
        endCommand();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitCursor());
    EXPECT_GE(since.elapsed(), TBusyViews::WaitCursorMs);
    EXPECT_TRUE(views->WaitCursorShown());
    // The last command ended: the cursor goes once no other one follows.
    EXPECT_TRUE(pumpUntil([] { return !waitCursor(); }));
    EXPECT_FALSE(views->WaitCursorShown());
}

TEST_F(WaitCursorTest, ShortCommandsBetweenIdleMomentsNeverShowIt)
{
    // The live commands of a dragged bar: each short, the program idle
    // between two moves, for longer than a wait would take to show it.
    QElapsedTimer since;
    since.start();
    while (since.elapsed() < 3 * TBusyViews::WaitCursorMs) {
        beginCommand();
        endCommand();
        goIdle();
        ASSERT_FALSE(waitCursor()) << "after " << since.elapsed() << " ms";
    }
}

TEST_F(WaitCursorTest, EndOfAFlowOrOfTheViewsPutsItBackAtOnce)
{
    beginCommand();
    ASSERT_TRUE(pumpUntil([] { return waitCursor(); }));
    endCommand();
    views->Flush();
    EXPECT_FALSE(waitCursor());

    // A dialog of the flow opens while the board is still waited for: the
    // wait goes on; it ends when the dialog waits for the user.
    beginCommand();
    ASSERT_TRUE(pumpUntil([] { return waitCursor(); }));
    views->Flush();
    EXPECT_TRUE(waitCursor()) << "a command still runs";
    endCommand();
    goIdle();
    EXPECT_FALSE(waitCursor());

    beginCommand();
    ASSERT_TRUE(pumpUntil([] { return waitCursor(); }));
    delete views;
    views = nullptr;
    EXPECT_FALSE(waitCursor());
    endCommand();
}

TEST_F(WaitCursorTest, ShowsWhileTheBoardKeepsACommandWaiting)
{
    ProtocolFixture board;
    ASSERT_TRUE(board.ready()) << board.statusLines.join('\n').toStdString();
    connectViews();
    board.port().SetTimeOutReceive(int(ProtocolFixture::Generous.count()));
    // The board holds its answer until the program shows the wait cursor.
    std::atomic<bool> seen{false};
    board.whenBoardLogs([](const boardsim::LogEntry& e) { return e.kind == boardsim::LogKind::Request; },
                        [&](const boardsim::LogEntry&) {
                            const auto until = std::chrono::steady_clock::now() + ProtocolFixture::Generous;
                            while (!seen && std::chrono::steady_clock::now() < until) {
                                ProtocolFixture::onUiThread([&] { seen = waitCursor(); });
                                if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                            }
                        });
    uint16_t word = 0;
    EXPECT_TRUE(cmd::ReadSystemWord(false, word));
    board.clearBoardWatches();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(pumpUntil([] { return !waitCursor(); }));
}

}  // namespace
