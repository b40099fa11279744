#include "ChartDrawing.h"

#include "platform/Colors.h"

#include <QHash>
#include <QPainter>
#include <QStaticText>
#include <QPen>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Shapes are clipped to the image plus this margin: wide enough that a
// clipped corner, pen pattern or arrowhead never shows inside the image.
constexpr int64_t Margin = 32;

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

QImage TChartPainter::Render(int width, int height)
{
    QImage bitmap(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    bitmap.fill(window_);
    DrawChart(bitmap);
    return bitmap;
}

void TChartPainter::DrawChart(QImage& bitmap)
{
    width_ = bitmap.width();
    height_ = bitmap.height();
    QPainter p(&bitmap);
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
}

bool TChartPainter::itemExists(int32_t index) const
{
    return index >= 0 && size_t(index) < doc_.Items.size();
}

void TChartPainter::setPen(QPainter& p, const QColor& colour, bool dotted)
{
    QPen pen(colour, 0);
    pen.setCapStyle(Qt::FlatCap);  // the end pixel stays out, as GDI's LineTo
    if (dotted) pen.setDashPattern({1, 1});
    p.setPen(pen);
}

void TChartPainter::line(QPainter& p, TPoint64 a, TPoint64 b)
{
    // Liang-Barsky clipping against the image plus margin, in double.
    const double xmin = -double(Margin), ymin = -double(Margin);
    const double xmax = double(width_ + Margin), ymax = double(height_ + Margin);
    double x0 = double(a.x), y0 = double(a.y), x1 = double(b.x), y1 = double(b.y);
    const bool inside = x0 >= xmin && x0 <= xmax && y0 >= ymin && y0 <= ymax && x1 >= xmin
        && x1 <= xmax && y1 >= ymin && y1 <= ymax;
    if (!inside) {
        const double dx = x1 - x0, dy = y1 - y0;
        double t0 = 0, t1 = 1;
        const double pq[4][2] = {{-dx, x0 - xmin}, {dx, xmax - x0}, {-dy, y0 - ymin}, {dy, ymax - y0}};
        for (const auto& [pp, q] : pq) {
            if (pp == 0) {
                if (q < 0) return;
                continue;
            }
            const double r = q / pp;
            if (pp < 0) {
                if (r > t1) return;
                t0 = std::max(t0, r);
            } else {
                if (r < t0) return;
                t1 = std::min(t1, r);
            }
        }
        const double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy;
        x1 = x0 + t1 * dx;
        y1 = y0 + t1 * dy;
        x0 = nx0;
        y0 = ny0;
    }
    p.drawLine(QPoint(int(std::lround(x0)), int(std::lround(y0))), QPoint(int(std::lround(x1)), int(std::lround(y1))));
}

void TChartPainter::rect(QPainter& p, int64_t l, int64_t t, int64_t r, int64_t b, bool rounded)
{
    if (r <= l || b <= t) return;  // GDI draws nothing for an empty box
    if (r < -Margin || b < -Margin || l > width_ + Margin || t > height_ + Margin) return;
    l = std::max(l, -Margin);
    t = std::max(t, -Margin);
    r = std::min(r, int64_t(width_) + Margin);
    b = std::min(b, int64_t(height_) + Margin);
    const QRect box(int(l), int(t), int(r - l - 1), int(b - t - 1));
    if (box.width() == 0 || box.height() == 0 || !rounded) {
        p.drawRect(box);
    } else {
        p.drawRoundedRect(QRectF(box), 5, 5);
    }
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
            line(p, s, e);
            setPen(p, colour, false);
            DrawArrowHead(p, link.Origin, link, s, e);
            if (link.Selected) {
                p.setBrush(Qt::white);
                rect(p, e.x - 2, e.y - 2, e.x + 3, e.y + 3, false);
            }
            s = e;
        }
        setPen(p, colour, dotted);
        line(p, s, b);
        setPen(p, colour, false);
        DrawArrowHead(p, link.Origin, link, s, b);
    }
}

void TChartPainter::DrawArrowHead(QPainter& p, int32_t originItem, const TChartLink& link, TPoint64 s, TPoint64 e)
{
    // A segment without length has no direction: it gets no arrowhead.
    if (s == e) return;
    const TArrowHead h = ArrowHeadPoints(s, e);
    const auto off = [&](const TPoint64& q) {
        return q.x < -Margin || q.y < -Margin || q.x > width_ + Margin || q.y > height_ + Margin;
    };
    if (off(h.tip) && off(h.p1) && off(h.p2)) return;
    if (link.Selected) {
        p.setBrush(highlight_);
    } else {
        p.setBrush(itemExists(originItem) ? ColorOf(doc_.Items[size_t(originItem)].Color) : QColor(Qt::white));
    }
    const QPoint pts[3] = {QPoint(int(h.p1.x), int(h.p1.y)), QPoint(int(h.p2.x), int(h.p2.y)),
                           QPoint(int(h.tip.x), int(h.tip.y))};
    p.drawPolygon(pts, 3);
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
    if (r < 0 || b < 0 || l > width_ || t > height_) return;

    // The name in one line, centred in the box and clipped to it.
    const QStaticText& name = layoutName(it.Name, p.font());
    const QSizeF ts = name.size();
    const double x = double(l) + double(r - l) / 2 - ts.width() / 2;
    const double y = double(t) + double(b - t) / 2 - ts.height() / 2;
    if (x + ts.width() < 0 || y + ts.height() < 0 || x > width_ || y > height_) return;
    const bool clip = ts.width() > double(r - l) || ts.height() > double(b - t);
    if (clip) {
        p.save();
        p.setClipRect(QRect(int(std::max<int64_t>(l, -Margin)), int(std::max<int64_t>(t, -Margin)),
                            int(std::min<int64_t>(r, width_ + Margin) - std::max<int64_t>(l, -Margin)),
                            int(std::min<int64_t>(b, height_ + Margin) - std::max<int64_t>(t, -Margin))));
    }
    p.setPen(text);
    p.drawStaticText(QPointF(std::round(x), std::round(y)), name);
    if (clip) p.restore();
    setPen(p, Qt::black, false);
}

void TChartPainter::DrawStartFlag(QPainter& p)
{
    if (!itemExists(doc_.Start)) return;
    const TChartItem& it = doc_.Items[size_t(doc_.Start)];
    const int64_t l = it.Left, t = it.Top;
    if (l < -Margin - 16 || t < -Margin - 16 || l > width_ + Margin || t > height_ + Margin + 16) return;
    setPen(p, Qt::black, false);
    p.setBrush(it.Selected ? highlight_ : QColor(Qt::red));
    const QPoint pts[3] = {QPoint(int(l + 10), int(t - 2)), QPoint(int(l + 10), int(t - 12)),
                           QPoint(int(l), int(t - 7))};
    p.drawPolygon(pts, 3);
    line(p, {l + 10, t - 2}, {l + 10, t + 8});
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
    line(p, a, b);
    line(p, b, c);
    line(p, c, d);
    line(p, d, a);
}

void TChartPainter::DrawWire(QPainter& p)
{
    if (!marks_.Wiring || marks_.WirePoints.empty()) return;
    setPen(p, Qt::red, false);
    for (size_t i = 1; i < marks_.WirePoints.size(); ++i) {
        const QPoint& a = marks_.WirePoints[i - 1];
        const QPoint& b = marks_.WirePoints[i];
        line(p, {a.x(), a.y()}, {b.x(), b.y()});
    }
    line(p, {marks_.PressPoint.x(), marks_.PressPoint.y()}, {marks_.DragPoint.x(), marks_.DragPoint.y()});
}
