/*
 * Classifies pose channel words into the kind whose controls show, and builds serial-servo
 * parameter words from a bar position or a table byte. It also converts between a servo position
 * and its rate-scaled display value and maps radio rows and kind-menu tags to words and captions.
 * One radio table serves both directions, row to word and word to row, so its order must stay in
 * step with the captions.
 */
#include "editors/PoseChannels.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pose {

TChannelKind ValueKind(TChannelWord word)
{
    if (word >= cwPosMin && word <= cwPosMax) return kindServo;
    if (word == cwLow || word == cwHigh) return kindOutput;
    if (word >= cwFree && word <= cwSet3) return kindFreePreset;
    // The end is exclusive, so the last parameter word is cwJump - 1; cwTeach and every word from
    // cwJump on fall through to none.
    if (word >= cwSpeed && word < cwJump) return kindParameter;
    return kindNone;
}

TChannelWord ParameterWord(int position, bool stretch)
{
    // Example: position 5 with stretch false gives cwSpeed + 5, and with stretch true gives
    // cwStretch + 5; the position is not range-checked here.
    return TChannelWord((stretch ? cwStretch : cwSpeed) + position);
}

int32_t DisplayValue(int position, float rate)
{
    // Example: position 16484 at rate 0.5 gives 100 * 0.5 = 50; position 16385 at rate 0.5 gives
    // 0.5, which rounds to even 0.
    return plat::roundHalfEven((double(position) - cwPosCenter) * double(rate));
}

std::optional<int> PositionFromDisplay(int32_t value, float rate, TServoRange range)
{
    if (rate == 0.0f) return std::nullopt;
    // In double and clamped before it becomes an integer, so that a tiny
    // rate cannot overflow the position.
    const double offset = double(plat::roundHalfEven64(double(value) / double(rate)));
    // Example: value 50 at rate 0.5 gives offset 100 and position 16484; value 1000000 at rate
    // 0.001 gives offset 1e9, which is clamped to range.Max before the int cast.
    const double position = std::clamp(offset + cwPosCenter, double(range.Min), double(range.Max));
    return int(position);
}

std::optional<float> ParseRate(const QString& text)
{
    const std::optional<float> rate = plat::parseSingle(text);
    // Infinite and NaN results are refused here, so no such rate can reach DisplayValue or the
    // settings file.
    if (!rate || !std::isfinite(*rate)) return std::nullopt;
    return rate;
}

QString RateText(float rate) { return plat::floatToStr(double(rate)); }

// An exact comparison: -1 is plain too, but 0.9999999 is not.
bool PlainRate(float rate) { return std::fabs(rate) == 1.0f; }

namespace {
constexpr std::array<TChannelWord, RadioRows> RadioWords{cwHigh, cwLow, cwFree, cwSet1, cwSet2, cwSet3};
} // namespace

TChannelWord RadioWord(int row) { return row >= 0 && row < RadioRows ? RadioWords[size_t(row)] : cwNone; }

int RadioRowOfWord(TChannelWord word)
{
    const auto it = std::find(RadioWords.begin(), RadioWords.end(), word);
    // The inverse of RadioWord: -1 for any word not in the table, such as a servo position.
    return it == RadioWords.end() ? -1 : int(it - RadioWords.begin());
}

QString RadioCaption(int row)
{
    static const std::array<QString, RadioRows> captions{QStringLiteral("+5V (H)"), QStringLiteral("0V (L)"),
                                                         QStringLiteral("FR"),      QStringLiteral("S1"),
                                                         QStringLiteral("S2"),      QStringLiteral("S3")};
    return row >= 0 && row < RadioRows ? captions[size_t(row)] : QString();
}

std::optional<TKindEntry> KindEntry(int tag)
{
    static constexpr std::array<TKindEntry, 10> entries{{
        {"NONE", kindNone, TKindSource::Fixed, cwNone},
        {"SERVO", kindServo, TKindSource::PositionBar, cwNone},
        {"FREE", kindFreePreset, TKindSource::Fixed, cwFree},
        {"SET1", kindFreePreset, TKindSource::Fixed, cwSet1},
        {"SET2", kindFreePreset, TKindSource::Fixed, cwSet2},
        {"SET3", kindFreePreset, TKindSource::Fixed, cwSet3},
        {"H", kindOutput, TKindSource::Fixed, cwHigh},
        {"L", kindOutput, TKindSource::Fixed, cwLow},
        {"SPEED", kindParameter, TKindSource::SpeedTable, cwNone},
        {"STRETCH", kindParameter, TKindSource::StretchTable, cwNone},
    }};
    if (tag < 0 || tag >= int(entries.size())) return std::nullopt;
    return entries[size_t(tag)];
}

TChannelWord TableWord(uint8_t tableByte, bool stretch)
{
    // Example: byte 200 gives the bare cwSpeed or cwStretch (position 0), and byte 20 gives that
    // base + 20.
    return ParameterWord(tableByte >= 128 ? 0 : tableByte, stretch);
}

} // namespace pose
