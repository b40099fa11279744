/*
 * Maps a setting choice to one channel word by adding its clamped value to the setting's base
 * word, and reads 24 words back by finding their common class and taking the offset WordsBase
 * reports.
 */
#include "editors/SettingCodes.h"

#include <algorithm>

namespace {

// The compare register's value V is stored at offset V + 1023 of its range.
constexpr int32_t CompareOffset = -CompareMin;

// Classes 12..14 and 19..25 are treated as one class, 12, so words of different mixing classes
// still agree.
bool isMixingClass(TWordClass c) { return (c >= 12 && c <= 14) || (c >= 19 && c <= 25); }

} // namespace

TChannelWord SettingCode(TSettingChoice choice)
{
    const int32_t v = choice.Value;
    switch (choice.Setting) {
    case TSetting::None: return NoSettingWord;
    case TSetting::Teach: return cwTeach;
    // Out-of-range values are clamped, not rejected: 300 loops give cwLoopSet + 255.
    case TSetting::LoopCount: return TChannelWord(cwLoopSet + std::clamp(v, LoopCountMin, LoopCountMax));
    case TSetting::Compare:
        return TChannelWord(cwCompareSet + CompareOffset + std::clamp(v, CompareMin, CompareMax));
    case TSetting::Calibrate: return TChannelWord(cwAdCalibrate + std::clamp(v, 0, CalibrateCount - 1));
    case TSetting::JumpSlot: return TChannelWord(cwJumpSlot + std::clamp(v, 0, cmd::SlotCount - 1));
    case TSetting::CallSlot: return TChannelWord(cwCallSlot + std::clamp(v, 0, cmd::SlotCount - 1));
    case TSetting::Return: return cwReturn;
    // The mask is cut to its six bits: 0x47 keeps 0x07.
    case TSetting::Sensors: return TChannelWord(cwSensorSwitch + (v & ((1 << SensorSwitchCount) - 1)));
    case TSetting::Cycle: return TChannelWord(cwCycle + std::clamp(v, 0, CycleCount - 1));
    }
    return NoSettingWord;
}

TWordClass GetSettingCode(const TChannelWords& words)
{
    TWordClass result = 0;
    TWordClass first = 0;
    for (const TChannelWord w : words) {
        TWordClass c = WordClass(w);
        if (isMixingClass(c)) c = 12;
        // result follows every word, zero or not, so the last word decides the class returned;
        // zero words only skip the agreement test.
        result = c;
        if (c == 0) continue;
        if (first != 0 && first != c) return 0;
        first = c;
    }
    return result;
}

TSettingChoice DecodeSetting(const TChannelWords& words)
{
    const int32_t offset = WordsBase(words).Offset;
    switch (GetSettingCode(words)) {
    case 2: return {TSetting::Teach, 0};
    case 6: return {TSetting::LoopCount, offset};
    // Undoes the encoding offset: a stored offset of 1023 decodes to compare value 0.
    case 8: return {TSetting::Compare, offset - CompareOffset};
    case 26:
    case 27:
    case 28: return {TSetting::Calibrate, offset};
    case 29: return {TSetting::Sensors, offset};
    case 30: return {TSetting::Cycle, offset};
    case 36: return {TSetting::JumpSlot, offset};
    case 37: return {TSetting::CallSlot, offset};
    case 38: return {TSetting::Return, 0};
    default: return {};
    }
}
