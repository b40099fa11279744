/*
 * Checks the channel-word rules. WordClass maps a number to a class through the WordRanges table,
 * which must tile 0..0xFFFF. SplitWord splits a word into the start of its range and the distance
 * from it. ItemWordBase and LineWordBase look for a base shared by all twenty-four words.
 * ItemTypeFromWords and ClassifyLine must derive the same item type from the words of a chart item
 * or a motion line. The helpers all and lineOf build word sets and 49-byte lines for these checks.
 */
#include "chart/ChannelWords.h"

#include <gtest/gtest.h>

namespace {

// Every one of the channel words is set to w.
TChannelWords all(TChannelWord w)
{
    TChannelWords words;
    words.fill(w);
    return words;
}

// Places the speed byte first and then each word through SetLineWord, so the line layout comes
// from the code under test.
TMotionLine lineOf(const TChannelWords& words, uint8_t speed = 1)
{
    TMotionLine line{};
    line[0] = speed;
    for (int i = 0; i < ChannelCount; ++i) SetLineWord(line, i, words[i]);
    return line;
}

struct ClassCase {
    int64_t word;
    int cls;
};

TEST(ChannelWords, WordClassByRange)
{
    // The pairs sit on class edges; for example, 0x8005 is class 1 and 0x8006 is class 2. Numbers
    // outside 0..0xFFFF, such as 0x10000 and -1, give 255.
    const ClassCase cases[] = {
        {0x0000, 0},   {0x0001, 1},   {0x7FFF, 1},   {0x8000, 1},   {0x8005, 1},   {0x8006, 2},
        {0x8007, 3},   {0x8086, 3},   {0x8087, 4},   {0x8106, 4},   {0x8107, 5},   {0x8206, 5},
        {0x8207, 6},   {0x8307, 7},   {0x8406, 7},   {0x8407, 255}, {0x8C05, 255}, {0x8C06, 9},
        {0x8D06, 10},  {0x8E06, 11},  {0x8F06, 12},  {0x9006, 13},  {0x9106, 14},  {0x9206, 15},
        {0x9306, 16},  {0x9406, 17},  {0x9506, 18},  {0x9606, 19},  {0x9706, 20},  {0x9806, 21},
        {0x9906, 22},  {0x9A06, 34},  {0x9B06, 35},  {0x9C05, 35},  {0x9C06, 8},   {0xE004, 8},
        {0xE005, 36},  {0xE059, 36},  {0xE05A, 37},  {0xE0AE, 37},  {0xE0AF, 38},  {0xE0B0, 255},
        {0xFBEF, 255}, {0xFBF0, 255}, {0xFBF3, 255}, {0xFBF4, 23},  {0xFCF4, 24},  {0xFDF4, 25},
        {0xFEF3, 25},  {0xFEF4, 26},  {0xFEF5, 27},  {0xFEF6, 28},  {0xFEF7, 29},  {0xFFF6, 29},
        {0xFFF7, 30},  {0xFFFE, 30},  {0xFFFF, 31},  {0x10000, 255}, {-1, 255},
    };
    for (const ClassCase& c : cases) EXPECT_EQ(WordClass(c.word), c.cls) << std::hex << c.word;
}

TEST(ChannelWords, RangeTableCoversEveryWordOnce)
{
    const auto& ranges = WordRanges();
    ASSERT_FALSE(ranges.empty());
    EXPECT_EQ(ranges.front().First, 0);
    EXPECT_EQ(ranges.back().Last, 0xFFFF);
    for (size_t i = 1; i < ranges.size(); ++i) {
        // Each range starts one past the previous end, so the table has neither gaps nor overlaps.
        EXPECT_EQ(ranges[i].First, ranges[i - 1].Last + 1) << i;
        EXPECT_LE(ranges[i].First, ranges[i].Last);
    }
    // Classes 32 and 33 belong to no range.
    for (int c : {32, 33})
        for (const TWordRange& r : ranges) EXPECT_NE(r.Class, c);
}

struct SplitCase {
    int64_t word;
    int32_t base;
    int32_t offset;
};

TEST(ChannelWords, SplitWordGivesBaseAndOffset)
{
    // Offset is word minus base; for example, 0x810C gives base 0x8107 and offset 5. For words
    // with no base, the expected base is word + 1 and the offset is -1.
    const SplitCase cases[] = {
        {0x0000, 0, 0},           {0x4000, 1, 0x3FFF},       {0x8000, 1, 0x7FFF},
        {0x8005, 1, 0x8004},      {0x810C, 0x8107, 5},       {0xA005, 0x9C06, 1023},
        {0xFBF1, 0xFBF0, 1},      {0xFBF3, 0xFBF2, 1},       {0xFEF6, 0xFEF4, 2},
        {0xFEF4, 0xFEF4, 0},      {0xFFFF, 0xFFFF, 0},       {0xE0AF, 0xE0AF, 0},
        // rows without a base
        {0x8500, 0x8501, -1},     {0xE0B0, 0xE0B1, -1},      {0x10000, 0x10001, -1},
    };
    for (const SplitCase& c : cases) {
        const TWordSplit s = SplitWord(c.word);
        EXPECT_EQ(s.Base, c.base) << std::hex << c.word;
        EXPECT_EQ(s.Offset, c.offset) << std::hex << c.word;
    }
}

TEST(ChannelWords, CommonBaseOfItemsAndLines)
{
    TChartDocument doc;
    doc.Items.resize(3);
    doc.Items[0].Prm = all(0x830A);
    doc.Items[1].Prm = all(0x830A);
    doc.Items[1].Prm[6] = 0x8C06;  // word 7 differs
    doc.Items[2].Prm = all(0);
    // All words 0x830A share base 0x8307 at offset 3.
    EXPECT_EQ(ItemWordBase(doc, 0), (TWordSplit{0x8307, 3}));
    EXPECT_EQ(ItemWordBase(doc, 1), (TWordSplit{0, 0}));  // offset of word 7
    EXPECT_EQ(ItemWordBase(doc, 2), (TWordSplit{0, 0}));

    // The offset reported is that of the first word whose base differs from
    // the word before it, and of word 24 when all agree.
    TChannelWords words = all(0x810C);
    words[23] = 0x8110;
    // All twenty-four words share base 0x8107, so word 24's offset is reported: 0x8110 - 0x8107 =
    // 9.
    EXPECT_EQ(LineWordBase(lineOf(words)), (TWordSplit{0x8107, 9}));
    words[4] = 0x8212;  // LoopSet base, offset 11
    EXPECT_EQ(LineWordBase(lineOf(words)), (TWordSplit{0, 11}));
}

struct TypeCase {
    const char* what;
    TChannelWords words;
    TItemType type;
};

// Positions, serial-servo words, or a mix of jump and mixing codes give a pose. An "other" word
// counts only in word 24, and a teach code in word 24 makes a setting.
TEST(ChannelWords, ItemTypeFromTwentyFourWords)
{
    TChannelWords jumpAndMix = all(0x4000);
    jumpAndMix[3] = 0x8107;
    jumpAndMix[10] = 0x8F06;
    TChannelWords otherLast = all(0x4000);
    otherLast[23] = 0xE0B0;
    TChannelWords otherFirst = all(0x4000);
    otherFirst[0] = 0xE0B0;
    TChannelWords teachLast = all(0x3000);
    teachLast[23] = cwTeach;
    TChannelWords teachFirst = all(0x3000);
    teachFirst[0] = cwTeach;
    TChannelWords sameTypeTwoCodes = all(0);
    sameTypeTwoCodes[0] = 0x8207;  // LoopSet and Teach are both settings
    sameTypeTwoCodes[23] = cwTeach;

    const TypeCase cases[] = {
        {"end", all(0xFFFF), itEnd},
        {"jump", all(0x810C), itJump},
        {"mixing", all(0x8F06), itMixing},
        {"setting", all(cwTeach), itSetting},
        {"branch", all(0x8307), itBranch},
        {"positions", all(0x4000), itPose},
        {"serial-servo parameters", all(0x8087), itPose},
        {"jump and mixing", jumpAndMix, itPose},
        {"other in word 24", otherLast, itOther},
        {"other in word 1", otherFirst, itPose},
        {"teach in word 24", teachLast, itSetting},
        {"teach in word 1", teachFirst, itPose},
        {"two setting codes", sameTypeTwoCodes, itSetting},
    };
    TChartDocument doc;
    for (const TypeCase& c : cases) {
        // Each case starts from a single fresh item.
        doc.Items.assign(1, TChartItem{});
        doc.Items[0].Prm = c.words;
        EXPECT_EQ(ItemTypeFromWords(doc, 0), c.type) << c.what;
        // The speed byte of a line plays no part.
        EXPECT_EQ(ClassifyLine(lineOf(c.words, 0xFF)), c.type) << c.what;
    }
}

// Word i sits at bytes 1 + 2i (high) and 2 + 2i (low), so word 23 takes bytes 47 and 48. Writing
// words leaves the speed byte alone.
TEST(ChannelWords, LineWordsAreBigEndianAfterTheSpeedByte)
{
    TMotionLine line{};
    SetLineWord(line, 0, 0x1234);
    SetLineWord(line, 23, 0xABCD);
    EXPECT_EQ(line[1], 0x12);
    EXPECT_EQ(line[2], 0x34);
    EXPECT_EQ(line[47], 0xAB);
    EXPECT_EQ(line[48], 0xCD);
    EXPECT_EQ(LineWord(line, 23), 0xABCD);
    EXPECT_EQ(line[0], 0);
}

} // namespace
