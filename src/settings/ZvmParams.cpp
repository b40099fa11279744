/*
 * Converts the servo parameter blocks to and from the editor's control values and supplies the
 * texts of the level lists. Reading uses byteAt and WordAt, which give 0 past the block's end, and
 * maps each byte to a held bar position or, through LevelItem, to a list item. Writing first
 * lengthens the block to its record size, then puts back each shown field: whole bytes for values,
 * single bits for flags. The sizes of the list functions' lists are what the decoders check
 * against, so a list and its decoder must stay in step.
 */
#include "ZvmParams.h"

#include "protocol/Cmd.h"

namespace zvm {

namespace {

// Gives ten items: first, then "2" to "9", then last.
QStringList tenLevels(const QString& first, const QString& last)
{
    QStringList items{first};
    for (int i = 2; i <= 9; ++i) items << QString::number(i);
    items << last;
    return items;
}

// Bytes past the block's end read as 0.
using cmd::byteAt;
using cmd::WordAt;

// The block is at least len bytes long afterwards; bytes past its old end
// are zeros.
void ensureLength(QByteArray& block, int len)
{
    if (block.size() < len) block.append(QByteArray(len - block.size(), '\0'));
}

void putByte(QByteArray& block, int i, int value)
{
    // Stores only the low eight bits: 256 becomes 0, and -1 becomes 0xFF.
    block[i] = char(uint8_t(value));
}

void putWord(QByteArray& block, int i, int value)
{
    // The high byte goes first, at i and then i + 1; for example, 11500 (0x2CEC) is stored as
    // 0x2C, 0xEC.
    putByte(block, i, cmd::HighByte(value));
    putByte(block, i + 1, cmd::LowByte(value));
}

// Sets or clears the bits of mask in byte i, keeping the others.
void putBits(QByteArray& block, int i, uint8_t mask, bool on)
{
    const uint8_t b = uint8_t(block[i]);
    // For example, b = 0x09 with mask 0x01 and on false gives 0x08, and the 0x08 bit is kept.
    putByte(block, i, on ? (b | mask) : (b & ~mask));
}

// These are the bases of the PWM limit words: position p is stored as 1700 + 10p for LimitL and
// 1300 - 10p for LimitR.
constexpr int PwmLimitLBase = 1700;
constexpr int PwmLimitRBase = 1300;
// A PWM PowerFree byte holds (item + 1) × 50, so items 0..2 are stored as 50, 100 and 150.
constexpr int PowFreeStep = 50;

} // namespace

const QStringList& StretchLevels()
{
    // Each list is built once, on the first call, and the returned reference stays valid
    // afterwards.
    static const QStringList items{QStringLiteral("1 (SOFT)"), QStringLiteral("2"), QStringLiteral("3 (MID)"),
                                   QStringLiteral("4"), QStringLiteral("5 (HARD)")};
    return items;
}

const QStringList& SpeedLevels()
{
    static const QStringList items{QStringLiteral("1 (SLOW)"), QStringLiteral("2 (MID)"), QStringLiteral("3 (FAST)")};
    return items;
}

const QStringList& PunchLevels()
{
    static const QStringList items = tenLevels(QStringLiteral("1 (LOW)"), QStringLiteral("10 (HIGH)"));
    return items;
}

const QStringList& DeadBandLevels()
{
    static const QStringList items{QStringLiteral("1 (MIN)"), QStringLiteral("2"), QStringLiteral("3"),
                                   QStringLiteral("4"), QStringLiteral("5 (MAX)")};
    return items;
}

const QStringList& DampingLevels()
{
    static const QStringList items{QStringLiteral("1"), QStringLiteral("2")};
    return items;
}

const QStringList& ProtecLevels()
{
    static const QStringList items = tenLevels(QStringLiteral("1 (MIN)"), QStringLiteral("10 (MAX)"));
    return items;
}

const QStringList& PowFreeLevels()
{
    static const QStringList items{QStringLiteral("1 (FAST)"), QStringLiteral("2 (MID)"), QStringLiteral("3 (SLOW)")};
    return items;
}

const QStringList& OffOnItems()
{
    static const QStringList items{QStringLiteral("OFF"), QStringLiteral("ON")};
    return items;
}

int LevelItem(int byte, int itemCount)
{
    const int item = byte - 1;
    // Byte 3 gives item 2. Byte 0 gives -1, and byte 6 with five items gives 5; both are shown as
    // item 0.
    return item >= 0 && item < itemCount ? item : 0;
}

int PowFreeItem(int byte)
{
    // Uses integer division: 120 / 50 = 2 gives item 1, while 49 gives 0 and 200 gives 4, and both
    // of those are shown as item 0.
    return LevelItem(byte / PowFreeStep, int(PowFreeLevels().size()));
}

// ------------------------------------------------------------ serial block

TSioControls SerialBlockToControls(const QByteArray& block)
{
    TSioControls c;
    for (int k = 0; k < 3; ++k) {
        // A stretch byte of 0 reads as position 1, and a byte of 200 reads as 127.
        c.Stretch[k] = SioStretchRange.Hold(byteAt(block, StretchByte[k]));
        c.Speed[k] = SioStretchRange.Hold(byteAt(block, SpeedByte[k]));
    }
    c.Punch = LevelItem(byteAt(block, PunchByte), int(PunchLevels().size()));
    c.DeadBand = LevelItem(byteAt(block, DeadBandByte), int(DeadBandLevels().size()));
    c.Damping = LevelItem(byteAt(block, DampingByte), int(DampingLevels().size()));
    const uint8_t flags = byteAt(block, FlagsByte);
    c.Reverse = (flags & ReverseBit) ? 1 : 0;
    c.DontPWM = (flags & DontPwmBit) ? 1 : 0;
    c.Protection = SioProtecRange.Hold(byteAt(block, ProtectionByte));
    // A word of 11505 gives 1150 and is written back as 11500; a missing word reads as 0 and is
    // held at 800.
    c.LimitL = SioLimitLRange.Hold(WordAt(block, LimitLByte) / 10);
    c.LimitR = SioLimitRRange.Hold(WordAt(block, LimitRByte) / 10);
    c.PowerFree = SioPowFreeRange.Hold(byteAt(block, PowerFreeByte));
    c.OffSet = SioOffSetRange.Hold(byteAt(block, OffSetByte));
    return c;
}

void ControlsToSerialBlock(const TSioControls& c, QByteArray& block)
{
    // The block is lengthened first so that every index up to OffSetByte (27) exists. Bytes past
    // 29, such as a check byte, are left alone.
    ensureLength(block, SioBlockLen);
    for (int k = 0; k < 3; ++k) {
        // In the serial block the stretch and speed bytes hold the bar position itself, not an
        // item + 1 as in the PWM block.
        putByte(block, StretchByte[k], c.Stretch[k]);
        putByte(block, SpeedByte[k], c.Speed[k]);
    }
    // List items are stored as levels, so item 0 is written as byte 1.
    putByte(block, PunchByte, c.Punch + 1);
    putByte(block, DeadBandByte, c.DeadBand + 1);
    putByte(block, DampingByte, c.Damping + 1);
    putByte(block, ProtectionByte, c.Protection);
    // Only the two flag bits change; the other bits of the flags byte keep the values the servo
    // sent.
    putBits(block, FlagsByte, ReverseBit, c.Reverse == 1);
    putBits(block, FlagsByte, DontPwmBit, c.DontPWM == 1);
    putWord(block, LimitLByte, c.LimitL * 10);
    putWord(block, LimitRByte, c.LimitR * 10);
    putByte(block, PowerFreeByte, c.PowerFree);
    putByte(block, OffSetByte, c.OffSet);
}

// --------------------------------------------------------------- PWM block

TPwmControls PwmBlockToControls(const QByteArray& block)
{
    TPwmControls c;
    for (int k = 0; k < 3; ++k) {
        c.Stretch[k] = LevelItem(byteAt(block, StretchByte[k]), int(StretchLevels().size()));
        c.Speed[k] = LevelItem(byteAt(block, SpeedByte[k]), int(SpeedLevels().size()));
    }
    c.Punch = LevelItem(byteAt(block, PunchByte), int(PunchLevels().size()));
    c.DeadBand = LevelItem(byteAt(block, DeadBandByte), int(DeadBandLevels().size()));
    c.Damping = LevelItem(byteAt(block, DampingByte), int(DampingLevels().size()));
    c.Protection = LevelItem(byteAt(block, ProtectionByte), int(ProtecLevels().size()));
    c.Reverse = (byteAt(block, FlagsByte) & ReverseBit) ? 1 : 0;
    c.PowerFree = PowFreeItem(byteAt(block, PowerFreeByte));
    // The division truncates toward zero; a value on the far side of its
    // base gives a negative position, which is held at 0.
    c.LimitL = PwmLimitRange.Hold((WordAt(block, LimitLByte) - PwmLimitLBase) / 10);
    // LimitR counts downward: a word of 1205 gives (1300 - 1205) / 10 = 9, and writing 9 back
    // gives 1210.
    c.LimitR = PwmLimitRange.Hold((PwmLimitRBase - WordAt(block, LimitRByte)) / 10);
    return c;
}

void ControlsToPwmBlock(const TPwmControls& c, QByteArray& block)
{
    // The block is lengthened to 17 so that index 16 exists. This layout writes neither the
    // DontPWM bit nor the offset byte.
    ensureLength(block, PwmBlockLen);
    for (int k = 0; k < 3; ++k) {
        putByte(block, StretchByte[k], c.Stretch[k] + 1);
        putByte(block, SpeedByte[k], c.Speed[k] + 1);
    }
    putByte(block, PunchByte, c.Punch + 1);
    putByte(block, DeadBandByte, c.DeadBand + 1);
    putByte(block, DampingByte, c.Damping + 1);
    putByte(block, ProtectionByte, c.Protection + 1);
    putBits(block, FlagsByte, ReverseBit, c.Reverse == 1);
    putWord(block, LimitLByte, PwmLimitLBase + 10 * c.LimitL);
    putWord(block, LimitRByte, PwmLimitRBase - 10 * c.LimitR);
    // Item 2 writes 150, which PowFreeItem reads back as 150 / 50 - 1 = 2.
    putByte(block, PowerFreeByte, (c.PowerFree + 1) * PowFreeStep);
}

} // namespace zvm
