/*
 * Classifies 16-bit channel words by looking them up in a table of contiguous ranges sorted by
 * first word. Each row gives a class and, for most rows, a base, so a word splits into base plus
 * offset. Classes then map to chart item types. A motion line stores its channel words as high/low
 * byte pairs, and the line and item helpers read all ChannelCount words and fold their splits or
 * types into one base or one item type.
 */
#include "chart/ChannelWords.h"

#include "protocol/Cmd.h"

#include <algorithm>

namespace {

// First, Last, Class, HasBase, Base
const std::vector<TWordRange> kRanges = {
    {0x0000, 0x0000, 0, true, cwNone},
    {0x0001, 0x7FFF, 1, true, cwPosMin},
    // Output levels, free and presets share class and base with the positions.
    {0x8000, 0x8005, 1, true, cwPosMin},
    {0x8006, 0x8006, 2, true, cwTeach},
    {0x8007, 0x8086, 3, true, cwSpeed},
    {0x8087, 0x8106, 4, true, cwStretch},
    {0x8107, 0x8206, 5, true, cwJump},
    {0x8207, 0x8306, 6, true, cwLoopSet},
    {0x8307, 0x8406, 7, true, cwJumpIfLoop},
    {0x8407, 0x8C05, wcNone, false, 0},
    {0x8C06, 0x8D05, 9, true, cwJumpIfAd1},
    {0x8D06, 0x8E05, 10, true, cwJumpIfAd2},
    {0x8E06, 0x8F05, 11, true, cwJumpIfAd3},
    {0x8F06, 0x9005, 12, true, cwMixAd1P},
    {0x9006, 0x9105, 13, true, cwMixAd2P},
    {0x9106, 0x9205, 14, true, cwMixAd3P},
    {0x9206, 0x9305, 15, true, cwJumpIfPa1},
    {0x9306, 0x9405, 16, true, cwJumpIfPa2},
    {0x9406, 0x9505, 17, true, cwJumpIfPa3},
    {0x9506, 0x9605, 18, true, cwJumpIfPa4},
    {0x9606, 0x9705, 19, true, cwMixPa1P},
    {0x9706, 0x9805, 20, true, cwMixPa2P},
    {0x9806, 0x9905, 21, true, cwMixPa3P},
    {0x9906, 0x9A05, 22, true, cwMixPa4P},
    {0x9A06, 0x9B05, 34, true, cwJumpIfButtonsEq},
    {0x9B06, 0x9C05, 35, true, cwJumpIfButtonsAnd},
    {0x9C06, 0xE004, 8, true, cwCompareSet},
    {0xE005, 0xE059, 36, true, cwJumpSlot},
    {0xE05A, 0xE0AE, 37, true, cwCallSlot},
    {0xE0AF, 0xE0AF, 38, true, cwReturn},
    {0xE0B0, 0xFBEF, wcNone, false, 0},
    {0xFBF0, 0xFBF1, wcNone, true, 0xFBF0},
    {0xFBF2, 0xFBF3, wcNone, true, 0xFBF2},
    {0xFBF4, 0xFCF3, 23, true, cwMixAd1R},
    {0xFCF4, 0xFDF3, 24, true, cwMixAd2R},
    {0xFDF4, 0xFEF3, 25, true, cwMixAd3R},
    // The three calibration words share one base but have a class each.
    {0xFEF4, 0xFEF4, 26, true, cwAdCalibrate},
    {0xFEF5, 0xFEF5, 27, true, cwAdCalibrate},
    {0xFEF6, 0xFEF6, 28, true, cwAdCalibrate},
    {0xFEF7, 0xFFF6, 29, true, cwSensorSwitch},
    {0xFFF7, 0xFFFE, 30, true, cwCycle},
    {0xFFFF, 0xFFFF, 31, true, cwEnd},
};

// The row holding a word; null outside 0..0xFFFF.
const TWordRange* findRange(int64_t word)
{
    // Out of range gives null, which WordClass turns into wcNone and SplitWord into a split with
    // no base row.
    if (word < 0 || word > 0xFFFF) return nullptr;
    // upper_bound finds the first row starting after the word, and the row before it holds the
    // word; this needs the rows sorted by First with no gaps. E.g. 0x8050: the first row past it
    // starts at 0x8087, so the row 0x8007..0x8086 (class 3) is used.
    auto it = std::upper_bound(kRanges.begin(), kRanges.end(), word,
                               [](int64_t w, const TWordRange& r) { return w < r.First; });
    return &*(it - 1);  // the table starts at 0, so it is never begin()
}

} // namespace

// Returns the table itself, rows in ascending order of First.
const std::vector<TWordRange>& WordRanges() { return kRanges; }

TWordClass WordClass(int64_t word)
{
    const TWordRange* r = findRange(word);
    return r ? r->Class : wcNone;
}

TWordSplit SplitWord(int64_t word)
{
    const TWordRange* r = findRange(word);
    // A word without a base becomes its own base, word + 1 with offset -1, e.g. 0x8500 gives
    // {0x8501, -1}, so two different base-less words never share a base in WordsBase. With a base,
    // 0xFBF1 gives {0xFBF0, 1}.
    if (!r || !r->HasBase) return {static_cast<int32_t>(word + 1), -1};
    return {r->Base, static_cast<int32_t>(word - r->Base)};
}

TItemType ClassItemType(TWordClass c)
{
    switch (c) {
    // Any class not listed below falls to itOther.
    case 0: case 1: case 3: case 4:
        return itPose;
    case 2: case 6: case 8: case 26: case 27: case 28: case 29: case 30: case 36: case 37: case 38:
        return itSetting;
    case 7: case 9: case 10: case 11: case 15: case 16: case 17: case 18: case 34: case 35:
        return itBranch;
    case 5:
        return itJump;
    case 31:
        return itEnd;
    case 12: case 13: case 14: case 19: case 20: case 21: case 22: case 23: case 24: case 25:
        return itMixing;
    default:
        return itOther;
    }
}

TChannelWord LineWord(const TMotionLine& line, int i)
{
    // Word i sits in bytes 1 + 2i (high) and 2 + 2i (low), e.g. word 2 in bytes 5 and 6.
    return cmd::WordOf(line[1 + 2 * i], line[2 + 2 * i]);
}

void SetLineWord(TMotionLine& line, int i, TChannelWord word)
{
    line[1 + 2 * i] = cmd::HighByte(word);
    line[2 + 2 * i] = cmd::LowByte(word);
}

TChannelWords LineWords(const TMotionLine& line)
{
    TChannelWords words{};
    for (int i = 0; i < ChannelCount; ++i) words[i] = LineWord(line, i);
    return words;
}

TWordSplit WordsBase(const TChannelWords& words)
{
    TWordSplit previous = SplitWord(words[0]);
    for (int i = 1; i < ChannelCount; ++i) {
        const TWordSplit s = SplitWord(words[i]);
        // The first word whose base differs from the word before it ends the search with base 0
        // and that word's offset; when all share a base, the last word's split is returned.
        if (s.Base != previous.Base) return {0, s.Offset};
        previous = s;
    }
    return previous;
}

TWordSplit ItemWordBase(const TChartDocument& doc, int32_t index)
{
    // An index outside the items gives a value-initialized split.
    if (index < 0 || index >= static_cast<int32_t>(doc.Items.size())) return {};
    return WordsBase(doc.Items[index].Prm);
}

TWordSplit LineWordBase(const TMotionLine& line) { return WordsBase(LineWords(line)); }

TItemType WordsItemType(const TChannelWords& words)
{
    bool haveFirst = false;
    TItemType first = itPose;
    TItemType type = itPose;
    // Pose words are skipped for the agreement test; a second non-pose type unlike the first makes
    // the whole set a pose, otherwise the loop runs to the end.
    for (TChannelWord w : words) {
        type = ClassItemType(WordClass(w));
        if (type == itPose) continue;
        if (!haveFirst) {
            haveFirst = true;
            first = type;
        } else if (type != first) {
            return itPose;
        }
    }
    return type;  // the type of word 24
}

TItemType ItemTypeFromWords(const TChartDocument& doc, int32_t index)
{
    // An index outside the items is treated as a pose.
    if (index < 0 || index >= static_cast<int32_t>(doc.Items.size())) return itPose;
    return WordsItemType(doc.Items[index].Prm);
}

TItemType ClassifyLine(const TMotionLine& line) { return WordsItemType(LineWords(line)); }
