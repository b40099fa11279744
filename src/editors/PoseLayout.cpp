/*
 * Reads and writes the pose editor's window and panel layout as comma-text values in the editor's
 * settings section. Reading starts from the default layout, so each missing or bad field keeps its
 * own default. A private Fields helper splits one key's value and hands out its fields by index,
 * with per-field defaults, clamping and parsing. readPanel and panelFields share the four-field
 * order visible, left, top, colour; the channel keys extend it with kind, rate and name, so
 * ReadLayout and WriteLayout must keep these indices in step.
 */
#include "editors/PoseLayout.h"

#include "chart/MessageDialog.h"
#include "chart/SettingsFile.h"
#include "platform/IniFile.h"
#include "platform/Numbers.h"

#include <QStringList>
#include <algorithm>

namespace pose {

namespace {

const QString FormKey = QStringLiteral("Form");
const QString BmpKey = QStringLiteral("Bmp");
const QString BackgroundKey = QStringLiteral("Background");

// The fields of one value; a missing field reads as no number.
class Fields {
public:
    Fields(const plat::IniFile& ini, const QString& key)
        : fields_(CommaTextSplit(ini.readString(SettingsSection(), key, QString())))
    {
    }
    bool has(int i) const { return i < fields_.size(); }
    QString text(int i, const QString& def) const { return has(i) ? fields_[i] : def; }
    // A field that is no number gives def, as does a missing one.
    int32_t integer(int i, int32_t def) const { return has(i) ? plat::strToIntDef(fields_[i], def) : def; }
    // A place within 0..MaxExtent.
    int32_t place(int i, int32_t def) const { return std::clamp(integer(i, def), 0, MaxExtent); }
    // A size of 0 or less takes the default.
    int32_t size(int i, int32_t def) const
    {
        const int32_t v = integer(i, def);
        // Example: -5 or 0 gives def; 20000 gives 16384 (MaxExtent).
        return v <= 0 ? def : std::min(v, MaxExtent);
    }
    // Exactly "1" shows a panel; anything else hides it.
    bool visible(int i, bool def) const { return has(i) ? fields_[i] == QLatin1String("1") : def; }
    // A rate field that is no finite number reads as 1, the plain rate.
    float rate(int i) const { return has(i) ? ParseRate(fields_[i]).value_or(1.0f) : 1.0f; }

private:
    QStringList fields_;
};

TPanelLayout readPanel(const Fields& f, const TPanelLayout& def)
{
    TPanelLayout p;
    p.Visible = f.visible(0, def.Visible);
    p.Left = f.place(1, def.Left);
    p.Top = f.place(2, def.Top);
    // The colour is taken as read, without clamping.
    p.Color = f.integer(3, def.Color);
    return p;
}

QStringList panelFields(const TPanelLayout& p)
{
    // Visible is stored as "1" or "0", matching what visible() reads back.
    return {p.Visible ? QStringLiteral("1") : QStringLiteral("0"), plat::intToStr(p.Left), plat::intToStr(p.Top),
            plat::intToStr(p.Color)};
}

} // namespace

QString PanelKey(int index)
{
    if (index >= 1 && index <= ChannelCount) return QStringLiteral("CH%1").arg(index);
    static const std::array<QString, 3> keys{QStringLiteral("SPEED"), QStringLiteral("CMD"), QStringLiteral("LINK")};
    // Indexes 25..27 map to keys 0..2; any other index falls through to the empty key.
    if (index >= SpeedPanel && index <= LinkPanel) return keys[size_t(index - SpeedPanel)];
    return QString();
}

QString DefaultChannelName(int channel) { return QStringLiteral("CH%1").arg(channel); }

TPoseLayout DefaultLayout()
{
    TPoseLayout l;
    for (int n = 1; n <= ChannelCount; ++n) {
        TChannelLayout& c = l.Channels[size_t(n - 1)];
        // Example: channel 13 gives Left 254, Top 0; channel 12 gives Left 0, Top 11 * 24 = 264.
        c.Panel.Left = ((n - 1) / 12) * PanelWidth;
        c.Panel.Top = ((n - 1) % 12) * PanelHeight;
        c.Name = DefaultChannelName(n);
    }
    // The speed and command panels take rows 12 and 13 (tops 288 and 312) under the channel rows;
    // 312 + 24 = 336 is DefaultClientHeight.
    l.Panels[0].Left = 0, l.Panels[0].Top = 12 * PanelHeight;
    l.Panels[1].Left = 0, l.Panels[1].Top = 13 * PanelHeight;
    l.Panels[2].Left = PanelWidth, l.Panels[2].Top = 12 * PanelHeight;
    return l;
}

TPoseLayout ReadLayout(const plat::IniFile& ini)
{
    const QString section = SettingsSection();
    TPoseLayout l = DefaultLayout();
    // The untouched copy supplies each field's default while l is being overwritten.
    const TPoseLayout def = l;

    l.BmpPath = ini.readString(section, BmpKey, QString());
    // Any nonzero integer turns the background on; WriteLayout stores only 1 or 0.
    l.Background = ini.readInteger(section, BackgroundKey, 0) != 0;

    const Fields form(ini, FormKey);
    l.ClientWidth = form.size(0, def.ClientWidth);
    l.ClientHeight = form.size(1, def.ClientHeight);
    l.Color = form.integer(2, def.Color);

    for (int n = 1; n <= ChannelCount; ++n) {
        const Fields f(ini, PanelKey(n));
        TChannelLayout& c = l.Channels[size_t(n - 1)];
        const TChannelLayout& d = def.Channels[size_t(n - 1)];
        c.Panel = readPanel(f, d.Panel);
        // The kind is kept unclamped; a value outside 0..4 survives the round trip.
        c.Kind = f.integer(4, d.Kind);
        c.Rate = f.rate(5);
        // A field that is present but empty gives an empty name, not the default.
        c.Name = f.text(6, d.Name);
    }
    for (int k = 0; k < 3; ++k) l.Panels[size_t(k)] = readPanel(Fields(ini, PanelKey(SpeedPanel + k)), def.Panels[size_t(k)]);
    return l;
}

void WriteLayout(plat::IniFile& ini, const TPoseLayout& layout)
{
    const QString section = SettingsSection();
    ini.writeString(section, FormKey,
                    CommaTextJoin({plat::intToStr(layout.ClientWidth), plat::intToStr(layout.ClientHeight),
                                   plat::intToStr(layout.Color)}));
    ini.writeString(section, BmpKey, layout.BmpPath);
    ini.writeString(section, BackgroundKey, layout.Background ? QStringLiteral("1") : QStringLiteral("0"));
    for (int n = 1; n <= ChannelCount; ++n) {
        const TChannelLayout& c = layout.Channels[size_t(n - 1)];
        QStringList fields = panelFields(c.Panel);
        // This order must match the indices 4, 5 and 6 that ReadLayout reads.
        fields << plat::intToStr(c.Kind) << RateText(c.Rate) << c.Name;
        ini.writeString(section, PanelKey(n), CommaTextJoin(fields));
    }
    for (int k = 0; k < 3; ++k)
        ini.writeString(section, PanelKey(SpeedPanel + k), CommaTextJoin(panelFields(layout.Panels[size_t(k)])));
}

QString PicturePlaceNotKeptText(const QString& path, const QString& character)
{
    // The arguments fill %1 with the character and %2 with the path, in that order.
    return QStringLiteral("背景画像の場所に設定ファイルに保存できない文字「%1」があるので、"
                          "次回の起動時には背景画像が表示されません。\n%2\n"
                          "日本語と英数字だけの名前のフォルダに画像を置いて選び直すと、次回も表示されます。")
        .arg(character, path);
}

} // namespace pose
