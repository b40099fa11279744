#pragma once
// Channel words: the 16-bit value that each of the 24 channels of an item or a
// board motion line carries. The value range says what a word is (a servo
// position, an output level, a serial-servo parameter, or a board instruction
// with an operand); the routines here read that value space and derive item
// types from the 24 words. All of them are pure.

#include "chart/ChartDocument.h"
#include "protocol/MotionCommands.h"

#include <array>
#include <cstdint>
#include <vector>

// ---- the channel-word constants (bases of their ranges) -------------------
constexpr TChannelWord cwNone = 0x0000;
constexpr TChannelWord cwPosMin = 0x0001;
constexpr TChannelWord cwPosCenter = 0x4000;
constexpr TChannelWord cwPosMax = 0x7FFF;
constexpr TChannelWord cwLow = 0x8000;
constexpr TChannelWord cwHigh = 0x8001;
using cmd::cwFree;  // 0x8002
constexpr TChannelWord cwSet1 = 0x8003;
constexpr TChannelWord cwSet2 = 0x8004;
constexpr TChannelWord cwSet3 = 0x8005;
constexpr TChannelWord cwTeach = 0x8006;
constexpr TChannelWord cwSpeed = 0x8007;
constexpr TChannelWord cwStretch = 0x8087;
constexpr TChannelWord cwJump = 0x8107;
constexpr TChannelWord cwLoopSet = 0x8207;
constexpr TChannelWord cwJumpIfLoop = 0x8307;
constexpr TChannelWord cwJumpIfAd1 = 0x8C06;
constexpr TChannelWord cwJumpIfAd2 = 0x8D06;
constexpr TChannelWord cwJumpIfAd3 = 0x8E06;
constexpr TChannelWord cwMixAd1P = 0x8F06;
constexpr TChannelWord cwMixAd2P = 0x9006;
constexpr TChannelWord cwMixAd3P = 0x9106;
constexpr TChannelWord cwJumpIfPa1 = 0x9206;
constexpr TChannelWord cwJumpIfPa2 = 0x9306;
constexpr TChannelWord cwJumpIfPa3 = 0x9406;
constexpr TChannelWord cwJumpIfPa4 = 0x9506;
constexpr TChannelWord cwMixPa1P = 0x9606;
constexpr TChannelWord cwMixPa2P = 0x9706;
constexpr TChannelWord cwMixPa3P = 0x9806;
constexpr TChannelWord cwMixPa4P = 0x9906;
constexpr TChannelWord cwJumpIfButtonsEq = 0x9A06;
constexpr TChannelWord cwJumpIfButtonsAnd = 0x9B06;
constexpr TChannelWord cwCompareSet = 0x9C06;  // compare value V is stored as 0xA005 + V
constexpr TChannelWord cwJumpSlot = 0xE005;
constexpr TChannelWord cwCallSlot = 0xE05A;
constexpr TChannelWord cwReturn = 0xE0AF;
constexpr TChannelWord cwMixAd1R = 0xFBF4;
constexpr TChannelWord cwMixAd2R = 0xFCF4;
constexpr TChannelWord cwMixAd3R = 0xFDF4;
constexpr TChannelWord cwAdCalibrate = 0xFEF4;  // AD1..AD3: offsets 0..2
constexpr TChannelWord cwSensorSwitch = 0xFEF7;
constexpr TChannelWord cwCycle = 0xFFF7;
constexpr TChannelWord cwEnd = 0xFFFF;

// Class of a word by its value range: 0..38, or wcNone for a word in no range
// (classes 32 and 33 are never produced).
using TWordClass = uint8_t;
constexpr TWordClass wcNone = 255;

// One row of the value space: words First..Last (both included).
struct TWordRange {
    uint16_t First;
    uint16_t Last;
    TWordClass Class;
    bool HasBase;      // rows without a base split to Base = word + 1, Offset = -1
    uint16_t Base;
};

// The whole value space, in ascending order, without gaps from 0 to 0xFFFF.
const std::vector<TWordRange>& WordRanges();

// A word split into the base of its range and the offset within it.
struct TWordSplit {
    int32_t Base = 0;
    int32_t Offset = 0;
    bool operator==(const TWordSplit&) const = default;
};

// The class of a word; wcNone for a word of a row without a class and for any
// value outside 0..0xFFFF.
TWordClass WordClass(int64_t word);

// Base of the word's row and Offset = word - Base. A word of a row without a
// base (and any value outside 0..0xFFFF) gives Base = word + 1, Offset = -1.
TWordSplit SplitWord(int64_t word);

// The item type that a word class contributes to the type of 24 words.
TItemType ClassItemType(TWordClass wordClass);

// Board motion line: byte 0 the speed byte, then the 24 words high byte first.
using TMotionLine = std::array<uint8_t, cmd::MotionLineLen>;

// Word i (channel i + 1) of a line, and the 24 words of a line.
TChannelWord LineWord(const TMotionLine& line, int i);
void SetLineWord(TMotionLine& line, int i, TChannelWord word);
TChannelWords LineWords(const TMotionLine& line);

// The base that 24 words share: Base 0 with the offset of the first word whose
// base differs from the word before it, else the common base and the offset
// of word 24. A Base of 0 thus also comes from 24 words of 0.
TWordSplit WordsBase(const TChannelWords& words);
TWordSplit ItemWordBase(const TChartDocument& doc, int32_t index);
TWordSplit LineWordBase(const TMotionLine& line);

// The item type of 24 words: itPose when two words carry different non-pose
// types, else the type of word 24 (itPose when word 24 is a pose word).
TItemType WordsItemType(const TChannelWords& words);
TItemType ItemTypeFromWords(const TChartDocument& doc, int32_t index);
// The same over the words of a motion line (its speed byte is not looked at).
TItemType ClassifyLine(const TMotionLine& line);
