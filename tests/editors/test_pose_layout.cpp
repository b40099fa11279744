// The pose editor's settings keys read and written on an INI file in
// memory: the first run's defaults, what each key holds, names and rates
// that read back whole, and hand-edited values the reader must survive.
#include "chart/SettingsFile.h"
#include "editors/PoseLayout.h"
#include "platform/IniFile.h"

#include <QByteArray>
#include <gtest/gtest.h>

using namespace pose;

namespace {

// Loads raw bytes into an in-memory INI without touching any file; an empty array gives a file
// with no sections, which the first test reads as the first run.
plat::IniFile iniOf(const QByteArray& text)
{
    plat::IniFile ini;
    ini.loadFromBytes(text);
    return ini;
}

QString value(const plat::IniFile& ini, const char* key)
{
    // Missing keys come back as "<missing>", so an absent key is not mistaken for one stored
    // empty, such as Bmp after writing the defaults.
    return ini.readString(SettingsSection(), QString::fromLatin1(key), QStringLiteral("<missing>"));
}

TEST(PoseLayout, EmptyFileGivesTheDefaultColumns)
{
    const TPoseLayout l = ReadLayout(iniOf(QByteArray()));
    EXPECT_EQ(l, DefaultLayout());
    EXPECT_EQ(l.ClientWidth, 508);
    EXPECT_EQ(l.ClientHeight, 336);
    EXPECT_EQ(l.Color, -2147483633);
    EXPECT_TRUE(l.BmpPath.isEmpty());
    EXPECT_FALSE(l.Background);
    // Channels 1 to 12 fill the left column and 13 to 24 the right one at 254, each 24 lower than
    // the last: channel 13 gives (13-1)%12=0, so Top 0; channel 24 gives 11*24=264.
    for (int n = 1; n <= 24; ++n) {
        SCOPED_TRACE(n);
        const TChannelLayout& c = l.Channels[size_t(n - 1)];
        EXPECT_TRUE(c.Panel.Visible);
        EXPECT_EQ(c.Panel.Left, n <= 12 ? 0 : 254);
        EXPECT_EQ(c.Panel.Top, ((n - 1) % 12) * 24);
        EXPECT_EQ(c.Panel.Color, -2147483633);
        EXPECT_EQ(c.Kind, 0);
        EXPECT_EQ(c.Rate, 1.0f);
        EXPECT_EQ(c.Name, QStringLiteral("CH%1").arg(n));
    }
    // The three panels sit below the twelve rows of channels: 12*24=288 for SPEED, then 312 for
    // CMD on the left, and LINK at 288 in the right column.
    EXPECT_EQ(l.Panels[0], (TPanelLayout{true, 0, 288, -2147483633}));
    EXPECT_EQ(l.Panels[1], (TPanelLayout{true, 0, 312, -2147483633}));
    EXPECT_EQ(l.Panels[2], (TPanelLayout{true, 254, 288, -2147483633}));
}

TEST(PoseLayout, DefaultsAreWrittenAsThirtyKeys)
{
    plat::IniFile ini = iniOf("[VLM3]\r\nCommPort=3\r\n");
    WriteLayout(ini, DefaultLayout());
    // The 30 layout keys (Form, Bmp, Background, 24 channels, three panels) plus the CommPort
    // already there, which writing keeps.
    EXPECT_EQ(ini.keys(SettingsSection()).size(), 31);
    EXPECT_EQ(value(ini, "CommPort"), "3");
    EXPECT_EQ(value(ini, "Form"), "508,336,-2147483633");
    EXPECT_EQ(value(ini, "Bmp"), "");
    EXPECT_EQ(value(ini, "Background"), "0");
    // Channel values are visible, left, top, colour, kind, rate and name; panel keys carry only
    // the first four.
    EXPECT_EQ(value(ini, "CH1"), "1,0,0,-2147483633,0,1,CH1");
    EXPECT_EQ(value(ini, "CH13"), "1,254,0,-2147483633,0,1,CH13");
    EXPECT_EQ(value(ini, "CH24"), "1,254,264,-2147483633,0,1,CH24");
    EXPECT_EQ(value(ini, "SPEED"), "1,0,288,-2147483633");
    EXPECT_EQ(value(ini, "CMD"), "1,0,312,-2147483633");
    EXPECT_EQ(value(ini, "LINK"), "1,254,288,-2147483633");
}

TEST(PoseLayout, EverythingReadsBackAsWritten)
{
    TPoseLayout l = DefaultLayout();
    l.ClientWidth = 640;
    l.ClientHeight = 400;
    l.Color = 255;
    l.BmpPath = QStringLiteral("/home/u/ロボット 1.jpg");
    l.Background = true;
    l.Channels[0] = {{false, 30, 40, 16776960}, 1, 0.25f, QStringLiteral("右肩, 前")};
    l.Channels[1] = {{true, 0, 0, 0}, 4, 0.1f, QStringLiteral("say \"hi\"")};
    l.Channels[2] = {{true, 5, 6, 7}, 9, -1.0f, QString()};
    l.Panels[2] = {false, 100, 200, 65535};
    plat::IniFile ini;
    WriteLayout(ini, l);
    EXPECT_EQ(value(ini, "CH1"), "0,30,40,16776960,1,0.25,\"右肩, 前\"");
    // The rate gets enough digits to read back as the same float, and a name with a comma or quote
    // is quoted, with inner quotes doubled.
    EXPECT_EQ(value(ini, "CH2"), "1,0,0,0,4,0.100000001490116,\"say \"\"hi\"\"\"");
    // An empty name leaves nothing after the last comma.
    EXPECT_EQ(value(ini, "CH3"), "1,5,6,7,9,-1,");
    EXPECT_EQ(value(ini, "Background"), "1");

    const TPoseLayout back = ReadLayout(iniOf(ini.toBytes()));
    EXPECT_EQ(back, l);
    EXPECT_EQ(back.Channels[1].Rate, 0.1f);
}

TEST(PoseLayout, HandEditedValuesTakeTheDefaultsOfTheirFields)
{
    const TPoseLayout l = ReadLayout(iniOf("[VLM3]\r\n"
                                           "Form=0,-5,abc\r\n"
                                           "Background=7\r\n"
                                           "CH1=2,x,-40,,3\r\n"
                                           "CH2=1,99999999,12,255,1,nan,\r\n"
                                           "CH3=1,10,20,0,1,1e39,Hand\r\n"
                                           "CH4=1\r\n"
                                           "SPEED=0,1,2\r\n"
                                           "CMD=garbage\r\n"));
    EXPECT_EQ(l.ClientWidth, 508);
    EXPECT_EQ(l.ClientHeight, 336);
    EXPECT_EQ(l.Color, -2147483633);
    EXPECT_TRUE(l.Background);
    // visible only for exactly "1"; places not below 0.
    EXPECT_EQ(l.Channels[0].Panel, (TPanelLayout{false, 0, 0, -2147483633}));
    // A field that parses keeps its value even when an earlier field of the same key fell back to
    // its default.
    EXPECT_EQ(l.Channels[0].Kind, 3);
    EXPECT_EQ(l.Channels[0].Name, "CH1");
    // 99999999 is cut to MaxExtent, not dropped to the default.
    EXPECT_EQ(l.Channels[1].Panel.Left, MaxExtent);
    // A NaN rate here and 1e39, beyond float, in CH3 both fall back to 1.
    EXPECT_EQ(l.Channels[1].Rate, 1.0f);
    // A name present but empty stays empty; only a missing name gives "CHn".
    EXPECT_EQ(l.Channels[1].Name, "");
    EXPECT_EQ(l.Channels[2].Rate, 1.0f);
    EXPECT_EQ(l.Channels[2].Name, "Hand");
    EXPECT_EQ(l.Channels[3].Panel, DefaultLayout().Channels[3].Panel);
    EXPECT_EQ(l.Channels[3].Name, "CH4");
    // SPEED is missing its colour: "0" hides it, and 1 and 2 are taken as they are.
    EXPECT_EQ(l.Panels[0], (TPanelLayout{false, 1, 2, -2147483633}));
    // "garbage" hides the panel, and its place keeps the defaults.
    EXPECT_EQ(l.Panels[1], (TPanelLayout{false, 0, 312, -2147483633}));
}

TEST(PoseLayout, PanelKeys)
{
    EXPECT_EQ(PanelKey(1), "CH1");
    EXPECT_EQ(PanelKey(24), "CH24");
    EXPECT_EQ(PanelKey(25), "SPEED");
    EXPECT_EQ(PanelKey(26), "CMD");
    EXPECT_EQ(PanelKey(27), "LINK");
    // Numbers outside 1 to 27 have no key.
    EXPECT_EQ(PanelKey(0), "");
    EXPECT_EQ(PanelKey(28), "");
}

} // namespace
