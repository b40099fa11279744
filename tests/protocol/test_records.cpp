// Records the protocol builds without talking to the board: slot headers,
// their dates and names, and the freed live line of going to sleep.
#include "protocol/SlotHeaders.h"
#include "protocol/SystemWord.h"
#include "TestBytes.h"

#include <gtest/gtest.h>

using namespace cmd;

namespace {

// Each byte i holds 0x40 + i, so every byte differs and a field that is kept shows its own bytes
// in the expected hex, such as 0x48 0x49 for the word in bytes 8 and 9.
QByteArray sampleHeader()
{
    QByteArray h(TSlotHeader::Size, '\0');
    for (int i = 0; i < TSlotHeader::Size; ++i) h[i] = char(0x40 + i);
    return h;
}

} // namespace

// FormatSlotDate rewrites the four bytes in place as month/day hour:minute, with no leading zero
// on month and day. A single 0xFF field, such as the hour of 030eff05, dashes the whole text.
// SlotDate stores no year, so 2026-03-14 09:05 encodes as 03 0e 09 05.
TEST(SlotDate, Formats)
{
    struct Case {
        const char* date;
        const char* text;
    } cases[] = {
        {"0c1f173b", "12/31 23:59"}, {"01020304", "1/2 03:04"}, {"030e0905", "3/14 09:05"},
        {"ffffffff", "--/-- --:--"}, {"030eff05", "--/-- --:--"}, {"00000000", "0/0 00:00"},
    };
    for (const auto& c : cases) {
        QByteArray s = hex(c.date);
        FormatSlotDate(s);
        EXPECT_EQ(s, QByteArray(c.text)) << c.date;
    }
    EXPECT_EQ(SlotDate(QDateTime(QDate(2026, 3, 14), QTime(9, 5))).toHex(), QByteArray("030e0905"));
}

// A short or empty name is filled with NULs up to 32 bytes, and a longer one is cut to 32.
TEST(SlotName, PadAndCutAtCharacterBoundary)
{
    QByteArray five = "abcde";
    PadName32(five);
    EXPECT_EQ(five, QByteArray("abcde") + QByteArray(27, '\0'));
    QByteArray empty;
    PadName32(empty);
    EXPECT_EQ(empty, QByteArray(32, '\0'));
    QByteArray forty(40, 'x');
    PadName32(forty);
    EXPECT_EQ(forty, QByteArray(32, 'x'));
    // 31 ASCII bytes and a two-byte character (0x82 0xA0): byte 32 would split
    // it, so the name keeps 31 bytes and a NUL.
    QByteArray kanji = QByteArray(31, 'a') + hex("82a0") + "zz";
    PadName32(kanji);
    EXPECT_EQ(kanji, QByteArray(31, 'a') + QByteArray(1, '\0'));
}

// A count, value or word of -1, or a date of one NUL, keeps the old field; an empty date takes
// now, and a two-byte date writes ff ff ff ff. Byte 0 is the count and bytes 1 to 3 the value, low
// byte first, so 0x123456 gives 56 34 12. The word is in bytes 8 and 9, high byte first, so 1000
// gives 03 e8.
TEST(SlotHeaderUpdate, Changes)
{
    const TSlotDate now{3, 14, 9, 5};
    const QByteArray keepDate(1, '\0');
    const QByteArray base = sampleHeader();
    struct Case {
        const char* what;
        int count, value, word;
        QByteArray date;
        QByteArray expectBytes0to9;  // hex of bytes 0..9
    } cases[] = {
        {"keep all", -1, -1, -1, keepDate, base.left(10).toHex()},
        {"motion write", 12, 0, 1000, {}, "0c000000030e090503e8"},
        {"continuation", 0, 0, 0xFFFF, hex("ffffffffffff"), "00000000ffffffffffff"},
        {"short date is no date", -1, -1, -1, hex("0102"), base.left(4).toHex() + "ffffffff4849"},
        {"value 24 bits", -1, 0x123456, 65535, keepDate, "40563412" + base.mid(4, 4).toHex() + "ffff"},
    };
    for (const auto& c : cases) {
        const QByteArray h =
            ChangedSlotHeader(*TSlotHeader::Decode(base), c.count, c.value, c.word, c.date, "NAME", now).Encode();
        ASSERT_EQ(h.size(), TSlotHeader::Size) << c.what;
        EXPECT_EQ(h.left(10).toHex(), c.expectBytes0to9) << c.what;
        EXPECT_EQ(h.mid(10), QByteArray("NAME") + QByteArray(28, '\0')) << c.what;
    }
}

// ShownName stops at the first NUL, and a full 32-byte name with no NUL comes back whole.
TEST(SlotHeaderUpdate, ClearedAndName)
{
    EXPECT_EQ(TSlotHeader{}.Encode(), hex("00000000ffffffffffff") + QByteArray(32, '\0'));
    QByteArray h = TSlotHeader{}.Encode();
    h.replace(10, 3, "abc");
    EXPECT_EQ(TSlotHeader::Decode(h)->ShownName(), QByteArray("abc"));
    h.replace(10, 32, QByteArray(32, 'n'));
    EXPECT_EQ(TSlotHeader::Decode(h)->ShownName(), QByteArray(32, 'n'));
}

// At the tested edges, words 1 to 0x7FFF and 0x8002 to 0x8106 become 0x8002, while 0, 0x8000,
// 0x8001, 0x8107 and 0xFFFF stay.
TEST(SleepLine, FreesPositionsAndCodesOnly)
{
    // Speed 1, words 0x4000, 0, 0x8001, 0x8107, 0x8086, then zeros; plus the
    // edges of both freed ranges.
    QByteArray line(49, '\0');
    line[0] = 1;
    const int words[] = {0x4000, 0, 0x8001, 0x8107, 0x8086, 1, 0x7FFF, 0x8000, 0x8002, 0x8106, 0xFFFF};
    for (int i = 0; i < int(std::size(words)); ++i) {
        line[1 + 2 * i] = char(words[i] >> 8);
        line[2 + 2 * i] = char(words[i] & 0xFF);
    }
    const QByteArray freed = FreeServosLine(line);
    ASSERT_EQ(freed.size(), 49);
    EXPECT_EQ(freed.left(23).toHex(), QByteArray("01" "8002" "0000" "8001" "8107" "8002" "8002" "8002"
                                                 "8000" "8002" "8002" "ffff"));
    EXPECT_EQ(freed.mid(23), QByteArray(26, '\0'));
}
