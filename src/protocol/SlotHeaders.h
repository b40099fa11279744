#pragma once
// The slot header commands: read, write, the read-modify-write update and
// the clear of one slot's 42-byte header (TSlotHeader, BoardRecords.h), and
// the name and date bytes the writers pass. After every header write the
// slot table's row is refreshed through cmd::hooks().setTableRow.

#include "protocol/BoardRecords.h"

#include <QByteArray>
#include <QDateTime>

#include <cstdint>

namespace cmd {

// F5 slot -> 42 header bytes + check byte. No selector.
bool ReadSlotHeader(uint8_t Slot, QByteArray& Reply);
// F6 selector slot, 42 bytes -> AckByte. Data holds the reply afterwards.
bool WriteSlotHeader(bool WriteFlag, uint8_t Slot, QByteArray& Data);

// Read, change, write. Count -1 keeps the count (else 0..255), Value -1
// keeps bytes 1..3, Word -1 keeps the control word (else 0..65535). Date:
// one NUL byte keeps the date, empty means now, 1..3 bytes mean no date,
// otherwise its first four bytes. Name is always written (PadName32).
// Arguments out of range (slot outside 0..84 included) return false with no
// exchange.
bool UpdateSlotHeader(int Slot, int Count, int Value, int Word, const QByteArray& Date,
                      QByteArray Name);
// Read, then write the cleared header (count 0, value 0, no date, control
// word 0xFFFF, empty name).
bool ClearSlotHeader(int Slot);

// Month, day, hour, minute of the current local time.
QByteArray NowToSlotDate();
QByteArray SlotDate(const QDateTime& when);
// S (4 date bytes) := "3/14 09:05", or "--/-- --:--" when any byte is 0xFF
// or S is shorter.
void FormatSlotDate(QByteArray& S);

// The header changed as UpdateSlotHeader changes it (arguments checked by
// the caller); Now is the date used for an empty Date.
TSlotHeader ChangedSlotHeader(TSlotHeader Header, int Count, int Value, int Word,
                              const QByteArray& Date, QByteArray Name, const TSlotDate& Now);

} // namespace cmd
