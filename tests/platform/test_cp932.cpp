#include "platform/Cp932.h"

#include <gtest/gtest.h>
#include <vector>

using namespace plat;

namespace {
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list) b.append(char(v));
    return b;
}
} // namespace

TEST(Cp932, JapaneseRoundTrips)
{
    const QString text = QStringLiteral("歩行ﾃｽﾄ　ＭＳ Ｐゴシック～\\~①");
    const std::optional<QByteArray> encoded = toCp932(text);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(encoded->left(4), bytes({0x95, 0xE0, 0x8D, 0x73})); // 歩行
    EXPECT_EQ(encoded->mid(4, 3), bytes({0xC3, 0xBD, 0xC4}));     // half-width katakana
    EXPECT_EQ(fromCp932(*encoded), text);
}

TEST(Cp932, UndecodableBytesSurviveARoundTrip)
{
    const QByteArray cases[] = {
        bytes({0x80}), bytes({0xA0}), bytes({0xFD}), bytes({0xFE}), bytes({0xFF}),
        bytes({0x41, 0x81}),             // lone lead byte at the end
        bytes({0x81, 0x20, 0x42}),       // lead byte followed by a blank
        bytes({0x85, 0x40}),             // unassigned pair
        bytes({0x95, 0xE0, 0xFF, 0x8D, 0x73, 0x80}),
    };
    for (const QByteArray& b : cases) {
        SCOPED_TRACE(b.toHex().toStdString());
        const QString decoded = fromCp932(b);
        EXPECT_EQ(toCp932(decoded), b);
        EXPECT_EQ(toCp932Lossy(decoded), b);
    }
    EXPECT_EQ(fromCp932(bytes({0x41, 0xFF, 0x81, 0x20})),
              QStringLiteral("A") + QChar(0xDCFF) + QChar(0xDC81) + QStringLiteral(" "));
}

// Reading what was written gives what was read, also where a kept lead byte
// stands before a character that CP932 holds in more than one form: the
// form written must not pair with the kept byte.
struct RereadCase {
    const char* name;
    QByteArray bytes;
};

void PrintTo(const RereadCase& c, std::ostream* os) { *os << c.bytes.toHex(' ').toStdString(); }

class Cp932Reread : public ::testing::TestWithParam<RereadCase> {};

TEST_P(Cp932Reread, WrittenTextReadsBackTheSame)
{
    const QString read = fromCp932(GetParam().bytes);
    const std::optional<QByteArray> written = toCp932(read);
    ASSERT_TRUE(written);
    EXPECT_EQ(fromCp932(*written), read) << written->toHex(' ').toStdString();
    EXPECT_EQ(toCp932Lossy(read), *written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Cp932Reread,
    ::testing::Values(
        // EE EE does not decode; EE 9D is a kanji whose preferred form FB B9
        // would pair with the kept EE.
        RereadCase{"KeptLeadByteBeforeNecSelectedKanji", bytes({0xEE, 0xEE, 0x9D})},
        // 81 ED does not decode; ED 40's preferred form FA 5C would not pair
        // (81 FA does not decode either), so nothing changes.
        RereadCase{"KeptLeadByteBeforeFormThatCannotPair", bytes({0x81, 0xED, 0x40})},
        // 81 EE does not decode; EE E1's preferred form FC 40 would read as
        // 81 FC (a circle) and '@'.
        RereadCase{"KeptLeadByteBeforeKanjiWithFcForm", bytes({0x81, 0xEE, 0xE1})},
        // Small roman numeral EE EF, preferred form FA 40 (EE FA decodes).
        RereadCase{"KeptLeadByteBeforeSmallRomanNumeral", bytes({0xEE, 0xEE, 0xEF})},
        // The IBM not sign FA 54, preferred form 81 CA (81 81 decodes).
        RereadCase{"KeptLeadByteBeforeIbmNotSign", bytes({0x81, 0xFA, 0x54})},
        RereadCase{"KeptLeadByteAtTheEnd", bytes({0x41, 0xEE, 0xEE})},
        RereadCase{"TwoKeptLeadBytes", bytes({0xEE, 0xEE, 0xEE, 0x9D})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cp932, EveryKeptLeadByteBeforeEveryDuplicateFormReadsBackTheSame)
{
    // Every two-byte pair that decodes to a character with another form,
    // after every lead byte that is kept (does not pair with its first byte).
    std::vector<QByteArray> duplicates;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!isCp932LeadByte(uint8_t(lead))) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const QByteArray pair = bytes({lead, trail});
            const QString c = fromCp932(pair);
            if (c.size() == 1 && !QChar::isSurrogate(c[0].unicode()) && toCp932(c) != pair)
                duplicates.push_back(pair);
        }
    }
    ASSERT_GT(duplicates.size(), 300u);
    int checked = 0;
    for (int kept = 0x81; kept <= 0xFC; ++kept) {
        if (!isCp932LeadByte(uint8_t(kept))) continue;
        for (const QByteArray& pair : duplicates) {
            const QByteArray b = bytes({kept}) + pair;
            const QString read = fromCp932(b);
            if (read.size() != 2 || read[0] != QChar(0xDC00 + kept)) continue;
            ++checked;
            const QByteArray written = toCp932Lossy(read);
            ASSERT_EQ(fromCp932(written), read) << b.toHex(' ').toStdString() << " -> "
                                                << written.toHex(' ').toStdString();
        }
    }
    EXPECT_GT(checked, 1000);
}

TEST(Cp932, CharacterWithoutFormIsRefused)
{
    QString bad;
    EXPECT_FALSE(toCp932(QStringLiteral("ab€c"), &bad));
    EXPECT_EQ(bad, QStringLiteral("€"));
    EXPECT_FALSE(toCp932(QStringLiteral("x😀"), &bad));
    EXPECT_EQ(bad, QStringLiteral("😀")); // the whole surrogate pair
    EXPECT_FALSE(toCp932(QString(QChar(0xDC41)), &bad)); // only U+DC80..U+DCFF stand for bytes
    EXPECT_EQ(toCp932Lossy(QStringLiteral("a€b😀")), QByteArray("a?b?"));
}

TEST(Cp932, CutKeepsCharactersWhole)
{
    const QByteArray name = *toCp932(QStringLiteral("aあい")); // 61 82A0 82A2
    struct Case { int max; int size; };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 3}, Case{4, 3}, Case{5, 5}, Case{32, 5}, Case{-1, 0}}) {
        SCOPED_TRACE(c.max);
        EXPECT_EQ(cutCp932(name, c.max), name.left(c.size));
    }
    // A lead byte whose pair does not decode is one byte of its own.
    EXPECT_EQ(cutCp932(bytes({0x81, 0x20, 0x41}), 1), bytes({0x81}));
    EXPECT_EQ(cutCp932(bytes({0x85, 0x40, 0x41}), 1), bytes({0x85}));
    // EE EE does not decode: a kept EE, then the kanji EE 9D, which does not
    // fit; cutting inside it would leave a second kept byte.
    EXPECT_EQ(cutCp932(bytes({0xEE, 0xEE, 0x9D}), 2), bytes({0xEE}));
    EXPECT_EQ(cutCp932(bytes({0xEE, 0xEE, 0x9D}), 3), bytes({0xEE, 0xEE, 0x9D}));
    EXPECT_TRUE(isCp932LeadByte(0x81) && isCp932LeadByte(0x9F) && isCp932LeadByte(0xE0) && isCp932LeadByte(0xFC));
    EXPECT_FALSE(isCp932LeadByte(0x80) || isCp932LeadByte(0xA0) || isCp932LeadByte(0xFD) || isCp932LeadByte(0x41));
}

TEST(Cp932, CutCharsNeverSplitsASurrogatePair)
{
    EXPECT_EQ(cutChars(QStringLiteral("ab😀"), 3), QStringLiteral("ab"));
    EXPECT_EQ(cutChars(QStringLiteral("ab😀"), 4), QStringLiteral("ab😀"));
    EXPECT_EQ(cutChars(QStringLiteral("abc"), 2), QStringLiteral("ab"));
    EXPECT_EQ(cutChars(QStringLiteral("abc"), 0), QString());
}
