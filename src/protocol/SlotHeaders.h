#pragma once
// The 42-byte header of each of the board's 85 slots (0..79 motions M1..M80,
// 80..84 scenarios S1..S5):
//   0      count (lines or entries; 0 = empty)
//   1..3   24-bit value, least significant byte first
//   4..7   month, day, hour, minute of the last write (any 0xFF: no date)
//   8..9   control word, high byte first (0xFFFF: none)
//   10..41 name, NUL-padded to 32 bytes
// After every header write the slot table's row is refreshed through
// cmd::hooks().setTableRow.

#include <QByteArray>
#include <QDateTime>

#include <cstdint>

namespace cmd {

inline constexpr int SlotHeaderLen = 42;
inline constexpr int SlotCount = 85;
inline constexpr int MotionSlotCount = 80;
inline constexpr int SlotNameLen = 32;
inline constexpr int SlotNameOffset = 10;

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

// Cut to 32 bytes at a CP932 character boundary, then NUL-padded to 32.
void PadName32(QByteArray& S);
// Month, day, hour, minute of the current local time.
QByteArray NowToSlotDate();
QByteArray SlotDate(const QDateTime& when);
// S (4 date bytes) := "3/14 09:05", or "--/-- --:--" when any byte is 0xFF.
void FormatSlotDate(QByteArray& S);

// The 42 bytes of a cleared header.
QByteArray ClearedSlotHeader();
// The header changed as UpdateSlotHeader changes it (arguments checked by
// the caller); Now is the date used for an empty Date.
QByteArray ChangedSlotHeader(QByteArray Header, int Count, int Value, int Word,
                             const QByteArray& Date, QByteArray Name, const QByteArray& Now);
// The name bytes of a header before the first NUL (the slot table's text).
QByteArray SlotHeaderName(const QByteArray& Header);

} // namespace cmd
