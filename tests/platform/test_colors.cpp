/*
 * Tests converting between stored 32-bit colour values and QColor, where the low three bytes hold
 * red, green and blue in that order and negative values name system colours looked up in a
 * palette. They also cover the white-or-black text choice by rounded luminance, and the helpers
 * that read and set a widget's fill and text colours. The widget tests show the form so that
 * grab() renders real pixels.
 */
#include "platform/Colors.h"

#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <cmath>
#include <gtest/gtest.h>

using namespace plat;

TEST(Colors, StoredValuesMapToColours)
{
    // Each palette role gets a distinct colour, so a wrong role lookup shows up as a wrong triple
    // rather than passing by chance.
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
        // The two-argument form resolves system colours against the given palette, and unmatched
        // negative values fall back to black.
        EXPECT_EQ(colorFromTColor(c.value, palette), c.color);
    }
    // Without a palette argument, the application palette's active Button colour is used.
    EXPECT_EQ(colorFromTColor(clBtnFace), QGuiApplication::palette().color(QPalette::Active, QPalette::Button));
}

TEST(Colors, ColourToStoredValue)
{
    EXPECT_EQ(tColorFromColor(QColor(255, 0, 0)), clRed);
    // Alpha is dropped and red lands in the lowest byte: red 0x12, green 0x34 and blue 0x56 give
    // 0x563412.
    EXPECT_EQ(tColorFromColor(QColor(0x12, 0x34, 0x56, 0x10)), 0x563412);
    // A round trip through QColor gives back the same plain RGB value.
    for (int32_t v : {clNavy, clTeal, clSilver, 0x00ABCDEF})
        EXPECT_EQ(tColorFromColor(colorFromTColor(v)), v);
}

TEST(Colors, ContrastTextColorByLuminance)
{
    struct Case { int32_t fill; int32_t text; };
    // Fills whose rounded luminance L = 0.299 R + 0.587 G + 0.114 B is at most 128 get white text,
    // and brighter ones get black.
    const Case cases[] = {
        {clWhite, clBlack}, {clBlack, clWhite}, {clNavy, clWhite}, // L = 15
        {clGray, clWhite},                                         // L = 128: still white
        {0x818181, clBlack},                                       // L = 129
        {clYellow, clBlack}, {clRed, clWhite},                     // L = 225.93, 76.245
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fill);
        EXPECT_EQ(ContrastTextColor(c.fill), c.text);
    }
    // A system colour is resolved first.
    const QColor face = QGuiApplication::palette().color(QPalette::Active, QPalette::Button);
    const double l = 0.299 * face.red() + 0.587 * face.green() + 0.114 * face.blue();
    // std::nearbyint under the default rounding mode rounds halves to even, matching the rule the
    // next test pins down.
    EXPECT_EQ(ContrastTextColor(clBtnFace), std::nearbyint(l) <= 128 ? clWhite : clBlack);
}

TEST(Colors, ContrastTextColorRoundsHalvesToEven)
{
    // Red 1, green 205, blue 69 give L = 128.5 exactly: Round makes it 128,
    // so the text is white (rounding halves up would make it black).
    EXPECT_EQ(ContrastTextColor(0x45CD01), clWhite);
    // Red 5, green 195, blue 110: 128.5 again; 2, 206, 70: 129.5 gives 130.
    EXPECT_EQ(ContrastTextColor(0x6EC305), clWhite);
    // 0.299·2 + 0.587·206 + 0.114·70 = 129.5, which rounds to 130 and is above 128, so the text is
    // black.
    EXPECT_EQ(ContrastTextColor(0x46CE02), clBlack);
}

TEST(Colors, ControlColorFillsAPanelAndShowsThroughItsControls)
{
    QWidget form;
    auto* panel = new QFrame(&form);
    panel->setGeometry(0, 0, 254, 24);
    auto* label = new QLabel(QStringLiteral("CH1"), panel);
    label->setGeometry(3, 0, 40, 24);
    auto* edit = new QLineEdit(panel);
    edit->setGeometry(56, 2, 37, 20);
    // The form must be shown before grab() produces the rendered children.
    form.show();

    // Before anything is set, a frame reports the button face system value and a line edit reports
    // the window system value.
    EXPECT_EQ(controlColor(panel), clBtnFace);
    EXPECT_EQ(controlColor(edit), clWindow);
    setControlColor(panel, clRed);
    setControlColor(edit, clAqua);
    setFontColor(label, ContrastTextColor(clRed));
    EXPECT_EQ(controlColor(panel), clRed);
    EXPECT_EQ(fontColor(label), clWhite);

    // The sample points are chosen by geometry: (200,12) is bare panel right of the edit, (40,2)
    // lies inside the label's 3..43 span, and (75,12) lies inside the edit's 56..93 by 2..22
    // rectangle.
    const QImage image = form.grab().toImage();
    EXPECT_EQ(image.pixelColor(200, 12), QColor(255, 0, 0));  // the panel
    // The label paints no background of its own, so the panel's red shows through it.
    EXPECT_EQ(image.pixelColor(40, 2), QColor(255, 0, 0));    // under the label
    EXPECT_EQ(image.pixelColor(75, 12), QColor(0, 255, 255)); // inside the edit
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 255, 255));

    // The stored value stays what was set: a system colour comes back as one.
    setControlColor(panel, clBtnFace);
    EXPECT_EQ(controlColor(panel), clBtnFace);
    // The palette holds the resolved colour, while controlColor still returns the system value
    // that was set.
    EXPECT_EQ(panel->palette().color(QPalette::Window), colorFromTColor(clBtnFace));
    EXPECT_EQ(form.grab().toImage().pixelColor(200, 12), colorFromTColor(clBtnFace));
}

TEST(Colors, FontColorLeavesDisabledTextGrey)
{
    QCheckBox box(QStringLiteral("CH1"));
    const QColor disabled = box.palette().color(QPalette::Disabled, QPalette::WindowText);
    setFontColor(&box, clRed);
    // Only the Active and Inactive groups take the new colour; the Disabled group keeps its
    // original grey.
    EXPECT_EQ(box.palette().color(QPalette::Active, QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(box.palette().color(QPalette::Inactive, QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(box.palette().color(QPalette::Disabled, QPalette::WindowText), disabled);
    EXPECT_EQ(fontColor(&box), clRed);
}
