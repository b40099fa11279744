// Slot headers: read, write, update and clear, and the name and date bytes.
#include "protocol/SlotHeaders.h"

#include "platform/Cp932.h"
#include "protocol/Cmd.h"
#include "protocol/MotionCommands.h"

namespace cmd {

namespace {

bool validSlot(int slot) { return slot >= 0 && slot < SlotCount; }

bool writeAndShow(int slot, const QByteArray& header)
{
    QByteArray data = header;
    if (!WriteSlotHeader(true, uint8_t(slot), data)) return false;
    if (hooks().setTableRow) hooks().setTableRow(header, slot);
    return true;
}

// Reads the header of slot, without its check byte.
bool readHeader(int slot, QByteArray& header)
{
    if (!ReadSlotHeader(uint8_t(slot), header)) return false;
    header.chop(1);
    return true;
}

} // namespace

bool ReadSlotHeader(uint8_t Slot, QByteArray& Reply)
{
    return ReadInto(Reply, Opcode(0xF5, Slot), SlotHeaderLen);
}

bool WriteSlotHeader(bool WriteFlag, uint8_t Slot, QByteArray& Data)
{
    QByteArray h = Opcode(0xF6, SelectorByte(WriteFlag, false));
    h.append(char(Slot));
    return WritePayload(h, Data, SlotHeaderLen);
}

void PadName32(QByteArray& S)
{
    S = plat::cutCp932(S, SlotNameLen);
    if (S.size() < SlotNameLen) S.append(QByteArray(SlotNameLen - S.size(), '\0'));
}

QByteArray SlotDate(const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    QByteArray s;
    s.append(char(d.month()));
    s.append(char(d.day()));
    s.append(char(t.hour()));
    s.append(char(t.minute()));
    return s;
}

QByteArray NowToSlotDate() { return SlotDate(QDateTime::currentDateTime()); }

void FormatSlotDate(QByteArray& S)
{
    if (S.size() < 4 || S.left(4).contains(char(0xFF))) {
        S = "--/-- --:--";
        return;
    }
    const QString text = QString::number(byteAt(S, 0)) + QLatin1Char('/') + QString::number(byteAt(S, 1))
        + QLatin1Char(' ') + QString::number(byteAt(S, 2)).rightJustified(2, QLatin1Char('0'))
        + QLatin1Char(':') + QString::number(byteAt(S, 3)).rightJustified(2, QLatin1Char('0'));
    S = text.toLatin1();
}

QByteArray ClearedSlotHeader()
{
    QByteArray h(SlotHeaderLen, '\0');
    for (int i = 4; i <= 9; ++i) h[i] = char(0xFF);
    return h;
}

QByteArray ChangedSlotHeader(QByteArray Header, int Count, int Value, int Word,
                             const QByteArray& Date, QByteArray Name, const QByteArray& Now)
{
    if (Count != -1) Header[0] = char(Count & 0xFF);
    if (Value != -1) {
        Header[1] = char(Value & 0xFF);
        Header[2] = char((Value >> 8) & 0xFF);
        Header[3] = char((Value >> 16) & 0xFF);
    }
    if (Date != QByteArray(1, '\0')) {
        QByteArray date = Date;
        if (date.isEmpty()) date = Now;
        if (date.size() < 4) date = QByteArray(4, char(0xFF));
        Header.replace(4, 4, date.left(4));
    }
    if (Word != -1) {
        Header[8] = char((Word >> 8) & 0xFF);
        Header[9] = char(Word & 0xFF);
    }
    PadName32(Name);
    Header.replace(SlotNameOffset, SlotNameLen, Name);
    return Header;
}

bool UpdateSlotHeader(int Slot, int Count, int Value, int Word, const QByteArray& Date,
                      QByteArray Name)
{
    if (!validSlot(Slot) || Count < -1 || Count > 255 || Word < -1 || Word > 65535) return false;
    QByteArray header;
    if (!readHeader(Slot, header)) return false;
    return writeAndShow(Slot, ChangedSlotHeader(header, Count, Value, Word, Date, std::move(Name),
                                                NowToSlotDate()));
}

bool ClearSlotHeader(int Slot)
{
    if (!validSlot(Slot)) return false;
    QByteArray header;
    if (!readHeader(Slot, header)) return false;
    return writeAndShow(Slot, ClearedSlotHeader());
}

QByteArray SlotHeaderName(const QByteArray& Header)
{
    QByteArray name = Header.mid(SlotNameOffset, SlotNameLen);
    const qsizetype nul = name.indexOf('\0');
    return nul < 0 ? name : name.left(nul);
}

} // namespace cmd
