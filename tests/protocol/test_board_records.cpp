// The shared board records against their byte layouts, in both directions:
// slot numbering, slot header and date, channel values, channel masks and
// the slot choice of the settings dialogs.
#include "protocol/BoardRecords.h"
#include "TestBytes.h"

#include <gtest/gtest.h>

#include <string>

using namespace cmd;

namespace {

// Hands gtest each case's own name field as the test-name suffix, so names within a suite must be
// distinct and use only letters, digits and underscores.
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

// Pads a name with NULs to the 32-byte name field, e.g. "abc" gets 29 NULs.
QByteArray name32(const QByteArray& name) { return name + QByteArray(32 - name.size(), '\0'); }

} // namespace

// ---- slots ---------------------------------------------------------------------

struct SlotCase {
    std::string name;
    // Slot number as the board counts it. The cases put motions at 0..79 and scenarios at 80..84.
    int slot;
    const char* label;
    bool motion;
    bool scenario;
};

class SlotNumbering : public ::testing::TestWithParam<SlotCase> {};

TEST_P(SlotNumbering, LabelAndKind)
{
    const SlotCase& c = GetParam();
    // Labels count from 1 within each kind: 0 is M1, 79 is M80, 80 is S1, 84 is S5. Anything
    // outside gives an empty label.
    EXPECT_EQ(SlotLabel(c.slot), QString::fromLatin1(c.label));
    EXPECT_EQ(IsMotionSlot(c.slot), c.motion);
    EXPECT_EQ(IsScenarioSlot(c.slot), c.scenario);
    // IsSlot must be exactly the union of the two kinds, with no third kind.
    EXPECT_EQ(IsSlot(c.slot), c.motion || c.scenario);
}

// The cases sit on both edges of each range. 255 is also checked as outside.
INSTANTIATE_TEST_SUITE_P(Slots, SlotNumbering,
                         ::testing::Values(SlotCase{"BelowFirst", -1, "", false, false},
                                           SlotCase{"FirstMotion", 0, "M1", true, false},
                                           SlotCase{"LastMotion", 79, "M80", true, false},
                                           SlotCase{"FirstScenario", 80, "S1", false, true},
                                           SlotCase{"LastScenario", 84, "S5", false, true},
                                           SlotCase{"PastLast", 85, "", false, false},
                                           SlotCase{"ScenarioEndByte", 255, "", false, false}),
                         caseName<SlotCase>);

// ---- slot header -------------------------------------------------------------

struct HeaderCase {
    std::string name;
    // The ten bytes are: count (1), value (3), date (4) and control word (2). With the 32-byte
    // name they make up the 42-byte record.
    const char* bytes0to9;  // hex of count, value, date, control word
    QByteArray nameField;   // the 32 bytes of the name field
    TSlotHeader header;
};

class SlotHeaderCodec : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(SlotHeaderCodec, DecodesAndEncodes)
{
    const HeaderCase& c = GetParam();
    // Ten bytes from hex plus the 32-byte name must equal TSlotHeader::Size, asserted next.
    const QByteArray bytes = hex(c.bytes0to9) + c.nameField;
    ASSERT_EQ(bytes.size(), TSlotHeader::Size);

    const std::optional<TSlotHeader> decoded = TSlotHeader::Decode(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->Count, c.header.Count);
    EXPECT_EQ(decoded->Value, c.header.Value);
    EXPECT_EQ(decoded->Date, c.header.Date);
    EXPECT_EQ(decoded->Control, c.header.Control);
    // Names are compared as hex so that inner NULs and double-byte bytes show up readably in a
    // failure.
    EXPECT_EQ(decoded->Name.toHex(), c.header.Name.toHex());

    // Encoding the expected header must give back the very bytes decoded, so each case checks both
    // directions.
    EXPECT_EQ(c.header.Encode().toHex(), bytes.toHex());
}

// Worked example from AllFieldsAtTheirTop: ff is count 255; ef cd ab read low byte first is value
// 0xABCDEF; 0c 1f 17 3b is the date 12, 31, 23, 59; 12 34 read high byte first is control 0x1234.
// A control of ff ff decodes as NoControlWord.
INSTANTIATE_TEST_SUITE_P(
    Headers, SlotHeaderCodec,
    ::testing::Values(
        // The default record is the cleared header of an erased slot.
        HeaderCase{"Cleared", "00000000ffffffffffff", QByteArray(32, '\0'), TSlotHeader{}},
        HeaderCase{"CountZeroWithDateAndControlZero", "00000000030e09050000", name32("M1:walk"),
                   TSlotHeader{0, 0, {3, 14, 9, 5}, 0, "M1:walk"}},
        // Value least significant byte first, control word high byte first.
        HeaderCase{"AllFieldsAtTheirTop", "ffefcdab0c1f173b1234", QByteArray(32, 'n'),
                   TSlotHeader{255, 0xABCDEF, {12, 31, 23, 59}, 0x1234, QByteArray(32, 'n')}},
        HeaderCase{"NoControlWord", "0c000000010203040000", name32("abc"),
                   TSlotHeader{12, 0, {1, 2, 3, 4}, 0, "abc"}},
        // One 0xFF makes the date none; the other bytes still go back as read.
        HeaderCase{"PartlyNoDate", "01000000030eff05ffff", name32("x"),
                   TSlotHeader{1, 0, {3, 14, 0xFF, 5}, NoControlWord, "x"}},
        // Bytes after an inner NUL belong to the name and survive.
        HeaderCase{"InnerNul", "02000000ffffffff03e8", name32(QByteArray("ab\0cd", 5)),
                   TSlotHeader{2, 0, {}, 1000, QByteArray("ab\0cd", 5)}},
        // A CP932 name of exactly 32 bytes: nothing to cut, no padding.
        HeaderCase{"DoubleByteNameOfFullLength", "05000000ffffffffffff", QByteArray(30, 'a') + hex("82a0"),
                   TSlotHeader{5, 0, {}, NoControlWord, QByteArray(30, 'a') + hex("82a0")}}),
    caseName<HeaderCase>);

// Decode reads the first 42 bytes and ignores anything after them, like the reply's check byte
// 0x5A. 41 bytes or an empty array give no header.
TEST(SlotHeaderRecord, DecodeTakesTheFront)
{
    TSlotHeader h;
    h.Count = 7;
    h.Name = "walk";
    // A read reply carries its check byte as byte 42.
    const std::optional<TSlotHeader> withCheck = TSlotHeader::Decode(h.Encode() + char(0x5A));
    ASSERT_TRUE(withCheck);
    EXPECT_EQ(*withCheck, h);
    EXPECT_FALSE(TSlotHeader::Decode(h.Encode().left(TSlotHeader::Size - 1)));
    EXPECT_FALSE(TSlotHeader::Decode(QByteArray()));
}

TEST(SlotHeaderRecord, EncodeCutsTheNameAndTheValue)
{
    TSlotHeader h;
    h.Value = 0x01ABCDEF;  // bit 24 does not fit
    // 31 bytes, then a double-byte character (0x82 0xA0) across byte 32: the
    // character goes whole, the name keeps 31 bytes and one NUL.
    h.Name = QByteArray(31, 'a') + hex("82a0") + "zz";
    const QByteArray bytes = h.Encode();
    ASSERT_EQ(bytes.size(), TSlotHeader::Size);
    // Bytes 1..3 hold the value low byte first: ef cd ab. The 0x01 above bit 23 is dropped.
    EXPECT_EQ(bytes.mid(1, 3).toHex(), QByteArray("efcdab"));
    // From byte 10 on comes the name field. The lead byte 0x82 would land on byte 32 alone, so it
    // is left out and a NUL fills that place.
    EXPECT_EQ(bytes.mid(10), QByteArray(31, 'a') + QByteArray(1, '\0'));

    h.Name = QByteArray(40, 'x');
    // A single-byte name longer than the field is cut at exactly 32 bytes with no NUL.
    EXPECT_EQ(h.Encode().mid(10), QByteArray(32, 'x'));
}

// ShownName stops at the first NUL. A default header shows nothing, and a full 32-byte name
// without a NUL shows whole.
TEST(SlotHeaderRecord, ShownNameEndsAtTheFirstNul)
{
    TSlotHeader h;
    EXPECT_EQ(h.ShownName(), QByteArray());
    h.Name = QByteArray("ab\0cd", 5);
    EXPECT_EQ(h.ShownName(), QByteArray("ab"));
    h.Name = QByteArray(32, 'n');
    EXPECT_EQ(h.ShownName(), QByteArray(32, 'n'));
}

// ---- slot date -----------------------------------------------------------------

struct DateCase {
    std::string name;
    const char* bytes;
    const char* text;
    bool none;
};

class SlotDateCodec : public ::testing::TestWithParam<DateCase> {};

TEST_P(SlotDateCodec, DecodesEncodesAndShows)
{
    const DateCase& c = GetParam();
    // Text pads hour and minute to two digits but not month or day: 01 02 03 04 reads 1/2 03:04. A
    // single 0xFF byte makes the whole date none and shows dashes.
    const std::optional<TSlotDate> date = TSlotDate::Decode(hex(c.bytes));
    ASSERT_TRUE(date);
    EXPECT_EQ(date->IsNone(), c.none);
    EXPECT_EQ(date->Text(), QString::fromLatin1(c.text));
    // A none date still encodes to the bytes it came from, e.g. ff0e0905, not to four 0xFF bytes.
    EXPECT_EQ(date->Encode().toHex(), QByteArray(c.bytes));
}

INSTANTIATE_TEST_SUITE_P(Dates, SlotDateCodec,
                         ::testing::Values(DateCase{"YearEnd", "0c1f173b", "12/31 23:59", false},
                                           DateCase{"SmallNumbers", "01020304", "1/2 03:04", false},
                                           DateCase{"AllZero", "00000000", "0/0 00:00", false},
                                           DateCase{"NoDate", "ffffffff", "--/-- --:--", true},
                                           DateCase{"MonthOnlyNone", "ff0e0905", "--/-- --:--", true},
                                           DateCase{"MinuteOnlyNone", "030e09ff", "--/-- --:--", true}),
                         caseName<DateCase>);

// From keeps month, day, hour and minute of a local time; the year 2026 has no place in the
// record. A default date is none, and three bytes decode to nothing.
TEST(SlotDateRecord, FromLocalTimeAndShortBytes)
{
    const TSlotDate d = TSlotDate::From(QDateTime(QDate(2026, 3, 14), QTime(9, 5)));
    EXPECT_EQ(d, (TSlotDate{3, 14, 9, 5}));
    EXPECT_TRUE(TSlotDate{}.IsNone());
    EXPECT_FALSE(TSlotDate::Decode(hex("030e09")));
}

// ---- channel values ------------------------------------------------------------

struct ValuesCase {
    std::string name;
    // One 16-bit value per channel; the comments on first4 and last4 count channels 1 to 24.
    std::array<uint16_t, ChannelCount> values;
    const char* first4;  // hex of channels 1 and 2
    const char* last4;   // hex of channels 23 and 24
};

class ChannelValuesCodec : public ::testing::TestWithParam<ValuesCase> {};

TEST_P(ChannelValuesCodec, DecodesAndEncodes)
{
    const ValuesCase& c = GetParam();
    TChannelValues v;
    v.Values = c.values;
    const QByteArray bytes = v.Encode();
    // 48 bytes: two per channel.
    ASSERT_EQ(bytes.size(), TChannelValues::Size);
    EXPECT_EQ(bytes.left(4).toHex(), QByteArray(c.first4));
    EXPECT_EQ(bytes.right(4).toHex(), QByteArray(c.last4));

    const std::optional<TChannelValues> decoded = TChannelValues::Decode(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->Values, c.values);
}

namespace {
// Channel c (counted from 0) gets 0x0101 times (c+1). Channel 1 is 0x0101 and channel 24 is
// 0x1818, so every byte shows which channel it came from and any mix-up of channels is visible.
std::array<uint16_t, ChannelCount> ascending()
{
    std::array<uint16_t, ChannelCount> a{};
    for (int c = 0; c < ChannelCount; ++c) a[size_t(c)] = uint16_t(0x0100 * (c + 1) + c + 1);
    return a;
}
std::array<uint16_t, ChannelCount> filled(uint16_t value)
{
    std::array<uint16_t, ChannelCount> a{};
    a.fill(value);
    return a;
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Values, ChannelValuesCodec,
                         ::testing::Values(ValuesCase{"AllZero", filled(0), "00000000", "00000000"},
                                           ValuesCase{"AllTop", filled(0xFFFF), "ffffffff", "ffffffff"},
                                           ValuesCase{"Centre", filled(0x4000), "40004000", "40004000"},
                                           // Channel 1 first, each value high byte first.
                                           ValuesCase{"ChannelOrder", ascending(), "01010202", "17171818"}),
                         caseName<ValuesCase>);

// Decode takes an offset so the same 48 bytes can be read from a reply, at offset 0 before its
// check byte, or from a motion line, at offset 1 after its speed byte.
TEST(ChannelValuesRecord, DecodeFromReplyAndLine)
{
    TChannelValues v;
    v.Values = ascending();
    // A read reply: the 48 bytes and the check byte.
    const std::optional<TChannelValues> reply = TChannelValues::Decode(v.Encode() + char(0x33));
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, v);
    // A motion line: the speed byte, then the same 48 bytes.
    const QByteArray line = QByteArray(1, char(100)) + v.Encode();
    const std::optional<TChannelValues> words = TChannelValues::Decode(line, 1);
    ASSERT_TRUE(words);
    EXPECT_EQ(*words, v);

    // 47 bytes are too few. Offset 1 into a bare 48-byte record leaves 47. A negative offset is
    // refused.
    EXPECT_FALSE(TChannelValues::Decode(v.Encode().left(47)));
    EXPECT_FALSE(TChannelValues::Decode(v.Encode(), 1));
    EXPECT_FALSE(TChannelValues::Decode(v.Encode(), -1));
}

// ---- channel mask --------------------------------------------------------------

struct MaskCase {
    std::string name;
    int channel;  // 0..23
    const char* bytes;
};

class ChannelMaskBits : public ::testing::TestWithParam<MaskCase> {};

TEST_P(ChannelMaskBits, OneChannelBothWays)
{
    const MaskCase& c = GetParam();
    TChannelMask set;
    // Channel n sits in byte n/8 at bit n%8. Index 8 (channel 9) is byte 1 bit 0, giving 000100.
    // Index 12 (channel 13) is byte 1 bit 4, giving 001000.
    set.SetBit(c.channel, true);
    EXPECT_EQ(set.Encode().toHex(), QByteArray(c.bytes));

    const std::optional<TChannelMask> decoded = TChannelMask::Decode(hex(c.bytes));
    ASSERT_TRUE(decoded);
    for (int ch = 0; ch < ChannelCount; ++ch) EXPECT_EQ(decoded->Bit(ch), ch == c.channel) << "channel " << ch;

    // Clearing it in a full mask clears that bit alone.
    TChannelMask full{{0xFF, 0xFF, 0xFF}};
    // Clearing one channel in an all-ones mask must leave the other 23 bits set.
    full.SetBit(c.channel, false);
    for (int ch = 0; ch < ChannelCount; ++ch) EXPECT_EQ(full.Bit(ch), ch != c.channel) << "channel " << ch;
}

INSTANTIATE_TEST_SUITE_P(Masks, ChannelMaskBits,
                         ::testing::Values(MaskCase{"Channel1Bit0", 0, "010000"},
                                           MaskCase{"Channel8Bit7", 7, "800000"},
                                           MaskCase{"Channel9Bit8", 8, "000100"},
                                           MaskCase{"Channel13Bit12", 12, "001000"},
                                           MaskCase{"Channel24Bit23", 23, "000080"}),
                         caseName<MaskCase>);

TEST(ChannelMaskRecord, RangeAndReply)
{
    TChannelMask m{{0xFF, 0xFF, 0xFF}};
    // Indexes outside 0..23 read as clear, and setting them changes nothing, so the mask stays
    // ffffff.
    EXPECT_FALSE(m.Bit(-1));
    EXPECT_FALSE(m.Bit(ChannelCount));
    m.SetBit(-1, false);
    m.SetBit(ChannelCount, false);
    EXPECT_EQ(m.Encode().toHex(), QByteArray("ffffff"));

    // A read reply: the 3 bytes and the check byte.
    const std::optional<TChannelMask> reply = TChannelMask::Decode(hex("a55a0f0e"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Encode().toHex(), QByteArray("a55a0f"));
    EXPECT_FALSE(TChannelMask::Decode(hex("a55a")));
}

// ---- motion choice -------------------------------------------------------------

struct ChoiceCase {
    std::string name;
    int slot;
    bool enabled;
    int index;
};

class MotionChoiceIndexOf : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(MotionChoiceIndexOf, ShowsSlotByte)
{
    const ChoiceCase& c = GetParam();
    // Index 0 is OFF. An enabled slot s in 0..84 shows at s+1, e.g. 84 at 85. Slots outside that
    // range, such as 85, 255 or -1, or a cleared enable bit, give 0.
    EXPECT_EQ(MotionChoiceIndex(c.slot, c.enabled), c.index);
}

INSTANTIATE_TEST_SUITE_P(Choices, MotionChoiceIndexOf,
                         ::testing::Values(ChoiceCase{"FirstSlot", 0, true, 1},
                                           ChoiceCase{"LastMotion", 79, true, 80},
                                           ChoiceCase{"LastScenario", 84, true, 85},
                                           ChoiceCase{"ByteNoSlot", 85, true, 0},
                                           ChoiceCase{"ByteFF", 255, true, 0},
                                           ChoiceCase{"Negative", -1, true, 0},
                                           ChoiceCase{"BitClear", 3, false, 0}),
                         caseName<ChoiceCase>);

// 86 entries: OFF plus 80 motions plus 5 scenarios. MotionChoiceSlot undoes the index: index i
// gives slot i-1 for 1..85, and none for OFF or any index out of range. The loop checks every slot
// below SlotCount in both directions.
TEST(MotionChoiceSlots, IndexToSlotAndBack)
{
    EXPECT_EQ(MotionChoiceCount, 86);
    EXPECT_EQ(MotionChoiceOff, QStringLiteral("OFF"));
    EXPECT_FALSE(MotionChoiceSlot(0));  // "OFF"
    EXPECT_FALSE(MotionChoiceSlot(-1));
    EXPECT_FALSE(MotionChoiceSlot(MotionChoiceCount));
    EXPECT_EQ(MotionChoiceSlot(1), std::optional<uint8_t>(0));
    EXPECT_EQ(MotionChoiceSlot(85), std::optional<uint8_t>(84));
    for (int slot = 0; slot < SlotCount; ++slot)
        EXPECT_EQ(MotionChoiceSlot(MotionChoiceIndex(slot)), std::optional<uint8_t>(uint8_t(slot))) << slot;
}
