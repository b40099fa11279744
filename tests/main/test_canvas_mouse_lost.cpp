// The canvas losing the mouse: a modal window that opens while a button is
// held on the canvas takes the release, so the rubber band or the wire in
// progress of that press ends there, and nothing is left drawn.
#include "MainFixture.h"

#include <QCoreApplication>
#include <QDialog>

namespace {

class CanvasMouseLost : public MainFixture {
protected:
    void SetUp() override
    {
        MainFixture::SetUp();
        w->show();
        QCoreApplication::processEvents();
    }
    // A modal window shown and closed again, as a dialog the user answers.
    static void showModal(QDialog& dialog)
    {
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        QCoreApplication::processEvents();
        dialog.hide();
        QCoreApplication::processEvents();
    }
    // The colour the canvas picture has at (x, y).
    QRgb pixel(int x, int y) const { return w->CanvasImage().pixel(x, y); }
};

TEST_F(CanvasMouseLost, DoubleClickThatOpensTheDataDialogLeavesNoBand)
{
    const QRgb background = pixel(300, 300);
    DialogScript script;
    script.expectModal([](QDialog* d) {
        showModal(*d);
        return int(QDialog::Rejected);
    });
    // Press, release, double-click; the last release goes to the dialog.
    click(100, 100);
    mouse(QEvent::MouseButtonDblClick, 100, 100, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(script.done());
    EXPECT_FALSE(w->Canvas.BandActive);
    EXPECT_EQ(pixel(100, 100), background) << "no dot where the band began";
    // The next press and drag start a band as always.
    press(50, 50);
    drag(90, 90);
    EXPECT_TRUE(w->Canvas.BandActive);
    release(90, 90);
}

TEST_F(CanvasMouseLost, ModalWindowDuringADragEndsTheBand)
{
    const int item = addItem(200, 200);
    press(150, 150);
    drag(260, 260);
    ASSERT_TRUE(w->Canvas.BandActive);
    QDialog dialog;
    showModal(dialog);
    EXPECT_FALSE(w->Canvas.BandActive);
    // What the band caught stays selected.
    EXPECT_TRUE(w->Chart.Items[size_t(item)].Selected);
}

TEST_F(CanvasMouseLost, WireOfTheHeldPressIsDroppedAndTheToolStays)
{
    addItem(100, 100);
    clickTool("Link1Btn");
    press(120, 110);
    ASSERT_EQ(w->Canvas.WireOrigin, 0);
    QDialog dialog;
    showModal(dialog);
    EXPECT_EQ(w->Canvas.WireOrigin, -1);
    EXPECT_TRUE(w->Canvas.WirePoints.empty());
    EXPECT_TRUE(w->Canvas.Wiring);
    EXPECT_EQ(w->Canvas.ToolMode, TToolMode::tmMainWire);
}

TEST_F(CanvasMouseLost, NothingHeldNothingLost)
{
    // A wire lives from click to click: a dialog between two clicks leaves it.
    addItem(100, 100);
    clickTool("Link1Btn");
    click(120, 110);
    hover(200, 200);
    QDialog dialog;
    showModal(dialog);
    EXPECT_EQ(w->Canvas.WireOrigin, 0);
    EXPECT_EQ(w->Canvas.WirePoints.size(), 1u);
}

} // namespace
