// The main window reaches the item editors and the channel table dialog only
// through the hooks that those forms fill: by item type on a double-click,
// all of them in order when the window is activated.
#include "MainFixture.h"

#include <QKeyEvent>
#include <QStringList>
#include <vector>

namespace {

class FormHooks : public MainFixture {
protected:
    // Records "show <editor> <index>" and "hide <editor>" for each editor.
    void recordEditors()
    {
        const std::pair<TItemEditorHooks*, QString> editors[] = {
            {&w->FormHooks.PoseEditor, "pose"},
            {&w->FormHooks.SettingEditor, "setting"},
            {&w->FormHooks.BranchEditor, "branch"},
            {&w->FormHooks.MixingEditor, "mixing"},
        };
        for (const auto& [hooks, name] : editors) {
            hooks->Show = [this, name = name](int32_t index) { calls << name + " " + QString::number(index); };
            hooks->Hide = [this, name = name] { calls << "hide " + name; };
        }
    }

    QStringList calls;
};

TEST_F(FormHooks, DoubleClickShowsTheEditorOfTheItemType)
{
    recordEditors();
    struct Row {
        TItemType type;
        const char* call;
    };
    const Row rows[] = {{itPose, "pose 1"},       {itSetting, "setting 1"}, {itBranch, "branch 1"},
                        {itMixing, "mixing 1"},   {itMotion, nullptr},      {itJump, nullptr},
                        {itOther, nullptr}};
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.type));
        w->Chart.ClearChart();
        addItem(100, 100, r.type);
        addItem(300, 100, r.type);
        calls.clear();
        doubleClick(310, 110);
        // The presses hide every editor first; the editor opens last.
        QStringList shown = calls;
        shown.removeIf([](const QString& c) { return c.startsWith("hide "); });
        EXPECT_EQ(shown, r.call ? QStringList{r.call} : QStringList{});
        if (r.call) {
            EXPECT_EQ(calls.last(), r.call);
        }
    }
}

// Every press, popup and chart key hides the editors before it acts; other
// keys leave them open.
TEST_F(FormHooks, PressesAndChartKeysHideTheEditorsFirst)
{
    recordEditors();
    addItem(100, 100);
    const QStringList hideAll = {"hide pose", "hide branch", "hide setting", "hide mixing"};
    const auto keyOnCanvas = [this](int key, Qt::KeyboardModifiers mods) {
        QKeyEvent e(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(canvas(), &e);
    };
    press(400, 300);
    release(400, 300);
    EXPECT_EQ(calls, hideAll);
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        bool hides;
    } keys[] = {{Qt::Key_Delete, Qt::NoModifier, true},   {Qt::Key_Escape, Qt::NoModifier, true},
                {Qt::Key_C, Qt::ControlModifier, true},   {Qt::Key_V, Qt::ControlModifier, true},
                {Qt::Key_A, Qt::NoModifier, false},       {Qt::Key_Delete, Qt::ShiftModifier, false}};
    for (const auto& k : keys) {
        calls.clear();
        keyOnCanvas(k.key, k.mods);
        EXPECT_EQ(calls, k.hides ? hideAll : QStringList{}) << k.key;
    }
}

TEST_F(FormHooks, DoubleClickWithoutEditorsDoesNothing)
{
    addItem(100, 100, itPose);
    doubleClick(110, 110);
    EXPECT_EQ(w->Chart.Items.size(), 1u);
}

TEST_F(FormHooks, ActivationHidesEveryEditorInOrder)
{
    recordEditors();
    w->Forms.FormDlg->show();
    w->Forms.InfoDlg->show();
    w->Forms.TableDlg->show();
    const uint64_t generation = w->Chart.Generation();
    w->FormActivate();
    EXPECT_EQ(calls, (QStringList{"hide pose", "hide branch", "hide setting", "hide mixing"}));
    EXPECT_FALSE(w->Forms.FormDlg->isVisible());
    EXPECT_FALSE(w->Forms.InfoDlg->isVisible());
    EXPECT_TRUE(w->Forms.TableDlg->isVisible());
    EXPECT_NE(w->Chart.Generation(), generation);
    w->Forms.TableDlg->hide();
}

TEST_F(FormHooks, ConversionEntryConvertsOnlyAfterOk)
{
    addItem(100, 100);
    TChartItem& item = w->Chart.Items[0];
    item.Selected = true;
    item.Prm.fill(0x4000);
    int opened = 0;
    bool ok = false;
    w->FormHooks.ConversionDialog = [&] {
        ++opened;
        return ok;
    };
    // The channel table's conversion texts: every position 100 further.
    w->Compiler.Hooks.ConversionTexts = [] { return QStringList(24, QStringLiteral("ADD(100)")); };
    w->PopupEntryChosen(w->MirMenu);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(w->Chart.Items[0].Prm[0], 0x4000);
    ok = true;
    w->PopupEntryChosen(w->MirMenu);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(w->Chart.Items[0].Prm[0], 0x4064);

    // Without a channel table dialog the entry does nothing.
    w->FormHooks.ConversionDialog.reset();
    w->Chart.Items[0].Prm.fill(0x4000);
    w->PopupEntryChosen(w->MirMenu);
    EXPECT_EQ(w->Chart.Items[0].Prm[0], 0x4000);
}

} // namespace
