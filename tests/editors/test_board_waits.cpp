// The pose editor's long board sequences in the real main window, whose own
// port talks to the board simulator: while the board keeps the program
// waiting, the wait cursor and the busy caption show; the names dialog
// still opens after name reads that failed, and the status line then says
// "通信失敗", however the dialog was closed; the home and trim buttons of
// the editor and of the main window against a board that does not take the
// pose.
#include "CaseName.h"
#include "DialogScript.h"
#include "ProtocolFixture.h"
#include "PtyPeer.h"
#include "TempDir.h"

#include "boardsim/BoardSim.h"
#include "editors/PortDlg.h"
#include "editors/PrmDlg.h"
#include "main/BoardFlows.h"
#include "main/MainWindow.h"
#include "protocol/Cmd.h"
#include "protocol/SystemWord.h"
#include "serial/CommX.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

using boardsim::Fault;
using boardsim::LogEntry;
using boardsim::LogKind;

bool waitCursor()
{
    const QCursor* c = QGuiApplication::overrideCursor();
    return c && c->shape() == Qt::WaitCursor;
}

class BoardWaits : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim.start();
        home.writeBoardPort(QByteArray(sim.slavePath().c_str()));
        // In the program's order of creation and connection.
        main = std::make_unique<TVelmora3>(QStringList{});
        pose = std::make_unique<TPrmDlg>();
        table = std::make_unique<TPortDlg>();
        PortDlg = table.get();
        pose->Connect(main->FormHooks.PoseEditor, main->NewEditorContext(), main->Flows->Hooks);
        table->Connect(main->FormHooks.ConversionDialog, main->Compiler.Hooks.ConversionTexts,
                       main->FormHooks.AtExit, *pose);
        ASSERT_TRUE(main->CommX1->IsOpen());
        sim.clearLog();
    }
    void TearDown() override
    {
        sim.setLogListener({});
        table.reset();
        PortDlg = nullptr;
        pose.reset();
        main.reset();
        // The board calls a copy of its listener outside its lock: one may
        // still run after the listener was cleared. Stopping the board
        // thread ends it before the fixture's members go.
        sim.stop();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }

    // On the board thread, for the n-th log entry that match accepts: the
    // window's cursor and caption as the user-interface thread sees them
    // then (while the program waits for the board). The board copies its
    // listener for each entry, and calls it until TearDown, after the
    // test's locals are gone: the count, and whatever match keeps, must
    // live in the listener itself, never in a local of the test.
    void lookWhile(int n, std::function<bool(const LogEntry&)> match)
    {
        sim.setLogListener([this, n, match, count = std::make_shared<int>(0)](const LogEntry& e) {
            if (!match(e) || ++*count != n) return;
            ProtocolFixture::onUiThread([this] {
                cursorMeanwhile = waitCursor();
                captionMeanwhile = main->windowTitle();
            });
        });
    }
    bool statusSays(const QString& text) const
    {
        return pumpUntil([&] { return main->Edit2->text().endsWith(QStringLiteral("> ") + text); });
    }

    TempHome home;
    boardsim::BoardSim sim;
    DialogScript script;
    std::unique_ptr<TVelmora3> main;
    std::unique_ptr<TPrmDlg> pose;
    std::unique_ptr<TPortDlg> table;
    std::atomic<bool> cursorMeanwhile{false};
    QString captionMeanwhile;
};

TEST_F(BoardWaits, NamesFromABoardThatDoesNotAnswerOpenEmptyAndSaySo)
{
    // Shorter waits than the board's 300 ms keep the test short; the 24
    // reads still take far longer than a moment.
    main->CommX1->SetTimeOutReceive(60);
    sim.addFault(Fault::silent(boardsim::kForever));
    lookWhile(24, [](const LogEntry& e) { return e.kind == LogKind::Wake; });
    bool cursorInDialog = true;
    script.expectModal([&](QDialog* d) {
        EXPECT_EQ(d, table.get());
        for (int n = 1; n <= 24; ++n) EXPECT_TRUE(table->FieldText(n).isEmpty()) << n;
        // The dialog waits for the user: the wait cursor has gone.
        cursorInDialog = !pumpUntil([] { return !waitCursor(); });
        return int(QDialog::Accepted);
    });
    pose->PrmMenuChosen(pose->PmName);
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(cursorMeanwhile) << "no wait cursor during the reads";
    EXPECT_EQ(captionMeanwhile, cmd::AppTitle + cmd::BusySuffix);
    EXPECT_FALSE(cursorInDialog);
    EXPECT_EQ(sim.count(LogKind::Wake), 24u);
    EXPECT_EQ(sim.count(LogKind::Request), 0u);
    EXPECT_TRUE(statusSays(QStringLiteral("通信失敗"))) << main->Edit2->text().toStdString();
    for (int n = 1; n <= 24; ++n) EXPECT_EQ(pose->ChannelName(n), QStringLiteral("CH%1").arg(n));
    EXPECT_TRUE(pumpUntil([&] { return main->windowTitle() == cmd::AppTitle; }));
    EXPECT_FALSE(waitCursor());
}

enum class Closing { OkButton, CancelButton, Escape, CloseBox };

struct NamesClosed {
    const char* what;
    bool readFails;  // the board spoils channel 1's name reply
    Closing closing;
    size_t writes;   // the names written afterwards
    bool failureSaid;
};

void PrintTo(const NamesClosed& c, std::ostream* os) { *os << c.what; }

class NamesDialogClosed : public BoardWaits, public ::testing::WithParamInterface<NamesClosed> {
protected:
    // Every text the editor puts on the status line. A member, not a local:
    // the main window keeps the recording hook until TearDown.
    QStringList statuses;
};

// A name the board did not give is reported however the dialog closes;
// after reads that all succeeded nothing is said, whatever the button.
TEST_P(NamesDialogClosed, ReportsAFailedReadWhicheverWayItCloses)
{
    const NamesClosed& c = GetParam();
    sim.setPortName(0, "HEAD");
    sim.setPortName(1, "ARM");
    if (c.readFails) sim.addFault(Fault::badCheck(0xD0));
    main->Chart.Hooks.showStatus = [this, shown = main->Chart.Hooks.showStatus](const QString& text) {
        statuses << text;
        shown(text);
    };
    script.expectModal([&](QDialog* d) {
        EXPECT_EQ(table->FieldText(1), c.readFails ? "" : "HEAD");
        EXPECT_EQ(table->FieldText(2), "ARM");
        d->show();
        switch (c.closing) {
        case Closing::OkButton: table->OKBtn->click(); break;
        case Closing::CancelButton: table->Button1->click(); break;
        case Closing::Escape: {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(d, &escape);
            break;
        }
        case Closing::CloseBox: d->close(); break;
        }
        EXPECT_FALSE(d->isVisible());
        return d->result();
    });
    pose->PrmMenuChosen(pose->PmName);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(sim.requests(0xD0).size(), 24u);
    EXPECT_EQ(sim.requests(0xD1).size(), c.writes);
    EXPECT_EQ(statuses, c.failureSaid ? QStringList{QStringLiteral("通信失敗")} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    Closings, NamesDialogClosed,
    ::testing::Values(NamesClosed{"failed read then OK", true, Closing::OkButton, 23, true},
                      NamesClosed{"failed read then Cancel", true, Closing::CancelButton, 0, true},
                      NamesClosed{"failed read then Escape", true, Closing::Escape, 0, true},
                      NamesClosed{"failed read then close box", true, Closing::CloseBox, 0, true},
                      NamesClosed{"all read then Cancel", false, Closing::CancelButton, 0, false},
                      NamesClosed{"all read then close box", false, Closing::CloseBox, 0, false},
                      NamesClosed{"all read then OK", false, Closing::OkButton, 24, false}),
    [](const auto& info) { return caseName(info.param.what); });

struct PoseButton {
    const char* what;
    bool mainWindow; // the main window's button, else the editor's
    bool trim;
};

void PrintTo(const PoseButton& c, std::ostream* os) { *os << c.what; }

class PoseButtons : public BoardWaits, public ::testing::WithParamInterface<PoseButton> {};

// The board does not answer the pose write, five attempts long: the wait
// shows, the item keeps its pose, the board wakes, and the status line says
// so whichever window's button was pressed.
TEST_P(PoseButtons, APoseTheBoardDidNotTakeIsReported)
{
    const PoseButton& c = GetParam();
    const int i = main->Chart.AppendItems(1);
    main->Chart.Items[size_t(i)].Type = itPose;
    main->Chart.Items[size_t(i)].Prm[0] = 16500;
    main->Chart.Items[size_t(i)].Speed = 42;
    pose->ShowPose(i);
    ASSERT_TRUE(pose->isVisible());
    sim.clearLog();
    // The pose is the third motion-line write of the sequence (going to
    // sleep writes two). The count is the listener's own (board thread
    // only).
    lookWhile(5, [this, lineWrites = std::make_shared<int>(0)](const LogEntry& e) {
        if (e.kind != LogKind::Request || e.opcode != 0xFD) return false;
        if (++*lineWrites == 2) sim.addFault(Fault::mute(0xFD, 5));
        return *lineWrites > 2;
    });
    if (c.mainWindow)
        main->findChild<QToolButton*>(c.trim ? "SpeedButton2" : "HomePosBtn")->click();
    else
        (c.trim ? pose->SpeedButton1 : pose->StopBtn)->click();

    EXPECT_EQ(sim.requests(0xFD).size(), 7u);
    EXPECT_TRUE(cursorMeanwhile) << "no wait cursor during the attempts";
    EXPECT_EQ(main->Chart.Items[size_t(i)].Prm[0], 16500);
    EXPECT_EQ(main->Chart.Items[size_t(i)].Speed, 42);
    EXPECT_EQ(pose->SpeedEdit->text(), "42");
    EXPECT_FALSE(sim.systemWord(boardsim::Copy::Working) & cmd::swSleep);
    EXPECT_TRUE(statusSays(QStringLiteral("通信失敗"))) << main->Edit2->text().toStdString();
    EXPECT_TRUE(pumpUntil([] { return !waitCursor(); }));
}

INSTANTIATE_TEST_SUITE_P(Buttons, PoseButtons,
                         ::testing::Values(PoseButton{"editor home", false, false},
                                           PoseButton{"editor trim", false, true},
                                           PoseButton{"main window home", true, false},
                                           PoseButton{"main window trim", true, true}),
                         [](const auto& info) { return caseName(info.param.what); });

} // namespace
