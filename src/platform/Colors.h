#pragma once
// Windows colour values as the files store them: the low 24 bits are BGR
// (0x00BBGGRR, red is 0x0000FF); a value 0x800000nn is system colour nn.

#include <QColor>
#include <QPalette>
#include <cstdint>

class QWidget;

namespace plat {

// The system colour indexes the program uses, as stored values.
enum SysColor : int32_t {
    clWindow = int32_t(0x80000005),
    clWindowText = int32_t(0x80000008),
    clHighlight = int32_t(0x8000000D),
    clHighlightText = int32_t(0x8000000E),
    clBtnFace = int32_t(0x8000000F),
};

// Plain colours, as stored values.
constexpr int32_t clBlack = 0x000000;
constexpr int32_t clMaroon = 0x000080;
constexpr int32_t clGreen = 0x008000;
constexpr int32_t clOlive = 0x008080;
constexpr int32_t clNavy = 0x800000;
constexpr int32_t clPurple = 0x800080;
constexpr int32_t clTeal = 0x808000;
constexpr int32_t clGray = 0x808080;
constexpr int32_t clSilver = 0xC0C0C0;
constexpr int32_t clRed = 0x0000FF;
constexpr int32_t clLime = 0x00FF00;
constexpr int32_t clYellow = 0x00FFFF;
constexpr int32_t clBlue = 0xFF0000;
constexpr int32_t clFuchsia = 0xFF00FF;
constexpr int32_t clAqua = 0xFFFF00;
constexpr int32_t clWhite = 0xFFFFFF;

// The colour a stored value stands for. System colours come from the given
// palette (the application palette when none); unknown ones give black.
QColor colorFromTColor(int32_t value);
QColor colorFromTColor(int32_t value, const QPalette& palette);

// The stored value of an RGB colour (alpha ignored).
int32_t tColorFromColor(const QColor& color);

// The text colour that reads on a fill colour: clWhite when
// Round(0.299 R + 0.587 G + 0.114 B) <= 128 (halves to even), else clBlack;
// a system colour is first resolved through the application palette.
int32_t ContrastTextColor(int32_t color);

// A control's Color. An edit, a spin box, a list or a memo takes it as the
// background of its text (Base); any other control fills its background
// with it (Window, autoFillBackground), and its children that do not fill
// their own show it through, as controls on a panel do. The stored value is
// kept, so controlColor gives back a system colour as such; it is
// clWindow (text controls) or clBtnFace (others) until set.
void setControlColor(QWidget* control, int32_t color);
int32_t controlColor(const QWidget* control);

// A control's Font.Color: the colour of its text (labels, check boxes,
// radio buttons, buttons, edits). clWindowText until set.
void setFontColor(QWidget* control, int32_t color);
int32_t fontColor(const QWidget* control);

} // namespace plat
