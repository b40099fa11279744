#pragma once
// The pose editor's keys in section "VLM3" of the settings file: the window
// ("Form"), the background picture ("Bmp", "Background"), the 24 channel
// panels with their kinds, rates and names ("CH1".."CH24") and the speed,
// command and link panels ("SPEED", "CMD", "LINK"). Every value is comma
// text; a missing key, a missing field or a field that is no number takes
// its default. Read when the editor is created, written when it is
// destroyed; pure apart from the INI file it is given.

#include "chart/ChartDocument.h"
#include "editors/PoseChannels.h"
#include "platform/Colors.h"

#include <QString>
#include <array>
#include <cstdint>

namespace plat {
class IniFile;
}

namespace pose {

// Panels 1..24 are the channels, then the speed, command and link panels.
constexpr int SpeedPanel = 25;
constexpr int CommandPanel = 26;
constexpr int LinkPanel = 27;
constexpr int PanelCount = 27;
constexpr int PanelWidth = 254;
constexpr int PanelHeight = 24;

// The window's client area and colour before the settings file says more.
constexpr int DefaultClientWidth = 508;
constexpr int DefaultClientHeight = 336;
// Places and sizes read from the file are kept within 0..MaxExtent (sizes
// 1..MaxExtent); the form also keeps the window on the screen.
constexpr int MaxExtent = 16384;
// A background picture file larger than any sensible photograph is refused
// before it is read, as one that cannot be read.
constexpr int64_t MaxPictureBytes = int64_t(64) * 1024 * 1024;

struct TPanelLayout {
    bool Visible = true;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Color = plat::clBtnFace;
    bool operator==(const TPanelLayout&) const = default;
};

struct TChannelLayout {
    TPanelLayout Panel;
    TChannelKind Kind = kindNone;
    float Rate = 1.0f;
    QString Name;
    bool operator==(const TChannelLayout&) const = default;
};

struct TPoseLayout {
    int32_t ClientWidth = DefaultClientWidth;
    int32_t ClientHeight = DefaultClientHeight;
    int32_t Color = plat::clBtnFace;
    QString BmpPath;
    bool Background = false;
    // Panels 1..24 (index 0 = channel 1) and panels 25..27.
    std::array<TChannelLayout, ChannelCount> Channels;
    std::array<TPanelLayout, 3> Panels;
    bool operator==(const TPoseLayout&) const = default;
};

// The settings keys of the panels: "CH1".."CH24" for 1..24, "SPEED", "CMD",
// "LINK" for 25..27; empty for any other index.
QString PanelKey(int index);
// The default name of channel n: "CH" + n.
QString DefaultChannelName(int channel);
// The first run's layout: channels 1..12 down the column at x 0 and 13..24
// at x 254, 24 pixels apart; the speed and command panels under the first
// column, the link panel under the second; all visible, button face.
TPoseLayout DefaultLayout();

// Reads the editor's keys of section "VLM3". A client width or height of 0
// or less takes the default; places are kept within 0..MaxExtent.
TPoseLayout ReadLayout(const plat::IniFile& ini);
// Writes all 30 keys of the editor into section "VLM3"; other keys stay.
void WriteLayout(plat::IniFile& ini, const TPoseLayout& layout);

// The warning when a background picture is chosen whose place the settings
// file cannot keep (it holds text as CP932, a character it has not becomes
// "?"): the first such character and the place, that the picture will not
// be shown at the next start, and what to do about it.
QString PicturePlaceNotKeptText(const QString& path, const QString& character);

} // namespace pose
