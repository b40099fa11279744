/*
 * Checks and applies the per-channel link rules. ValidLinkRule and ApplyLinkCommand both split the
 * rule with SplitCommand and branch on the keyword. FirstBadLinkRow runs the validator over rows
 * 1..ChannelCount, and CheckLinkList turns the first bad row into a message box. ApplyLinkCommand
 * parses the argument only for keywords that use a number on this kind of channel, so only those
 * rules can abandon the move with nullopt. The kind of channel is told by comparing the range's
 * Max with the serial and PWM servo ranges.
 */
#include "editors/LinkRules.h"

#include "chart/SplitConvert.h"
#include "platform/DialogSeam.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cstdint>

namespace links {

namespace {

const QString kPrm = QStringLiteral("PRM");
const QString kMov = QStringLiteral("MOV");
const QString kSet = QStringLiteral("SET");
const QString kTtl = QStringLiteral("TTL");
const QString kFree = QStringLiteral("FREE");
const QString kSpd = QStringLiteral("SPD");
const QString kStr = QStringLiteral("STR");
const QString kTch = QStringLiteral("TCH");

// The last of 128 parameter words, so a plain argument of 1..127 always maps inside first..last.
constexpr TChannelWord SpeedLast = cwSpeed + 0x7F;     // 0x8086
constexpr TChannelWord StretchLast = cwStretch + 0x7F; // 0x8106

// False both for text that is no integer (parseInt gives nothing) and for an integer outside
// lo..hi.
bool intWithin(const QString& arg, int lo, int hi)
{
    const std::optional<int32_t> n = plat::parseInt(arg);
    return n && *n >= lo && *n <= hi;
}

// PRM and MOV only act on servo positions; any other word, such as FREE or a TTL level, is
// returned unchanged.
bool isPosition(TChannelWord w) { return w >= cwPosMin && w <= cwPosMax; }

// Clamping in 64 bits before narrowing keeps a sum like 16384 + 32767 from wrapping the 16-bit
// word.
TChannelWord clampWord(int64_t v, int64_t lo, int64_t hi) { return TChannelWord(std::clamp(v, lo, hi)); }

// SPD and STR on a serial channel: a signed argument steps a parameter word
// of the range first..last, an unsigned one sets it.
TChannelWord parameterWord(const QString& arg, int32_t n, TChannelWord word, int direction, TChannelWord first,
                           TChannelWord last)
{
    // The sign in the text decides, not the value: "+3" steps the present word, "3" sets cwSpeed +
    // 3.
    const bool stepped = arg.startsWith(QLatin1Char('+')) || arg.startsWith(QLatin1Char('-'));
    int64_t v = 0;
    if (stepped) {
        // A word outside first..last, for example a servo position, is not stepped and stays as it
        // is.
        if (word < first || word > last) return word;
        // For example, word cwSpeed + 16 with "+3" in direction -1 gives cwSpeed + 13.
        v = int64_t(word) + int64_t(n) * direction;
    } else {
        v = int64_t(first) + (n < 0 ? -int64_t(n) : int64_t(n));
    }
    return clampWord(v, first, last);
}

} // namespace

bool ValidLinkRule(const QString& rule)
{
    QString keyword = rule;
    QString arg;
    SplitCommand(keyword, arg);
    // An empty rule, or one of blanks only, leaves the channel alone and is valid.
    if (keyword.isEmpty() && arg.isEmpty()) return true;
    if (keyword == kMov || keyword == kPrm) return intWithin(arg, -32767, 32767);
    if (keyword == kSet) return intWithin(arg, 1, 3);
    if (keyword == kTtl)
        return arg == QLatin1String("H") || arg == QLatin1String("L") || arg == QLatin1String("0") ||
               arg == QLatin1String("1");
    if (keyword == kFree || keyword == kTch) return arg.isEmpty();
    // The comparison is on the text, so "0" is refused while "+0" passes.
    if (keyword == kSpd || keyword == kStr) return arg != QLatin1String("0") && intWithin(arg, -127, 127);
    return false;
}

int FirstBadLinkRow(const QStringList& rules)
{
    for (int row = 1; row <= ChannelCount; ++row) {
        // Rows past the end of a shorter list are checked as empty rules, which pass.
        const QString rule = row <= rules.size() ? rules[row - 1] : QString();
        if (!ValidLinkRule(rule)) return row;
    }
    return 0;
}

QString BadLinkRowMessage(int row) { return QStringLiteral("の入力に間違いがありますCH") + QString::number(row); }

bool CheckLinkList(const QStringList& rules, QWidget* owner)
{
    const int row = FirstBadLinkRow(rules);
    if (row == 0) return true;
    plat::messageBox(owner, BadLinkRowCaption, BadLinkRowMessage(row), plat::mb::Ok | plat::mb::IconStop);
    return false;
}

std::optional<TChannelWord> ApplyLinkCommand(const QString& rule, TChannelWord word, pose::TServoRange range,
                                             int direction)
{
    QString keyword = rule;
    QString arg;
    SplitCommand(keyword, arg);
    // A range whose Max matches neither servo range makes SET, SPD and STR leave the word
    // unchanged.
    const bool serial = range.Max == pose::SerialServoRange.Max;
    const bool pwm = range.Max == pose::PwmServoRange.Max;
    // SET on a serial channel and SPD/STR on a PWM channel never parse their argument, so a bad
    // number there cannot abandon the move.
    const bool readsNumber = keyword == kPrm || keyword == kMov || (keyword == kSet && pwm) ||
                             ((keyword == kSpd || keyword == kStr) && serial);
    int32_t n = 0;
    if (readsNumber) {
        const std::optional<int32_t> v = plat::parseInt(arg);
        if (!v) return std::nullopt;
        n = *v;
    }
    if (keyword == kPrm) {
        if (!isPosition(word)) return word;
        // PRM is relative to the centre: PRM(-200) gives 16184, then clamped to range.
        return clampWord(int64_t(cwPosCenter) + n, range.Min, range.Max);
    }
    if (keyword == kMov) {
        if (!isPosition(word)) return word;
        // With word 16500, MOV(10) in direction -1 gives 16490; a result past the range stops at
        // its end.
        return clampWord(int64_t(word) + int64_t(n) * direction, range.Min, range.Max);
    }
    if (keyword == kSet) {
        // An n outside 1..3 on a PWM channel leaves the word, although the argument parsed.
        if (!pwm || n < 1 || n > 3) return word;
        return TChannelWord(cwFree + n);
    }
    if (keyword == kTtl) {
        if (arg == QLatin1String("H") || arg == QLatin1String("1")) return cwHigh;
        if (arg == QLatin1String("L") || arg == QLatin1String("0")) return cwLow;
        return word;
    }
    if (keyword == kFree) return cwFree;
    if (keyword == kSpd) return serial ? parameterWord(arg, n, word, direction, cwSpeed, SpeedLast) : word;
    if (keyword == kStr) return serial ? parameterWord(arg, n, word, direction, cwStretch, StretchLast) : word;
    return word;
}

} // namespace links
