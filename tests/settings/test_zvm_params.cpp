// The servo parameter blocks against the editor's controls, both ways: every
// field at the ends of its range and beyond, the flag bits, and the bytes
// that no control shows.
#include "settings/ZvmParams.h"
#include "ZvmTestBlocks.h"

#include <gtest/gtest.h>

#include <string>

using namespace zvm;
using namespace zvmtest;

// ---- one field at a time ---------------------------------------------------------

// A field of a block: the value stored there, what its control shows and
// what goes back. The rest of the block must come back as it was.
template <class Controls>
struct FieldCase {
    std::string name;
    // Byte index of the field in the block; for a word field the two bytes at offset and offset +
    // 1 are set and read together.
    int offset;
    bool word;  // 16 bits, high byte first
    // Raw value put into the block before decoding, often deliberately outside the field's range
    // to exercise clamping or fallback.
    int stored;
    // Picks the one control value this case checks out of the decoded controls.
    int (*shown)(const Controls&);
    // Expected control value: a bar position for bars (a serial LimitL of 9000 is position 900), a
    // zero-based item index for level lists.
    int shownValue;
    // Expected raw value at the offset after encoding, which can differ from stored: a list index
    // 0 always goes back as the first level's byte, 1 for most lists and 50 for the PWM PowerFree
    // list.
    int written;
};

using SioCase = FieldCase<TSioControls>;
using PwmCase = FieldCase<TPwmControls>;

// The block parameter is a by-value copy, so every case starts from an untouched fixture. The
// order is: store the raw value, decode, check the shown value, encode over a copy that still
// holds the raw value, then check the field and every other byte.
template <class Controls>
void checkField(const FieldCase<Controls>& c, QByteArray block, Controls (*decode)(const QByteArray&),
                void (*encode)(const Controls&, QByteArray&))
{
    // Byte fields go in through a char cast, so values above 127 wrap to a negative char and must
    // be read back through uint8_t.
    if (c.word)
        setWord(block, c.offset, c.stored);
    else
        block[c.offset] = char(c.stored);
    // Only this decode sees the raw value; clamping or list fallback must happen here for
    // shownValue to match.
    const Controls controls = decode(block);
    EXPECT_EQ(c.shown(controls), c.shownValue);

    // Encoding over a copy that still holds the raw value means a stale out-of-range byte is left
    // in the result if encode does not overwrite the field.
    QByteArray back = block;
    encode(controls, back);
    // The uint8_t cast keeps 200 from comparing as -56 when char is signed; both branches of the
    // conditional end up as int for the comparison.
    EXPECT_EQ(c.word ? wordOf(back, c.offset) : uint8_t(back[c.offset]), c.written);
    // Every other byte, the check byte included, as it was.
    QByteArray expected = block;
    // The expected block differs from the decoded input only at the field, so any other byte that
    // encode changes, including the check byte past the block, fails the comparison below.
    if (c.word)
        setWord(expected, c.offset, c.written);
    else
        expected[c.offset] = char(c.written);
    // Comparing space-separated hex strings makes a failure print both blocks with the differing
    // byte visible.
    EXPECT_EQ(back.toHex(' '), expected.toHex(' '));
}

// Parameterised over SioCase, each case running checkField against the serial fixture block.
class SerialField : public ::testing::TestWithParam<SioCase> {};

TEST_P(SerialField, ShownAndWrittenBack)
{
    // Bars with a step of ten keep the position as value / 10, truncated and clamped:
    // LimitLNotTens stores 11003, shows 1100 and writes 11000, while LimitLBelow stores 7500,
    // clamps to 800 and writes 8000.
    checkField(GetParam(), serialBlock(), &SerialBlockToControls, &ControlsToSerialBlock);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Sio, SerialField, ::testing::Values(
    // Stretch and speed bars 1..127.
    SioCase{"Stretch1Zero", 1, false, 0, [](const TSioControls& c) { return c.Stretch[0]; }, 1, 1},
    SioCase{"Stretch1Top", 1, false, 127, [](const TSioControls& c) { return c.Stretch[0]; }, 127, 127},
    SioCase{"Stretch1PastTop", 1, false, 128, [](const TSioControls& c) { return c.Stretch[0]; }, 127, 127},
    SioCase{"Speed1Bottom", 2, false, 1, [](const TSioControls& c) { return c.Speed[0]; }, 1, 1},
    SioCase{"Speed1High", 2, false, 255, [](const TSioControls& c) { return c.Speed[0]; }, 127, 127},
    SioCase{"Stretch2Zero", 13, false, 0, [](const TSioControls& c) { return c.Stretch[1]; }, 1, 1},
    SioCase{"Speed2PastTop", 14, false, 200, [](const TSioControls& c) { return c.Speed[1]; }, 127, 127},
    SioCase{"Stretch3Top", 15, false, 127, [](const TSioControls& c) { return c.Stretch[2]; }, 127, 127},
    SioCase{"Speed3Zero", 16, false, 0, [](const TSioControls& c) { return c.Speed[2]; }, 1, 1},
    // Protection 10..255.
    SioCase{"ProtectionBelow", 6, false, 9, [](const TSioControls& c) { return c.Protection; }, 10, 10},
    SioCase{"ProtectionBottom", 6, false, 10, [](const TSioControls& c) { return c.Protection; }, 10, 10},
    SioCase{"ProtectionTop", 6, false, 255, [](const TSioControls& c) { return c.Protection; }, 255, 255},
    // PowerFree 1..255.
    SioCase{"PowerFreeZero", 12, false, 0, [](const TSioControls& c) { return c.PowerFree; }, 1, 1},
    SioCase{"PowerFreeTop", 12, false, 255, [](const TSioControls& c) { return c.PowerFree; }, 255, 255},
    // OffSet 100..250.
    SioCase{"OffSetBelow", 27, false, 99, [](const TSioControls& c) { return c.OffSet; }, 100, 100},
    SioCase{"OffSetTop", 27, false, 250, [](const TSioControls& c) { return c.OffSet; }, 250, 250},
    SioCase{"OffSetPastTop", 27, false, 251, [](const TSioControls& c) { return c.OffSet; }, 250, 250},
    // Limit(L) 8000..11500 in steps of 10.
    SioCase{"LimitLBelow", 8, true, 7500, [](const TSioControls& c) { return c.LimitL; }, 800, 8000},
    SioCase{"LimitLZero", 8, true, 0, [](const TSioControls& c) { return c.LimitL; }, 800, 8000},
    SioCase{"LimitLBottom", 8, true, 8000, [](const TSioControls& c) { return c.LimitL; }, 800, 8000},
    SioCase{"LimitLNotTens", 8, true, 11003, [](const TSioControls& c) { return c.LimitL; }, 1100, 11000},
    SioCase{"LimitLTop", 8, true, 11500, [](const TSioControls& c) { return c.LimitL; }, 1150, 11500},
    SioCase{"LimitLTopNotTens", 8, true, 11509, [](const TSioControls& c) { return c.LimitL; }, 1150, 11500},
    SioCase{"LimitLAllOnes", 8, true, 65535, [](const TSioControls& c) { return c.LimitL; }, 1150, 11500},
    // Limit(R) 3500..6000 in steps of 10.
    SioCase{"LimitRBelow", 10, true, 3499, [](const TSioControls& c) { return c.LimitR; }, 350, 3500},
    SioCase{"LimitRNotTens", 10, true, 4567, [](const TSioControls& c) { return c.LimitR; }, 456, 4560},
    SioCase{"LimitRTop", 10, true, 6000, [](const TSioControls& c) { return c.LimitR; }, 600, 6000},
    SioCase{"LimitRPastTop", 10, true, 6010, [](const TSioControls& c) { return c.LimitR; }, 600, 6000},
    // Level lists: a byte outside the list shows the first item and goes back as 1.
    SioCase{"PunchZero", 3, false, 0, [](const TSioControls& c) { return c.Punch; }, 0, 1},
    SioCase{"PunchFirst", 3, false, 1, [](const TSioControls& c) { return c.Punch; }, 0, 1},
    SioCase{"PunchLast", 3, false, 10, [](const TSioControls& c) { return c.Punch; }, 9, 10},
    SioCase{"PunchBeyond", 3, false, 11, [](const TSioControls& c) { return c.Punch; }, 0, 1},
    SioCase{"PunchAllOnes", 3, false, 255, [](const TSioControls& c) { return c.Punch; }, 0, 1},
    SioCase{"DeadBandLast", 4, false, 5, [](const TSioControls& c) { return c.DeadBand; }, 4, 5},
    SioCase{"DeadBandBeyond", 4, false, 7, [](const TSioControls& c) { return c.DeadBand; }, 0, 1},
    SioCase{"DampingLast", 5, false, 2, [](const TSioControls& c) { return c.Damping; }, 1, 2},
    SioCase{"DampingBeyond", 5, false, 3, [](const TSioControls& c) { return c.Damping; }, 0, 1},
    SioCase{"DampingZero", 5, false, 0, [](const TSioControls& c) { return c.Damping; }, 0, 1}),
    caseName<SioCase>);
// clang-format on

class PwmField : public ::testing::TestWithParam<PwmCase> {};

// Parameterised over PwmCase, each case running checkField against the PWM fixture block.
TEST_P(PwmField, ShownAndWrittenBack)
{
    // PWM limits are offsets from a base in tens, clamped to 0..60: LimitL 1755 gives (1755 -
    // 1700) / 10 = 5 and writes 1750; LimitR 1255 gives (1300 - 1255) / 10 = 4 and writes 1260;
    // LimitR 699 would be 60.1, clamps to 60 and writes 700. For PowerFree, 120 shows the second
    // level and 199 the third, while 200 and 255 fall back to the first.
    checkField(GetParam(), pwmBlock(), &PwmBlockToControls, &ControlsToPwmBlock);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Pwm, PwmField, ::testing::Values(
    // Stretch lists 5 levels, speed lists 3.
    PwmCase{"Stretch1Zero", 1, false, 0, [](const TPwmControls& c) { return c.Stretch[0]; }, 0, 1},
    PwmCase{"Stretch1Last", 1, false, 5, [](const TPwmControls& c) { return c.Stretch[0]; }, 4, 5},
    PwmCase{"Stretch1Beyond", 1, false, 6, [](const TPwmControls& c) { return c.Stretch[0]; }, 0, 1},
    PwmCase{"Speed1Last", 2, false, 3, [](const TPwmControls& c) { return c.Speed[0]; }, 2, 3},
    PwmCase{"Speed1Beyond", 2, false, 4, [](const TPwmControls& c) { return c.Speed[0]; }, 0, 1},
    PwmCase{"Stretch2Beyond", 13, false, 200, [](const TPwmControls& c) { return c.Stretch[1]; }, 0, 1},
    PwmCase{"Speed2Second", 14, false, 2, [](const TPwmControls& c) { return c.Speed[1]; }, 1, 2},
    PwmCase{"Stretch3Last", 15, false, 5, [](const TPwmControls& c) { return c.Stretch[2]; }, 4, 5},
    PwmCase{"Speed3Zero", 16, false, 0, [](const TPwmControls& c) { return c.Speed[2]; }, 0, 1},
    PwmCase{"PunchLast", 3, false, 10, [](const TPwmControls& c) { return c.Punch; }, 9, 10},
    PwmCase{"PunchBeyond", 3, false, 11, [](const TPwmControls& c) { return c.Punch; }, 0, 1},
    PwmCase{"DeadBandBeyond", 4, false, 7, [](const TPwmControls& c) { return c.DeadBand; }, 0, 1},
    PwmCase{"DampingLast", 5, false, 2, [](const TPwmControls& c) { return c.Damping; }, 1, 2},
    PwmCase{"DampingBeyond", 5, false, 3, [](const TPwmControls& c) { return c.Damping; }, 0, 1},
    PwmCase{"ProtectionZero", 6, false, 0, [](const TPwmControls& c) { return c.Protection; }, 0, 1},
    PwmCase{"ProtectionLast", 6, false, 10, [](const TPwmControls& c) { return c.Protection; }, 9, 10},
    PwmCase{"ProtectionBeyond", 6, false, 11, [](const TPwmControls& c) { return c.Protection; }, 0, 1},
    // PowerFree in fifties: 50, 100, 150; anything else shows the first level.
    PwmCase{"PowerFreeZero", 12, false, 0, [](const TPwmControls& c) { return c.PowerFree; }, 0, 50},
    PwmCase{"PowerFreeBelowFifty", 12, false, 49, [](const TPwmControls& c) { return c.PowerFree; }, 0, 50},
    PwmCase{"PowerFreeFifty", 12, false, 50, [](const TPwmControls& c) { return c.PowerFree; }, 0, 50},
    PwmCase{"PowerFreeHundred", 12, false, 100, [](const TPwmControls& c) { return c.PowerFree; }, 1, 100},
    PwmCase{"PowerFreeNotFifties", 12, false, 120, [](const TPwmControls& c) { return c.PowerFree; }, 1, 100},
    PwmCase{"PowerFreeTop", 12, false, 150, [](const TPwmControls& c) { return c.PowerFree; }, 2, 150},
    PwmCase{"PowerFreeTopNotFifties", 12, false, 199, [](const TPwmControls& c) { return c.PowerFree; }, 2, 150},
    PwmCase{"PowerFreeBeyond", 12, false, 200, [](const TPwmControls& c) { return c.PowerFree; }, 0, 50},
    PwmCase{"PowerFreeAllOnes", 12, false, 255, [](const TPwmControls& c) { return c.PowerFree; }, 0, 50},
    // Limit(L) 1700 + 10 x 0..60.
    PwmCase{"LimitLBase", 8, true, 1700, [](const TPwmControls& c) { return c.LimitL; }, 0, 1700},
    PwmCase{"LimitLJustBelowBase", 8, true, 1699, [](const TPwmControls& c) { return c.LimitL; }, 0, 1700},
    PwmCase{"LimitLFarBelowBase", 8, true, 1000, [](const TPwmControls& c) { return c.LimitL; }, 0, 1700},
    PwmCase{"LimitLZero", 8, true, 0, [](const TPwmControls& c) { return c.LimitL; }, 0, 1700},
    PwmCase{"LimitLNotTens", 8, true, 1755, [](const TPwmControls& c) { return c.LimitL; }, 5, 1750},
    PwmCase{"LimitLTop", 8, true, 2300, [](const TPwmControls& c) { return c.LimitL; }, 60, 2300},
    PwmCase{"LimitLPastTop", 8, true, 2310, [](const TPwmControls& c) { return c.LimitL; }, 60, 2300},
    PwmCase{"LimitLAllOnes", 8, true, 65535, [](const TPwmControls& c) { return c.LimitL; }, 60, 2300},
    // Limit(R) 1300 - 10 x 0..60.
    PwmCase{"LimitRBase", 10, true, 1300, [](const TPwmControls& c) { return c.LimitR; }, 0, 1300},
    PwmCase{"LimitRJustAboveBase", 10, true, 1301, [](const TPwmControls& c) { return c.LimitR; }, 0, 1300},
    PwmCase{"LimitRFarAboveBase", 10, true, 1500, [](const TPwmControls& c) { return c.LimitR; }, 0, 1300},
    PwmCase{"LimitRAllOnes", 10, true, 65535, [](const TPwmControls& c) { return c.LimitR; }, 0, 1300},
    PwmCase{"LimitRNotTens", 10, true, 1255, [](const TPwmControls& c) { return c.LimitR; }, 4, 1260},
    PwmCase{"LimitRTop", 10, true, 700, [](const TPwmControls& c) { return c.LimitR; }, 60, 700},
    PwmCase{"LimitRPastTop", 10, true, 699, [](const TPwmControls& c) { return c.LimitR; }, 60, 700},
    PwmCase{"LimitRZero", 10, true, 0, [](const TPwmControls& c) { return c.LimitR; }, 60, 700}),
    caseName<PwmCase>);
// clang-format on

// ---- the flags byte -------------------------------------------------------------

struct FlagsCase {
    // Case name.
    std::string name;
    // Raw flags byte put into the block before decoding; by the cases, bit 0 (0x01) is Reverse and
    // bit 3 (0x08) is DontPWM.
    uint8_t stored;
    // Example: 0xF6 has bits 0 and 3 clear, so both show 0 although every other bit but bit 3 is
    // set.
    int reverse, dontPwm;        // shown (dontPwm: serial only)
    // Values assigned to the controls between decode and encode.
    int newReverse, newDontPwm;  // chosen
    // Expected flags byte after encoding: the stored byte with only the controlled bits replaced,
    // e.g. 0x14 with DontPWM on becomes 0x1C.
    uint8_t written;
};

// Serial flags cases: Reverse and DontPWM are read from and written to the same byte.
class SerialFlags : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(SerialFlags, ReverseAndDontPwmOnlyTheirBits)
{
    // Each case decodes and encodes the same block, so the flag bits without a control can only
    // survive if the encoder keeps them from the target.
    const FlagsCase& c = GetParam();
    QByteArray block = serialBlock();
    // The char cast stores the full eight bits; 0xF6 becomes a negative char on signed platforms,
    // which is why the result is read through uint8_t.
    block[FlagsByte] = char(c.stored);
    TSioControls controls = SerialBlockToControls(block);
    EXPECT_EQ(controls.Reverse, c.reverse);
    EXPECT_EQ(controls.DontPWM, c.dontPwm);
    // Controls are changed after the shown values are checked, so one case covers both decoding
    // and a user change.
    controls.Reverse = c.newReverse;
    controls.DontPWM = c.newDontPwm;
    // Encoding into the block just decoded leaves the stored byte as the source for every bit
    // other than 0 and 3.
    ControlsToSerialBlock(controls, block);
    EXPECT_EQ(uint8_t(block[FlagsByte]), c.written);
}

// DontPwmToReverse traced: 0x08 shows Reverse 0 and DontPWM 1; Reverse on and DontPWM off clear
// bit 3 and set bit 0, giving 0x01.
INSTANTIATE_TEST_SUITE_P(Sio, SerialFlags,
                         ::testing::Values(FlagsCase{"OtherBitsSetBothOn", 0xF6, 0, 0, 1, 1, 0xFF},
                                           FlagsCase{"BothOnSwitchedOff", 0x09, 1, 1, 0, 0, 0x00},
                                           FlagsCase{"AllSetKept", 0xFF, 1, 1, 1, 1, 0xFF},
                                           FlagsCase{"ReverseOnlyKept", 0x01, 1, 0, 1, 0, 0x01},
                                           FlagsCase{"DontPwmToReverse", 0x08, 0, 1, 1, 0, 0x01},
                                           FlagsCase{"BitsTwoAndFourKept", 0x14, 0, 0, 0, 1, 0x1C}),
                         caseName<FlagsCase>);

// PWM flags cases reuse FlagsCase; the dontPwm and newDontPwm columns are never read here and stay
// 0.
class PwmFlags : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(PwmFlags, ReverseOnlyItsBit)
{
    const FlagsCase& c = GetParam();
    QByteArray block = pwmBlock();
    block[FlagsByte] = char(c.stored);
    // TPwmControls is only checked for Reverse; bit 3 has no control on this side.
    TPwmControls controls = PwmBlockToControls(block);
    EXPECT_EQ(controls.Reverse, c.reverse);
    // BitThreeKept traced: 0x09 shows Reverse 1; switching it off clears bit 0 only, so 0x08
    // remains.
    controls.Reverse = c.newReverse;
    // Encoding into the same block means bits 1..7 come from the stored byte, bit 3 included.
    ControlsToPwmBlock(controls, block);
    EXPECT_EQ(uint8_t(block[FlagsByte]), c.written);
}

// Bit 3 is a serial servo's PWM inhibit; a PWM servo's block keeps it as read.
INSTANTIATE_TEST_SUITE_P(Pwm, PwmFlags,
                         ::testing::Values(FlagsCase{"OtherBitsSetReverseOn", 0xFE, 0, 0, 1, 0, 0xFF},
                                           FlagsCase{"BitThreeKept", 0x09, 1, 0, 0, 0, 0x08},
                                           FlagsCase{"ReverseOff", 0x01, 1, 0, 0, 0, 0x00},
                                           FlagsCase{"NoBitsReverseOn", 0x00, 0, 0, 1, 0, 0x01}),
                         caseName<FlagsCase>);

// ---- whole blocks ---------------------------------------------------------------

TEST(ZvmBlocks, InRangeBlocksComeBackByteForByte)
{
    // The fixture blocks hold in-range values on valid list levels, so decode then encode must
    // reproduce every byte, check byte included.
    QByteArray block = serialBlock();
    // The block is both decode source and encode target, so a field the encoder skips would still
    // look right; the next test uses a different target to catch that.
    ControlsToSerialBlock(SerialBlockToControls(block), block);
    // Compared with a fresh fixture, since block has been overwritten by the encoder.
    EXPECT_EQ(block.toHex(' '), serialBlock().toHex(' '));

    // Same round trip for the PWM layout.
    block = pwmBlock();
    ControlsToPwmBlock(PwmBlockToControls(block), block);
    EXPECT_EQ(block.toHex(' '), pwmBlock().toHex(' '));
}

// Writing the controls into a block of other bytes changes exactly the bytes
// the editor shows: the rest of the target, its check byte and the flag bits
// without a control stay.
TEST(ZvmBlocks, ControlsTouchOnlyTheirBytes)
{
    const char filler = char(0xEE);  // flag bits 1, 2, 3, 5, 6, 7
    // One byte longer than the serial block, so the byte at index SioBlockLen stands for the check
    // byte the encoder must not touch or drop.
    QByteArray target(SioBlockLen + 1, filler);
    // Controls come from the fixture but are written into the filler target, so every byte the
    // encoder writes turns into a fixture byte and every byte it skips stays 0xEE.
    ControlsToSerialBlock(SerialBlockToControls(serialBlock()), target);
    QByteArray expected = serialBlock();
    // Bytes without a control (0, 17..26, 28 and the check byte) keep the filler; 27 is OffSet and
    // 1..16 are fields, so they take the fixture's values.
    for (int i : {0, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 28, SioBlockLen}) expected[i] = filler;
    // 0xEE already has bit 0 clear; clearing bit 3 takes it to 0xE6.
    expected[FlagsByte] = char(0xE6);  // Reverse and DontPWM off, the other bits of the target
    EXPECT_EQ(target.toHex(' '), expected.toHex(' '));

    // Same probe for the PWM layout, again with a trailing check byte.
    target = QByteArray(PwmBlockLen + 1, filler);
    ControlsToPwmBlock(PwmBlockToControls(pwmBlock()), target);
    expected = pwmBlock();
    // Only byte 0 and the check byte keep the filler here, so all other PWM block bytes are
    // written from the controls.
    expected[0] = filler;
    expected[PwmBlockLen] = filler;
    // Unlike the serial case, bit 3 of the filler stays set because the PWM encoder keeps it.
    expected[FlagsByte] = char(0xEE);  // Reverse off was already off
    EXPECT_EQ(target.toHex(' '), expected.toHex(' '));
}

TEST(ZvmBlocks, ShortBlocksReadAsZerosAndAreLengthened)
{
    // Bytes past the end of an empty array are read as zeros, which every control maps to its
    // bottom or first item.
    const TSioControls sio = SerialBlockToControls(QByteArray());
    // Needs an equality operator on TSioControls; a default-constructed value is the all-bottom
    // state.
    EXPECT_EQ(sio, TSioControls{});  // every bar at its bottom, every list at its first item
    QByteArray block;
    // The encoder grows an empty block to exactly SioBlockLen, with no check byte added.
    ControlsToSerialBlock(sio, block);
    ASSERT_EQ(block.size(), SioBlockLen);
    // Position 0 of the serial LimitL bar writes its bottom value, 8000.
    EXPECT_EQ(wordOf(block, LimitLByte), 8000);
    // Byte 28 has no control, so after lengthening it holds the zero the new space starts with.
    EXPECT_EQ(uint8_t(block[28]), 0);

    // Five bytes of 3 cover bytes 0..4 only; Stretch[0] at byte 1 reads level 3, index 2.
    const TPwmControls pwm = PwmBlockToControls(QByteArray(5, char(3)));
    EXPECT_EQ(pwm.Stretch[0], 2);
    EXPECT_EQ(pwm.LimitL, 0);  // bytes 8..9 missing: 0, far below 1700
    EXPECT_EQ(pwm.LimitR, 60); // bytes 10..11 missing: 0, far below 700
    // Starting again from the five-byte input, so lengthening is seen from a non-empty short
    // block.
    block = QByteArray(5, char(3));
    ControlsToPwmBlock(pwm, block);
    ASSERT_EQ(block.size(), PwmBlockLen);
    // LimitR position 60 writes 1300 - 600 = 700 into the lengthened block.
    EXPECT_EQ(wordOf(block, LimitRByte), 700);
}
