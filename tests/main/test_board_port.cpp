// The main window's serial port: opened at start for the stored entry,
// reopened when the port list closes (the wheel never chooses on it), closed
// at exit; the caption around board commands and a close request while a
// command waits.
#include "MainFixture.h"

#include "PtyPeer.h"
#include "UserInput.h"
#include "boardsim/BoardSim.h"
#include "protocol/SettingsCommands.h"
#include "platform/Adapters.h"
#include "protocol/Cmd.h"
#include "serial/CommX.h"
#include "serial/TtyIo.h"

#include <QLineEdit>
#include <QTimer>

#include <cerrno>

namespace {

class BoardPort : public MainFixture {
protected:
    void SetUp() override {}
    // Settings that choose COM3 and point it at the pseudo-terminal.
    void startOnPeer()
    {
        writeIni("[VLM3]\r\nCommPort=3\r\n\r\n[Ports]\r\nCOM3=" + peer.path().toUtf8() + "\r\n");
        start();
    }
    QString status() const { return w->Edit2->text(); }

    PtyPeer peer;
};

TEST_F(BoardPort, StoredPortIsOpenedAtStart)
{
    startOnPeer();
    EXPECT_EQ(w->CommPort->currentIndex(), 3);
    EXPECT_TRUE(w->CommX1->IsOpen());
    EXPECT_EQ(w->CommX1->PortNo(), 3);
    EXPECT_EQ(w->CommX1->BitRate(), 115200);
    EXPECT_TRUE(status().endsWith("> COM3 設定完了")) << status().toStdString();
    EXPECT_EQ(w->windowTitle(), "Velmora Part3");
}

TEST_F(BoardPort, UnusableStoredPortIsReportedAndTheWindowOpens)
{
    writeIni("[VLM3]\r\nCommPort=7\r\n\r\n[Ports]\r\nCOM7=" + home.file("no-such-device").toUtf8() + "\r\n");
    start();
    EXPECT_FALSE(w->CommX1->IsOpen());
    EXPECT_TRUE(status().contains("> COM7は使用できません")) << status().toStdString();
}

TEST_F(BoardPort, ClosingTheListOpensOrClosesThePort)
{
    writeIni("[Ports]\r\nCOM3=" + peer.path().toUtf8() + "\r\n");
    start();
    EXPECT_FALSE(w->CommX1->IsOpen());
    EXPECT_TRUE(status().endsWith("> シリアルポートを閉じました"));
    w->CommPort->setCurrentIndex(3);
    emit w->CommPort->closeUp();
    EXPECT_TRUE(w->CommX1->IsOpen());
    // The same entry again reopens it; "OFF" closes it.
    emit w->CommPort->closeUp();
    EXPECT_TRUE(w->CommX1->IsOpen());
    w->CommPort->setCurrentIndex(0);
    emit w->CommPort->closeUp();
    EXPECT_FALSE(w->CommX1->IsOpen());
}

// The port list takes no focus, so neither the keys nor the wheel reach
// it: a notch over the closed list, the pointer merely passing, chooses
// nothing, opens or closes no port and sends the board nothing, with the
// port closed and with one open; the open port still answers afterwards.
TEST_F(BoardPort, WheelOverThePortListChangesNothing)
{
    boardsim::BoardSim sim;
    sim.start();
    writeIni("[Ports]\r\nCOM1=" + QByteArray::fromStdString(sim.slavePath()) + "\r\n");
    start();
    w->show();
    ASSERT_EQ(w->CommPort->currentIndex(), 0);
    ASSERT_FALSE(w->CommX1->IsOpen());
    EXPECT_EQ(w->CommPort->focusPolicy(), Qt::NoFocus);
    int closeUps = 0;
    QObject::connect(w->CommPort, &plat::CloseUpComboBox::closeUp, [&] { ++closeUps; });

    for (const int notches : {-1, 1, -2}) {
        SCOPED_TRACE(notches);
        const QString before = status();
        ASSERT_TRUE(userinput::wheel(w->CommPort, notches));
        QApplication::processEvents();
        EXPECT_EQ(w->CommPort->currentIndex(), 0);
        EXPECT_FALSE(w->CommX1->IsOpen());
        EXPECT_EQ(status(), before) << status().toStdString();
    }

    EXPECT_EQ(closeUps, 0);

    // COM1 chosen with the mouse.
    w->CommPort->setCurrentIndex(1);
    emit w->CommPort->closeUp();
    ASSERT_TRUE(w->CommX1->IsOpen());
    ASSERT_TRUE(status().endsWith("> COM1 設定完了")) << status().toStdString();
    const std::size_t requests = sim.requests().size();
    for (const int notches : {-1, 1, 2}) {
        SCOPED_TRACE(notches);
        ASSERT_TRUE(userinput::wheel(w->CommPort, notches));
        QApplication::processEvents();
        EXPECT_EQ(w->CommPort->currentIndex(), 1);
        EXPECT_TRUE(w->CommX1->IsOpen());
        EXPECT_EQ(w->CommX1->PortNo(), 1);
        EXPECT_TRUE(status().endsWith("> COM1 設定完了")) << status().toStdString();
    }
    EXPECT_EQ(closeUps, 1); // the mouse's
    EXPECT_EQ(sim.requests().size(), requests);
    QByteArray reply;
    EXPECT_TRUE(cmd::ReadAlarmSetting(reply));
    EXPECT_EQ(sim.requests(0xEB).size(), 1u);
}

TEST_F(BoardPort, CaptionIsTheTitleFromTheFirstCommandOn)
{
    start();
    EXPECT_EQ(w->windowTitle(), "Velmora Part3");
    QByteArray info;
    EXPECT_FALSE(cmd::ReadBoardInfo(info));  // the port is closed: fails at once
    EXPECT_EQ(w->windowTitle(), "Velmora 3");
}

TEST_F(BoardPort, YesClosesThePortBeforeTheSettingsAreWritten)
{
    startOnPeer();
    w->show();
    DialogScript script;
    script.expectMessage("確認", plat::mb::IdYes);
    w->close();
    EXPECT_FALSE(w->CommX1->IsOpen());
    EXPECT_TRUE(readIni().contains("CommPort=3\r\n"));
}

TEST_F(BoardPort, CloseRequestWhileACommandWaitsComesAfterIt)
{
    startOnPeer();
    w->show();
    int closed = 0;
    QObject::connect(w, &TVelmora3::closed, [&] { ++closed; });
    // The board never answers: the command waits one receive time-out for
    // the wake byte's answer, pumping events; the close request comes then.
    QTimer::singleShot(50, w, [this] { w->close(); });
    QByteArray info;
    EXPECT_FALSE(cmd::ReadBoardInfo(info));
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->CommX1->IsOpen());
    EXPECT_EQ(closed, 0);
    DialogScript script;
    script.expectMessage("確認", "終了して構いませんでしょうか？", plat::mb::IdYes);
    QCoreApplication::processEvents();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(w->CommX1->IsOpen());
}

// ---- Why a port cannot be used ---------------------------------------------------

// The system calls of the real tty, except that open is refused.
class RefusingTty : public serial::TtyIo {
public:
    explicit RefusingTty(int error) : error_(error) {}
    int open(const char*, int) override
    {
        errno = error_;
        return -1;
    }

private:
    int error_;
};

enum class Unusable { Missing, NotATty, InUse, NoPermission };

struct PortErrorCase {
    const char* name;
    Unusable why;
    const char* reason;  // what follows the device path
};
void PrintTo(const PortErrorCase& c, std::ostream* os) { *os << c.name; }

class PortError : public BoardPort, public ::testing::WithParamInterface<PortErrorCase> {};

TEST_P(PortError, StatusNamesTheDeviceAndTheReason)
{
    const PortErrorCase& c = GetParam();
    QString device = peer.path();
    TCommX other;
    RefusingTty refusing(EACCES);
    switch (c.why) {
    case Unusable::Missing: device = home.file("ttyUSB9"); break;
    case Unusable::NotATty:
        device = home.file("notes.txt");
        home.writeFile("notes.txt", "not a port");
        break;
    case Unusable::InUse:
        other.SetPortResolver([this](int) { return peer.path(); });
        other.SetBitRate(115200);
        other.SetFlowCtrl(cfcNone);
        other.Open();
        break;
    case Unusable::NoPermission: break;
    }
    writeIni("[Ports]\r\nCOM4=" + device.toUtf8() + "\r\n");
    start();
    if (c.why == Unusable::NoPermission) w->CommX1->SetTtyIo(&refusing);
    w->CommPort->setCurrentIndex(4);
    emit w->CommPort->closeUp();

    EXPECT_FALSE(w->CommX1->IsOpen());
    const QString expected = "> COM4は使用できません（" + device + QString::fromUtf8(c.reason) + "）";
    EXPECT_TRUE(status().endsWith(expected)) << status().toStdString();
    w->CommPort->setCurrentIndex(0);
    emit w->CommPort->closeUp();
    w->CommX1->SetTtyIo(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    BoardPort, PortError,
    ::testing::Values(PortErrorCase{"NoSuchDevice", Unusable::Missing, " がありません"},
                      PortErrorCase{"NotASerialPort", Unusable::NotATty, " はシリアルポートではありません"},
                      PortErrorCase{"InUseByAnotherProgram", Unusable::InUse, " は他のプログラムが使用中です"},
                      PortErrorCase{"PermissionDenied", Unusable::NoPermission,
                                    " を使う権限がありません（ユーザーを dialout グループに加えて、ログインし直してください）"}),
    [](const ::testing::TestParamInfo<PortErrorCase>& info) { return std::string(info.param.name); });

TEST_F(BoardPort, AFailureIsForgottenOnceThePortOpens)
{
    writeIni("[Ports]\r\nCOM2=" + home.file("gone").toUtf8() + "\r\nCOM3=" + peer.path().toUtf8() + "\r\n");
    start();
    w->CommPort->setCurrentIndex(2);
    emit w->CommPort->closeUp();
    EXPECT_FALSE(w->CommX1->OpenFailure().isEmpty());
    w->CommPort->setCurrentIndex(3);
    emit w->CommPort->closeUp();
    EXPECT_TRUE(w->CommX1->IsOpen());
    EXPECT_TRUE(w->CommX1->OpenFailure().isEmpty());
    EXPECT_TRUE(status().endsWith("> COM3 設定完了")) << status().toStdString();
}

} // namespace
