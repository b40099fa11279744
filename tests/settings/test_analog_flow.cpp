// The analog button of the main window with the real analog dialog and pose
// editor, the main window's own port on the board simulator with its analog
// stream: the stored records loaded, the measured values of the packets
// shown (the packets write nothing to the board), the stored writes after
// the close, and messages from other programs held until the flow ends.
#include "DialogScript.h"
#include "TempDir.h"

#include "boardsim/BoardSim.h"
#include "chart/TableDlg.h"
#include "editors/PrmDlg.h"
#include "main/BoardFlows.h"
#include "main/MainWindow.h"
#include "protocol/Cmd.h"
#include "main/WindowMessages.h"
#include "serial/CommX.h"
#include "settings/AdDlg.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using boardsim::Copy;
using boardsim::Record;

class AnalogFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        boardsim::Options o;
        o.streamPeriodMs = 20;
        sim = std::make_unique<boardsim::BoardSim>(o);
        sim->start();
        home.writeBoardPort(QByteArray(sim->slavePath().c_str()));
        main = std::make_unique<TVelmora3>(QStringList{});
        table = std::make_unique<TTableDlg>();
        main->Connect(*table);
        pose = std::make_unique<TPrmDlg>();
        analog = std::make_unique<TAdDlg>();
        AdDlg = analog.get();
        pose->Connect(main->FormHooks.PoseEditor, main->NewEditorContext(), main->Flows->Hooks);
        analog->Connect(cmd::hooks(), main->Forms, &pose->Look());
        ASSERT_TRUE(main->Flows->Register(analog->BoardDialog()));
        ASSERT_TRUE(main->CommX1->IsOpen());
        sim->clearLog();
    }
    void TearDown() override
    {
        analog.reset();
        AdDlg = nullptr;
        pose.reset();
        table.reset();
        main.reset();
        SensorTriggers() = {};
    }

    std::string ops() const
    {
        QStringList list;
        for (const auto& e : sim->entries(boardsim::LogKind::Request))
            list << QStringLiteral("%1").arg(e.opcode, 2, 16, QChar(u'0')).toUpper();
        return list.join(u' ').toStdString();
    }
    // Serves the event loop until done() holds (generous deadline).
    static bool pumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }
    void clickAnalogButton() { main->findChild<QToolButton*>("AdBtn")->click(); }

    TempHome home;
    std::unique_ptr<boardsim::BoardSim> sim;
    DialogScript script;
    std::unique_ptr<TVelmora3> main;
    std::unique_ptr<TTableDlg> table;
    std::unique_ptr<TPrmDlg> pose;
    std::unique_ptr<TAdDlg> analog;
};

TEST_F(AnalogFlow, ShowsTheStreamWhileOpenAndStoresAfterTheClose)
{
    boardsim::Inputs in;
    in.supply = 780;          // 12.00 V
    in.ad = {100, 376, 940};  // 2.00 V for AD2
    sim->setInputs(in);
    sim->setRecord(Record::AdReference, {0x00, 0x64, 0x01, 0x2C, 0x00, 0x00}, Copy::Stored);
    pose->SetChannelName(3, QStringLiteral("右&肩"));

    std::string beforeDialog, duringDialog;
    script.expectModal([&](QDialog* d) {
        EXPECT_EQ(d, analog.get());
        beforeDialog = ops();
        d->show();
        analog->AdChannel->setCurrentIndex(1);
        EXPECT_EQ(analog->PortName(3)->text(), QStringLiteral("右&肩"));
        // The packets fill the measured values and the reference group.
        EXPECT_TRUE(pumpUntil([&] { return analog->RifEdit->text() == "76" && !analog->Edit5->text().isEmpty(); }));
        EXPECT_EQ(analog->AdcEdit->text(), "376");
        EXPECT_EQ(analog->CalEdit->text(), "300");
        EXPECT_EQ(analog->Edit3->text(), "12.00V");
        EXPECT_EQ(analog->Edit5->text(), "2.00V");
        EXPECT_EQ(analog->Measured, (std::array<uint16_t, 3>{100, 376, 940}));
        // Packets change nothing on the board.
        const size_t packets = sim->count(boardsim::LogKind::Packet);
        EXPECT_TRUE(pumpUntil([&] { return sim->count(boardsim::LogKind::Packet) >= packets + 3; }));
        duringDialog = ops();
        d->hide();
        return int(QDialog::Rejected);
    });
    clickAnalogButton();
    EXPECT_TRUE(script.done());

    EXPECT_EQ(beforeDialog, "E5 E3 E3 E3 E1 F1 F2");
    EXPECT_EQ(duringDialog, beforeDialog);
    EXPECT_EQ(ops(), beforeDialog + " F1 F2 E6 E4 E4 E4 E1 E2");
    EXPECT_EQ(sim->systemWord(Copy::Working) & boardsim::kSwAdStream, 0);
    EXPECT_EQ(sim->record(Record::AdReference, Copy::Stored), (boardsim::Bytes{0x00, 0x64, 0x01, 0x2C, 0x00, 0x00}));
    EXPECT_FALSE(main->FlowBusy());
}

TEST_F(AnalogFlow, MessagesFromOtherProgramsWaitUntilTheStoreHasRun)
{
    ASSERT_NE(main->MessageServer, nullptr);
    ASSERT_TRUE(main->MessageServer->listening());
    sim->setOptions([] {
        boardsim::Options o;
        o.streams = false;
        return o;
    }());
    script.expectModal([&](QDialog*) {
        // WM_APP, action 0: play slot 3.
        EXPECT_EQ(wm::postWindowMessage(wm::WM_APP, 0, 3, main->MessageServer->path()), 0);
        // The switches and the store serve the event loop while they wait
        // for the board: an unheld record would be handled there, and its
        // command would fail at once (one exchange at a time).
        return int(QDialog::Rejected);
    });
    clickAnalogButton();
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(sim->requests(0xF4).empty()) << "not within the flow";
    EXPECT_TRUE(pumpUntil([&] { return !sim->requests(0xF4).empty(); }));
    const std::string all = ops();
    EXPECT_NE(all.find("E6 E4 E4 E4 E1 E2 F4"), std::string::npos) << all;
}

} // namespace
