#include "Colors.h"

#include "Numbers.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QVariant>
#include <QWidget>

namespace plat {

namespace {
// The system colours the program uses and the palette roles that stand for
// them. Windows' "window" colour is the background of edits and lists (white
// in the usual scheme), so it maps to Base, its text to Text.
struct SysEntry { int index; QPalette::ColorRole role; };
constexpr SysEntry kSystemColors[] = {
    {0x05, QPalette::Base},            // COLOR_WINDOW
    {0x08, QPalette::Text},            // COLOR_WINDOWTEXT
    {0x0D, QPalette::Highlight},       // COLOR_HIGHLIGHT
    {0x0E, QPalette::HighlightedText}, // COLOR_HIGHLIGHTTEXT
    {0x0F, QPalette::Button},          // COLOR_BTNFACE
};
// Dynamic properties that keep the stored values of a control's colours.
constexpr char kColorProperty[] = "vlmColor";
constexpr char kFontColorProperty[] = "vlmFontColor";

// Controls whose Color is the background of the text they edit or list.
bool isTextControl(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
        || qobject_cast<const QAbstractScrollArea*>(w);
}

int32_t storedColor(const QWidget* w, const char* property, int32_t def)
{
    const QVariant v = w->property(property);
    return v.isValid() ? v.toInt() : def;
}
} // namespace

QColor colorFromTColor(int32_t value) { return colorFromTColor(value, QGuiApplication::palette()); }

QColor colorFromTColor(int32_t value, const QPalette& palette)
{
    const auto bits = static_cast<uint32_t>(value);
    if (bits & 0x80000000u) {
        // 0x800000nn is system colour nn; any other negative value is no colour.
        if ((bits & 0x7FFFFF00u) == 0) {
            for (const SysEntry& e : kSystemColors)
                if (e.index == int(bits & 0xFFu)) return palette.color(QPalette::Active, e.role);
        }
        return QColor(0, 0, 0);
    }
    return QColor(int(bits & 0xFF), int((bits >> 8) & 0xFF), int((bits >> 16) & 0xFF));
}

int32_t tColorFromColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return int32_t(uint32_t(rgb.red()) | (uint32_t(rgb.green()) << 8) | (uint32_t(rgb.blue()) << 16));
}

int32_t ContrastTextColor(int32_t color)
{
    const QColor c = colorFromTColor(color);
    const int l = roundHalfEven(0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue());
    return l <= 128 ? clWhite : clBlack;
}

void setControlColor(QWidget* control, int32_t color)
{
    control->setProperty(kColorProperty, color);
    QPalette palette = control->palette();
    const QColor c = colorFromTColor(color);
    if (isTextControl(control)) {
        palette.setColor(QPalette::Base, c);
    } else {
        palette.setColor(QPalette::Window, c);
        control->setAutoFillBackground(true);
    }
    control->setPalette(palette);
}

int32_t controlColor(const QWidget* control)
{
    return storedColor(control, kColorProperty, isTextControl(control) ? clWindow : clBtnFace);
}

void setFontColor(QWidget* control, int32_t color)
{
    control->setProperty(kFontColorProperty, color);
    QPalette palette = control->palette();
    const QColor c = colorFromTColor(color);
    // A disabled control keeps the style's greyed text.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Active, role, c);
        palette.setColor(QPalette::Inactive, role, c);
    }
    control->setPalette(palette);
}

int32_t fontColor(const QWidget* control) { return storedColor(control, kFontColorProperty, clWindowText); }

} // namespace plat
