#pragma once
// The pure pieces of the pose editor's board actions (the handlers
// themselves are TPrmDlg's, in PoseActions.cpp): the lines the home and
// trim poses send, which words the get action takes into a pose, the
// channel-name record written to the board, the teach rule, and what the
// channel table dialog hands back in its name and rate modes.

#include "chart/ChannelWords.h"
#include "protocol/BoardRecords.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

namespace pose {

// The speed of the home and trim poses.
constexpr uint8_t HomePoseSpeed = 100;

// The live pose line of the home pose (trim false) or the trim pose (trim
// true) from a home-position read reply (48 bytes, its check byte may
// follow): the speed 100, then the 24 words; for the trim pose every servo
// position (1..0x7FFF) becomes the centre 0x4000, while 0 and the codes
// from 0x8000 stay. Nothing for a reply shorter than 48 bytes.
std::optional<QByteArray> HomePoseLine(const QByteArray& homeReply, bool trim);

// True for the words a pose item may hold: 0, the servo positions, the
// output, free and preset codes and the serial-servo parameters (the words
// whose item type is a pose). Teach codes and board instructions are none.
bool IsPoseWord(TChannelWord word);
// The live pose as the get action takes it: the words of line (a read reply
// of 49 bytes, its check byte may follow) with every word that is no pose
// word replaced by 0, and speed as byte 0. The board's live pose may hold a
// mixing line the mixing editor sent or the teach codes of a teach; taken
// as they are, they would turn the pose item into another type when it is
// compiled or read back. Nothing for a line shorter than 49 bytes.
std::optional<QByteArray> LivePoseForItem(const QByteArray& line, uint8_t speed);

// The payload of the channel-name write: the channel byte (0..23), then the
// name in CP932 (a character without a CP932 form becomes '?'), cut to 32
// bytes at a character boundary and padded with NUL bytes.
QByteArray PortNameData(int channel, const QString& name);

// The channels that the teach button frees and takes: their link rule is
// exactly "TCH" (the link move also takes other spellings).
inline bool IsTeachRule(const QString& rule) { return rule == QLatin1String("TCH"); }

// The channel table dialog's modes that the pose editor opens.
enum class TChannelTableMode { Names = 3, Rates = 4 };

// What the channel table dialog gives back in its name or rate mode,
// channels 1..24 (index 0 unused).
struct TChannelTableFields {
    // The dialog was prepared and shown (false: refused, since an earlier
    // opening still runs; nothing was read). NameRead counts only then.
    bool Shown = false;
    // OK pressed; Text and Rate count only then.
    bool Accepted = false;
    // The texts of the 24 fields after OK.
    std::array<QString, cmd::ChannelCount + 1> Text;
    // Name mode: the board gave the channel's name when the dialog opened
    // (a field whose read failed opened empty), however it was closed.
    std::array<bool, cmd::ChannelCount + 1> NameRead{};
    // Rate mode: the rate the field stands for; nothing where the channel
    // keeps its rate (a text that is no number). A field left as it opened
    // stands for the rate it showed, unrounded.
    std::array<std::optional<float>, cmd::ChannelCount + 1> Rate;
};

} // namespace pose
