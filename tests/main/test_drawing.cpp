// The chart drawing checked at chosen pixels of the painter's image of a
// bare chart document; the last cases show it on the main window's canvas.
#include "CanvasFixture.h"
#include "MainFixture.h"

#include "platform/Colors.h"

#include "chart/ChartFile.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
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

// Boxes and arrowheads of one size, colour and direction repeat across a
// chart, and each may be drawn once and copied: every copy must show what
// the painter draws in place, in the colours of the shape it stands for.
TEST_F(ChartDrawing, RepeatedShapesShowWhatThePainterDrawsInPlace)
{
    const QColor hl = plat::colorFromTColor(plat::clHighlight, palette());
    const QColor bg = plat::colorFromTColor(plat::clWindow, palette());
    const QColor grey(0x80, 0x80, 0x80);
    struct Box {
        int x, y, w, h;
    };
    // Widths and heights from the smallest rounded box to one too large to
    // keep, each size twice in other colours.
    const std::vector<Box> boxes = {{20, 20, 2, 2},     {40, 20, 2, 2},    {60, 20, 3, 7},    {80, 20, 3, 7},
                                    {100, 20, 11, 10},  {130, 20, 11, 10}, {160, 20, 50, 30}, {230, 20, 50, 30},
                                    {20, 70, 120, 45},  {160, 70, 120, 45}, {20, 130, 560, 40}};
    const int32_t colours[] = {plat::clRed, plat::clWhite, plat::clNavy};
    for (int round = 0; round < 2; ++round) {
        Chart.ClearChart();
        for (size_t i = 0; i < boxes.size(); ++i) {
            const int k = addItem(boxes[i].x, boxes[i].y, itPose, colours[(i + size_t(round)) % 3]);
            Chart.Items[size_t(k)].Width = boxes[i].w;
            Chart.Items[size_t(k)].Height = boxes[i].h;
            Chart.Items[size_t(k)].Selected = (i + size_t(round)) % 4 == 3;
        }
        // Links from two origins of other colours fanning out in 16
        // directions around (320, 330) each; only their arrowheads are
        // checked.
        const int red = addItem(295, 315, itMotion, plat::clRed);
        const int white = addItem(295, 315, itMotion, plat::clWhite);
        for (int d = 0; d < 16; ++d) {
            const double a = d * 3.14159265358979 / 8;
            const int end = addItem(295 + int(std::lround(130 * std::cos(a))), 315 + int(std::lround(130 * std::sin(a))),
                                    itMotion);
            addLink(d % 2 == round ? red : white, end);
            Chart.Links.back().Selected = d % 5 == 4;
        }
        const QImage im = draw();

        QImage expected(im.size(), QImage::Format_RGB32);
        expected.fill(bg);
        QPainter p(&expected);
        QPen pen(Qt::black, 0);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        for (size_t i = 0; i < boxes.size(); ++i) {
            const TChartItem& it = Chart.Items[i];
            p.setBrush(it.Selected ? hl : ColorOf(it.Color));
            p.drawRoundedRect(QRectF(it.Left, it.Top, it.Width - 1, it.Height - 1), 5, 5);
        }
        p.end();
        for (size_t i = 0; i < boxes.size(); ++i) {
            const QRect area = QRect(boxes[i].x - 3, boxes[i].y - 3, boxes[i].w + 6, boxes[i].h + 6) & im.rect();
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    ASSERT_EQ(px(im, x, y), px(expected, x, y))
                        << "round " << round << " box " << i << " at " << x << "," << y;
        }

        for (const TChartLink& link : Chart.Links) {
            const TChartItem& origin = Chart.Items[size_t(link.Origin)];
            const TArrowHead h = ArrowHeadPoints(ItemCentre(origin), ItemCentre(Chart.Items[size_t(link.Final)]));
            const QPoint pts[3] = {QPoint(int(h.p1.x), int(h.p1.y)), QPoint(int(h.p2.x), int(h.p2.y)),
                                   QPoint(int(h.tip.x), int(h.tip.y))};
            QImage head(im.size(), QImage::Format_ARGB32_Premultiplied);
            head.fill(Qt::transparent);
            QPainter hp(&head);
            QPen hpen(link.Selected ? hl : grey, 0);
            hpen.setCapStyle(Qt::FlatCap);
            hp.setPen(hpen);
            hp.setBrush(link.Selected ? hl : ColorOf(origin.Color));
            hp.drawPolygon(pts, 3);
            hp.end();
            // Where the arrowhead is drawn the picture shows it; around it,
            // only the line or the background.
            const QRect area = QPolygon({pts[0], pts[1], pts[2]}).boundingRect().adjusted(-2, -2, 2, 2);
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QColor shown = px(im, x, y);
                    if (qAlpha(head.pixel(x, y)) != 0)
                        ASSERT_EQ(shown, head.pixelColor(x, y)) << "round " << round << " at " << x << "," << y;
                    else
                        ASSERT_TRUE(shown == bg || shown == grey || shown == hl)
                            << "round " << round << " at " << x << "," << y;
                }
        }
    }
}

// ---- Part of the canvas ----

// A chart whose shapes cross the edges of the part (200, 150) - (500, 350)
// of an 800 x 600 canvas: items, lines at every slope, dotted and solid,
// arrowheads, bend squares, the start flag, the rubber band and the wire.
class PartOfTheCanvas : public CanvasFixture, public ::testing::WithParamInterface<std::pair<const char*, QRect>> {
protected:
    static constexpr QSize canvasSize{800, 600};

    void SetUp() override
    {
        const int left = addItem(180, 200, itPose, plat::clRed);  // across the left edge
        Chart.Items[size_t(left)].Name = "LEFT";
        const int top = addItem(300, 135, itMotion, plat::clNavy);  // across the top edge
        Chart.Items[size_t(top)].Name = "TOP";
        const int corner = addItem(480, 335, itBranch);  // across the bottom-right corner
        Chart.Items[size_t(corner)].Selected = true;
        Chart.Items[size_t(corner)].Name = "CORNER";
        const int far = addItem(60, 470, itSetting, plat::clLime);
        const int inside = addItem(330, 260);
        Chart.Items[size_t(inside)].Name = "INSIDE";
        addLink(far, inside);                               // a diagonal into the part
        addLink(inside, left, {{-3000, 151}}, lkBranch);     // dotted, from far outside the canvas
        const int sel = addLink(top, corner, {{501, 300}, {437, 349}});  // squares on the edges
        Chart.Links[size_t(sel)].Selected = true;
        addLink(corner, far, {{799, 2}}, lkBranch);
        addLink(far, top, {{203, 351}});                    // an arrowhead on the bottom edge
        Chart.Start = inside;
        Chart.Items[size_t(inside)].Top = 160;              // the flag across the top edge
        Canvas.BandActive = true;
        Canvas.PressPoint = QPoint(150, 97);
        Canvas.DragPoint = QPoint(467, 512);
        Canvas.Wiring = true;
        Canvas.WirePoints = {{-40, 333}, {321, 149}, {1000, 360}};
    }

    QImage render(const QRect& area) const
    {
        const TEditorMarks marks = Canvas.Marks();
        TChartPainter painter(Chart, marks, palette());
        return painter.Render(area);
    }
};

TEST_P(PartOfTheCanvas, ShowsWhatThePictureOfTheWholeCanvasShows)
{
    const QRect shown = GetParam().second;
    const QRect canvas(QPoint(0, 0), canvasSize);
    const QImage whole = render(canvas);
    const QImage part = render(shown);
    const QRect area = shown;
    ASSERT_EQ(part.size(), area.size());
    int differing = 0;
    for (int y = shown.top(); y <= shown.bottom(); ++y)
        for (int x = shown.left(); x <= shown.right(); ++x)
            if (part.pixel(x - area.left(), y - area.top()) != whole.pixel(x, y) && differing++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y;
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, PartOfTheCanvas,
    ::testing::Values(std::pair{"Middle", QRect(200, 150, 300, 200)}, std::pair{"OddOffsets", QRect(213, 141, 277, 203)},
                      std::pair{"ShiftedByOne", QRect(201, 151, 300, 200)}, std::pair{"TopLeftCorner", QRect(0, 0, 310, 190)},
                      std::pair{"BottomRightCorner", QRect(470, 390, 330, 210)}, std::pair{"OnePixelOnALine", QRect(321, 149, 1, 1)},
                      std::pair{"ThinStripAcrossEverything", QRect(0, 300, 800, 3)}),
    [](const auto& info) { return std::string(info.param.first); });

TEST_F(ChartDrawing, RedrawKeepsTheImage)
{
    addItem(100, 100, itPose, plat::clRed);
    addItem(300, 100);
    addLink(0, 1);
    QImage image(320, 200, QImage::Format_RGB32);
    const uchar* memory = image.constBits();
    const TEditorMarks marks = Canvas.Marks();
    TChartPainter painter(Chart, marks, palette());
    painter.Render(image, QPoint(90, 20));
    EXPECT_EQ(image.constBits(), memory);
    EXPECT_EQ(image, painter.Render(QRect(90, 20, 320, 200)));
    EXPECT_EQ(image.pixelColor(180 - 90, 115 - 20), QColor(0x80, 0x80, 0x80));  // the link
}

// ---- On the main window's canvas ----

class WindowCanvas : public MainFixture {
protected:
    // The window as the user sees it, its canvas laid out in the scroll box.
    void showWindow()
    {
        w->show();
        const QWidget* view = w->ScrollBox1->viewport();
        waitUntil([&] { return w->isVisible() && view->width() >= 200; });
        ASSERT_GE(view->width(), 200);
    }
    // Runs the event loop until done, for at most a generous deadline.
    static void waitUntil(const std::function<bool()>& done)
    {
        QDeadlineTimer deadline(30000);
        while (!done() && !deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QImage painted(const QRect& area) const
    {
        const TEditorMarks marks = w->Canvas.Marks();
        TChartPainter painter(w->Chart, marks, w->palette());
        return painter.Render(area);
    }
};

TEST_F(WindowCanvas, CanvasSizeIsBounded)
{
    w->SetCanvasSize(100000, 0);
    EXPECT_EQ(w->CanvasWidth(), MaxCanvasSize);
    EXPECT_EQ(w->CanvasHeight(), 1);
    w->SetCanvasSize(800, 600);
    EXPECT_EQ(w->CanvasWidth(), 800);
    EXPECT_EQ(w->CanvasHeight(), 600);
}

TEST_F(WindowCanvas, ShowsTheChartAsThePainterDrawsItAfterEveryChange)
{
    showWindow();
    addItem(100, 100, itPose, plat::clRed);
    addItem(300, 100);
    addLink(0, 1);
    // The picture covers what the scroll box shows and the border beyond it.
    const QRect area = w->Image1->pictureArea();
    const int border = TCanvasWidget::ScrollBorder;
    EXPECT_TRUE(area.contains(w->Image1->visibleArea()));
    EXPECT_EQ(area.size(), (w->ScrollBox1->viewport()->size() + QSize(2 * border, 2 * border)).boundedTo(QSize(640, 480)));
    const QImage before = w->CanvasImage();
    EXPECT_EQ(before, painted(area));
    // A document operation tells the canvas by itself: no redraw by hand.
    w->Chart.ReverseLink(0);
    EXPECT_NE(w->CanvasImage(), before);
    EXPECT_EQ(w->CanvasImage(), painted(area));
    // A direct edit of the fields, then the change notice.
    w->Chart.Items[1].Selected = true;
    w->Chart.Changed();
    EXPECT_EQ(w->CanvasImage(), painted(area));
    EXPECT_EQ(w->CanvasImage().pixelColor(QPoint(305, 125) - area.topLeft()),
              plat::colorFromTColor(plat::clHighlight, w->palette()));
}

// A chart spread over a canvas larger than the window, items crossing every
// scroll position tried below.
void spreadChart(TChartDocument& doc, int width, int height)
{
    const int columns = 12, rows = 12;
    for (int i = 0; i < columns * rows; ++i) {
        const int k = doc.NewItem((width - 60) * (i % columns) / (columns - 1), 10 + (height - 60) * (i / columns) / (rows - 1),
                                  i % 4 == 3 ? itBranch : itPose);
        doc.Items[size_t(k)].Name = QStringLiteral("ポーズ%1").arg(i);
        doc.Items[size_t(k)].Color = i % 3 == 0 ? plat::clNavy : plat::clYellow;
        doc.Items[size_t(k)].Selected = i % 5 == 0;
    }
    const int first = doc.AppendLinks(columns * rows - 1);
    for (int k = 0; k + 1 < columns * rows; ++k) {
        TChartLink& l = doc.Links[size_t(first + k)];
        l.Origin = k;
        l.Final = (k * 7 + 5) % (columns * rows);  // long diagonals across the canvas
        l.Kind = k % 3 == 0 ? lkBranch : lkMain;
        if (k % 4 == 0) l.Points = {{width / 2 + k, height / 3}};
    }
    doc.Start = 0;
}

class ScrolledCanvas : public WindowCanvas, public ::testing::WithParamInterface<std::pair<const char*, QPoint>> {};

// What the window shows of the canvas at a scroll position is the picture of
// the whole canvas there.
TEST_P(ScrolledCanvas, ShowsThePictureOfTheWholeCanvas)
{
    const QSize canvas(1900, 1500);
    w->SetCanvasSize(canvas.width(), canvas.height());
    spreadChart(w->Chart, canvas.width(), canvas.height());
    showWindow();
    const QImage whole = painted(QRect(QPoint(0, 0), canvas));
    const QPoint scroll = GetParam().second;
    w->ScrollBox1->horizontalScrollBar()->setValue(scroll.x());
    w->ScrollBox1->verticalScrollBar()->setValue(scroll.y());
    const QRect shown = w->Image1->visibleArea();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.topLeft(), QPoint(w->ScrollBox1->horizontalScrollBar()->value(),
                                      w->ScrollBox1->verticalScrollBar()->value()));
    // The widget paints what it shows, as the screen gets it.
    const QImage onScreen = w->Image1->grab(shown).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(onScreen.size(), shown.size());
    EXPECT_EQ(onScreen, whole.copy(shown));
    EXPECT_TRUE(w->Image1->pictureArea().contains(shown));
}

INSTANTIATE_TEST_SUITE_P(Positions, ScrolledCanvas,
                         ::testing::Values(std::pair{"TopLeft", QPoint(0, 0)}, std::pair{"ByOnePixel", QPoint(1, 1)},
                                           std::pair{"WithinTheBorder", QPoint(9, 13)},
                                           std::pair{"Middle", QPoint(611, 497)},
                                           std::pair{"BottomRight", QPoint(100000, 100000)}),
                         [](const auto& info) { return std::string(info.param.first); });

// The picture of a 16384 x 16384 canvas is no larger than the scroll box
// and its border, wherever it is scrolled to, and redrawing or scrolling
// reuses its memory.
TEST_F(WindowCanvas, HugeCanvasCostsNoMoreThanTheWindow)
{
    w->SetCanvasSize(MaxCanvasSize, MaxCanvasSize);
    spreadChart(w->Chart, MaxCanvasSize, MaxCanvasSize);
    showWindow();
    const int border = TCanvasWidget::ScrollBorder;
    const QSize most = w->ScrollBox1->viewport()->size() + QSize(2 * border, 2 * border);
    const QImage& picture = w->CanvasImage();
    EXPECT_EQ(picture.size(), most);
    const uchar* memory = picture.constBits();
    const int renderings = w->Image1->renderings();
    for (const QPoint scroll : {QPoint(MaxCanvasSize / 2, MaxCanvasSize / 3), QPoint(MaxCanvasSize, MaxCanvasSize)}) {
        w->ScrollBox1->horizontalScrollBar()->setValue(scroll.x());
        w->ScrollBox1->verticalScrollBar()->setValue(scroll.y());
        w->Chart.Changed();
        const QImage& again = w->CanvasImage();
        EXPECT_EQ(again.size(), most);
        EXPECT_EQ(again.constBits(), memory);
        EXPECT_TRUE(w->Image1->pictureArea().contains(w->Image1->visibleArea()));
    }
    EXPECT_EQ(w->Image1->renderings(), renderings + 2);
    // Mouse positions are still canvas points: a click selects the far
    // corner's item alone.
    w->Chart.Items.front().Selected = true;
    click(w->Chart.Items.back().Left + 2, w->Chart.Items.back().Top + 2);
    EXPECT_TRUE(w->Chart.Items.back().Selected);
    EXPECT_FALSE(w->Chart.Items.front().Selected);
}

// A chart file whose canvas exceeds the screen grows the window only to the
// screen's available area; the canvas keeps the file's size and scrolls.
TEST_F(WindowCanvas, WindowStaysWithinTheScreen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("huge.QVD");
    w->SetCanvasSize(MaxCanvasSize, MaxCanvasSize);
    spreadChart(w->Chart, MaxCanvasSize, MaxCanvasSize);
    ASSERT_TRUE(SaveChartFile(w->Chart, path));
    const auto withinScreen = [this](const char* when) {
        const QRect area = w->screen()->availableGeometry();
        EXPECT_LE(w->width(), area.width()) << when;
        EXPECT_LE(w->height(), area.height()) << when;
        if (w->isVisible()) {
            EXPECT_TRUE(area.contains(w->frameGeometry())) << when;
        }
        EXPECT_EQ(w->CanvasWidth(), MaxCanvasSize) << when;
        EXPECT_EQ(w->CanvasHeight(), MaxCanvasSize) << when;
    };
    // Opened from the command line, before the window shows.
    start({path});
    withinScreen("command line");
    showWindow();
    withinScreen("shown");
    EXPECT_GT(w->ScrollBox1->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(w->ScrollBox1->verticalScrollBar()->maximum(), 0);
    // Opened into the shown window.
    w->Chart.ClearChart();
    w->SetCanvasSize(DefaultCanvasWidth, DefaultCanvasHeight);
    w->resize(400, 300);
    OpenFile(w->Chart, path);
    withinScreen("opened");
}

// A chart on the command line is drawn once, when the window first paints.
TEST_F(WindowCanvas, StartUpDrawsTheChartOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("chart.QVD");
    spreadChart(w->Chart, DefaultCanvasWidth, DefaultCanvasHeight);
    ASSERT_TRUE(SaveChartFile(w->Chart, path));
    start({path});
    ASSERT_FALSE(w->Chart.Items.empty());
    EXPECT_EQ(w->Image1->renderings(), 0);
    showWindow();
    waitUntil([&] { return w->Image1->renderings() > 0; });
    QApplication::processEvents();
    EXPECT_EQ(w->Image1->renderings(), 1);
}

} // namespace
