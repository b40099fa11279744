// Slot headers: read, write, update and clear, and the name and date bytes.
#include "protocol/SlotHeaders.h"

#include "protocol/Cmd.h"
#include "protocol/MotionCommands.h"

namespace cmd {

namespace {

bool writeAndShow(int slot, const TSlotHeader& header)
{
    // The header is encoded once and a copy is sent, because WriteSlotHeader replaces its Data
    // with the reply. The untouched bytes feed the table row.
    const QByteArray bytes = header.Encode();
    QByteArray data = bytes;
    if (!WriteSlotHeader(true, uint8_t(slot), data)) return false;
    // The row is refreshed only after the write succeeded, and only when the hook is set.
    if (hooks().setTableRow) hooks().setTableRow(bytes, slot);
    return true;
}

// Reads the header of slot.
std::optional<TSlotHeader> readHeader(int slot)
{
    QByteArray reply;
    // A failed exchange and a reply that Decode rejects both end as nullopt.
    if (!ReadSlotHeader(uint8_t(slot), reply)) return std::nullopt;
    return TSlotHeader::Decode(reply);
}

} // namespace

bool ReadSlotHeader(uint8_t Slot, QByteArray& Reply)
{
    return ReadInto(Reply, Opcode(0xF5, Slot), TSlotHeader::Size);
}

bool WriteSlotHeader(bool WriteFlag, uint8_t Slot, QByteArray& Data)
{
    QByteArray h = Opcode(0xF6, SelectorByte(WriteFlag, false));
    h.append(char(Slot));
    return WritePayload(h, Data, TSlotHeader::Size);
}

QByteArray SlotDate(const QDateTime& when) { return TSlotDate::From(when).Encode(); }

QByteArray NowToSlotDate() { return SlotDate(QDateTime::currentDateTime()); }

void FormatSlotDate(QByteArray& S)
{
    // Bytes that fail to decode are shown as the text of a default TSlotDate.
    S = TSlotDate::Decode(S).value_or(TSlotDate{}).Text().toLatin1();
}

TSlotHeader ChangedSlotHeader(TSlotHeader Header, int Count, int Value, int Word,
                              const QByteArray& Date, QByteArray Name, const TSlotDate& Now)
{
    // The mask keeps the low byte only. UpdateSlotHeader rejects counts above 255 before this
    // point.
    if (Count != -1) Header.Count = uint8_t(Count & 0xFF);
    // Value is masked to 24 bits and is not range-checked by UpdateSlotHeader. -2 becomes
    // 0xFFFFFE, and 0x01234567 becomes 0x234567.
    if (Value != -1) Header.Value = uint32_t(Value) & 0xFFFFFF;
    if (Date != QByteArray(1, '\0'))
        Header.Date = Date.isEmpty() ? Now : TSlotDate::Decode(Date).value_or(TSlotDate{});
    if (Word != -1) Header.Control = uint16_t(Word & 0xFFFF);
    // The name is replaced on every call, unlike the other fields, which have a keep value.
    Header.Name = std::move(Name);
    return Header;
}

bool UpdateSlotHeader(int Slot, int Count, int Value, int Word, const QByteArray& Date,
                      QByteArray Name)
{
    // Value is missing from these checks; it is only masked in ChangedSlotHeader.
    if (!IsSlot(Slot) || Count < -1 || Count > 255 || Word < -1 || Word > 65535) return false;
    const std::optional<TSlotHeader> header = readHeader(Slot);
    if (!header) return false;
    return writeAndShow(Slot, ChangedSlotHeader(*header, Count, Value, Word, Date, std::move(Name),
                                                TSlotDate::From(QDateTime::currentDateTime())));
}

bool ClearSlotHeader(int Slot)
{
    // The read only confirms that the slot answers; its content is discarded and the default
    // header is written.
    if (!IsSlot(Slot) || !readHeader(Slot)) return false;
    return writeAndShow(Slot, TSlotHeader{});
}

} // namespace cmd
