// Board facts and records: slot labels, the slot header and its date, the
// channel values and the channel masks.
#include "protocol/BoardRecords.h"

#include "platform/Cp932.h"
#include "protocol/Cmd.h"

namespace cmd {

namespace {

// Reads the byte as unsigned. Each Decode below checks the length first, so no bounds check is
// made here.
uint8_t at(const QByteArray& bytes, qsizetype pos) { return uint8_t(bytes[pos]); }

} // namespace

QString SlotLabel(int slot)
{
    // Slot 0 gives "M1", slot 79 gives "M80"; slot 82 gives 82 - 80 + 1, that is "S3".
    if (IsMotionSlot(slot)) return QStringLiteral("M%1").arg(slot + 1);
    if (IsScenarioSlot(slot)) return QStringLiteral("S%1").arg(slot - FirstScenarioSlot + 1);
    return QString();
}

// ---- slot date ----------------------------------------------------------------

TSlotDate TSlotDate::From(const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    // The year and seconds are dropped. Each field fits a byte, so none of them can come out as
    // the None marker 0xFF.
    return TSlotDate{uint8_t(d.month()), uint8_t(d.day()), uint8_t(t.hour()), uint8_t(t.minute())};
}

std::optional<TSlotDate> TSlotDate::Decode(const QByteArray& bytes)
{
    if (bytes.size() < Size) return std::nullopt;
    return TSlotDate{at(bytes, 0), at(bytes, 1), at(bytes, 2), at(bytes, 3)};
}

QByteArray TSlotDate::Encode() const
{
    QByteArray s;
    s.append(char(Month));
    s.append(char(Day));
    s.append(char(Hour));
    s.append(char(Minute));
    return s;
}

// One 0xFF field is enough to treat the whole date as absent, even if the other three bytes are
// valid.
bool TSlotDate::IsNone() const { return Month == None || Day == None || Hour == None || Minute == None; }

QString TSlotDate::Text() const
{
    if (IsNone()) return QStringLiteral("--/-- --:--");
    return QStringLiteral("%1/%2 %3:%4")
        .arg(Month)
        .arg(Day)
        .arg(Hour, 2, 10, QLatin1Char('0'))
        .arg(Minute, 2, 10, QLatin1Char('0'));
}

// ---- slot header --------------------------------------------------------------

namespace {
// Offsets into the 42-byte layout. NameOffset + NameSize is 42, so the name runs to the end of
// Size.
constexpr int ValueOffset = 1;
constexpr int DateOffset = 4;
constexpr int ControlOffset = 8;
constexpr int NameOffset = 10;
} // namespace

std::optional<TSlotHeader> TSlotHeader::Decode(const QByteArray& bytes)
{
    if (bytes.size() < Size) return std::nullopt;
    TSlotHeader h;
    h.Count = at(bytes, 0);
    // Least significant byte first: bytes 34 12 01 give 0x011234.
    h.Value = uint32_t(at(bytes, ValueOffset)) | uint32_t(at(bytes, ValueOffset + 1)) << 8
              | uint32_t(at(bytes, ValueOffset + 2)) << 16;
    // The dereference cannot fail, because a string of at least 42 bytes always has 4 bytes at
    // offset 4.
    h.Date = *TSlotDate::Decode(bytes.mid(DateOffset, TSlotDate::Size));
    h.Control = uint16_t(WordAt(bytes, ControlOffset));
    h.Name = bytes.mid(NameOffset, NameSize);
    while (!h.Name.isEmpty() && h.Name.back() == '\0') h.Name.chop(1);
    return h;
}

QByteArray TSlotHeader::Encode() const
{
    QByteArray h;
    h.reserve(Size);
    h.append(char(Count));
    // Low byte first; bits above 23 are dropped, so 0x1234567 encodes as 67 45 23.
    h.append(char(Value & 0xFF));
    h.append(char((Value >> 8) & 0xFF));
    h.append(char((Value >> 16) & 0xFF));
    h.append(Date.Encode());
    AppendWord(h, Control);
    // The name is padded on a copy so that Encode stays const and Name keeps its stored bytes.
    QByteArray name = Name;
    PadName32(name);
    h.append(name);
    return h;
}

void PadName32(QByteArray& S)
{
    S = plat::cutCp932(S, TSlotHeader::NameSize);
    // The pad count relies on the cut leaving at most NameSize bytes, so the field is always
    // exactly 32 bytes.
    S.append(QByteArray(TSlotHeader::NameSize - S.size(), '\0'));
}

QByteArray TSlotHeader::ShownName() const
{
    // Name may hold bytes after an inner NUL, kept for re-encoding; the table shows only what
    // precedes it.
    const qsizetype nul = Name.indexOf('\0');
    return nul < 0 ? Name : Name.left(nul);
}

// ---- channel values -----------------------------------------------------------

std::optional<TChannelValues> TChannelValues::Decode(const QByteArray& bytes, int Offset)
{
    // Subtracting from the size, rather than adding Size to Offset, keeps a large Offset from
    // overflowing an int.
    if (Offset < 0 || bytes.size() - Offset < Size) return std::nullopt;
    TChannelValues v;
    for (int c = 0; c < ChannelCount; ++c) {
        // With Offset 1, channel 23 is read from bytes 47 and 48.
        const qsizetype pos = Offset + 2 * c;
        v.Values[size_t(c)] = uint16_t(WordAt(bytes, int(pos)));
    }
    return v;
}

QByteArray TChannelValues::Encode() const
{
    QByteArray s;
    s.reserve(Size);
    for (const uint16_t value : Values) AppendWord(s, value);
    return s;
}

// ---- channel mask -------------------------------------------------------------

std::optional<TChannelMask> TChannelMask::Decode(const QByteArray& bytes)
{
    if (bytes.size() < Size) return std::nullopt;
    return TChannelMask{{at(bytes, 0), at(bytes, 1), at(bytes, 2)}};
}

QByteArray TChannelMask::Encode() const
{
    // The three bytes go out unchanged, channel 0 in bit 0 of the first byte.
    return QByteArray(reinterpret_cast<const char*>(Bytes.data()), Size);
}

bool TChannelMask::Bit(int channel) const
{
    if (channel < 0 || channel >= ChannelCount) return false;
    // Channel 10 is byte 1, bit 2.
    return (Bytes[size_t(channel / 8)] >> (channel % 8)) & 1;
}

void TChannelMask::SetBit(int channel, bool on)
{
    if (channel < 0 || channel >= ChannelCount) return;
    uint8_t& byte = Bytes[size_t(channel / 8)];
    const auto bit = uint8_t(1u << (channel % 8));
    byte = on ? uint8_t(byte | bit) : uint8_t(byte & ~bit);
}

} // namespace cmd
