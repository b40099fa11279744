#pragma once
// Board facts and records shared by the protocol, the chart core and the
// dialogs: the slot numbering, the slot header, the 24 channel values, the
// channel masks and the slot choice of the settings dialogs.
//
// Each record decodes from the byte string a command exchanges. Decode reads
// the record's own bytes from the front (a read reply may be passed with its
// check byte, further bytes are ignored) and gives nothing for a string that
// is too short; Encode gives exactly the record's length, ready to be the
// payload of a write. Channels count from 0 here, as in the board commands:
// channel n of the user interface (1..24) is n - 1.
//
// Everything here is pure and raises nothing.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace cmd {

// ---------------------------------------------------------------- slots

// The board's program slots: 0..79 hold motions ("M1".."M80"), 80..84
// scenarios ("S1".."S5"). Every slot list and slot choice uses this numbering.
inline constexpr int SlotCount = 85;
inline constexpr int MotionSlotCount = 80;
inline constexpr int FirstScenarioSlot = 80;
inline constexpr int LastScenarioSlot = SlotCount - 1;
inline constexpr int ChannelCount = 24;

// A scenario is at most this many motion slot numbers, one byte each, ended
// by ScenarioEnd.
inline constexpr int MaxScenarioEntries = 199;
inline constexpr uint8_t ScenarioEnd = 255;

constexpr bool IsSlot(int slot) { return slot >= 0 && slot < SlotCount; }
constexpr bool IsMotionSlot(int slot) { return slot >= 0 && slot < MotionSlotCount; }
constexpr bool IsScenarioSlot(int slot) { return slot >= FirstScenarioSlot && slot <= LastScenarioSlot; }

// "M1".."M80" for slots 0..79, "S1".."S5" for 80..84; empty for any other.
QString SlotLabel(int slot);

// ---------------------------------------------------------- control word

// The control-input word of a slot header and of a chart: 0xFFFF is none.
inline constexpr uint16_t NoControlWord = 0xFFFF;

// ---------------------------------------------------------- slot header

// Month, day, hour and minute of a slot's last write, in the PC's local
// time. Any byte 0xFF means no date; the default is no date.
struct TSlotDate {
    static constexpr int Size = 4;
    static constexpr uint8_t None = 0xFF;

    uint8_t Month = None;
    uint8_t Day = None;
    uint8_t Hour = None;
    uint8_t Minute = None;

    static TSlotDate From(const QDateTime& when);
    // The first 4 bytes; nothing when fewer.
    static std::optional<TSlotDate> Decode(const QByteArray& bytes);
    QByteArray Encode() const;

    bool IsNone() const;
    // "3/14 09:05" (month and day without leading zeros), or "--/-- --:--".
    QString Text() const;

    bool operator==(const TSlotDate&) const = default;
};

// The 42-byte header of a slot:
//   0      count: lines of a motion, entries of a scenario (0 = empty slot)
//   1..3   a 24-bit value, least significant byte first
//   4..7   the date of the last write (TSlotDate)
//   8..9   control word, high byte first (NoControlWord = none)
//   10..41 name, NUL-padded to 32 bytes
// The default header is the cleared one: count 0, value 0, no date, no
// control word, empty name.
struct TSlotHeader {
    static constexpr int Size = 42;
    static constexpr int NameSize = 32;

    uint8_t Count = 0;
    uint32_t Value = 0;  // 24 bits; Encode drops higher ones
    TSlotDate Date;
    uint16_t Control = NoControlWord;
    // The name bytes (CP932) without the trailing NUL padding; bytes after an
    // inner NUL are kept, so a decoded header encodes to the same bytes.
    QByteArray Name;

    // The first 42 bytes; nothing when fewer.
    static std::optional<TSlotHeader> Decode(const QByteArray& bytes);
    // 42 bytes. A name longer than 32 bytes is cut at a CP932 character
    // boundary (a double-byte character is never split), then NUL-padded.
    QByteArray Encode() const;

    // The name bytes before the first NUL: what the slot table shows.
    QByteArray ShownName() const;

    bool operator==(const TSlotHeader&) const = default;
};

// The name field of a header: S cut to 32 bytes at a CP932 character
// boundary, then NUL-padded to 32.
void PadName32(QByteArray& S);

// --------------------------------------------------------- channel values

// 24 unsigned 16-bit values, high byte first, channel 1 first: the home
// position, the trims and the measured servo positions.
struct TChannelValues {
    static constexpr int Size = 2 * ChannelCount;

    std::array<uint16_t, ChannelCount> Values{};  // [0] = channel 1

    // The 48 bytes from Offset on (1 for the words of a motion line);
    // nothing when fewer remain or Offset is negative.
    static std::optional<TChannelValues> Decode(const QByteArray& bytes, int Offset = 0);
    QByteArray Encode() const;

    bool operator==(const TChannelValues&) const = default;
};

// ---------------------------------------------------------- channel mask

// One bit per channel in 3 bytes: channel c (0..23) is bit c mod 8 of byte
// c div 8. The board keeps two: SerialServoMask (channels that drive serial
// servos) and ZvmChannelMask (channels with the ZVM function).
struct TChannelMask {
    static constexpr int Size = 3;

    std::array<uint8_t, Size> Bytes{};

    // The first 3 bytes; nothing when fewer.
    static std::optional<TChannelMask> Decode(const QByteArray& bytes);
    QByteArray Encode() const;

    // False for a channel outside 0..23.
    bool Bit(int channel) const;
    // A channel outside 0..23 changes nothing.
    void SetBit(int channel, bool on);

    bool operator==(const TChannelMask&) const = default;
};

// --------------------------------------------------------- motion choice

// The slot lists of the settings dialogs: "OFF" followed by the 85 slots;
// list index k stands for slot k - 1.
inline const QString MotionChoiceOff = QStringLiteral("OFF");
inline constexpr int MotionChoiceCount = SlotCount + 1;

// The index that shows a slot byte read from the board: slot + 1, or 0
// ("OFF") when the slot's enabling bit or flag is clear or the byte is no
// slot (85 or more).
constexpr int MotionChoiceIndex(int slot, bool enabled = true)
{
    return enabled && IsSlot(slot) ? slot + 1 : 0;
}
// The slot an index stands for; nothing for "OFF" and for an index outside
// the list (choosing "OFF" clears the enabling bit and keeps the slot byte).
constexpr std::optional<uint8_t> MotionChoiceSlot(int index)
{
    if (index < 1 || index >= MotionChoiceCount) return std::nullopt;
    return uint8_t(index - 1);
}

} // namespace cmd
