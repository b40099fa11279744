#include "platform/Cp932.h"

#include <gtest/gtest.h>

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
    // A lone lead byte before a non-trail byte is one byte of its own.
    EXPECT_EQ(cutCp932(bytes({0x81, 0x20, 0x41}), 1), bytes({0x81}));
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
