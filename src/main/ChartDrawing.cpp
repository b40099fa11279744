#include "ChartDrawing.h"

#include "platform/Colors.h"

#include <QHash>
#include <QPainter>
#include <QStaticText>
#include <QPen>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Shapes are clipped to the image plus this margin: wide enough that a
// clipped corner, pen pattern or arrowhead never shows inside the image.
constexpr int64_t Margin = 32;

// The chart is drawn on a scratch image this much larger on every side than
// the image asked for, then copied into it: QPainter cuts shapes at its
// image's border, and a cut box or triangle can come out a pixel different
// from the whole one. Every shape reaching QPainter lies within the margin,
// so on the scratch image nothing is cut and every image of the canvas shows
// what a picture of the whole canvas shows.
constexpr int Frame = int(Margin) + 8;

// The scratch image of the thread, kept between renderings.
QImage& scratchImage(int width, int height)
{
    thread_local QImage scratch;
    const QSize size(width + 2 * Frame, height + 2 * Frame);
    if (scratch.size() != size) scratch = QImage(size, QImage::Format_RGB32);
    return scratch;
}

// Copies the inner part of scratch (inside the frame) to image, or the other
// way round.
void copyFrame(const QImage& from, QPoint fromAt, QImage& to, QPoint toAt, QSize size)
{
    const qsizetype bytes = qsizetype(size.width()) * 4;
    for (int y = 0; y < size.height(); ++y)
        std::memcpy(to.scanLine(toAt.y() + y) + qsizetype(toAt.x()) * 4,
                    from.constScanLine(fromAt.y() + y) + qsizetype(fromAt.x()) * 4, size_t(bytes));
}

int64_t half(int64_t v) { return v / 2; }  // truncating toward zero, as div

int32_t roundHalfEven(double v) { return int32_t(std::nearbyint(v)); }

QColor rgb(int32_t value) { return plat::colorFromTColor(value); }

// Laid-out item names, kept across redraws: laying a name out is most of the
// cost of a redraw, and the names rarely change. Emptied when it grows past
// a bound or the font changes.
const QStaticText& layoutName(const QString& name, const QFont& font)
{
    static QHash<QString, QStaticText> cache;
    static QFont cachedFont;
    if (cache.size() > 4096 || font != cachedFont) {
        cache.clear();
        cachedFont = font;
    }
    auto it = cache.find(name);
    if (it == cache.end()) {
        QStaticText text(name);
        text.setTextFormat(Qt::PlainText);
        text.setPerformanceHint(QStaticText::AggressiveCaching);
        text.prepare(QTransform(), font);
        it = cache.insert(name, text);
    }
    return *it;
}

} // namespace

TPoint64 ItemCentre(const TChartItem& item)
{
    return {int64_t(item.Left) + half(item.Width), int64_t(item.Top) + half(item.Height)};
}

QColor ColorOf(int32_t value) { return rgb(value); }

float SegmentAngle(TPoint64 s, TPoint64 e)
{
    const double dx = double(e.x - s.x);
    const double dy = double(e.y - s.y);
    constexpr float deg = float(std::numbers::pi / 180.0);
    if (dx == 0 && dy == 0) return -1.0f;
    if (dx == 0) return dy > 0 ? 90 * deg : 270 * deg;
    if (dy == 0) return dx > 0 ? 0.0f : 180 * deg;
    const float a = float(std::atan(dy / dx));
    if (dx > 0 && dy > 0) return a;
    if (dx < 0) return a + 180 * deg;
    return a + 360 * deg;
}

TArrowHead ArrowHeadPoints(TPoint64 s, TPoint64 e)
{
    // The midpoint in 64 bits: (e - s) of two 32-bit ends is exact there.
    const TPoint64 m{s.x + (e.x - s.x) / 2, s.y + (e.y - s.y) / 2};
    const float theta = SegmentAngle(s, e);
    const double c = std::cos(double(theta));
    const double sn = std::sin(double(theta));
    TArrowHead h;
    h.tip = {roundHalfEven(4 * c) + m.x, roundHalfEven(4 * sn) + m.y};
    h.p1 = {roundHalfEven(-5 * c - 5 * sn) + m.x, roundHalfEven(5 * c - 5 * sn) + m.y};
    h.p2 = {roundHalfEven(-5 * c + 5 * sn) + m.x, roundHalfEven(-5 * sn - 5 * c) + m.y};
    return h;
}

TChartPainter::TChartPainter(const TChartDocument& doc, const TEditorMarks& marks, const QPalette& palette)
    : doc_(doc), marks_(marks)
{
    window_ = plat::colorFromTColor(plat::clWindow, palette);
    highlight_ = plat::colorFromTColor(plat::clHighlight, palette);
    highlightText_ = plat::colorFromTColor(plat::clHighlightText, palette);
}

void TChartPainter::Render(QImage& image, QPoint origin)
{
    if (image.isNull()) return;
    if (image.format() != QImage::Format_RGB32) image = QImage(image.size(), QImage::Format_RGB32);
    QImage& scratch = scratchImage(image.width(), image.height());
    scratch.fill(window_);
    draw(scratch, image.size(), origin);
    copyFrame(scratch, QPoint(Frame, Frame), image, QPoint(0, 0), image.size());
}

QImage TChartPainter::Render(const QRect& area)
{
    QImage bitmap(std::max(area.width(), 1), std::max(area.height(), 1), QImage::Format_RGB32);
    Render(bitmap, area.topLeft());
    return bitmap;
}

QImage TChartPainter::Render(int width, int height) { return Render(QRect(0, 0, width, height)); }

void TChartPainter::DrawChart(QImage& bitmap, QPoint origin)
{
    if (bitmap.isNull()) return;
    if (bitmap.format() != QImage::Format_RGB32) bitmap = bitmap.convertToFormat(QImage::Format_RGB32);
    QImage& scratch = scratchImage(bitmap.width(), bitmap.height());
    copyFrame(bitmap, QPoint(0, 0), scratch, QPoint(Frame, Frame), bitmap.size());
    draw(scratch, bitmap.size(), origin);
    copyFrame(scratch, QPoint(Frame, Frame), bitmap, QPoint(0, 0), bitmap.size());
}

void TChartPainter::draw(QImage& scratch, QSize size, QPoint origin)
{
    width_ = size.width();
    height_ = size.height();
    originX_ = origin.x();
    originY_ = origin.y();
    // The lines write their pixels directly; the painter below draws into
    // the same memory, one call after the other.
    bits_ = scratch.bits();
    bytesPerLine_ = scratch.bytesPerLine();
    scratchWidth_ = scratch.width();
    scratchHeight_ = scratch.height();
    QPainter p(&scratch);
    painterPenSet_ = false;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    QFont f = p.font();
    f.setStyleStrategy(QFont::NoAntialias);
    p.setFont(f);
    DrawLinks(p);
    DrawItems(p);
    DrawStartFlag(p);
    DrawRubberBand(p);
    DrawWire(p);
    p.end();
    bits_ = nullptr;
}

bool TChartPainter::itemExists(int32_t index) const
{
    return index >= 0 && size_t(index) < doc_.Items.size();
}

QPoint TChartPainter::toImage(TPoint64 q) const
{
    return QPoint(int(q.x - originX_ + Frame), int(q.y - originY_ + Frame));
}

bool TChartPainter::offImage(TPoint64 q) const
{
    const int64_t x = q.x - originX_, y = q.y - originY_;
    return x < -Margin || y < -Margin || x > width_ + Margin || y > height_ + Margin;
}

void TChartPainter::setPen(QPainter& p, const QColor& colour, bool dotted)
{
    penColour_ = colour.rgb() | 0xFF000000u;
    dotted_ = dotted;
    // The lines are drawn without the painter; it gets a new pen only when
    // the pen changes, as setting one costs more than most shapes drawn.
    if (painterPenSet_ && painterPenColour_ == penColour_ && painterPenDotted_ == dotted) return;
    QPen pen(colour, 0);
    pen.setCapStyle(Qt::FlatCap);  // the end pixel stays out, as GDI's LineTo
    if (dotted) pen.setDashPattern({1, 1});
    p.setPen(pen);
    painterPenSet_ = true;
    painterPenOpaque_ = colour.alpha() == 255;
    painterPenColour_ = penColour_;
    painterPenDotted_ = dotted;
}

void TChartPainter::line(TPoint64 a, TPoint64 b)
{
    // In image coordinates; 64 bits hold every difference of two 32-bit
    // canvas values shifted by 16 bits of fraction.
    int64_t x1 = a.x - originX_, y1 = a.y - originY_, x2 = b.x - originX_, y2 = b.y - originY_;
    const auto plot = [this](int64_t x, int64_t y) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
        reinterpret_cast<QRgb*>(bits_ + qsizetype(y + Frame) * bytesPerLine_)[x + Frame] = penColour_;
    };
    if (x1 == x2 && y1 == y2) {
        plot(x1, y1);  // a line without length is one pixel
        return;
    }
    // Stepping along the major axis from the lower (left) end, one pixel a
    // row (column), the minor coordinate in 16.16 fixed point: the minor step
    // is the slope truncated toward zero, started half a step in when it is
    // positive. A dotted line is on at every second pixel from where it
    // starts. Only the steps that fall on the image are taken; each is
    // computed from the end, so cutting the line changes none of them.
    const bool steep = std::abs(x2 - x1) < std::abs(y2 - y1);
    if (steep) {
        std::swap(x1, y1);
        std::swap(x2, y2);
    }
    const bool reversed = x1 > x2;
    if (reversed) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int64_t n = x2 - x1;
    const int64_t inc = (y2 - y1) * 65536 / n;
    const int64_t minor0 = y1 * 65536 + (inc > 0 ? inc / 2 : 0);
    const int64_t majorSize = steep ? height_ : width_, minorSize = steep ? width_ : height_;
    const int64_t first = std::max<int64_t>(0, -x1), last = std::min<int64_t>(n, majorSize - x1);
    for (int64_t k = first; k < last; ++k) {
        if (dotted_ && ((reversed ? n - 1 - k : k) & 1)) continue;
        const int64_t minor = (minor0 + k * inc) >> 16;
        if (minor < 0 || minor >= minorSize) continue;
        if (steep) {
            plot(minor, x1 + k);
        } else {
            plot(x1 + k, minor);
        }
    }
}

void TChartPainter::rect(QPainter& p, int64_t l, int64_t t, int64_t r, int64_t b, bool rounded)
{
    if (r <= l || b <= t) return;  // GDI draws nothing for an empty box
    l -= originX_;
    r -= originX_;
    t -= originY_;
    b -= originY_;
    if (r < -Margin || b < -Margin || l > width_ + Margin || t > height_ + Margin) return;
    l = std::max(l, -Margin);
    t = std::max(t, -Margin);
    r = std::min(r, int64_t(width_) + Margin);
    b = std::min(b, int64_t(height_) + Margin);
    const QRect box(int(l) + Frame, int(t) + Frame, int(r - l - 1), int(b - t - 1));
    if (box.width() == 0 || box.height() == 0 || !rounded) {
        p.drawRect(box);
    } else if (!stampRoundedBox(p, box)) {
        p.drawRoundedRect(QRectF(box), 5, 5);
    }
}

bool TChartPainter::stampRoundedBox(QPainter& p, const QRect& box)
{
    const QRect bounds(box.topLeft() - QPoint(StampBorder, StampBorder),
                       box.size() + QSize(2 * StampBorder + 1, 2 * StampBorder + 1));
    return stamp(p, {0, {box.width(), box.height(), 0, 0, 0, 0}}, bounds, [&box](QPainter& sp, QPoint shift) {
        sp.drawRoundedRect(QRectF(box.translated(shift)), 5, 5);
    });
}

bool TChartPainter::stampTriangle(QPainter& p, const QPoint (&pts)[3])
{
    const QRect bounds = QPolygon({pts[0], pts[1], pts[2]})
                             .boundingRect()
                             .adjusted(-StampBorder, -StampBorder, StampBorder, StampBorder);
    const QPoint a = pts[0] - bounds.topLeft(), d1 = pts[1] - pts[0], d2 = pts[2] - pts[0];
    return stamp(p, {1, {a.x(), a.y(), d1.x(), d1.y(), d2.x(), d2.y()}}, bounds, [&pts](QPainter& sp, QPoint shift) {
        const QPoint moved[3] = {pts[0] + shift, pts[1] + shift, pts[2] + shift};
        sp.drawPolygon(moved, 3);
    });
}

bool TChartPainter::stamp(QPainter& p, StampKey key, const QRect& bounds,
                          const std::function<void(QPainter&, QPoint)>& shape)
{
    // A chart holds a few sizes and colours of box and a few directions of
    // arrowhead, hundreds of times each: each is drawn once into a
    // transparent picture and copied from there. The painter draws a shape
    // moved by whole pixels with the same pixels, and without antialiasing
    // and with opaque colours every pixel is either the shape's or left
    // alone, so the copy shows what drawing the shape in place would.
    if (!painterPenSet_ || painterPenDotted_ || !painterPenOpaque_) return false;
    const QBrush& brush = p.brush();
    if (brush.style() != Qt::SolidPattern || brush.color().alpha() != 255) return false;
    if (bounds.width() > MaxStamp || bounds.height() > MaxStamp) return false;
    key.fill = brush.color().rgba();
    key.pen = painterPenColour_;
    thread_local QHash<StampKey, QImage> stamps;
    thread_local qsizetype stampBytes = 0;
    auto it = stamps.constFind(key);
    if (it == stamps.constEnd()) {
        const qsizetype bytes = qsizetype(bounds.width()) * bounds.height() * 4;
        if (stampBytes + bytes > MaxStampBytes) {
            stamps.clear();
            stampBytes = 0;
        }
        stampBytes += bytes;
        QImage image(bounds.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter sp(&image);
        sp.setRenderHint(QPainter::Antialiasing, false);
        sp.setPen(p.pen());
        sp.setBrush(brush);
        shape(sp, -bounds.topLeft());
        sp.end();
        it = stamps.insert(key, image);
    }
    const QImage& image = *it;
    const int x0 = std::max(0, -bounds.x()), y0 = std::max(0, -bounds.y());
    const int x1 = std::min(image.width(), scratchWidth_ - bounds.x());
    const int y1 = std::min(image.height(), scratchHeight_ - bounds.y());
    for (int y = y0; y < y1; ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QRgb* to = reinterpret_cast<QRgb*>(bits_ + qsizetype(bounds.y() + y) * bytesPerLine_) + bounds.x();
        for (int x = x0; x < x1; ++x)
            if (qAlpha(from[x])) to[x] = from[x];
    }
    return true;
}

size_t qHash(const TChartPainter::StampKey& k, size_t seed)
{
    return qHashMulti(seed, k.kind, k.v[0], k.v[1], k.v[2], k.v[3], k.v[4], k.v[5], k.fill, k.pen);
}

void TChartPainter::DrawLinks(QPainter& p)
{
    if (doc_.Links.empty()) return;
    p.setBrush(Qt::white);
    for (const TChartLink& link : doc_.Links) {
        if (!itemExists(link.Origin) || !itemExists(link.Final)) continue;
        const TPoint64 a = ItemCentre(doc_.Items[size_t(link.Origin)]);
        const TPoint64 b = ItemCentre(doc_.Items[size_t(link.Final)]);
        const QColor colour = link.Selected ? highlight_ : QColor(0x80, 0x80, 0x80);
        const bool dotted = link.Kind == lkBranch;
        TPoint64 s = a;
        for (const QPoint& bend : link.Points) {
            const TPoint64 e{bend.x(), bend.y()};
            setPen(p, colour, dotted);
            line(s, e);
            setPen(p, colour, false);
            DrawArrowHead(p, link.Origin, link, s, e);
            if (link.Selected) {
                p.setBrush(Qt::white);
                rect(p, e.x - 2, e.y - 2, e.x + 3, e.y + 3, false);
            }
            s = e;
        }
        setPen(p, colour, dotted);
        line(s, b);
        setPen(p, colour, false);
        DrawArrowHead(p, link.Origin, link, s, b);
    }
}

void TChartPainter::DrawArrowHead(QPainter& p, int32_t originItem, const TChartLink& link, TPoint64 s, TPoint64 e)
{
    // A segment without length has no direction: it gets no arrowhead.
    if (s == e) return;
    const TArrowHead h = ArrowHeadPoints(s, e);
    if (offImage(h.tip) && offImage(h.p1) && offImage(h.p2)) return;
    if (link.Selected) {
        p.setBrush(highlight_);
    } else {
        p.setBrush(itemExists(originItem) ? ColorOf(doc_.Items[size_t(originItem)].Color) : QColor(Qt::white));
    }
    const QPoint pts[3] = {toImage(h.p1), toImage(h.p2), toImage(h.tip)};
    if (!stampTriangle(p, pts)) p.drawPolygon(pts, 3);
    p.setBrush(Qt::white);
}

void TChartPainter::DrawItems(QPainter& p)
{
    if (doc_.Items.empty()) return;
    setPen(p, Qt::black, false);
    for (size_t i = 0; i < doc_.Items.size(); ++i)
        if (!doc_.Items[i].Selected) DrawItem(p, int(i));
    for (size_t i = 0; i < doc_.Items.size(); ++i)
        if (doc_.Items[i].Selected) DrawItem(p, int(i));
}

void TChartPainter::DrawItem(QPainter& p, int index)
{
    if (!itemExists(index)) return;
    const TChartItem& it = doc_.Items[size_t(index)];
    const int64_t l = it.Left, t = it.Top;
    const int64_t r = l + it.Width, b = t + it.Height;
    QColor text;
    if (it.Selected) {
        p.setBrush(highlight_);
        text = highlightText_;
    } else {
        p.setBrush(ColorOf(it.Color));
        text = ColorOf(ContrastTextColor(it.Color));
    }
    setPen(p, Qt::black, false);
    rect(p, l, t, r, b, it.Type != itMotion);
    if (it.Name.isEmpty() || r <= l || b <= t) return;
    // The box in image coordinates.
    const int64_t il = l - originX_, it_ = t - originY_, ir = r - originX_, ib = b - originY_;
    if (ir < 0 || ib < 0 || il > width_ || it_ > height_) return;

    // The name in one line, centred in the box and clipped to it; placed on
    // whole canvas pixels, so every image of the canvas shows it alike.
    const QStaticText& name = layoutName(it.Name, p.font());
    const QSizeF ts = name.size();
    const double x = std::round(double(l) + double(r - l) / 2 - ts.width() / 2) - double(originX_);
    const double y = std::round(double(t) + double(b - t) / 2 - ts.height() / 2) - double(originY_);
    if (x + ts.width() < 0 || y + ts.height() < 0 || x > width_ || y > height_) return;
    const bool clip = ts.width() > double(r - l) || ts.height() > double(b - t);
    if (clip) {
        const int64_t cl = std::max<int64_t>(il, -Margin), ct = std::max<int64_t>(it_, -Margin);
        const int64_t cr = std::min<int64_t>(ir, width_ + Margin), cb = std::min<int64_t>(ib, height_ + Margin);
        p.save();
        p.setClipRect(QRect(int(cl) + Frame, int(ct) + Frame, int(cr - cl), int(cb - ct)));
    }
    p.setPen(text);
    painterPenSet_ = false;
    p.drawStaticText(QPointF(x + Frame, y + Frame), name);
    if (clip) p.restore();
    setPen(p, Qt::black, false);
}

void TChartPainter::DrawStartFlag(QPainter& p)
{
    if (!itemExists(doc_.Start)) return;
    const TChartItem& it = doc_.Items[size_t(doc_.Start)];
    const int64_t l = it.Left, t = it.Top;
    if (offImage({l, t - 12}) && offImage({l + 10, t + 8})) return;
    setPen(p, Qt::black, false);
    p.setBrush(it.Selected ? highlight_ : QColor(Qt::red));
    const QPoint pts[3] = {toImage({l + 10, t - 2}), toImage({l + 10, t - 12}), toImage({l, t - 7})};
    p.drawPolygon(pts, 3);
    line({l + 10, t - 2}, {l + 10, t + 8});
    p.setBrush(Qt::white);
}

void TChartPainter::DrawRubberBand(QPainter& p)
{
    if (!marks_.BandActive) return;
    setPen(p, Qt::black, true);
    p.setBrush(window_);
    const TPoint64 a{marks_.PressPoint.x(), marks_.PressPoint.y()};
    const TPoint64 c{marks_.DragPoint.x(), marks_.DragPoint.y()};
    const TPoint64 b{c.x, a.y}, d{a.x, c.y};
    line(a, b);
    line(b, c);
    line(c, d);
    line(d, a);
}

void TChartPainter::DrawWire(QPainter& p)
{
    if (!marks_.Wiring || marks_.WirePoints.empty()) return;
    setPen(p, Qt::red, false);
    for (size_t i = 1; i < marks_.WirePoints.size(); ++i) {
        const QPoint& a = marks_.WirePoints[i - 1];
        const QPoint& b = marks_.WirePoints[i];
        line({a.x(), a.y()}, {b.x(), b.y()});
    }
    line({marks_.PressPoint.x(), marks_.PressPoint.y()}, {marks_.DragPoint.x(), marks_.DragPoint.y()});
}
