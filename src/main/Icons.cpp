/*
 * Draws the tool bar buttons' icons in code. A table maps each button's object name to a function
 * that paints on a 16 × 16 logical grid. glyphIcon renders such a function at scale 1 and 2 into
 * one QIcon. Helpers draw shapes used by several glyphs (a lettered box, a banded sheet, arrows, a
 * chip) with glyph::Pen's round-capped pens. toolIcon returns a null icon for a name missing from
 * the table.
 */
#include "Icons.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <functional>
#include <map>

namespace {

using glyph::TGlyph;

const QColor& ink = glyph::Ink;
const QColor& blue = glyph::Blue;
const QColor& green = glyph::Green;
// Red is the only colour defined here; the others are references to the shared glyph colours.
const QColor red(0xd0, 0x20, 0x20);
const QColor& amber = glyph::Amber;

QPen pen(const QColor& c, double w = 1.2) { return glyph::Pen(c, w); }

// Also sets the painter's font, which stays set for the rest of that glyph.
void box(QPainter& p, const QColor& fill, const QString& letter)
{
    p.setPen(pen(ink));
    p.setBrush(fill);
    // The .5 coordinates put the outline's centre on pixel centres at scale 1.
    p.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 2.5, 2.5);
    QFont f = p.font();
    f.setPixelSize(8);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(1.5, 3.5, 13, 9), Qt::AlignCenter, letter);
}

// A window or sheet with a coloured title band.
void sheet(QPainter& p, double band)
{
    p.setPen(pen(ink));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.setBrush(blue);
    p.drawRect(QRectF(1.5, 2.5, 13, band));
}

void arrowLine(QPainter& p, bool dotted)
{
    QPen l = pen(ink, 1.4);
    if (dotted) {
        // Dash lengths are counted in pen widths, so 1.5 × 1.4 gives 2.1-pixel dashes and gaps.
        // Round caps would shrink each gap by 1.4 pixels to 0.7, so flat caps are used.
        l.setCapStyle(Qt::FlatCap);
        l.setDashPattern({1.5, 1.5});
    }
    p.setPen(l);
    p.drawLine(QPointF(2, 13), QPointF(12, 3));
    p.setPen(pen(ink));
    p.setBrush(ink);
    // The head sits at the line's top-right end.
    p.drawPolygon(QPolygonF({QPointF(14, 1.5), QPointF(8.5, 3.5), QPointF(12, 7)}));
}

void chip(QPainter& p)
{
    p.setPen(pen(ink));
    p.setBrush(QColor(0x50, 0x50, 0x50));
    p.drawRect(QRectF(4.5, 10.5, 7, 4));
    // Draws three pins, at x 5.5, 7.5 and 9.5.
    for (double x = 5.5; x < 11.5; x += 2) p.drawLine(QPointF(x, 14.5), QPointF(x, 15.5));
}

void verticalArrow(QPainter& p, bool down, const QColor& c)
{
    p.setPen(pen(c, 1.6));
    // The down arrow spans y 1 to 9 and the up arrow 0.5 to 8.5, both above the chip drawn at y
    // 10.5.
    p.drawLine(QPointF(8, down ? 1 : 8.5), QPointF(8, down ? 7 : 2.5));
    p.setBrush(c);
    p.setPen(pen(c));
    if (down)
        p.drawPolygon(QPolygonF({QPointF(4.5, 5.5), QPointF(11.5, 5.5), QPointF(8, 9)}));
    else
        p.drawPolygon(QPolygonF({QPointF(4.5, 4), QPointF(11.5, 4), QPointF(8, 0.5)}));
}

const std::map<QString, TGlyph>& glyphs()
{
    // Built once, on the first call, and shared by every later lookup.
    static const std::map<QString, TGlyph> table = {
        {"OpenBtn", [](QPainter& p) {  // an open folder
             p.setPen(pen(ink));
             p.setBrush(amber);
             p.drawPolygon(QPolygonF({QPointF(1.5, 3.5), QPointF(6, 3.5), QPointF(7.5, 5), QPointF(13.5, 5),
                                      QPointF(13.5, 13.5), QPointF(1.5, 13.5)}));
             p.setBrush(QColor(0xf8, 0xd0, 0x60));
             p.drawPolygon(QPolygonF({QPointF(3.5, 7.5), QPointF(15, 7.5), QPointF(13.5, 13.5), QPointF(1.5, 13.5)}));
         }},
        {"SaveBtn", [](QPainter& p) {  // a floppy disk
             p.setPen(pen(ink));
             p.setBrush(blue);
             p.drawRect(QRectF(2.5, 2.5, 11, 11));
             p.setBrush(Qt::white);
             p.drawRect(QRectF(4.5, 2.5, 7, 4));
             p.setBrush(QColor(0xd0, 0xd0, 0xd0));
             p.drawRect(QRectF(4.5, 9, 7, 4.5));
         }},
        {"FormBtn", [](QPainter& p) {  // a window with a slider: display settings
             sheet(p, 2.5);
             p.drawLine(QPointF(4, 9.5), QPointF(12, 9.5));
             p.setBrush(amber);
             p.drawEllipse(QPointF(9, 9.5), 1.8, 1.8);
         }},
        {"InfoBtn", [](QPainter& p) {  // "i" in a circle
             p.setPen(pen(blue));
             p.setBrush(QColor(0xe0, 0xea, 0xff));
             p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
             p.setPen(pen(blue, 2));
             p.drawLine(QPointF(8, 7), QPointF(8, 11.5));
             p.drawPoint(QPointF(8, 4.5));
         }},
        {"ExitBtn", [](QPainter& p) {  // a door with an arrow leaving
             p.setPen(pen(ink));
             p.setBrush(QColor(0xb0, 0x80, 0x50));
             p.drawRect(QRectF(2.5, 1.5, 7, 13));
             p.setPen(pen(red, 1.6));
             p.drawLine(QPointF(7, 8), QPointF(14, 8));
             p.drawLine(QPointF(11.5, 5.5), QPointF(14, 8));
             p.drawLine(QPointF(11.5, 10.5), QPointF(14, 8));
         }},
        {"SelectBtn", [](QPainter& p) {  // the arrow pointer
             p.setPen(pen(ink));
             p.setBrush(Qt::white);
             p.drawPolygon(QPolygonF({QPointF(4, 1.5), QPointF(4, 13), QPointF(6.8, 10.3), QPointF(9, 14.5),
                                      QPointF(10.8, 13.6), QPointF(8.7, 9.6), QPointF(12.5, 9.6)}));
         }},
        {"SetStartBtn", [](QPainter& p) {  // the start flag
             p.setPen(pen(ink));
             p.drawLine(QPointF(11, 2), QPointF(11, 14.5));
             p.setBrush(red);
             p.drawPolygon(QPolygonF({QPointF(11, 2), QPointF(11, 8), QPointF(3, 5)}));
             p.setBrush(Qt::white);
             p.drawRect(QRectF(1.5, 12, 13, 2.5));
         }},
        {"SetItem1Btn", [](QPainter& p) { box(p, Qt::white, "P"); }},
        {"SetItem2Btn", [](QPainter& p) { box(p, QColor(0xc8, 0xe8, 0xc8), "S"); }},
        {"SetItem4Btn", [](QPainter& p) { box(p, QColor(0xf0, 0xd8, 0xb0), "M"); }},
        {"SetItem3Btn", [](QPainter& p) {  // a branch diamond
             p.setPen(pen(ink));
             p.setBrush(QColor(0xd0, 0xe0, 0xff));
             p.drawPolygon(QPolygonF({QPointF(8, 1.5), QPointF(14.5, 8), QPointF(8, 14.5), QPointF(1.5, 8)}));
             QFont f = p.font();
             f.setPixelSize(8);
             f.setBold(true);
             p.setFont(f);
             p.drawText(QRectF(1.5, 1.5, 13, 13), Qt::AlignCenter, "?");
         }},
        {"Link1Btn", [](QPainter& p) { arrowLine(p, false); }},
        {"Link2Btn", [](QPainter& p) { arrowLine(p, true); }},
        {"CompileBtn", [](QPainter& p) {  // a page of code lines
             p.setPen(pen(ink));
             p.setBrush(Qt::white);
             p.drawRect(QRectF(2.5, 1.5, 11, 13));
             p.setPen(pen(blue));
             // Draws four lines, at y 4.5, 7, 9.5 and 12; the two above y 8 are longer.
             for (double y = 4.5; y < 13; y += 2.5) p.drawLine(QPointF(4.5, y), QPointF(y < 8 ? 11 : 9, y));
         }},
        {"HomePosBtn", [](QPainter& p) {  // a house
             p.setPen(pen(ink));
             p.setBrush(red);
             p.drawPolygon(QPolygonF({QPointF(8, 1.5), QPointF(15, 8), QPointF(1, 8)}));
             p.setBrush(Qt::white);
             p.drawRect(QRectF(3.5, 8, 9, 6.5));
             p.setBrush(QColor(0xb0, 0x80, 0x50));
             p.drawRect(QRectF(7, 10.5, 2.5, 4));
         }},
        {"SpeedButton2", [](QPainter& p) {  // cross hairs: the trim pose
             p.setPen(pen(green, 1.4));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QRectF(3, 3, 10, 10));
             p.drawLine(QPointF(8, 0.5), QPointF(8, 15.5));
             p.drawLine(QPointF(0.5, 8), QPointF(15.5, 8));
         }},
        {"MotWriteBtn", [](QPainter& p) { verticalArrow(p, true, red); chip(p); }},
        {"MotReadBtn", [](QPainter& p) { verticalArrow(p, false, blue); chip(p); }},
        {"MotDelBtn", [](QPainter& p) {  // a cross
             p.setPen(pen(red, 2.2));
             p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
             p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
         }},
        {"MotStpBtn", [](QPainter& p) {
             p.setPen(pen(ink));
             p.setBrush(ink);
             p.drawRect(QRectF(3.5, 3.5, 9, 9));
         }},
        {"SpeedButton1", [](QPainter& p) {
             p.setPen(pen(ink));
             p.setBrush(ink);
             p.drawRect(QRectF(3.5, 3, 3, 10));
             p.drawRect(QRectF(9.5, 3, 3, 10));
         }},
        {"MotRunBtn", [](QPainter& p) {
             p.setPen(pen(green));
             p.setBrush(green);
             p.drawPolygon(QPolygonF({QPointF(4, 2), QPointF(13.5, 8), QPointF(4, 14)}));
         }},
        {"TableBtn", [](QPainter& p) {  // a table
             sheet(p, 3);
             p.drawLine(QPointF(6, 5.5), QPointF(6, 13.5));
             p.drawLine(QPointF(1.5, 8.2), QPointF(14.5, 8.2));
             p.drawLine(QPointF(1.5, 10.9), QPointF(14.5, 10.9));
         }},
    };
    return table;
}

} // namespace

QPen glyph::Pen(const QColor& colour, double width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QIcon glyphIcon(const glyph::TGlyph& draw)
{
    // An empty function gives a null icon, not a blank one.
    if (!draw) return {};
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pm(16 * scale, 16 * scale);
        // With a ratio of 2, the 32-pixel map is still drawn in 0–16 coordinates, so every glyph
        // serves both sizes.
        pm.setDevicePixelRatio(scale);
        // Without the fill, the pixmap's contents would be undefined behind the glyph.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing, true);
        draw(p);
        // Painting has to finish before the pixmap is added to the icon.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

QIcon toolIcon(const QString& buttonName)
{
    const auto& table = glyphs();
    const auto it = table.find(buttonName);
    // A null icon for an unknown name leaves the button without an image.
    if (it == table.end()) return {};
    return glyphIcon(it->second);
}
