#pragma once
// Mixing gains and mixing words.
//
// A mixing gain (MixGain) is one byte: 0 is off; otherwise bit 7 is set,
// bit 6 marks a negative gain and bits 0..5 hold the magnitude 1..63. The
// gain lists of the mixing editor and of the analog input dialog show it as
// an index 0..126: "x -63" .. "x -1", "OFF" (63), "x 1" .. "x 63".
//
// A mixing word (MixWord) is the channel word of one channel of a mixing
// item: the base of a mixing source plus the gain byte with bit 7 set, or,
// for the source "OFF", the range of "AD1-P" with the gain's bits 0..6 and
// bit 7 clear. All routines here are pure.

#include "chart/ChartDocument.h"

#include <QStringList>
#include <cstdint>

// ---- gains -----------------------------------------------------------------
inline constexpr int MixGainCount = 127;  // entries of a gain list
inline constexpr int MixGainOff = 63;     // the entry "OFF"

// The texts of a gain list, entry g for gain index g.
QStringList MixGainList();

// The gain byte of gain index g; an index outside 0..126 counts as "OFF".
uint8_t MixGain(int gainIndex);

// The gain index that bits 0..6 of a mixing operand give (bit 7 is not
// looked at): bit 6 set gives 63 - magnitude, clear 63 + magnitude.
int MixGainIndex(int32_t operand);

// The gain index of a gain byte standing alone (a row of the analog input
// dialog): a byte with bit 7 clear is "OFF", else as MixGainIndex.
int MixGainByteIndex(uint8_t gain);

// ---- sources ---------------------------------------------------------------
inline constexpr int MixSourceCount = 11;  // "OFF" and ten inputs
inline constexpr int MixSourceOff = 0;

// "OFF", "AD1-P", "AD2-P", "AD3-P", "PA1-P" .. "PA4-P", "AD1-R" .. "AD3-R".
QStringList MixSources();

// The base of source 1..10 (cwMixAd1P .. cwMixAd3R); 0 for "OFF" and any
// other index.
TChannelWord MixSourceBase(int source);

// ---- words -----------------------------------------------------------------
struct TMixChoice {
    int Source = MixSourceOff;  // 0..10
    int Gain = MixGainOff;      // 0..126
    bool operator==(const TMixChoice&) const = default;
};

// The word of source s (0..10; any other index counts as "OFF") with gain
// index g.
TChannelWord MixWord(int source, int gainIndex);
inline TChannelWord MixWord(TMixChoice choice) { return MixWord(choice.Source, choice.Gain); }

// The source and gain a word shows: the gain from bits 0..6 of its offset
// within its range (whatever the range), the source from the range's base,
// "OFF" when the base is no mixing source or bit 7 of the offset is clear.
TMixChoice DecodeMixWord(TChannelWord word);
