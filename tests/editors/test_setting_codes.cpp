// The words of setting items and branch items as pure tables: each setting
// with its value to its word and back, the words that an opening and a hide
// rewrite, the common class of 24 words, and the branch condition of 24
// words.
#include "editors/CompDlg.h"
#include "editors/SettingCodes.h"

#include "CaseName.h"

#include <gtest/gtest.h>

namespace {

// Sets every word of the item to w, the form DecodeSetting needs to find a single setting.
TChannelWords allOf(TChannelWord w)
{
    TChannelWords words{};
    words.fill(w);
    return words;
}

// ---- a setting and its word, both ways ------------------------------------

struct CodeCase {
    const char* what;
    TSettingChoice choice;
    TChannelWord word;
};

class SettingWords : public ::testing::TestWithParam<CodeCase> {};

// Encodes the choice, then decodes an item made only of that word. Each class is a base plus its
// value: loop 0x8207, compare 0xA005 (so -1023 is 0x9C06 and 16383 is 0xE004), calibrate 0xFEF4,
// jump 0xE005, call 0xE05A, sensors 0xFEF7 and cycle 0xFFF7.
TEST_P(SettingWords, EncodeAndDecode)
{
    const CodeCase& c = GetParam();
    EXPECT_EQ(SettingCode(c.choice), c.word);
    EXPECT_EQ(DecodeSetting(allOf(c.word)), c.choice);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingWords,
    ::testing::Values(CodeCase{"teach", {TSetting::Teach, 0}, 0x8006},
                      CodeCase{"loop 1", {TSetting::LoopCount, 1}, 0x8208},
                      CodeCase{"loop 255", {TSetting::LoopCount, 255}, 0x8306},
                      CodeCase{"compare 0", {TSetting::Compare, 0}, 0xA005},
                      CodeCase{"compare lowest", {TSetting::Compare, -1023}, 0x9C06},
                      CodeCase{"compare highest", {TSetting::Compare, 16383}, 0xE004},
                      CodeCase{"calibrate AD1", {TSetting::Calibrate, 0}, 0xFEF4},
                      CodeCase{"calibrate AD3", {TSetting::Calibrate, 2}, 0xFEF6},
                      CodeCase{"jump M1", {TSetting::JumpSlot, 0}, 0xE005},
                      CodeCase{"jump S5", {TSetting::JumpSlot, 84}, 0xE059},
                      CodeCase{"call M1", {TSetting::CallSlot, 0}, 0xE05A},
                      CodeCase{"call S5", {TSetting::CallSlot, 84}, 0xE0AE},
                      CodeCase{"return", {TSetting::Return, 0}, 0xE0AF},
                      CodeCase{"sensors 2 and 5", {TSetting::Sensors, 0x12}, 0xFF09},
                      CodeCase{"sensors all", {TSetting::Sensors, 0x3F}, 0xFF36},
                      CodeCase{"cycle 15ms", {TSetting::Cycle, 0}, 0xFFF7},
                      CodeCase{"cycle 32 5ms", {TSetting::Cycle, 7}, 0xFFFE},
                      CodeCase{"no setting", {TSetting::None, 0}, 0xFBF1}),
    [](const auto& info) { return caseName(info.param.what); });

// Compare, jump and call values are clamped to their ranges. A sensor mask instead loses its bits
// above six: 0x41 becomes 0x01, word 0xFEF8, not the full mask.
TEST(SettingWords, ValuesOutsideTheirRangeAreBroughtIn)
{
    EXPECT_EQ(SettingCode({TSetting::Compare, 20000}), 0xE004);
    EXPECT_EQ(SettingCode({TSetting::Compare, -5000}), 0x9C06);
    EXPECT_EQ(SettingCode({TSetting::JumpSlot, -1}), 0xE005);
    EXPECT_EQ(SettingCode({TSetting::CallSlot, 85}), 0xE0AE);
    EXPECT_EQ(SettingCode({TSetting::Sensors, 0x40 | 0x01}), 0xFEF8);
}

// ---- words an opening shows differently, so the hide rewrites them ---------

struct RewriteCase {
    const char* what;
    TChannelWords words;
    TSettingChoice shown;  // what the item opens with (before the controls)
    TChannelWord written;  // the word the hide writes when nothing is touched
};

class RewrittenOnHide : public ::testing::TestWithParam<RewriteCase> {};

// The hide writes what the controls show: the loop count from the bar
// (1..255), the sensor mask's 6 bits, the word of no setting for anything
// else.
TEST_P(RewrittenOnHide, ShowsAndWritesBack)
{
    const RewriteCase& c = GetParam();
    const TSettingChoice shown = DecodeSetting(c.words);
    EXPECT_EQ(shown, c.shown);
    TSettingChoice controls = shown;
    // The bar holds only 1..255, so a decoded loop count outside that range is clamped before
    // encoding, as the editor's hide does. For example, 0x8207 decodes to 0 and is written as
    // 0x8208.
    if (controls.Setting == TSetting::LoopCount)
        controls.Value = std::clamp(controls.Value, LoopCountMin, LoopCountMax);
    EXPECT_EQ(SettingCode(controls), c.written);
}

TChannelWords twoClasses()
{
    TChannelWords w = allOf(0x8006);
    // One return word among teach words makes two classes, which decode as no setting.
    w[5] = 0xE0AF;
    return w;
}
TChannelWords lastZero()
{
    TChannelWords w = allOf(0xE0AF);
    // A zero in the last word makes the item no setting, while zeros elsewhere are passed over, as
    // zerosAmongSettings shows.
    w[23] = 0;
    return w;
}
TChannelWords zerosAmongSettings()
{
    TChannelWords w = allOf(0xFFF9);
    // The zeros at words 1 and 11 are skipped; the other words give cycle entry 2, 0xFFF7 + 2.
    w[0] = 0;
    w[10] = 0;
    return w;
}
TChannelWords twoSlotsOfOneClass()
{
    TChannelWords w = allOf(0xE005 + 3);
    // The first word is slot 9 and the rest are slot 3.
    w[0] = 0xE005 + 9;
    return w;
}

// Sensor offset 0x41 decodes as it stands but is written with only its six bits, 0x01. Poses,
// mixing items and no-setting words all write 0xFBF1.
INSTANTIATE_TEST_SUITE_P(
    Words, RewrittenOnHide,
    ::testing::Values(RewriteCase{"loop offset 0 from board data", allOf(0x8207), {TSetting::LoopCount, 0}, 0x8208},
                      RewriteCase{"sensor offset beyond six bits", allOf(0xFEF7 + 0x41), {TSetting::Sensors, 0x41},
                                  0xFEF8},
                      RewriteCase{"two setting classes", twoClasses(), {}, 0xFBF1},
                      RewriteCase{"word 24 zero", lastZero(), {}, 0xFBF1},
                      RewriteCase{"a pose", allOf(0x4000), {}, 0xFBF1},
                      RewriteCase{"a mixing item", allOf(0xFBF4), {}, 0xFBF1},
                      RewriteCase{"no setting stays", allOf(0xFBF1), {}, 0xFBF1},
                      RewriteCase{"zeros among one class", zerosAmongSettings(), {TSetting::Cycle, 2}, 0xFFF9},
                      // One class, two slots: the last word's offset wins.
                      RewriteCase{"one class two offsets", twoSlotsOfOneClass(), {TSetting::JumpSlot, 3}, 0xE008}),
    [](const auto& info) { return caseName(info.param.what); });

// ---- the common class -------------------------------------------------------

TEST(SettingClass, MixingClassesCountAsOne)
{
    TChannelWords w = allOf(0x8F06);  // AD1-P, class 12
    w[3] = 0x9986;                    // PA4-P, class 22
    w[7] = 0xFCF4;                    // AD2-R, class 24
    EXPECT_EQ(GetSettingCode(w), 12);
    // A teach word is of another kind, so the words no longer share one class and 0 comes back.
    w[7] = 0x8006;
    EXPECT_EQ(GetSettingCode(w), 0);
}

TEST(SettingClass, CalibrationsOfTwoInputsDiffer)
{
    TChannelWords w = allOf(0xFEF4);
    EXPECT_EQ(GetSettingCode(w), 26);
    // Calibration words share a class only when they all name the same input; AD1 and AD3 together
    // give 0.
    w[0] = 0xFEF6;
    EXPECT_EQ(GetSettingCode(w), 0);
}

// ---- branch conditions ------------------------------------------------------

struct BranchCase {
    const char* what;
    TChannelWords words;
    // The condition's index in BranchCodes, or -1 when the words match no condition.
    int tag;
};

class BranchBases : public ::testing::TestWithParam<BranchCase> {};

TEST_P(BranchBases, ConditionOfTheWords) { EXPECT_EQ(BranchConditionOf(GetParam().words), GetParam().tag); }

TChannelWords oneChannelChanged()
{
    TChannelWords w = allOf(0x8C06);
    // Only word 13 differs, so the item has no common base and gives -1.
    w[12] = 0x8D06;
    return w;
}

// An offset added to a base, such as 0x8D06 + 12, still gives that base's condition, 2. 0x8F06 is
// a base shared by no condition and gives -1.
INSTANTIATE_TEST_SUITE_P(
    Words, BranchBases,
    ::testing::Values(BranchCase{"new branch item", allOf(0x8307), 0}, BranchCase{"AD1", allOf(0x8C06), 1},
                      BranchCase{"PA4", allOf(0x9506), 7}, BranchCase{"buttons equal", allOf(0x9A06), 8},
                      BranchCase{"buttons and", allOf(0x9B06), 9},
                      BranchCase{"compiled with a target line", allOf(0x8D06 + 12), 2},
                      BranchCase{"one channel changed", oneChannelChanged(), -1},
                      BranchCase{"shared base of no condition", allOf(0x8F06), -1},
                      BranchCase{"a pose", allOf(0x4000), -1}),
    [](const auto& info) { return caseName(info.param.what); });

TEST(BranchBases, TheTenBasesInButtonOrder)
{
    // Index i holds the base word of the condition tagged i, from 0x8307 for a new branch item to
    // 0x9B06 for buttons and.
    const std::array<TChannelWord, BranchConditionCount> expected = {0x8307, 0x8C06, 0x8D06, 0x8E06, 0x9206,
                                                                     0x9306, 0x9406, 0x9506, 0x9A06, 0x9B06};
    EXPECT_EQ(BranchCodes, expected);
}

} // namespace
