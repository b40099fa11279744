// Link rules: what the validator accepts, which row it reports, and what a
// rule makes of a channel's word on serial and PWM channels at the ends of
// their ranges, including numbers that a hand-edited set may hold.
#include "CaseName.h"
#include "DialogScript.h"

#include "editors/LinkRules.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

using namespace links;
using pose::PwmServoRange;
using pose::SerialServoRange;
using pose::TServoRange;

namespace {

// ---- ApplyLinkCommand --------------------------------------------------------

struct ApplyCase {
    const char* what;
    const char* rule;
    // Channel word before the rule runs. In these cases MOV and PRM leave 0, cwFree, cwHigh and
    // words such as 0x8087 as they are.
    TChannelWord word;
    // Serial or Pwm range, which bounds MOV and PRM. For example, MOV(100) from 24380 on Serial
    // stops at 24384 rather than reaching 24480.
    TServoRange range;
    // +1 or -1. It sets which way MOV moves: MOV(-10) with -1 on 16000 gives 16010. It also sets
    // which way a plain SPD goes when the step is relative.
    int direction;
    std::optional<TChannelWord> result; // nullopt: the move is abandoned
};

// Fixture with no state; each row of applyCases runs once through GetParam().
class ApplyLinkCommandTest : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(ApplyLinkCommandTest, GivesTheNewWord)
{
    const ApplyCase& c = GetParam();
    // Comparing optionals means an expected nullopt needs the call to abandon the move. Returning
    // the word unchanged would fail that case, and the reverse holds too.
    EXPECT_EQ(ApplyLinkCommand(QString::fromUtf8(c.rule), c.word, c.range, c.direction), c.result);
}

// Short aliases so each table row fits on one line; Fails names the abandoned move.
constexpr TServoRange Serial = SerialServoRange;
constexpr TServoRange Pwm = PwmServoRange;
constexpr std::nullopt_t Fails = std::nullopt;

// A keyword that does not apply to the channel's range keeps the word without reading its number.
// A bad number fails only where the keyword does apply: SET(x) fails on Pwm but keeps 16384 on
// Serial, and SPD(x) does the reverse.
const ApplyCase applyCases[] = {
    // MOV and PRM work in raw position units within the bar's range.
    {"mov stops at the serial maximum", "MOV(100)", 24380, Serial, +1, 24384},
    {"mov backwards on serial", "MOV(100)", 24380, Serial, -1, 24280},
    {"mov stops at the pwm maximum", "MOV(100)", 17000, Pwm, +1, 17074},
    {"mov stops at the pwm minimum", "MOV(100)", 15700, Pwm, -1, 15694},
    {"negative mov backwards grows", "mov( -10 )", 16000, Pwm, -1, 16010},
    {"mov clamps a word beyond the pwm range", "MOV(0)", 20000, Pwm, +1, 17074},
    {"mov of the least 32 bit number backwards", "MOV(-2147483648)", 16384, Serial, -1, 24384},
    {"mov of the largest 32 bit number", "MOV(2147483647)", 16384, Serial, +1, 24384},
    {"mov leaves an undriven channel", "MOV(5)", 0, Serial, +1, 0},
    {"mov leaves free", "MOV(5)", cwFree, Pwm, +1, cwFree},
    {"mov leaves a stretch word", "MOV(5)", 0x8087, Serial, +1, 0x8087},
    {"prm to the serial minimum", "PRM(-8000)", 20000, Serial, +1, 8384},
    {"prm to the pwm minimum", "PRM(-8000)", 16384, Pwm, -1, 15694},
    {"prm within the pwm range", "PRM(100)", 15694, Pwm, +1, 16484},
    {"prm of the largest 32 bit number", "PRM(2147483647)", 1, Serial, +1, 24384},
    {"prm of the least 32 bit number", "PRM(-2147483648)", 0x7FFF, Serial, +1, 8384},
    {"prm leaves a code", "PRM(0)", cwHigh, Serial, +1, cwHigh},
    {"prm reads its number on any word", "PRM(x)", 0, Serial, +1, Fails},
    {"prm without a number", "PRM()", 16384, Pwm, +1, Fails},
    {"mov with a fraction", "MOV(1.5)", 16384, Pwm, +1, Fails},
    {"mov beyond 32 bits", "MOV(2147483648)", 16384, Pwm, +1, Fails},
    // SET only on PWM channels, only 1..3.
    {"set on pwm", "SET(2)", 16384, Pwm, +1, cwSet2},
    {"set on pwm whatever the word", "set(3)", cwLow, Pwm, -1, cwSet3},
    {"set on serial", "SET(2)", 16384, Serial, +1, 16384},
    {"set zero keeps the word", "SET(0)", 16384, Pwm, +1, 16384},
    {"set four keeps the word", "SET(4)", cwFree, Pwm, +1, cwFree},
    {"set of the least 32 bit number keeps the word", "SET(-2147483648)", 16384, Pwm, +1, 16384},
    {"set without a number on pwm", "SET(x)", 16384, Pwm, +1, Fails},
    {"set without a number on serial reads none", "SET(x)", 16384, Serial, +1, 16384},
    // TTL on any channel.
    {"ttl h", "TTL(H)", 16384, Serial, +1, cwHigh},
    {"ttl 1", "ttl(1)", 0, Pwm, -1, cwHigh},
    {"ttl l", "TTL(l)", cwHigh, Pwm, +1, cwLow},
    {"ttl 0", "TTL(0)", 0x8010, Serial, +1, cwLow},
    {"ttl x keeps the word", "TTL(X)", 16384, Pwm, +1, 16384},
    {"free", "FREE", 16384, Serial, -1, cwFree},
    // SPD and STR only on serial channels.
    {"spd plus backwards", "SPD(+5)", 0x8010, Serial, -1, 0x800B},
    {"spd plus on a position", "SPD(+5)", 0x4000, Serial, -1, 0x4000},
    {"spd plain forwards", "SPD(5)", 0x4000, Serial, +1, 0x800C},
    {"spd plain backwards", "SPD(5)", 0x8010, Serial, -1, 0x800C},
    {"spd minus stops at the first speed", "SPD(-3)", 0x8008, Serial, +1, 0x8007},
    {"spd plus stops at the last speed", "SPD(+200)", 0x8080, Serial, +1, 0x8086},
    {"spd plain of the largest 32 bit number", "SPD(2147483647)", 0, Serial, +1, 0x8086},
    {"spd minus of the least 32 bit number", "SPD(-2147483648)", 0x8010, Serial, -1, 0x8086},
    {"spd on pwm", "SPD(5)", 16384, Pwm, +1, 16384},
    {"spd without a number on pwm reads none", "SPD(x)", 16384, Pwm, +1, 16384},
    {"spd without a number on serial", "SPD(x)", 16384, Serial, +1, Fails},
    {"str plus zero", "STR(+0)", 0x8090, Serial, +1, 0x8090},
    {"str plain", "STR(5)", 0, Serial, +1, 0x808C},
    {"str plus stops at the last stretch", "STR(+10)", 0x8100, Serial, +1, 0x8106},
    {"str plus on a speed word", "STR(+5)", 0x8010, Serial, +1, 0x8010},
    // Rules that change nothing.
    {"tch", "TCH", 16384, Serial, +1, 16384},
    {"tch in lower case", "tch", cwFree, Pwm, -1, cwFree},
    {"empty rule", "", 0x1234, Serial, +1, 0x1234},
    {"argument without keyword", "( 5 )", 16384, Pwm, +1, 16384},
    {"unknown keyword", "JUMP(3)", 16384, Pwm, +1, 16384},
};

// Google Test needs a distinct name for each case, so each what text must give a different name.
INSTANTIATE_TEST_SUITE_P(Rules, ApplyLinkCommandTest, ::testing::ValuesIn(applyCases),
                         [](const auto& info) { return caseName(info.param.what); });

// ---- the validator -------------------------------------------------------------

struct RuleCase {
    // Rule text as typed; it is converted from UTF-8 before validation.
    const char* rule;
    // Expected verdict of ValidLinkRule.
    bool valid;
};

class ValidLinkRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ValidLinkRuleTest, AcceptsOnlyTheRuleTable)
{
    // Streaming the rule names the failing text in the message, since case names are shortened.
    EXPECT_EQ(ValidLinkRule(QString::fromUtf8(GetParam().rule)), GetParam().valid) << GetParam().rule;
}

// Numbers stop at ±32767 (32768 and -32768 are refused). SPD and STR need 1..127 in size. Blanks
// are accepted but a leading tab is not, and "SET(3" passes without its closing bracket.
const RuleCase ruleCases[] = {
    {"", true},           {"   ", true},          {"()", true},         {"MOV(-32767)", true},
    {"prm(32767)", true}, {"MOV(+12)", true},     {"SET(1)", true},     {"SET(3", true},
    {"TTL(H)", true},     {"ttl(l)", true},       {"TTL(0)", true},     {"TTL(1)", true},
    {"FREE", true},       {"tch", true},          {"t ch", true},       {"SPD(+0)", true},
    {"STR(-127)", true},  {"SPD(127)", true},     {"SPD(00)", true},    {"MOV(32768)", false},
    {"PRM(-32768)", false}, {"MOV", false},       {"MOV()", false},     {"MOV(x)", false},
    {"SET(0)", false},    {"SET(4)", false},      {"TTL(X)", false},    {"TTL(HL)", false},
    {"TTL", false},       {"FREE(1)", false},     {"TCH(0)", false},    {"SPD(0)", false},
    {"STR(0)", false},    {"SPD(128)", false},    {"STR(-128)", false}, {"SPD(1.5)", false},
    {"(5)", false},       {"JUMP(1)", false},     {"\tMOV(1)", false},
};

INSTANTIATE_TEST_SUITE_P(Rules, ValidLinkRuleTest, ::testing::ValuesIn(ruleCases),
                         [](const auto& info) {
                             // Appending info.index keeps every name unique, whatever caseName
                             // makes of the rule text.
                             return caseName(std::string(info.param.valid ? "valid " : "invalid ") + info.param.rule +
                                             " " + std::to_string(info.index));
                         });

// Builds ChannelCount valid rules MOV(1)..MOV(n), then replaces the given 1-based rows with
// SET(9), which the validator refuses. Row numbers must lie in 1..ChannelCount, or rules[r - 1] is
// out of range; {5, 7} replaces indexes 4 and 6.
QStringList rulesWithBadRows(std::initializer_list<int> rows)
{
    QStringList rules;
    for (int r = 1; r <= ChannelCount; ++r) rules << QStringLiteral("MOV(%1)").arg(r);
    for (int r : rows) rules[r - 1] = QStringLiteral("SET(9)");
    return rules;
}

TEST(CheckLinkList, ReportsTheFirstBadRowOnly)
{
    // Zero means no bad row; bad rows are reported 1-based.
    EXPECT_EQ(FirstBadLinkRow(rulesWithBadRows({})), 0);
    // With rows 5 and 7 both bad, only the first, 5, is reported.
    EXPECT_EQ(FirstBadLinkRow(rulesWithBadRows({5, 7})), 5);
    // Checks that the scan reaches row 24, which needs ChannelCount of at least 24.
    EXPECT_EQ(FirstBadLinkRow(rulesWithBadRows({24})), 24);
    // Rows missing from a short list are empty rules.
    EXPECT_EQ(FirstBadLinkRow({QStringLiteral("FREE")}), 0);
    // An empty list counts as all empty rules, which are valid.
    EXPECT_EQ(FirstBadLinkRow({}), 0);
}

TEST(CheckLinkList, ShowsTheRowInItsErrorBox)
{
    // The script answers the one expected message box with OK. The box's text must end in the
    // 1-based row, CH5.
    DialogScript script;
    script.expectMessage(QStringLiteral("エラー"), QStringLiteral("の入力に間違いがありますCH5"), plat::mb::IdOk);
    // A bad list makes CheckLinkList return false after showing its box.
    EXPECT_FALSE(CheckLinkList(rulesWithBadRows({5, 7})));
    ASSERT_TRUE(script.done());
    // Exactly one box is shown, even though row 7 is bad too.
    ASSERT_EQ(script.seen().size(), 1u);
    // The box has only an OK button and the stop icon.
    EXPECT_EQ(script.seen()[0].flags, plat::mb::Ok | plat::mb::IconStop);

    // A valid list passes without a box, so the count of boxes seen stays at one.
    EXPECT_TRUE(CheckLinkList(rulesWithBadRows({})));
    EXPECT_EQ(script.seen().size(), 1u);
}

} // namespace
