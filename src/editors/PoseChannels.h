#pragma once
// The channel model of the pose editor: what kind a channel word is, which
// controls each kind shows, the display units of a servo position, the words
// of the radios and of the kind menu, and the two servo ranges. All of it is
// pure; the form (PrmDlg.h) puts it on its controls.

#include "chart/ChannelWords.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace pose {

// The kind of a channel (TChannelKind): which controls of its panel show.
// Stored as an integer; a value outside 0..4 is kept and changes nothing.
using TChannelKind = int32_t;
constexpr TChannelKind kindNone = 0;       // nothing shown
constexpr TChannelKind kindServo = 1;      // edit and position bar
constexpr TChannelKind kindOutput = 2;     // "+5V (H)" and "0V (L)"
constexpr TChannelKind kindFreePreset = 3; // edit, "FR", "S1", "S2", "S3"
constexpr TChannelKind kindParameter = 4;  // edit, parameter bar, "SP"/"ST" label

// The kind a word shows as: 0x0001..0x7FFF servo, 0x8000/0x8001 output,
// 0x8002..0x8005 free or preset, 0x8007..0x8106 serial-servo parameter,
// everything else (0, cwTeach, 0x8107 on) none.
TChannelKind ValueKind(TChannelWord word);

// The position bar's range tells a channel's servo type: a serial servo
// (its bit of the serial-servo mask set) or a PWM servo.
struct TServoRange {
    int Min;
    int Max;
};
constexpr TServoRange SerialServoRange{cwPosCenter - 8000, cwPosCenter + 8000}; // 8384..24384
constexpr TServoRange PwmServoRange{cwPosCenter - 690, cwPosCenter + 690};     // 15694..17074
// The parameter bar: a serial-servo parameter number.
constexpr TServoRange ParameterRange{1, 127};
// The speed bar and the item's Speed of a pose.
constexpr TServoRange SpeedRange{1, 255};

// The captions of the parameter label.
inline const QString SpeedCaption = QStringLiteral("SP");
inline const QString StretchCaption = QStringLiteral("ST");
// The parameter word of a bar position: cwSpeed + position for "SP",
// cwStretch + position for "ST".
TChannelWord ParameterWord(int position, bool stretch);

// The display value of servo position p with rate: Round((p - 16384) * rate)
// in double, halves to even, clamped to the 32-bit range.
int32_t DisplayValue(int position, float rate);
// The position a typed display value stands for: Round(value / rate) + 16384
// clamped to range; nothing for a rate of 0, which turns no value into a
// position.
std::optional<int> PositionFromDisplay(int32_t value, float rate, TServoRange range);

// A display rate as the settings file and the rate dialog give it: a finite
// decimal number within the single range; nothing for anything else (not a
// number, "inf", "nan", 1e39).
std::optional<float> ParseRate(const QString& text);
// The rate as the settings file stores it: the single value widened to
// double, at most 15 significant digits ("1", "0.5", "0.100000001490116").
QString RateText(float rate);
// True when the edit of a servo channel shows the plain colour: the rate's
// absolute value is exactly 1.
bool PlainRate(float rate);

// The six radios of channel n are the radios n + 24k, k = 0..5, in this
// order: "+5V (H)", "0V (L)", "FR", "S1", "S2", "S3".
constexpr int RadioRows = 6;
constexpr int RadioCount = RadioRows * ChannelCount;
// The channel of radio tag (1..144).
constexpr int RadioChannel(int tag) { return (tag - 1) % ChannelCount + 1; }
// Row 0..5 of radio tag.
constexpr int RadioRow(int tag) { return (tag - 1) / ChannelCount; }
// The word a radio stands for, by its row.
TChannelWord RadioWord(int row);
// The row of the radio that a word 0x8000..0x8005 checks; -1 for any other.
int RadioRowOfWord(TChannelWord word);
// The caption of radio row 0..5.
QString RadioCaption(int row);

// The entries of the kind menu by their Tag (0..9): the kind they give and
// the fixed word (Word is unused for "SERVO", "SPEED" and "STRETCH", whose
// words come from the bar or the board).
enum class TKindSource { Fixed, PositionBar, SpeedTable, StretchTable };
struct TKindEntry {
    const char* Caption;
    TChannelKind Kind;
    TKindSource Source;
    TChannelWord Word;
};
// Nothing for a tag outside 0..9.
std::optional<TKindEntry> KindEntry(int tag);
// The parameter word of a channel's byte of the speed or stretch table: a
// byte of 128 or more counts as 0.
TChannelWord TableWord(uint8_t tableByte, bool stretch);

} // namespace pose
