#include "platform/Numbers.h"

#include <QLocale>
#include <clocale>
#include <gtest/gtest.h>
#include <limits>

using namespace plat;

TEST(Numbers, ParseIntIsStrict)
{
    struct Case { const char* text; std::optional<int32_t> value; };
    const Case cases[] = {
        {"0", 0}, {"+12", 12}, {"-0", 0}, {"-12", -12}, {"007", 7},
        {"2147483647", 2147483647}, {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"2147483648", std::nullopt}, {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt}, {" 1", std::nullopt},
        {"1 ", std::nullopt}, {"1.5", std::nullopt}, {"0x10", std::nullopt}, {"$10", std::nullopt},
        {"1e3", std::nullopt}, {"--1", std::nullopt}, {"１２", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseInt(std::string_view(c.text)), c.value);
        EXPECT_EQ(parseInt(QString::fromUtf8(c.text)), c.value);
        EXPECT_EQ(strToIntDef(QString::fromUtf8(c.text), -99), c.value.value_or(-99));
    }
}

TEST(Numbers, ParseFloatIgnoresTheLocale)
{
    // A German locale writes "1,5"; parsing must not follow it. The C
    // library's German locale is used where it is installed, Qt's always.
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const QLocale oldQt;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case { const char* text; std::optional<double> value; };
    const Case cases[] = {
        {"1.5", 1.5}, {"-0.25", -0.25}, {"+2", 2.0}, {"1e3", 1000.0}, {"1E-2", 0.01}, {".5", 0.5},
        {"1,5", std::nullopt}, {"", std::nullopt}, {"abc", std::nullopt}, {"inf", std::nullopt},
        {"nan", std::nullopt}, {" 1", std::nullopt}, {"1.5x", std::nullopt}, {"+-1", std::nullopt},
        {"1e999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseFloat(QString::fromUtf8(c.text)), c.value);
    }
    EXPECT_EQ(floatToStr(1.5), "1.5");
    EXPECT_EQ(floatToStr(-1234.75), "-1234.75");
    std::setlocale(LC_ALL, saved.c_str());
    QLocale::setDefault(oldQt);
}

TEST(Numbers, FloatToStrIsShortAndReadsBack)
{
    struct Case { double value; const char* text; };
    const Case cases[] = {
        {1.5, "1.5"}, {0.25, "0.25"}, {100, "100"}, {0, "0"}, {-0.0, "0"}, {-3, "-3"},
        {double(0.1f), "0.1"}, {double(1.2f), "1.2"}, {0.1, "0.1"}, {1.0 / 3.0, "0.333333333333333"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(floatToStr(c.value), c.text);
    }
    for (float f : {0.1f, 3.14159f, 123456.7f, 1e-3f, 0.3f}) {
        const std::optional<double> back = parseFloat(floatToStr(f));
        ASSERT_TRUE(back);
        EXPECT_EQ(float(*back), f);
    }
}

TEST(Numbers, RoundHalfEvenWithClamping)
{
    struct Case { double value; int32_t result; };
    const Case cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
        {0.49, 0}, {0.51, 1}, {-0.51, -1}, {12.0, 12},
        {1e12, std::numeric_limits<int32_t>::max()}, {-1e12, std::numeric_limits<int32_t>::min()},
        {2147483647.4, 2147483647}, {2147483647.6, 2147483647}, {-2147483648.4, -2147483647 - 1},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<int32_t>::max()},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(roundHalfEven(c.value), c.result);
    }
    EXPECT_EQ(roundHalfEven64(2.5), 2);
    EXPECT_EQ(roundHalfEven64(5e9 + 0.5), 5000000000LL);
    EXPECT_EQ(roundHalfEven64(1e300), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(roundHalfEven64(-1e300), std::numeric_limits<int64_t>::min());
}
