#include "platform/Colors.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace plat;

TEST(Colors, StoredValuesMapToColours)
{
    QPalette palette;
    palette.setColor(QPalette::Button, QColor(1, 2, 3));
    palette.setColor(QPalette::Base, QColor(4, 5, 6));
    palette.setColor(QPalette::Text, QColor(7, 8, 9));
    palette.setColor(QPalette::Highlight, QColor(10, 11, 12));
    palette.setColor(QPalette::HighlightedText, QColor(13, 14, 15));
    struct Case { int32_t value; QColor color; };
    const Case cases[] = {
        {clRed, QColor(255, 0, 0)}, {clBlue, QColor(0, 0, 255)}, {clLime, QColor(0, 255, 0)},
        {0x00336699, QColor(0x99, 0x66, 0x33)}, {clBlack, QColor(0, 0, 0)},
        {-2147483633, QColor(1, 2, 3)}, // button face as the files store it
        {clWindow, QColor(4, 5, 6)}, {clWindowText, QColor(7, 8, 9)},
        {clHighlight, QColor(10, 11, 12)}, {clHighlightText, QColor(13, 14, 15)},
        {int32_t(0x80000001), QColor(0, 0, 0)}, // system colour without an entry
        {int32_t(0x800000FF), QColor(0, 0, 0)},
        {int32_t(0xFF000005), QColor(0, 0, 0)}, // negative but no system colour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(colorFromTColor(c.value, palette), c.color);
    }
    EXPECT_EQ(colorFromTColor(clBtnFace), QGuiApplication::palette().color(QPalette::Active, QPalette::Button));
}

TEST(Colors, ColourToStoredValue)
{
    EXPECT_EQ(tColorFromColor(QColor(255, 0, 0)), clRed);
    EXPECT_EQ(tColorFromColor(QColor(0x12, 0x34, 0x56, 0x10)), 0x563412);
    for (int32_t v : {clNavy, clTeal, clSilver, 0x00ABCDEF})
        EXPECT_EQ(tColorFromColor(colorFromTColor(v)), v);
}
