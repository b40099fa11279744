/*
 * Tests the number parsing, formatting and rounding helpers against fixed tables of input and
 * expected output. Each table is a plain function, so the same expectations run once in their own
 * test under the locale the program starts with, and again inside a fixture that has switched to a
 * German locale. That fixture skips when the locale cannot be made active. Otherwise it first
 * proves the comma is in force and then runs every table unchanged.
 */
#include "GermanLocale.h"

#include "platform/Numbers.h"

#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>

using namespace plat;

namespace {

// NaN and infinity are inputs in the formatting and rounding tables, where they give fixed words
// or clamped integers.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Each table is checked twice: as the program starts, and under a German C
// library locale and Qt default locale, which write "1,5".

void checkParseInt()
{
    struct Case { const char* text; std::optional<int32_t> value; };
    // A nullopt expectation means the text is refused. "2147483648" is one past the int32 maximum
    // and must be refused rather than wrapped.
    const Case cases[] = {
        {"0", 0}, {"+12", 12}, {"-0", 0}, {"-12", -12}, {"007", 7},
        {"2147483647", 2147483647}, {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"2147483648", std::nullopt}, {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt}, {" 1", std::nullopt},
        {"1 ", std::nullopt}, {"1.5", std::nullopt}, {"0x10", std::nullopt}, {"$10", std::nullopt},
        {"1e3", std::nullopt}, {"--1", std::nullopt}, {"１２", std::nullopt}, {"1.000", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseInt(std::string_view(c.text)), c.value);
        // The string_view and QString overloads run over the same table, so they must agree on
        // every case.
        EXPECT_EQ(parseInt(QString::fromUtf8(c.text)), c.value);
        // strToIntDef falls back to -99 exactly where the parse refuses. For example, "1.5" gives
        // nullopt, and value_or(-99) makes the expectation -99.
        EXPECT_EQ(strToIntDef(QString::fromUtf8(c.text), -99), c.value.value_or(-99));
    }
    EXPECT_EQ(intToStr(-1234567), "-1234567");
}

void checkParseFloat()
{
    struct Case { const char* text; std::optional<double> value; };
    // "1e999" overflows a double and is refused rather than read as infinity. "inf" and "nan" are
    // refused although the C library's strtod takes them.
    const Case cases[] = {
        {"1.5", 1.5}, {"-0.25", -0.25}, {"+2", 2.0}, {"1e3", 1000.0}, {"1E-2", 0.01}, {".5", 0.5},
        {"0.100000001490116", 0.100000001490116}, {"1E-6", 1e-6},
        {"1,5", std::nullopt}, {"", std::nullopt}, {"abc", std::nullopt}, {"inf", std::nullopt},
        {"nan", std::nullopt}, {" 1", std::nullopt}, {"1.5x", std::nullopt}, {"+-1", std::nullopt},
        {"1e999", std::nullopt}, {"1.000,5", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseFloat(QString::fromUtf8(c.text)), c.value);
    }
}

void checkParseSingle()
{
    struct Case { const char* text; std::optional<float> value; };
    // "3.5e38" lies beyond the largest float and is refused, while "1e-50" underflows to 0 and is
    // accepted. "0.100000001490116" reads as 0.1f because that is the nearest float.
    const Case cases[] = {
        {"0.5", 0.5f}, {"0.100000001490116", 0.1f}, {"-2", -2.0f}, {"3.4e38", 3.4e38f},
        {"3.5e38", std::nullopt}, {"-1e39", std::nullopt}, {"1e-50", 0.0f}, {"x", std::nullopt},
        {"0,5", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseSingle(QString::fromUtf8(c.text)), c.value);
    }
}

void checkFloatToStr()
{
    struct Case { double value; const char* text; };
    // 9.999999999999996e-6 rounds at 15 digits to 1.00000000000000e-5, which reaches the fixed
    // range and prints "0.00001". 9.99999999999999e-6 already has 15 digits, stays below it and
    // keeps the exponent. 999999999999999.9 rounds up to 1e15 and so leaves the fixed range.
    const Case cases[] = {
        {1.5, "1.5"}, {0.25, "0.25"}, {100, "100"}, {0, "0"}, {-0.0, "0"}, {-3, "-3"}, {1, "1"},
        {-1234.75, "-1234.75"}, {0.1, "0.1"}, {1.0 / 3.0, "0.333333333333333"},
        // Singles are written with the digits of their double value.
        {double(0.1f), "0.100000001490116"}, {double(1.2f), "1.20000004768372"}, {double(0.25f), "0.25"},
        // Fixed from 0.00001 to below 1e15, after rounding to 15 digits.
        {0.00001, "0.00001"}, {9.999999999999996e-6, "0.00001"}, {9.99999999999999e-6, "9.99999999999999E-6"}, {0.000001, "1E-6"},
        {-0.0000025, "-2.5E-6"}, {999999999999999.0, "999999999999999"},
        {123456789012345.6, "123456789012346"}, {999999999999999.9, "1E15"}, {1.5e20, "1.5E20"},
        {kNaN, "NAN"}, {kInf, "INF"}, {-kInf, "-INF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(floatToStr(c.value).toStdString(), c.text);
    }
    // Every single reads back as itself.
    for (float f : {0.1f, 3.14159f, 123456.7f, 1e-3f, 0.3f, 1e-7f, 3e20f}) {
        SCOPED_TRACE(f);
        // Each float is widened to double and written with 15 digits. The check is that these
        // digits parse back to the identical float for these values.
        const std::optional<float> back = parseSingle(floatToStr(f));
        // ASSERT ends the loop body before an empty optional could be dereferenced.
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, f);
    }
}

void checkFormatFloat()
{
    struct Case { const char* pattern; double value; const char* text; };
    // In the pattern, '0' is a forced digit, '#' an optional one, and other characters such as V
    // are copied. "#.##" with 0.5 shows that an optional integer digit writes no leading zero.
    const Case cases[] = {
        {"0.###", 0.125, "0.125"}, {"0.###", 2.0, "2"}, {"0.###", 0.5, "0.5"}, {"0.###", -1.0, "-1"},
        {"0.###", double(0.1f), "0.1"}, {"0.###", 1234.5678, "1234.568"},
        {"0.###", 0.0005, "0.001"},  // just above the tie
        {"0.###", -0.0004, "0"},     // rounds to zero: no sign
        {"0.##", 1.005, "1"},        // 1.00499999...
        {"0.#", 0.15, "0.1"},        // 0.14999999...
        {"0.#", 99.95, "100"},       // 99.9500000...3, carried into a new digit
        {"0", 2.5, "3"}, {"0", -2.5, "-3"}, {"0", 0.49, "0"},  // exact ties go away from zero
        {"00.0V", 6.0, "06.0V"}, {"00.0V", 12.5, "12.5V"}, {"00.0V", 0.0, "00.0V"},
        {"00.0V", -0.04, "00.0V"}, {"00.00V", 4.6, "04.60V"}, {"0.00V", 0.532, "0.53V"},
        {"#.##", 0.5, ".5"}, {"0.###", 1e20, "100000000000000000000"},
        {"0.###", kNaN, "NAN"}, {"0.###", -kInf, "-INF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pattern << " " << c.value);
        EXPECT_EQ(formatFloat(c.value, c.pattern).toStdString(), c.text);
    }
}

void checkRoundHalfEven()
{
    struct Case { double value; int32_t result; };
    // Exact ties go to the even integer here: 2.5 gives 2, whereas formatFloat's "0" pattern gives
    // 3. 2147483647.6 would round to 2147483648 and is clamped to the int32 maximum.
    const Case cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
        {0.49, 0}, {0.51, 1}, {-0.51, -1}, {12.0, 12},
        {1e12, std::numeric_limits<int32_t>::max()}, {-1e12, std::numeric_limits<int32_t>::min()},
        {2147483647.4, 2147483647}, {2147483647.6, 2147483647}, {-2147483648.4, -2147483647 - 1},
        {kInf, std::numeric_limits<int32_t>::max()}, {kNaN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(roundHalfEven(c.value), c.result);
    }
    EXPECT_EQ(roundHalfEven64(2.5), 2);
    // 5000000000.5 is exactly representable as a double and exceeds int32, so the 64-bit tie
    // rounds to the even 5000000000.
    EXPECT_EQ(roundHalfEven64(5e9 + 0.5), 5000000000LL);
    EXPECT_EQ(roundHalfEven64(1e300), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(roundHalfEven64(-1e300), std::numeric_limits<int64_t>::min());
}

} // namespace

// Each of these runs one table in the locale the process starts with.
TEST(Numbers, ParseIntIsStrict) { checkParseInt(); }
TEST(Numbers, ParseFloatTakesOnlyDecimalNumbers) { checkParseFloat(); }
TEST(Numbers, ParseSingleRefusesWhatASingleCannotHold) { checkParseSingle(); }
TEST(Numbers, FloatToStrWritesFifteenDigitsAndReadsBack) { checkFloatToStr(); }
TEST(Numbers, FormatFloatFollowsItsPattern) { checkFormatFloat(); }
TEST(Numbers, RoundHalfEvenWithClamping) { checkRoundHalfEven(); }

// Qt sets the C library's locale from the environment when the application
// starts, so LC_ALL=de_DE.UTF-8 turns printf's and strtod's decimal point
// into a comma. Nothing here may follow it.
class NumbersInGermanLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test is skipped, not failed, when the German locale cannot be activated, and
        // GermanLocale supplies the reason.
        if (!german_.active()) GTEST_SKIP() << GermanLocale::reason();
    }

    // The member lives from before SetUp until after the test body, so it spans every check.
    GermanLocale german_;
};

TEST_F(NumbersInGermanLocale, EveryTableHolds)
{
    // The locale is in force: the C library writes a comma.
    char buf[16];
    // Both the C library and Qt's default locale must visibly write a comma before the tables run.
    // Otherwise passing tables would prove nothing about locale independence.
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    ASSERT_STREQ(buf, "1,5");
    ASSERT_EQ(QLocale().toString(1.5), "1,5");

    // These are the same functions as the plain tests, so no expectation differs between the two
    // locales.
    checkParseInt();
    checkParseFloat();
    checkParseSingle();
    checkFloatToStr();
    checkFormatFloat();
    checkRoundHalfEven();
}
