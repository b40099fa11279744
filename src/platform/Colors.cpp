#include "Colors.h"

#include <QGuiApplication>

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

} // namespace plat
