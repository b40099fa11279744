// The chart drawing checked at chosen pixels of the painter's image of a
// bare chart document; the last cases show it on the main window's canvas.
#include "CanvasFixture.h"
#include "MainFixture.h"

#include "platform/Colors.h"

#include <QCheckBox>
#include <limits>

namespace {

QColor px(const QImage& im, int x, int y) { return im.pixelColor(x, y); }

TEST(ChartGeometry, ArrowHeadPointsOfAxisSegments)
{
    struct Row {
        TPoint64 s, e, tip, p1, p2;
    };
    const Row rows[] = {
        {{0, 0}, {20, 0}, {14, 0}, {5, 5}, {5, -5}},
        {{0, 0}, {0, -20}, {0, -14}, {5, -5}, {-5, -5}},
        {{0, 0}, {0, 20}, {0, 14}, {-5, 5}, {5, 5}},
        {{20, 0}, {0, 0}, {6, 0}, {15, -5}, {15, 5}},
    };
    for (const Row& r : rows) {
        const TArrowHead h = ArrowHeadPoints(r.s, r.e);
        EXPECT_EQ(h.tip, r.tip) << r.e.x << "," << r.e.y;
        EXPECT_EQ(h.p1, r.p1) << r.e.x << "," << r.e.y;
        EXPECT_EQ(h.p2, r.p2) << r.e.x << "," << r.e.y;
    }
}

TEST(ChartGeometry, SegmentAngleQuadrants)
{
    const float pi = 3.14159265f;
    EXPECT_FLOAT_EQ(SegmentAngle({0, 0}, {0, 0}), -1.0f);
    EXPECT_FLOAT_EQ(SegmentAngle({0, 0}, {0, 5}), pi / 2);
    EXPECT_FLOAT_EQ(SegmentAngle({0, 0}, {0, -5}), 3 * pi / 2);
    EXPECT_FLOAT_EQ(SegmentAngle({0, 0}, {-5, 0}), pi);
    EXPECT_FLOAT_EQ(SegmentAngle({0, 0}, {5, 5}), pi / 4);
    EXPECT_FLOAT_EQ(SegmentAngle({0, 0}, {-5, 5}), 3 * pi / 4);
    EXPECT_FLOAT_EQ(SegmentAngle({0, 0}, {-5, -5}), 5 * pi / 4);
    EXPECT_FLOAT_EQ(SegmentAngle({0, 0}, {5, -5}), 7 * pi / 4);
    // Ends far apart near the 32-bit limits stay exact in 64 bits.
    EXPECT_FLOAT_EQ(SegmentAngle({INT32_MIN, 0}, {INT32_MAX, 0}), 0.0f);
}

TEST(ChartGeometry, ContrastTextColour)
{
    EXPECT_EQ(ContrastTextColor(0xFFFFFF), 0x000000);
    EXPECT_EQ(ContrastTextColor(0x800000), 0xFFFFFF);  // navy, L = 15
    EXPECT_EQ(ContrastTextColor(0x808080), 0xFFFFFF);  // L = 128
    EXPECT_EQ(ContrastTextColor(0x818181), 0x000000);
    // The button-face system colour is resolved first (light in every
    // ordinary palette).
    EXPECT_EQ(ContrastTextColor(plat::clBtnFace),
              plat::colorFromTColor(plat::clBtnFace).lightness() > 128 ? 0x000000 : 0xFFFFFF);
}

class ChartDrawing : public CanvasFixture {
protected:
    // The chart and the editor's marks as the painter draws them on a
    // canvas of the default size.
    QImage draw() const
    {
        const TEditorMarks marks = Canvas.Marks();
        TChartPainter painter(Chart, marks, palette());
        return painter.Render(DefaultCanvasWidth, DefaultCanvasHeight);
    }
};

TEST_F(ChartDrawing, EmptyChartIsWindowColourOnly)
{
    const QImage im = draw();
    ASSERT_EQ(im.size(), QSize(640, 480));
    const QColor bg = plat::colorFromTColor(plat::clWindow, palette());
    for (int y = 0; y < im.height(); y += 7)
        for (int x = 0; x < im.width(); x += 7) ASSERT_EQ(px(im, x, y), bg) << x << "," << y;
}

TEST_F(ChartDrawing, LinkArrowHeadPointsToFinalInOriginColour)
{
    // Centres (125, 115) and (325, 115): one arrowhead at (225, 115).
    addItem(100, 100, itPose, plat::clRed);
    addItem(300, 100);
    addLink(0, 1);
    const QImage im = draw();
    const QColor grey(0x80, 0x80, 0x80);
    EXPECT_EQ(px(im, 229, 115), grey);           // tip, outlined in the link colour
    EXPECT_EQ(px(im, 222, 115), QColor(Qt::red)); // inside: the origin item's colour
    EXPECT_EQ(px(im, 220, 119), grey);            // corner P1 (220, 120) side
    EXPECT_NE(px(im, 229, 113), grey);            // beside the tip: background
    EXPECT_EQ(px(im, 180, 115), grey);            // the line itself
    EXPECT_EQ(px(im, 140, 115), QColor(Qt::red)); // hidden under the item box
}

TEST_F(ChartDrawing, SelectedLinkShowsBendSquaresAndHighlightArrows)
{
    addItem(100, 100);
    addItem(300, 100);
    addLink(0, 1, {{200, 300}, {300, 300}});
    Chart.Links[0].Selected = true;
    const QImage im = draw();
    const QColor hl = plat::colorFromTColor(plat::clHighlight, palette());
    // The square around (200, 300): outline at x 198 and 202, white inside.
    EXPECT_EQ(px(im, 198, 298), hl);
    EXPECT_EQ(px(im, 202, 302), hl);
    EXPECT_EQ(px(im, 201, 299), QColor(Qt::white));
    EXPECT_NE(px(im, 203, 303), hl);
    // Three segments, three arrowheads; the middle one at (250, 300).
    EXPECT_EQ(px(im, 247, 300), hl);
    const QColor bg = plat::colorFromTColor(plat::clWindow, palette());
    EXPECT_EQ(px(im, 256, 297), bg);
}

TEST_F(ChartDrawing, DottedBranchLink)
{
    addItem(100, 100);
    addItem(100, 300);
    addLink(0, 1, {}, lkBranch);
    const QImage im = draw();
    int on = 0, off = 0;
    for (int y = 140; y < 190; ++y) (px(im, 125, y) == QColor(0x80, 0x80, 0x80) ? on : off)++;
    EXPECT_GT(on, 15);
    EXPECT_GT(off, 15);
}

TEST_F(ChartDrawing, TextColourOnDarkAndLightItems)
{
    const int navy = addItem(100, 100, itPose, plat::clNavy);
    const int white = addItem(300, 100, itPose, plat::clWhite);
    Chart.Items[size_t(navy)].Name = "NAVY";
    Chart.Items[size_t(white)].Name = "WHITE";
    const QImage im = draw();
    // Pixels close to a colour (the text may be antialiased).
    const auto count = [&](int left, const QColor& c) {
        int n = 0;
        for (int y = 105; y < 125; ++y)
            for (int x = left + 5; x < left + 45; ++x) {
                const QColor p = px(im, x, y);
                n += std::abs(p.red() - c.red()) < 40 && std::abs(p.green() - c.green()) < 40
                        && std::abs(p.blue() - c.blue()) < 40
                    ? 1
                    : 0;
            }
        return n;
    };
    EXPECT_GT(count(100, Qt::white), 5);
    EXPECT_EQ(count(300, Qt::white) > 0, true);  // the fill
    EXPECT_GT(count(300, Qt::black), 5);
    EXPECT_EQ(count(100, Qt::black), 0);
}

TEST_F(ChartDrawing, MotionItemsSquareOthersRounded)
{
    addItem(100, 100, itMotion);
    addItem(300, 100, itPose);
    const QImage im = draw();
    EXPECT_EQ(px(im, 100, 100), QColor(Qt::black));
    EXPECT_EQ(px(im, 149, 129), QColor(Qt::black));
    EXPECT_NE(px(im, 150, 130), QColor(Qt::black));  // right and bottom edges excluded
    EXPECT_NE(px(im, 300, 100), QColor(Qt::black));  // rounded corner
    EXPECT_EQ(px(im, 325, 100), QColor(Qt::black));
}

TEST_F(ChartDrawing, SelectedItemsFillAndStartFlag)
{
    addItem(100, 100);
    addItem(300, 100);
    Chart.Items[1].Selected = true;
    Chart.Start = 0;
    QImage im = draw();
    const QColor hl = plat::colorFromTColor(plat::clHighlight, palette());
    EXPECT_EQ(px(im, 305, 125), hl);
    EXPECT_EQ(px(im, 105, 125), QColor(Qt::white));
    // The flag: red triangle left of the pole, the pole 8 pixels into the item.
    EXPECT_EQ(px(im, 106, 93), QColor(Qt::red));
    EXPECT_EQ(px(im, 110, 107), QColor(Qt::black));
    EXPECT_NE(px(im, 110, 108), QColor(Qt::black));
    Chart.Items[0].Selected = true;
    im = draw();
    EXPECT_EQ(px(im, 106, 93), hl);
}

TEST_F(ChartDrawing, RubberBandAndWire)
{
    press(50, 50);
    drag(150, 100);
    QImage im = picture();
    int dots = 0;
    for (int x = 50; x < 150; ++x) dots += px(im, x, 50) == QColor(Qt::black) ? 1 : 0;
    EXPECT_GT(dots, 30);
    EXPECT_LT(dots, 70);
    release(150, 100);

    addItem(300, 300);
    Canvas.MenuClick(TToolMode::tmMainWire);
    press(310, 310);   // origin centre (325, 315)
    press(400, 315);   // a bend point
    hover(400, 400);   // the rubber end
    im = picture();
    EXPECT_EQ(px(im, 360, 315), QColor(Qt::red));
    EXPECT_EQ(px(im, 400, 360), QColor(Qt::red));
}

TEST_F(ChartDrawing, UnconnectedLinksAndBadStartDrawNothing)
{
    addItem(100, 100);
    addLink(0, -1, {{300, 300}});
    addLink(7, 0);
    Chart.Start = 5;
    const QImage im = draw();
    const QColor bg = plat::colorFromTColor(plat::clWindow, palette());
    EXPECT_EQ(px(im, 200, 200), bg);
    EXPECT_EQ(px(im, 300, 300), bg);
}

TEST_F(ChartDrawing, ExtremeItemsAreClippedNotOverflowed)
{
    const int32_t big = std::numeric_limits<int32_t>::max();
    const int a = addItem(-10, -10, itPose, plat::clRed);
    Chart.Items[size_t(a)].Width = big;
    Chart.Items[size_t(a)].Height = big;
    Chart.Items[size_t(a)].Name = "HUGE";
    const int b = addItem(big - 5, big - 5);
    addLink(a, b, {{std::numeric_limits<int32_t>::min(), 0}});
    Chart.Start = b;
    const QImage im = draw();
    EXPECT_EQ(px(im, 320, 240), QColor(Qt::red));  // inside the huge item
}

// ---- On the main window's canvas ----

using WindowCanvas = MainFixture;

TEST_F(WindowCanvas, CanvasSizeIsBounded)
{
    w->SetCanvasSize(100000, 0);
    EXPECT_EQ(w->CanvasWidth(), MaxCanvasSize);
    EXPECT_EQ(w->CanvasHeight(), 1);
    w->SetCanvasSize(800, 600);
    w->RedrawChart();
    EXPECT_EQ(w->CanvasImage().size(), QSize(800, 600));
}

TEST_F(WindowCanvas, ShowsTheChartAsThePainterDrawsItAfterEveryChange)
{
    addItem(100, 100, itPose, plat::clRed);
    addItem(300, 100);
    addLink(0, 1);
    const auto painted = [&] {
        const TEditorMarks marks = w->Canvas.Marks();
        TChartPainter painter(w->Chart, marks, w->palette());
        return painter.Render(w->CanvasWidth(), w->CanvasHeight());
    };
    const QImage before = w->CanvasImage();
    EXPECT_EQ(before, painted());
    // A document operation tells the canvas by itself: no redraw by hand.
    w->Chart.ReverseLink(0);
    EXPECT_NE(w->CanvasImage(), before);
    EXPECT_EQ(w->CanvasImage(), painted());
    // A direct edit of the fields, then the change notice.
    w->Chart.Items[1].Selected = true;
    w->Chart.Changed();
    EXPECT_EQ(w->CanvasImage(), painted());
    EXPECT_EQ(w->CanvasImage().pixelColor(305, 125), plat::colorFromTColor(plat::clHighlight, w->palette()));
}

} // namespace
