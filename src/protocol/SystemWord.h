#pragma once
// The board's 16-bit system word (working and stored copy) and the six
// switches that change one bit of it. Each switch reads the word, changes
// its bit by the mode byte and writes the word back; a mode outside the
// switch's table returns false without any exchange.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace cmd {

inline constexpr uint16_t swSleep = 0x0001;
inline constexpr uint16_t swPause = 0x0002;
inline constexpr uint16_t swPropoStream = 0x0004;
inline constexpr uint16_t swPropoControl = 0x0008;
inline constexpr uint16_t swBit10 = 0x0010;
inline constexpr uint16_t swBit20 = 0x0020;
inline constexpr uint16_t swOutputCycle = 0x00E0;
inline constexpr uint16_t swAdStream = 0x0100;
inline constexpr uint16_t swPlayEndReport = 0x0200;
inline constexpr uint16_t swLowVoltageMotion = 0x0400;
inline constexpr uint16_t swPowerOnMotion = 0x0800;
inline constexpr uint16_t swStartSwitchMotion = 0x1000;
inline constexpr uint16_t swPropoPlay = 0x2000;
inline constexpr uint16_t swZvmMode = 0x4000;

// Texts of StaBar panel 1.
inline const QString SleepText = QStringLiteral("スリープ");
inline const QString AwakeText = QStringLiteral("再生中");

// F1, selector (0x02 stored / 0x00 working) -> high, low, check byte.
// On failure Word is unchanged.
bool ReadSystemWord(bool StoredFlag, uint16_t& Word);
// F2, selector, high, low -> AckByte.
bool WriteSystemWord(bool WriteFlag, bool StoredFlag, uint16_t Word);

// The mode byte of each switch, one enumeration per switch: the same byte
// means "on" to one switch and "off" to another (the transmitter stream's
// bytes are the opposite of the others'), so a mode of one switch does not
// convert to another's, nor does a plain number. A byte outside its switch's
// enumeration (only a cast makes one) is refused: false, nothing sent.

// Going to sleep frees the servos of the live pose first (five exchanges);
// waking takes two. Panel 1 of StaBar shows the new state on success.
enum class SleepMode : uint8_t { GoToSleep = 0, WakeUp = 1, Toggle = 2 };
bool SetSleep(SleepMode Mode);
enum class PauseMode : uint8_t { Pause = 0, Resume = 1, Toggle = 2 };
bool SetPause(PauseMode Mode);
enum class AdStreamMode : uint8_t { On = 0, Off = 1, Toggle = 2 };
bool SetAdStream(AdStreamMode Mode);
// Opposite polarity: 0 switches the stream off.
enum class PropoStreamMode : uint8_t { Off = 0, On = 1, Toggle = 2 };
bool SetPropoStream(PropoStreamMode Mode);
// The stored copy; no toggle.
enum class ZvmMode : uint8_t { On = 0, Off = 1 };
bool SetZvmMode(ZvmMode Mode);
// No toggle.
enum class Bit20Mode : uint8_t { On = 0, Off = 1 };
bool SetSystemBit20(Bit20Mode Mode);

// The live line (49 bytes) with every position word (1..0x7FFF) and every
// code 0x8002..0x8106 replaced by cwFree 0x8002; other words stay.
QByteArray FreeServosLine(const QByteArray& Line);

} // namespace cmd
