// The main window's buttons reach the board flows, and while a flow runs
// (here: waiting in its slot chooser) the window's own chart commands do
// nothing.
#include "MainFixture.h"

#include "chart/TableDlg.h"
#include "main/BoardDialog.h"
#include "main/BoardFlows.h"
#include "main/Icons.h"
#include "main/FormDlg.h"
#include "main/WindowMessages.h"
#include "platform/Adapters.h"

#include <QAction>
#include <QKeyEvent>
#include <QPainter>
#include <QToolBar>
#include <QTreeWidget>

namespace {

class MainFlows : public MainFixture {};

TEST_F(MainFlows, CommandsWaitWhileAFlowRuns)
{
    addItem(100, 100);
    bool sawBusy = false;
    DialogScript script;
    script.expectModal([&](QDialog*) {
        sawBusy = w->FlowBusy();
        // No dialog may come from these: the script has none for them.
        w->OpenBtnClick();
        w->PopupEntryChosen(w->N22);
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(w->Qvd, &del);
        // A second flow is refused too.
        find<QToolButton>("MotWriteBtn")->click();
        return int(QDialog::Rejected);
    });
    find<QToolButton>("MotReadBtn")->click();
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(sawBusy);
    EXPECT_FALSE(w->FlowBusy());
    ASSERT_EQ(w->Chart.Items.size(), 1u);
    EXPECT_FALSE(w->Chart.Items[0].Selected);

    // After the flow the commands work again.
    w->PopupEntryChosen(w->N22);
    EXPECT_TRUE(w->Chart.Items[0].Selected);
}

TEST_F(MainFlows, SlotTableEraseAndTableButtonGoThroughTheFlows)
{
    ASSERT_NE(w->Forms.TableDlg, nullptr);
    DialogScript script;
    script.expectModal([](QDialog*) { return int(QDialog::Rejected); });
    w->Forms.TableDlg->MotDelBtnClick();
    EXPECT_TRUE(script.done());

    EXPECT_FALSE(w->Forms.TableDlg->isVisible());
    find<QToolButton>("TableBtn")->click();
    EXPECT_TRUE(w->Forms.TableDlg->isVisible());
    find<QToolButton>("TableBtn")->click();
    EXPECT_FALSE(w->Forms.TableDlg->isVisible());
}

// A registered board dialog gets its button before the table button, in the
// order of registration, with the look of the bar's other buttons; a click
// runs its flow, a held message waits for its end.
TEST_F(MainFlows, RegisteredBoardDialogsGetTheirButtonsBeforeTheTableButton)
{
    QStringList ran;
    const auto dialog = [&](const char* name, const char* hint, bool holds) {
        TBoardDialog d;
        d.ButtonName = QString::fromLatin1(name);
        d.Hint = QString::fromUtf8(hint);
        d.Glyph = [](QPainter& p) { p.fillRect(QRectF(2, 2, 12, 12), glyph::Green); };
        d.HoldsMessages = holds;
        d.Steps = {boardstep::Action(QStringLiteral("Show"), [&, name, holds] {
            ran << QString::fromLatin1(name);
            EXPECT_EQ(w->MessageServer->held(), holds) << name;
        })};
        return d;
    };
    ASSERT_TRUE(w->Flows->Register(dialog("FirstBtn", "一番目", true)));
    ASSERT_TRUE(w->Flows->Register(dialog("SecondBtn", "二番目", false)));

    QStringList bar;
    for (QAction* a : w->ToolsMenu->actions())
        if (QWidget* b = w->ToolsMenu->widgetForAction(a)) bar << b->objectName();
    EXPECT_EQ(bar, (QStringList{"FirstBtn", "SecondBtn", "TableBtn"}));
    auto* first = find<QToolButton>("FirstBtn");
    auto* table = find<QToolButton>("TableBtn");
    EXPECT_EQ(first->toolTip(), QStringLiteral("一番目"));
    EXPECT_EQ(first->size(), table->size());
    EXPECT_EQ(first->iconSize(), table->iconSize());
    EXPECT_EQ(first->autoRaise(), table->autoRaise());
    EXPECT_EQ(first->focusPolicy(), table->focusPolicy());
    EXPECT_EQ(first->icon().pixmap(QSize(16, 16)).toImage().pixelColor(8, 8), glyph::Green);

    find<QToolButton>("SecondBtn")->click();
    first->click();
    EXPECT_EQ(ran, (QStringList{"SecondBtn", "FirstBtn"}));
    EXPECT_FALSE(w->MessageServer->held());
}

} // namespace

namespace {

TEST_F(MainFlows, DisplaySettingsDialogReachesTheWindow)
{
    TFormDlg* d = w->Forms.FormDlg;
    ASSERT_NE(d, nullptr);
    d->Hooks.setGrid(8, 6);
    EXPECT_EQ(d->Hooks.grid(), QSize(8, 6));
    EXPECT_EQ(w->Canvas.HalfGridH, 3);
    d->Hooks.setCanvasSize(700, 500);
    EXPECT_EQ(d->Hooks.canvasSize(), QSize(700, 500));
    EXPECT_TRUE(d->Hooks.barVisible(TToolBarId::PartsMenu));
    d->Hooks.setBarVisible(TToolBarId::PartsMenu, false);
    EXPECT_TRUE(find<QToolBar>("PartsMenu")->isHidden());
    EXPECT_FALSE(d->Hooks.barVisible(TToolBarId::PartsMenu));

    // The settings button runs the dialog and returns to the select tool.
    clickTool("SetItem1Btn");
    DialogScript script;
    script.expectModal([d](QDialog* shown) {
        EXPECT_EQ(shown, d);
        return int(QDialog::Rejected);
    });
    find<QToolButton>("FormBtn")->click();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(w->Canvas.ToolMode, TToolMode::tmSelect);
}

} // namespace

namespace {

TEST_F(MainFlows, WindowMessageServerListensFromCreation)
{
    ASSERT_NE(w->MessageServer, nullptr);
    ASSERT_TRUE(w->MessageServer->listening());
    w->SetCommPortIndex(5);
    // WM_APP+1 with LParam 0 chooses "OFF".
    ASSERT_EQ(wm::postWindowMessage(wm::WM_APP_SELECT_PORT, 0, 0, w->MessageServer->path()), 0);
    for (int i = 0; i < 200 && w->CommPort->currentIndex() != 0; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(w->CommPort->currentIndex(), 0);
}

} // namespace
