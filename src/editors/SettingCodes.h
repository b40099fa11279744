#pragma once
// The settings a setting item tells the board, and their channel words: a
// setting with its value is one word, written into all 24 words of the item.
// The setting editor shows a word as a setting and a value, and writes the
// word of what it shows. Both ways are pure.

#include "chart/ChannelWords.h"

#include <cstdint>

// The settings, one per radio button of the setting editor.
enum class TSetting {
    None,       // no setting chosen: the word NoSettingWord
    Teach,      // keep the position measured on the board
    LoopCount,  // set the loop counter to N (1..255)
    Compare,    // set the compare register to V (-1023..16383)
    Calibrate,  // calibrate analog input a (0..2: AD1..AD3)
    JumpSlot,   // jump to board slot s (0..84)
    CallSlot,   // call board slot s (0..84)
    Return,     // return from a call
    Sensors,    // the six sensor control switches, a 6-bit mask
    Cycle,      // output cycle c (0..7: 15 ms + 2.5 ms x c)
};

struct TSettingChoice {
    TSetting Setting = TSetting::None;
    int32_t Value = 0;
    bool operator==(const TSettingChoice&) const = default;
};

// The word of no setting: a word of no class, which the compiler sends to
// the board as it stands.
inline constexpr TChannelWord NoSettingWord = 0xFBF1;

inline constexpr int32_t LoopCountMin = 1, LoopCountMax = 255;
inline constexpr int32_t CompareMin = -1023, CompareMax = 16383;
inline constexpr int SensorSwitchCount = 6;
inline constexpr int CycleCount = 8;
inline constexpr int CalibrateCount = 3;

// The word of a setting with its value; the value is first brought into the
// setting's range (clamped; the sensor mask keeps its 6 bits).
TChannelWord SettingCode(TSettingChoice choice);

// The common class of 24 words: the class of word 24 while the classes
// other than 0 agree (0 when word 24 is 0), 0 as soon as two of them differ.
// The mixing classes count as one (12).
TWordClass GetSettingCode(const TChannelWords& words);

// What the setting editor shows for 24 words: the setting of their common
// class (None for any class that is no setting) and the value its control
// takes: the offset that ItemWordBase gives (the compare value for the
// compare register), as it stands, before any control's range applies.
TSettingChoice DecodeSetting(const TChannelWords& words);
