// The main window's serial port: opened at start for the stored entry,
// reopened when the port list closes, closed at exit; the caption around
// board commands and a close request while a command waits.
#include "MainFixture.h"

#include "PtyPeer.h"
#include "platform/Adapters.h"
#include "protocol/Cmd.h"
#include "serial/CommX.h"

#include <QLineEdit>
#include <QTimer>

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
    EXPECT_TRUE(status().endsWith("> COM7は使用できません")) << status().toStdString();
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

} // namespace
