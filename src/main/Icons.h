#pragma once
// The tool-button pictures, drawn in code: small, plain glyphs of the
// program's own, 16 x 16 pixels.

#include <QIcon>
#include <QString>

// The picture of a tool button by its object name ("OpenBtn", "MotRunBtn"
// ...); an empty icon for an unknown name.
QIcon toolIcon(const QString& buttonName);
