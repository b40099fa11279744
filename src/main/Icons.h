#pragma once
// The tool-button pictures, drawn in code: small, plain glyphs of the
// program's own, 16 x 16 pixels. The main window's own buttons have theirs
// here; a board dialog brings the drawing of its button along
// (main/BoardDialog.h) and draws it with the pens and colours below.

#include <QColor>
#include <QIcon>
#include <QPen>
#include <QString>
#include <functional>

class QPainter;

namespace glyph {

// Draws a picture into the painter's 16 x 16 square.
using TGlyph = std::function<void(QPainter&)>;

inline const QColor Ink(0x20, 0x20, 0x20);
inline const QColor Blue(0x20, 0x60, 0xc0);
inline const QColor Green(0x20, 0x90, 0x30);
inline const QColor Amber(0xe0, 0xa0, 0x20);

// A solid pen with round caps and joins.
QPen Pen(const QColor& colour, double width = 1.2);

} // namespace glyph

// The icon of a drawing: 16 x 16 and 32 x 32 pixels, antialiased, on a
// transparent ground.
QIcon glyphIcon(const glyph::TGlyph& draw);

// The picture of one of the main window's tool buttons by its object name
// ("OpenBtn", "MotRunBtn" ...); an empty icon for an unknown name.
QIcon toolIcon(const QString& buttonName);
