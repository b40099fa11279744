/*
 * Checks that SensorCaption builds a sensor switch's caption from the level and motion stored at
 * one trigger index, and that a default TSensorTriggerSet shows every switch OFF. Trigger index t
 * belongs to input AD t/2+1, so each input has two triggers. A motion of 0 reads OFF, and so does
 * a motion past the last slot, such as 86.
 */
#include "editors/SensorTriggers.h"

#include "CaseName.h"

#include <gtest/gtest.h>

namespace {

struct CaptionCase {
    const char* what;
    int trigger;
    int32_t level;
    int32_t motion;
    const char* caption;
};

class SensorCaptions : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(SensorCaptions, FromTheTrigger)
{
    const CaptionCase& c = GetParam();
    TSensorTriggerSet triggers;
    // Only the tested index is set; every other trigger keeps its default.
    triggers.Levels[size_t(c.trigger)] = c.level;
    triggers.Motions[size_t(c.trigger)] = c.motion;
    EXPECT_EQ(SensorCaption(triggers, c.trigger), QString::fromUtf8(c.caption));
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, SensorCaptions,
    ::testing::Values(CaptionCase{"AD1 first plays M3", 0, 120, 3, "AD1 変化量が120を超えたらM3を再生する"},
                      CaptionCase{"AD1 off", 0, 120, 0, "AD1 OFF"},
                      CaptionCase{"AD2 second negative level M1", 3, -1023, 1, "AD2 変化量が-1023を超えたらM1を再生する"},
                      CaptionCase{"AD3 second plays S5", 5, 0, 85, "AD3 変化量が0を超えたらS5を再生する"},
                      CaptionCase{"AD3 first plays M80", 4, 1023, 80, "AD3 変化量が1023を超えたらM80を再生する"},
                      CaptionCase{"choice beyond the slots is off", 2, 50, 86, "AD2 OFF"}),
    [](const auto& info) { return caseName(info.param.what); });

// Before the analog input dialog has read the triggers every switch is OFF.
TEST(SensorTriggerState, FreshStateShowsEverySwitchOff)
{
    const TSensorTriggerSet fresh;
    for (int t = 0; t < SensorTriggerCount; ++t)
        EXPECT_EQ(SensorCaption(fresh, t), QStringLiteral("AD%1 OFF").arg(t / 2 + 1)) << t;
    // SensorTriggerIndex(1, 1) is 3, the second trigger of AD2, which matches the t/2+1 mapping
    // above.
    EXPECT_EQ(SensorTriggerIndex(1, 1), 3);
}

} // namespace
