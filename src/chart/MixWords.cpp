/*
 * Converts between the mixing editor's choices, a source index and a gain index, and the gain byte
 * and channel word the chart stores. Gain indices map evenly on both sides of OFF (63) onto a byte
 * with an on bit, a sign bit and a 6-bit magnitude. A source index picks a base word from
 * SourceBases, and the word is that base plus the gain byte. DecodeMixWord reverses this through
 * SplitWord.
 */
#include "chart/MixWords.h"

#include "chart/ChannelWords.h"

#include <array>

namespace {

constexpr uint8_t GainOn = 0x80;
constexpr uint8_t GainNegative = 0x40;
constexpr uint8_t GainMagnitude = 0x3F;

// The table is indexed by source. Entry 0 stands for OFF and is never used as a base, because
// isSource excludes it.
constexpr std::array<TChannelWord, MixSourceCount> SourceBases = {
    0,         cwMixAd1P, cwMixAd2P, cwMixAd3P, cwMixPa1P, cwMixPa2P,
    cwMixPa3P, cwMixPa4P, cwMixAd1R, cwMixAd2R, cwMixAd3R,
};

bool isSource(int source) { return source > MixSourceOff && source < MixSourceCount; }

} // namespace

QStringList MixGainList()
{
    QStringList list;
    list.reserve(MixGainCount);
    for (int g = 0; g < MixGainCount; ++g) {
        if (g < MixGainOff) list << QStringLiteral("x -%1").arg(MixGainOff - g);
        else if (g == MixGainOff) list << QStringLiteral("OFF");
        else list << QStringLiteral("x %1").arg(g - MixGainOff);
    }
    return list;
}

uint8_t MixGain(int gainIndex)
{
    if (gainIndex < 0 || gainIndex >= MixGainCount || gainIndex == MixGainOff) return 0;
    // Index 65 gives 0x82 (on, +2), and index 60 gives 0xC3 (on, negative, 3).
    if (gainIndex > MixGainOff) return uint8_t(GainOn | (gainIndex - MixGainOff));
    return uint8_t(GainOn | GainNegative | (MixGainOff - gainIndex));
}

int MixGainIndex(int32_t operand)
{
    const int magnitude = operand & GainMagnitude;
    return (operand & GainNegative) ? MixGainOff - magnitude : MixGainOff + magnitude;
}

int MixGainByteIndex(uint8_t gain)
{
    return (gain & GainOn) ? MixGainIndex(gain) : MixGainOff;
}

QStringList MixSources()
{
    return {QStringLiteral("OFF"),   QStringLiteral("AD1-P"), QStringLiteral("AD2-P"), QStringLiteral("AD3-P"),
            QStringLiteral("PA1-P"), QStringLiteral("PA2-P"), QStringLiteral("PA3-P"), QStringLiteral("PA4-P"),
            QStringLiteral("AD1-R"), QStringLiteral("AD2-R"), QStringLiteral("AD3-R")};
}

TChannelWord MixSourceBase(int source)
{
    return isSource(source) ? SourceBases[size_t(source)] : TChannelWord(0);
}

TChannelWord MixWord(int source, int gainIndex)
{
    const uint8_t gain = MixGain(gainIndex);
    // For the OFF source the gain's bit 7 is dropped, so the word stays inside AD1-P's range with
    // the on bit clear. DecodeMixWord reads that back as OFF but keeps the gain.
    if (!isSource(source)) return TChannelWord(cwMixAd1P + (gain & 0x7F));
    return TChannelWord(SourceBases[size_t(source)] + (gain | GainOn));
}

TMixChoice DecodeMixWord(TChannelWord word)
{
    const TWordSplit split = SplitWord(word);
    TMixChoice choice;
    // A word of no range has offset -1: all bits set, so gain -63.
    choice.Gain = MixGainIndex(split.Offset);
    if (split.Offset & GainOn) {
        // A source is looked for only when bit 7 of the offset is set. A base that matches no
        // entry leaves the source OFF.
        for (int k = 1; k < MixSourceCount; ++k)
            if (SourceBases[size_t(k)] == split.Base) choice.Source = k;
    }
    return choice;
}
