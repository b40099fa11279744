// The pose editor's channel model: the kind of each word range, the display
// units of a servo position with their rounding, the typed value turned back
// into a position at the extremes of the rate, and the rates the settings
// file may hold.
#include "editors/PoseChannels.h"

#include <QString>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

using namespace pose;

namespace {

// A word and the kind ValueKind must give it; the name becomes the generated test's name.
struct KindCase {
    const char* name;
    TChannelWord word;
    TChannelKind kind;
};
class ValueKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(ValueKindTest, WordRangeGivesKind) { EXPECT_EQ(ValueKind(GetParam().word), GetParam().kind); }

// The words sit at the edges of each range: 0x0001 to 0x7FFF are servo positions, 0x8000 and
// 0x8001 outputs, 0x8002 to 0x8005 free or preset, and 0x8007 to 0x8106 parameters. 0x0000,
// 0x8006, 0x8107 and 0xFFFF fall to kindNone.
INSTANTIATE_TEST_SUITE_P(Words, ValueKindTest,
                         ::testing::Values(KindCase{"Zero", 0x0000, kindNone}, KindCase{"FirstPosition", 0x0001, kindServo},
                                           KindCase{"Centre", 0x4000, kindServo}, KindCase{"LastPosition", 0x7FFF, kindServo},
                                           KindCase{"Low", 0x8000, kindOutput}, KindCase{"High", 0x8001, kindOutput},
                                           KindCase{"Free", 0x8002, kindFreePreset}, KindCase{"Set3", 0x8005, kindFreePreset},
                                           KindCase{"Teach", 0x8006, kindNone}, KindCase{"FirstSpeed", 0x8007, kindParameter},
                                           KindCase{"LastStretch", 0x8106, kindParameter}, KindCase{"Jump", 0x8107, kindNone},
                                           KindCase{"End", 0xFFFF, kindNone}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PoseChannels, DisplayValueRoundsHalvesToEven)
{
    struct Case {
        int position;
        float rate;
        int32_t shown;
    };
    // The shown value is the offset from 16384 times the rate. For example, 16387 at 0.5 is 1.5
    // and rounds to 2, while 16389 is 2.5 and also gives 2. Products beyond int32 saturate at its
    // limits, and a denormal rate gives 0.
    const Case cases[] = {
        {16384, 1.0f, 0},    {17074, 1.0f, 690},  {15694, 1.0f, -690}, {16385, 0.5f, 0},
        {16387, 0.5f, 2},    {16383, 0.5f, 0},    {16389, 0.5f, 2},    {16390, -1.0f, -6},
        {24384, 1e30f, std::numeric_limits<int32_t>::max()},           {8384, 1e30f, std::numeric_limits<int32_t>::min()},
        {24384, 1e-40f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << " x " << c.rate);
        EXPECT_EQ(DisplayValue(c.position, c.rate), c.shown);
    }
}

TEST(PoseChannels, TypedValueBecomesAClampedPosition)
{
    struct Case {
        int32_t typed;
        float rate;
        TServoRange range;
        std::optional<int> position;
    };
    // The position is the typed value divided by the rate, plus 16384, clamped to the range. For
    // example, 5 / 0.5 gives 16394, and -7 / -1 gives 16391. 1000 is held to 17074 by the PWM
    // range, while the lowest int32 reaches 8384 in the serial range.
    const Case cases[] = {
        {100, 1.0f, PwmServoRange, 16484},
        {5, 0.5f, SerialServoRange, 16394},
        {-7, -1.0f, SerialServoRange, 16391},
        {1000, 1.0f, PwmServoRange, 17074},
        {-2147483647 - 1, 1.0f, SerialServoRange, 8384},
        {2147483647, 1e-40f, SerialServoRange, 24384},  // a denormal rate cannot overflow
        {-2147483647, 1e-40f, PwmServoRange, 15694},
        {3, 1e30f, PwmServoRange, 16384},
        {1, 0.0f, PwmServoRange, std::nullopt},        // no position for a rate of 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed << " / " << c.rate);
        EXPECT_EQ(PositionFromDisplay(c.typed, c.rate, c.range), c.position);
    }
}

TEST(PoseChannels, RatesAreFiniteDecimalNumbers)
{
    struct Case {
        const char* text;
        std::optional<float> rate;
    };
    // Only text for a finite float is taken. "1e39" overflows a float and is refused like "inf"
    // and "nan". A comma is not read as a decimal point, and "0" is accepted.
    const Case cases[] = {
        {"1", 1.0f},        {"0.5", 0.5f},          {"-1", -1.0f},         {"0.100000001490116", 0.1f},
        {"1e30", 1e30f},    {"0", 0.0f},            {"inf", std::nullopt}, {"nan", std::nullopt},
        {"1e39", std::nullopt}, {"-1e39", std::nullopt}, {"", std::nullopt}, {"1,5", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseRate(QString::fromLatin1(c.text)), c.rate);
    }
}

TEST(PoseChannels, RateTextReadsBackBitForBit)
{
    EXPECT_EQ(RateText(1.0f), "1");
    EXPECT_EQ(RateText(0.5f), "0.5");
    EXPECT_EQ(RateText(0.25f), "0.25");
    // 0.1f is written with the digits needed to reproduce its exact float value rather than as
    // "0.1".
    EXPECT_EQ(RateText(0.1f), "0.100000001490116");
    // Each rate must come back with the same bits after RateText and ParseRate, including the
    // float just above 1.
    for (float r : {0.1f, 0.3f, 1.0f / 3.0f, -2.7f, 1e-20f, 123456.789f, 1e30f, std::nextafter(1.0f, 2.0f)}) {
        SCOPED_TRACE(r);
        const std::optional<float> back = ParseRate(RateText(r));
        ASSERT_TRUE(back);
        EXPECT_EQ(std::memcmp(&*back, &r, sizeof r), 0) << RateText(r).toStdString();
    }
}

TEST(PoseChannels, RadiosByTagAndWord)
{
    // Tags 1..144 run in six rows of 24, so tag 25 is channel 1 again and tag 144 is channel 24.
    EXPECT_EQ(RadioChannel(1), 1);
    EXPECT_EQ(RadioChannel(24), 24);
    EXPECT_EQ(RadioChannel(25), 1);
    EXPECT_EQ(RadioChannel(144), 24);
    const TChannelWord words[] = {cwHigh, cwLow, cwFree, cwSet1, cwSet2, cwSet3};
    for (int row = 0; row < RadioRows; ++row) {
        EXPECT_EQ(RadioWord(row), words[row]);
        EXPECT_EQ(RadioRowOfWord(words[row]), row);
        // 1 + 24 * row + 23 is the last tag of each row, which must still map to that row.
        EXPECT_EQ(RadioRow(1 + 24 * row + 23), row);
    }
    EXPECT_EQ(RadioRowOfWord(cwTeach), -1);
}

TEST(PoseChannels, TableBytesOf128AndMoreCountAsZero)
{
    // A byte below 128 is added to 0x8007, so 0x7F gives 0x8086. 0x90, at 128 or above, counts as
    // zero.
    EXPECT_EQ(TableWord(0x00, false), 0x8007);
    EXPECT_EQ(TableWord(0x7F, false), 0x8086);
    EXPECT_EQ(TableWord(0x90, false), 0x8007);
    // The true flag adds a further 128: 0x05 gives 0x8007 + 0x80 + 5 = 0x808C, and 0xFF counts as
    // zero to give 0x8087.
    EXPECT_EQ(TableWord(0x05, true), 0x808C);
    EXPECT_EQ(TableWord(0xFF, true), 0x8087);
}

} // namespace
