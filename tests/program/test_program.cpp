// The program entry and the settings around start-up and closing: the
// single-instance rule, the stored port and grid, the command-line chart, and
// what closing writes.
#include "ProgramFixture.h"

#include "chart/ChartFile.h"
#include "program/Program.h"
#include "platform/Adapters.h"
#include "platform/SingleInstance.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>

namespace {

TEST(ProgramEntry, SecondInstanceIsRefusedWithTheWarning)
{
    TempHome home;
    plat::SingleInstanceLock first;
    ASSERT_TRUE(first.acquire());
    plat::SingleInstanceLock second;
    {
        DialogScript script;
        script.expectMessage("申し訳ない", "二重起動は出来ないんです", plat::mb::IdOk);
        EXPECT_FALSE(TakeSingleInstance(second));
        ASSERT_EQ(script.seen().size(), 1u);
        EXPECT_EQ(script.seen()[0].flags & plat::mb::IconMask, plat::mb::IconExclamation);
    }
    // No form was created on the way.
    EXPECT_EQ(Velmora3, nullptr);
    first.release();
    EXPECT_TRUE(TakeSingleInstance(second));
}

class Settings : public ProgramFixture {
protected:
    void SetUp() override {}
    void closeWith(int answer)
    {
        DialogScript script;
        script.expectMessage("確認", "終了して構いませんでしょうか？", answer);
        w->close();
    }
};

TEST_F(Settings, FirstRunGivesDefaultsAndAnEmptyFile)
{
    start();
    EXPECT_EQ(w->CommPort->currentIndex(), 0);
    EXPECT_FALSE(w->GridSw->isChecked());
    EXPECT_TRUE(QFile::exists(iniPath()));
    EXPECT_EQ(readIni(), QByteArray());
}

TEST_F(Settings, StoredGridSwitchStaysButTheGridIsFiveByFive)
{
    writeIni("[VLM3]\r\nCommPort=0\r\nGrid=5\r\nGridWidth=10\r\nGridHeight=10\r\n");
    start();
    EXPECT_TRUE(w->GridSw->isChecked());
    EXPECT_EQ(w->Canvas.GridW, 5);
    EXPECT_EQ(w->Canvas.GridH, 5);
}

TEST_F(Settings, StoredPortOutsideTheListOpensNothing)
{
    // "COM-1" would otherwise be asked for.
    writeIni("[VLM3]\r\nCommPort=-1\r\n");
    start();
    EXPECT_EQ(w->CommPort->currentIndex(), 0);
}

TEST_F(Settings, YesWritesTheKeysAndKeepsTheOthers)
{
    writeIni("[VLM3]\r\nForm=1,2,3\r\nCommPort=0\r\nGrid=5\r\nGridWidth=10\r\nGridHeight=10\r\n");
    start();
    w->show();
    closeWith(plat::mb::IdYes);
    const QByteArray ini = readIni();
    EXPECT_TRUE(ini.contains("Form=1,2,3\r\n"));
    EXPECT_TRUE(ini.contains("CommPort=0\r\n"));
    EXPECT_TRUE(ini.contains("Grid=1\r\n"));
    EXPECT_TRUE(ini.contains("GridWidth=5\r\n"));
    EXPECT_TRUE(ini.contains("GridHeight=5\r\n"));
}

TEST_F(Settings, YesWritesTheFileEvenWithoutAnyPortOpened)
{
    start();
    w->show();
    QFile::remove(iniPath());
    closeWith(plat::mb::IdYes);
    EXPECT_TRUE(readIni().contains("CommPort=0\r\n"));
}

TEST_F(Settings, NoWritesNothing)
{
    writeIni("[VLM3]\r\nGrid=0\r\n");
    start();
    w->show();
    w->GridSw->setChecked(true);
    const QByteArray before = readIni();
    closeWith(plat::mb::IdNo);
    EXPECT_EQ(readIni(), before);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(Settings, ChartNamedOnTheCommandLineIsOpen)
{
    const QString path = home.file("walk.QVD");
    {
        TChartDocument doc;
        doc.NewItem(10, 20, itPose);
        doc.NewItem(100, 20, itPose);
        doc.Start = 0;
        doc.DataName = "WALK";
        ASSERT_TRUE(SaveChartFile(doc, path));
    }
    start({path});
    ASSERT_EQ(w->Chart.Items.size(), 2u);
    EXPECT_EQ(w->Chart.Start, 0);
    EXPECT_EQ(w->SheetCaption(), "EDIT WALK");
}

TEST_F(Settings, EmptyFirstArgumentOpensNothing)
{
    start({QString()});
    EXPECT_TRUE(w->Chart.Items.empty());
    EXPECT_EQ(w->SheetCaption(), "EDIT 無題");
}

} // namespace
