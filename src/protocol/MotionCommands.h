#pragma once
// Board commands for motion lines, scenario entries, playback and stop, the
// live pose and live servo values, the home position, measured positions,
// trims, channel names, the serial-servo speed and stretch tables, the
// control input and the low-speed serial pass-through.
//
// Read routines build the request in Reply and leave the reply there: the
// data bytes followed by their check byte. Write routines put the opcode and
// selector in front of Data and leave the board's reply in it (WriteMotionLine
// alone takes its line by value). A write whose payload has the wrong length
// returns false without sending. After false the variable holds nothing the
// caller may use.

#include "protocol/BoardRecords.h"

#include <QByteArray>

#include <cstdint>

namespace cmd {

inline constexpr int MotionLineLen = 1 + TChannelValues::Size;  // speed byte + 24 channel words
inline constexpr int ChannelNameLen = 32;
inline constexpr int ChannelTableLen = ChannelCount;  // speed and stretch tables
inline constexpr int ControlInputLen = 7;
inline constexpr int LowSpeedSerialLen = 7;
inline constexpr int StopPatternLen = 3;
inline constexpr uint16_t cwFree = 0x8002;

bool ReadSpeedTable(QByteArray& Reply);                 // CE -> 24 + check
bool ReadStretchTable(QByteArray& Reply);               // CF -> 24 + check
bool ReadPortName(QByteArray& Data);                    // D0 channel -> 32 + check
bool WritePortName(bool WriteFlag, QByteArray& Data);   // D1 sel, channel, 32-byte name
bool ReadHomePosition(QByteArray& Reply);               // D2 -> 48 + check
bool WriteHomePosition(bool WriteFlag, QByteArray& Data);   // D3 sel, 48 bytes
bool SendLowSpeedSerial(bool WriteFlag, QByteArray& Data);  // DE sel, 7 bytes
bool ReadControlInput(QByteArray& Reply);               // ED -> 7 + check
bool ReadServoPositions(QByteArray& Reply);             // F0 -> 48 + check
bool StopMotion(bool WriteFlag, QByteArray& Data);      // F3 sel, 3 bytes
bool PlayMotion(bool Bit0Flag, bool Bit2Flag, uint8_t Slot);  // F4 flags, slot
bool ReadScenarioItem(uint8_t Scenario, uint8_t Entry, QByteArray& Reply);  // F7 -> 1 + check
bool WriteScenarioItem(bool WriteFlag, uint8_t Scenario, uint8_t Entry, uint8_t Motion);  // F8
bool ReadTrim(bool StoredFlag, QByteArray& Reply);      // F9 sel -> 48 + check
bool WriteTrim(bool WriteFlag, bool StoredFlag, QByteArray& Data);  // FA sel, 48 bytes
void SetTrimLive(uint8_t Channel, int Value);           // FB 00 ch value (live)
bool ReadMotionLine(bool StoredFlag, uint8_t Slot, uint8_t Line, QByteArray& Reply);  // FC -> 49 + check
bool WriteMotionLine(bool WriteFlag, bool StoredFlag, uint8_t Slot, uint8_t Line, QByteArray Data);  // FD
bool SetServoLive(uint8_t Channel, uint8_t Mode, int Value);  // FE 00 ch mode value (live, true)

// Runs a write whose payload must be PayloadLen bytes: Data := Head + Data,
// then the ACK rule. False without sending when the length is wrong.
bool WritePayload(QByteArray Head, QByteArray& Data, int PayloadLen);

} // namespace cmd
