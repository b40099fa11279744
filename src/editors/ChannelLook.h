#pragma once
// How the channels look: each channel's name, colour, the font colour that
// reads on that colour, and display rate, and the font the channel labels
// are written in. The pose editor owns the one instance (TPrmDlg::Look) and
// keeps it up to date as the settings file and the user name, colour and
// rate its channels; every dialog that lists channels is given it when it is
// connected and copies from it each time it opens.
//
// Channels count from 1 to 24; another channel gives the defaults of a
// channel nobody set (an empty name, the button face, the window text
// colour, rate 1).

#include "protocol/BoardRecords.h"

#include <QFont>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>

class QWidget;

class TChannelLook : public QObject {
    Q_OBJECT
public:
    // Names "CH1".."CH24", the button face with its contrast colour, rate 1.
    explicit TChannelLook(QObject* parent = nullptr);

    QString Name(int Channel) const;
    // The channel's colour and its label's font colour, as stored values.
    int32_t Color(int Channel) const;
    int32_t FontColor(int Channel) const;
    float Rate(int Channel) const;
    const QFont& Font() const { return font_; }

    // A control that shows channel Channel takes its colour and its font
    // colour.
    void Paint(QWidget* Control, int Channel) const;

    // ---- Written by the pose editor ----------------------------------------

    void SetName(int Channel, const QString& Name);
    // The font colour follows: the contrast colour of Color.
    void SetColor(int Channel, int32_t Color);
    void SetRate(int Channel, float Rate);
    void SetFont(const QFont& Font) { font_ = Font; }

private:
    struct Entry {
        QString Name;
        int32_t Color = 0;
        int32_t FontColor = 0;
        float Rate = 1.0f;
    };
    const Entry* at(int channel) const;

    std::array<Entry, cmd::ChannelCount + 1> channels_{};
    QFont font_;
};
