/*
 * Keeps each channel's name, colour, font colour and rate in an array indexed directly by channel
 * number, with index 0 unused. Every getter and setter goes through at: for a channel outside
 * 1..ChannelCount the getters return defaults and the setters do nothing.
 */
#include "editors/ChannelLook.h"

#include "editors/PoseLayout.h"
#include "platform/Colors.h"

TChannelLook::TChannelLook(QObject* parent) : QObject(parent)
{
    for (int n = 1; n <= cmd::ChannelCount; ++n) {
        SetName(n, pose::DefaultChannelName(n));
        // Set through SetColor, so the font colour starts as the contrast colour of the button
        // face.
        SetColor(n, plat::clBtnFace);
    }
}

const TChannelLook::Entry* TChannelLook::at(int channel) const
{
    return channel >= 1 && channel <= cmd::ChannelCount ? &channels_[size_t(channel)] : nullptr;
}

QString TChannelLook::Name(int Channel) const
{
    const Entry* c = at(Channel);
    return c ? c->Name : QString();
}

int32_t TChannelLook::Color(int Channel) const
{
    const Entry* c = at(Channel);
    return c ? c->Color : plat::clBtnFace;
}

int32_t TChannelLook::FontColor(int Channel) const
{
    const Entry* c = at(Channel);
    return c ? c->FontColor : plat::clWindowText;
}

float TChannelLook::Rate(int Channel) const
{
    const Entry* c = at(Channel);
    return c ? c->Rate : 1.0f;
}

void TChannelLook::Paint(QWidget* Control, int Channel) const
{
    plat::setControlColor(Control, Color(Channel));
    plat::setFontColor(Control, FontColor(Channel));
}

void TChannelLook::SetName(int Channel, const QString& Name)
{
    if (at(Channel)) channels_[size_t(Channel)].Name = Name;
}

void TChannelLook::SetColor(int Channel, int32_t Color)
{
    if (!at(Channel)) return;
    Entry& c = channels_[size_t(Channel)];
    c.Color = Color;
    // The font colour is always derived here, and nothing else sets it.
    c.FontColor = plat::ContrastTextColor(Color);
}

void TChannelLook::SetRate(int Channel, float Rate)
{
    if (at(Channel)) channels_[size_t(Channel)].Rate = Rate;
}
