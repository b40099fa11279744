/*
 * Tests the settings dialog against hooks that the fixture points at its own fields. Activation
 * copies canvas size, grid, toolbar visibility and file association into the controls, and
 * ReWriteBtn writes them back when the canvas size passes. The fixture's setGrid raises each side
 * to at least 2, so a grid of 1 coming back as 2 shows that floor and not the dialog's.
 */
#include "DialogScript.h"
#include "main/FormDlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {
struct FormDlgTest : ::testing::Test {
    TFormDlg dlg;
    QSize canvas{640, 480}, grid{5, 5};
    std::array<bool, 4> bars{true, true, true, true};
    int associations = 0;
    bool associated = false;
    // Each hook reads or writes one fixture member, so the tests observe the dialog's effects
    // through those members.
    void SetUp() override
    {
        auto& h = dlg.Hooks;
        h.canvasSize = [this] { return canvas; };
        h.setCanvasSize = [this](int32_t w, int32_t hh) { canvas = QSize(w, hh); };
        h.grid = [this] { return grid; };
        h.setGrid = [this](int32_t w, int32_t hh) { grid = QSize(qMax(w, 2), qMax(hh, 2)); };
        h.barVisible = [this](TToolBarId b) { return bars[size_t(b)]; };
        h.setBarVisible = [this](TToolBarId b, bool v) { bars[size_t(b)] = v; };
        h.isFileAssociated = [this] { return associated; };
        h.setFileAssociation = [this](bool on) { associated = on; ++associations; };
    }
    // Activates first so the controls start from the fixture's state, then overrides the four
    // edits and unchecks ViewCmdMenu, which maps to bars[0].
    void fill(const char* w, const char* h, const char* gx, const char* gy)
    {
        dlg.FormActivate();
        dlg.FormWidth->setText(w);
        dlg.FormHeight->setText(h);
        dlg.GridX->setText(gx);
        dlg.GridY->setText(gy);
        dlg.ViewCmdMenu->setChecked(false);
    }
};
} // namespace

TEST_F(FormDlgTest, ActivateShowsTheWindowState)
{
    bars = {true, false, true, false};
    associated = true;
    dlg.FormActivate();
    EXPECT_EQ(dlg.FormWidth->text(), "640");
    EXPECT_EQ(dlg.GridY->text(), "5");
    EXPECT_TRUE(dlg.FileIcon->isChecked());
    // With bars {true, false, true, false}, ViewCmdMenu shows position 0 and ViewPartMenu position
    // 1.
    EXPECT_TRUE(dlg.ViewCmdMenu->isChecked());
    EXPECT_FALSE(dlg.ViewPartMenu->isChecked());
    EXPECT_EQ(dlg.ViewCmdMenu->text(), QStringLiteral("ツールメニュー"));
    EXPECT_EQ(dlg.ViewToolMenu->text(), QStringLiteral("コマンドメニュー"));
}

TEST_F(FormDlgTest, ApplyRules)
{
    // A width or height below 100 or not numeric leaves canvas, grid, bars and association
    // untouched: 99 fails, 100 passes. A non-numeric grid side keeps its old value while the rest
    // applies. The dialog is accepted in every case.
    const struct {
        const char *w, *h, *gx, *gy;
        QSize canvas, grid;
        bool applied;
    } cases[] = {
        {"99", "600", "10", "10", {640, 480}, {5, 5}, false},
        {"abc", "600", "10", "10", {640, 480}, {5, 5}, false},
        {"800", "99", "10", "10", {640, 480}, {5, 5}, false},
        {"800", "600", "abc", "10", {800, 600}, {5, 10}, true},
        {"100", "100", "1", "7", {100, 100}, {2, 7}, true},
    };
    for (const auto& c : cases) {
        canvas = {640, 480};
        grid = {5, 5};
        bars = {true, true, true, true};
        associations = 0;
        fill(c.w, c.h, c.gx, c.gy);
        dlg.ReWriteBtn->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(canvas, c.canvas) << c.w << "x" << c.h;
        EXPECT_EQ(grid, c.grid) << c.gx;
        // bars[0] turns false only when the press applied, because fill unchecked ViewCmdMenu.
        EXPECT_EQ(bars[0], !c.applied);
        // The association hook is called once per applied press, whatever the checkbox holds.
        EXPECT_EQ(associations, c.applied ? 1 : 0);
    }
}

TEST_F(FormDlgTest, ExecuteRefreshesThenRunsModal)
{
    DialogScript script;
    // Execute refreshes the controls before the modal run, so FormWidth already shows 640;
    // checking FileIcon and pressing ReWriteBtn inside it sets the association.
    script.expectModal([](QDialog* d) {
        EXPECT_EQ(d->findChild<QLineEdit*>("FormWidth")->text(), "640");
        d->findChild<QCheckBox*>("FileIcon")->setChecked(true);
        d->findChild<QPushButton*>("ReWriteBtn")->click();
        return int(QDialog::Accepted);
    });
    dlg.Execute();
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(associated);
}
