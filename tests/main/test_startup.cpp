// Start-up state, the controls by name, activation, closing.
#include "MainFixture.h"
#include "UnreadableFile.h"

#include "main/InfoDlg.h"
#include "main/FormDlg.h"
#include "chart/DataDlg.h"
#include "chart/TableDlg.h"
#include "platform/Adapters.h"
#include "protocol/Cmd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTime>
#include <QToolBar>

namespace {

using StartUp = MainFixture;

TEST_F(StartUp, WindowStateAfterCreation)
{
    EXPECT_EQ(w->windowTitle(), "Velmora Part3");
    EXPECT_EQ(find<QTabWidget>("PageControl1")->tabText(0), "EDIT 無題");
    EXPECT_EQ(find<QTabWidget>("PageControl1")->tabText(1), "LIST");
    // The third tab exists but is hidden at start.
    EXPECT_FALSE(find<QTabWidget>("PageControl1")->isTabVisible(2));
    EXPECT_EQ(canvas()->size(), QSize(640, 480));
    EXPECT_EQ(w->Canvas.GridW, 5);
    EXPECT_EQ(w->Canvas.GridH, 5);
    // HalfGridW 2 is GridW 5 halved and rounded down.
    EXPECT_EQ(w->Canvas.HalfGridW, 2);
    EXPECT_EQ(w->Canvas.ToolMode, TToolMode::tmSelect);
    EXPECT_TRUE(find<QToolButton>("SelectBtn")->isChecked());
    EXPECT_EQ(w->Canvas.MousePoint, QPoint(0, 0));
    EXPECT_EQ(w->Chart.Start, -1);
    EXPECT_TRUE(w->Chart.Items.empty());
    EXPECT_EQ(w->Chart.DataName, "無題");
    EXPECT_EQ(w->Chart.DataCtrl, 65535);
    EXPECT_TRUE(w->RecvBuffer.isEmpty());
    EXPECT_EQ(w->size(), QSize(650, 580));
}

TEST_F(StartUp, PortListAndStatusBar)
{
    auto* port = find<QComboBox>("CommPort");
    // 21 entries: OFF at index 0, then COM1 to COM20, so index i names COMi.
    ASSERT_EQ(port->count(), 21);
    EXPECT_EQ(port->itemText(0), "OFF");
    EXPECT_EQ(port->itemText(3), "COM3");
    EXPECT_EQ(port->itemText(20), "COM20");
    EXPECT_EQ(port->currentIndex(), 0);
    EXPECT_FALSE(port->isEditable());
    EXPECT_EQ(port->maxVisibleItems(), 30);
    const int widths[] = {100, 100, 50};
    for (int i = 0; i < 3; ++i) {
        // Panels are found by the names StaBarPanel0 to StaBarPanel2, with widths 100, 100 and 50.
        auto* panel = w->StaBar->findChild<QLabel*>(QStringLiteral("StaBarPanel%1").arg(i));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->width(), widths[i]);
    }
    auto* status = find<QLineEdit>("Edit2");
    EXPECT_TRUE(status->isReadOnly());
    w->ShowStatus("COM3 設定完了");
    // ShowStatus puts the time and "> " before the text. Only the end is checked here because the
    // time varies; StatusLineShowsTheTimeWithoutAZone checks the start.
    EXPECT_TRUE(status->text().endsWith("> COM3 設定完了"));
}

TEST_F(StartUp, ControlsCarryTheirHintsAndTags)
{
    struct Row {
        const char* name;
        const char* hint;
        int tag;
    };
    const Row rows[] = {
        {"OpenBtn", "ロード", -1}, {"SaveBtn", "セーブ", -1}, {"FormBtn", "環境設定", -1},
        {"InfoBtn", "インフォメーション", -1}, {"ExitBtn", "終了", -1}, {"SelectBtn", "選択", 0},
        {"SetStartBtn", "始点配置", 6}, {"SetItem1Btn", "ポジション配置", 1}, {"SetItem2Btn", "設定値配置", 2},
        {"SetItem4Btn", "", 7}, {"SetItem3Btn", "分岐配置", 3}, {"Link1Btn", "接続配線", 4},
        {"Link2Btn", "分岐配線", 5}, {"CompileBtn", "コンパイル", -1}, {"HomePosBtn", "ホームポジション", -1},
        {"SpeedButton2", "トリムポジション", -1}, {"MotWriteBtn", "書込", -1}, {"MotReadBtn", "読込", -1},
        {"MotDelBtn", "消去", -1}, {"MotStpBtn", "停止", -1}, {"SpeedButton1", "一時停止", -1},
        {"MotRunBtn", "再生", -1}, {"TableBtn", "テーブル", -1},
    };
    // The board dialogs' buttons come with the dialogs (tests/program).
    for (const Row& r : rows) {
        auto* b = find<QToolButton>(r.name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(r.hint)) << r.name;
        // Every listed button is 33 x 20 with an icon. The Tag property is checked only where the
        // row gives one of 0 or more, which are the tool buttons 0 to 7.
        EXPECT_EQ(b->size(), QSize(33, 20)) << r.name;
        EXPECT_FALSE(b->icon().isNull()) << r.name;
        if (r.tag >= 0) {
            EXPECT_EQ(b->property("Tag").toInt(), r.tag) << r.name;
        }
    }
    EXPECT_EQ(find<QCheckBox>("GridSw")->text(), "GRID");
    EXPECT_EQ(find<QCheckBox>("Sync")->text(), "SYNC");
    EXPECT_EQ(find<QCheckBox>("Sync")->toolTip(), "シンクロ");
    EXPECT_EQ(find<QComboBox>("CommPort")->toolTip(), "シリアルポート");
    EXPECT_EQ(find<QLineEdit>("Edit2")->toolTip(), "ステータス");
    EXPECT_FALSE(find<QToolBar>("ToolBar1")->isMovable());
    for (const char* bar : {"PartsMenu", "CommandMenu", "ToolsMenu", "CommMenu", "ToolBar2"})
        EXPECT_TRUE(find<QToolBar>(bar)->isMovable()) << bar;
    EXPECT_EQ(find<QToolBar>("CommandMenu")->windowTitle(), "Commad");
}

TEST_F(StartUp, SetGridRaisesToTwoAndKeepsHalves)
{
    struct Row {
        int w, h, gw, gh, hw, hh;
    };
    // Each row gives the requested w and h, then the expected GridW, GridH, HalfGridW and
    // HalfGridH. A value under 2 becomes 2 (0 and -5 give 2 with half 1); 7 gives half 3, and 10
    // gives half 5.
    for (const Row& r : {Row{0, 1, 2, 2, 1, 1}, Row{7, 7, 7, 7, 3, 3}, Row{-5, 10, 2, 10, 1, 5}}) {
        w->SetGrid(r.w, r.h);
        EXPECT_EQ(w->Canvas.GridW, r.gw);
        EXPECT_EQ(w->Canvas.GridH, r.gh);
        EXPECT_EQ(w->Canvas.HalfGridW, r.hw);
        EXPECT_EQ(w->Canvas.HalfGridH, r.hh);
    }
}

TEST_F(StartUp, DisplaySettingsDialogReturnsToSelectToolKeepingSelection)
{
    addItem(100, 100);
    w->Chart.Items[0].Selected = true;
    clickTool("Link1Btn");
    // Choosing the link tool with an item selected puts the canvas into Wiring before the dialog.
    ASSERT_TRUE(w->Canvas.Wiring);
    DialogScript script;
    script.expectModal([&](QDialog* d) {
        EXPECT_EQ(d, static_cast<QDialog*>(w->Forms.FormDlg));
        return QDialog::Accepted;
    });
    // Accepting the settings dialog still ends the wiring and returns to the select tool.
    clickTool("FormBtn");
    EXPECT_EQ(w->Canvas.ToolMode, TToolMode::tmSelect);
    EXPECT_TRUE(find<QToolButton>("SelectBtn")->isChecked());
    EXPECT_FALSE(w->Canvas.Wiring);
}

TEST_F(StartUp, StoredPortOutsideTheListReadsAsOff)
{
    // -1, 21 and 1000 fall outside 0 to 20 and select OFF. Index 5 is set first each time so that
    // the change back to 0 is seen.
    for (int index : {-1, 21, 1000}) {
        w->SetCommPortIndex(5);
        w->SetCommPortIndex(index);
        EXPECT_EQ(w->CommPort->currentIndex(), 0) << index;
    }
    w->SetCommPortIndex(20);
    EXPECT_EQ(w->CommPort->currentIndex(), 20);
}

using Closing = MainFixture;

TEST_F(Closing, NoKeepsTheWindowYesEndsTheProgram)
{
    w->show();
    int closed = 0;
    QObject::connect(w, &TVelmora3::closed, [&] { ++closed; });
    {
        DialogScript script;
        // Answering No keeps the window shown, and closed is not emitted.
        script.expectMessage("確認", "終了して構いませんでしょうか？", plat::mb::IdNo);
        clickTool("ExitBtn");
    }
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(closed, 0);
    {
        DialogScript script;
        script.expectMessage("確認", "終了して構いませんでしょうか？", plat::mb::IdYes);
        // A close() of the window asks the same question; Yes hides it and emits closed once.
        w->close();
    }
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(closed, 1);
}

// A settings file that could not be read at the start (here one whose read
// fails) is not written when the window closes, though a good copy has
// taken its place meanwhile; the closing says so.
TEST_F(Closing, ASettingsFileUnreadAtTheStartIsNotWrittenThoughItReadsNow)
{
    destroyForms();
    QFile::remove(iniPath());  // made by the first start
    // The settings file is replaced by one whose read fails, then the window is started again
    // against it.
    makeUnreadable(Unreadable::ReadError, iniPath(), QByteArray());
    {
        DialogScript script;
        // The unreadable file brings a warning at start.
        script.expectMessage("警告", plat::mb::IdOk);
        start();
        EXPECT_TRUE(script.done());
    }
    const QByteArray good = "[VLM3]\r\nCommPort=3\r\nGrid=1\r\n\r\n";
    ASSERT_TRUE(QFile::remove(iniPath()));
    writeIni(good);
    w->show();
    {
        DialogScript script;
        // After Yes, an error box says the settings were not written; readIni then still returns
        // the good copy byte for byte.
        script.expectMessage("確認", "終了して構いませんでしょうか？", plat::mb::IdYes)
            .expectMessage("エラー", plat::mb::IdOk);
        w->close();
        EXPECT_TRUE(script.done());
    }
    EXPECT_EQ(readIni(), good);
}

TEST_F(Closing, CloseDuringBoardCommandWaitsForItsEnd)
{
    w->show();
    int closed = 0;
    QObject::connect(w, &TVelmora3::closed, [&] { ++closed; });
    // While a BusyCaption lives it counts as a running board command, so close() asks nothing and
    // the window stays.
    auto command = std::make_unique<cmd::BusyCaption>();
    w->close();  // no question yet: a command is running
    EXPECT_TRUE(w->isVisible());
    DialogScript script;
    script.expectMessage("確認", plat::mb::IdYes);
    // Ending the command lets the held close go on once events run: the question appears, and Yes
    // closes the window.
    command.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(w->isVisible());
}

// ---- The window as a new user meets it ----------------------------------------

TEST_F(StartUp, EveryCommandButtonIsVisibleAtTheStartUpSize) { expectEveryBarControlShown(); }

struct StatusTimeCase {
    const char* locale;
    const char* text;  // 06:56:01 in the locale, without a time zone
};
// Lets gtest name a parameter by its locale in failure output.
void PrintTo(const StatusTimeCase& c, std::ostream* os) { *os << c.locale; }

class StatusTime : public ::testing::TestWithParam<StatusTimeCase> {};

TEST_P(StatusTime, LongFormatWithoutTheZone)
{
    const QLocale locale(QString::fromLatin1(GetParam().locale));
    const QString format = StatusTimeFormat(locale);
    // 't' is the time zone letter of Qt's time formats. Locale features such as the dots in fi_FI
    // or the morning marker in ko_KR stay.
    EXPECT_FALSE(format.contains(u't')) << format.toStdString();
    EXPECT_EQ(locale.toString(QTime(6, 56, 1), format), QString::fromUtf8(GetParam().text)) << format.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Locales, StatusTime,
                         ::testing::Values(StatusTimeCase{"ja_JP", "6:56:01"}, StatusTimeCase{"C", "06:56:01"},
                                           StatusTimeCase{"en_US", "6:56:01 AM"},
                                           StatusTimeCase{"de_DE", "06:56:01"},
                                           StatusTimeCase{"zh_CN", "06:56:01"},
                                           StatusTimeCase{"fi_FI", "6.56.01"},
                                           StatusTimeCase{"ko_KR", "오전 6:56:01"}),
                         [](const ::testing::TestParamInfo<StatusTimeCase>& info) {
                             // The locale name becomes the test's suffix, for example
                             // Locales/StatusTime.LongFormatWithoutTheZone/ja_JP.
                             return std::string(info.param.locale);
                         });

TEST_F(StartUp, StatusLineShowsTheTimeWithoutAZone)
{
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    w->ShowStatus(QStringLiteral("書込成功"));
    // The Japanese locale is the default only around ShowStatus; the line it left must start with
    // h:mm:ss, then "> " and the text.
    QLocale::setDefault(QLocale::system());
    const QString line = find<QLineEdit>("Edit2")->text();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{1,2}:\\d\\d:\\d\\d> 書込成功$")).match(line).hasMatch())
        << line.toStdString();
}

} // namespace
