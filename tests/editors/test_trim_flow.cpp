// The trim button of the main window with the real trim dialog and pose
// editor, the main window's own port on the board simulator: the board's
// stored trims shown clamped, the live trims while the dialog is open, a
// loaded file clamped to the bars, and the bar positions written to the
// stored copy when it closes.
#include "TrimFixture.h"

#include "boardsim/BoardSim.h"
#include "editors/HomeDlg.h"
#include "editors/PrmDlg.h"
#include "main/BoardFlows.h"
#include "main/MainWindow.h"
#include "platform/Adapters.h"
#include "protocol/BoardRecords.h"
#include "serial/CommX.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

using boardsim::Copy;
using boardsim::Record;

const QString Sleep = QStringLiteral("F1 FC FD F2 FD");
const QString Wake = QStringLiteral("F1 F2");

class TrimFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim.start();
        home.writeBoardPort(QByteArray(sim.slavePath().c_str()));
        // In the program's order of creation and connection.
        main = std::make_unique<TVelmora3>(QStringList{});
        trim = std::make_unique<THomeDlg>();
        HomeDlg = trim.get();
        pose = std::make_unique<TPrmDlg>();
        trim->Connect(*pose);
        pose->Connect(main->FormHooks.PoseEditor, main->NewEditorContext(), main->Flows->Hooks);
        ASSERT_TRUE(main->Flows->Register(trim->BoardDialog()));
        ASSERT_TRUE(main->CommX1->IsOpen());
        sim.clearLog();
    }
    void TearDown() override
    {
        pose.reset();
        trim.reset();
        HomeDlg = nullptr;
        main.reset();
    }

    // The opcodes the board received, as "F1 FC ...".
    std::string ops() const
    {
        QStringList list;
        for (const auto& e : sim.entries(boardsim::LogKind::Request))
            list << QStringLiteral("%1").arg(e.opcode, 2, 16, QChar(u'0')).toUpper();
        return list.join(u' ').toStdString();
    }
    // Waits until the board has received count requests of opcode: a live
    // command leaves before the board has read it.
    bool waitRequests(int opcode, size_t count) const
    {
        return sim.waitFor(
            [&](const std::vector<boardsim::LogEntry>& log) {
                size_t n = 0;
                for (const auto& e : log)
                    if (e.kind == boardsim::LogKind::Request && e.opcode == opcode) ++n;
                return n >= count;
            },
            std::chrono::seconds(10));
    }
    void clickTrimButton() { main->findChild<QToolButton*>("HomeBtn")->click(); }
    static void enter(QLineEdit* edit, const QString& text)
    {
        edit->setText(text);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &press);
    }

    TempHome home;
    boardsim::BoardSim sim;
    DialogScript script;
    std::unique_ptr<TVelmora3> main;
    std::unique_ptr<THomeDlg> trim;
    std::unique_ptr<TPrmDlg> pose;
};

TEST_F(TrimFlow, TrimButtonShowsTheStoredTrimsSetsThemLiveAndStoresTheBarsOnClosing)
{
    sim.setRecord(Record::SerialServoMask, {0x01, 0x00, 0x00});  // channel 1 a serial servo
    sim.setChannelValues(Record::Trim, trims({{1, 20000}, {2, 18000}}), Copy::Stored);
    pose->SetChannelName(2, QStringLiteral("左肘"));

    std::string duringDialog;
    script.expectModal([&](QDialog* d) {
        EXPECT_EQ(d, trim.get());
        // The board is awake while the dialog is open.
        EXPECT_EQ(sim.systemWord(Copy::Working) & 0x0001, 0);
        EXPECT_EQ(trim->Edit(1)->text(), "3616");
        EXPECT_EQ(trim->Scroll(1)->value(), 20000);
        EXPECT_EQ(trim->Edit(2)->text(), "1616");
        EXPECT_EQ(trim->Scroll(2)->value(), 16729);
        EXPECT_EQ(trim->Label(2)->text(), QStringLiteral("左肘"));
        trim->Scroll(3)->setSliderPosition(16500);
        enter(trim->Edit(1), "-5000");
        EXPECT_TRUE(waitRequests(0xFB, 2));
        duringDialog = ops();
        return int(QDialog::Rejected);
    });
    clickTrimButton();
    EXPECT_TRUE(script.done());

    EXPECT_EQ(duringDialog, (Sleep + " E9 F9 " + Wake + " FB FB").toStdString());
    EXPECT_EQ(ops(), duringDialog + (" " + Sleep + " FA " + Wake).toStdString());
    const auto expected = trims({{1, 12384}, {2, 16729}, {3, 16500}});
    EXPECT_EQ(sim.channelValues(Record::Trim, Copy::Stored), expected);
    EXPECT_EQ(sim.requests(0xF9).front(), boardsim::BoardSim::frame({0xF9, 0x02}));
    EXPECT_EQ(sim.requests(0xFA).front()[1], 0x03);
    // The live trims reached the working copy.
    EXPECT_EQ(sim.channelValues(Record::Trim, Copy::Working)[0], 12384);
    EXPECT_EQ(sim.channelValues(Record::Trim, Copy::Working)[2], 16500);
    EXPECT_EQ(sim.systemWord(Copy::Working) & 0x0001, 0);
    EXPECT_FALSE(main->FlowBusy());
}

TEST_F(TrimFlow, LoadedFileGoesClampedToTheWorkingCopyAtOnceAndToTheStoredCopyOnClosing)
{
    home.writeFile("arm.QVD", trimFileText(trims({{5, 18000}})));
    script.expectModal([&](QDialog*) {
        script.expectOpenFile(home.file("arm.QVD"));
        trim->OpenBtn->click();
        EXPECT_EQ(sim.channelValues(Record::Trim, Copy::Working), trims({{5, 16729}}));
        EXPECT_EQ(trim->Edit(5)->text(), "345");
        return int(QDialog::Accepted);
    });
    clickTrimButton();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(ops(), (Sleep + " E9 F9 " + Wake + " " + Sleep + " FA " + Wake + " " + Sleep + " FA " + Wake).toStdString());
    EXPECT_EQ(sim.requests(0xFA)[0][1], 0x01);
    EXPECT_EQ(sim.requests(0xFA)[1][1], 0x03);
    EXPECT_EQ(sim.channelValues(Record::Trim, Copy::Stored), trims({{5, 16729}}));
}

} // namespace
