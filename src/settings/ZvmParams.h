#pragma once
// The parameter blocks of the servos behind the board's serial-servo
// interface, as the servo parameter editor shows them.
//
// A serial servo has a 29-byte block (TZvmSioParams), a PWM servo on the
// interface a 17-byte block (TZvmPwmParams); the two 16-bit limits are high
// byte first. The editor shows some bytes as scroll bars (a position within
// a range) and some as level lists (an item index); the functions here turn
// a block into those positions and items and write them back.
//
// Writing back changes only the bytes and bits that a control shows; every
// other byte and bit stays as it came from the servo, and so does a check
// byte after the block. A block shorter than its record reads as zeros where
// bytes are missing and is lengthened with zeros when written.
//
// Everything here is pure and raises nothing.

#include "protocol/SettingsCommands.h"

#include <QByteArray>
#include <QStringList>

#include <array>
#include <cstdint>

namespace zvm {

inline constexpr int SioBlockLen = cmd::ZvmSioParamsLen;  // 29
inline constexpr int PwmBlockLen = cmd::ZvmPwmParamsLen;  // 17

// Stretch1..3 and Speed1..3 sit at the same bytes in both blocks.
inline constexpr std::array<int, 3> StretchByte{1, 13, 15};
inline constexpr std::array<int, 3> SpeedByte{2, 14, 16};
inline constexpr int PunchByte = 3;
inline constexpr int DeadBandByte = 4;
inline constexpr int DampingByte = 5;
inline constexpr int ProtectionByte = 6;
inline constexpr int FlagsByte = 7;
inline constexpr int LimitLByte = 8;   // and 9
inline constexpr int LimitRByte = 10;  // and 11
inline constexpr int PowerFreeByte = 12;
inline constexpr int OffSetByte = 27;  // serial block only

// Bits of the flags byte that the editor shows.
inline constexpr uint8_t ReverseBit = 0x01;
inline constexpr uint8_t DontPwmBit = 0x08;  // serial block only: PWM inhibit

// ------------------------------------------------------------ level lists

// The items of the editor's level lists; a level byte is its item + 1.
const QStringList& StretchLevels();   // Stretch1..3: 5 levels
const QStringList& SpeedLevels();     // Speed1..3: 3 levels
const QStringList& PunchLevels();     // 10 levels
const QStringList& DeadBandLevels();  // 5 levels
const QStringList& DampingLevels();   // "1", "2"
const QStringList& ProtecLevels();    // ProtecP: 10 levels
const QStringList& PowFreeLevels();   // PowFreeP: 3 levels of 50
const QStringList& OffOnItems();      // Reverse, DontPWM: "OFF", "ON"

// The item that shows a level byte: byte - 1 when the list has that item,
// else the first item (0).
int LevelItem(int byte, int itemCount);
// The item that shows a PWM servo's PowerFree byte: level byte div 50 (1..3)
// minus 1, else the first item.
int PowFreeItem(int byte);

// ------------------------------------------------------------- bar ranges

struct TBarRange {
    int Min;
    int Max;
    constexpr int Hold(int v) const { return v < Min ? Min : v > Max ? Max : v; }
};

inline constexpr TBarRange SioStretchRange{1, 127};   // stretch and speed bars
inline constexpr TBarRange SioProtecRange{10, 255};
inline constexpr TBarRange SioLimitLRange{800, 1150};  // × 10 in the block
inline constexpr TBarRange SioLimitRRange{350, 600};   // × 10 in the block
inline constexpr TBarRange SioPowFreeRange{1, 255};
inline constexpr TBarRange SioOffSetRange{100, 250};
inline constexpr TBarRange PwmLimitRange{0, 60};       // steps of 10 from 1700 / 1300

// ------------------------------------------------------- the serial block

// What the serial layout shows: bar positions and list items.
struct TSioControls {
    std::array<int, 3> Stretch{1, 1, 1};  // bars StrScr1..3
    std::array<int, 3> Speed{1, 1, 1};    // bars SpdrScr1..3
    int Punch = 0, DeadBand = 0, Damping = 0;  // list items
    int Reverse = 0, DontPWM = 0;              // list items: 0 OFF, 1 ON
    int Protection = SioProtecRange.Min;       // bar ProtecScr
    int LimitL = SioLimitLRange.Min;           // bar LimitL: block value div 10
    int LimitR = SioLimitRRange.Min;           // bar LimitR: block value div 10
    int PowerFree = SioPowFreeRange.Min;       // bar PowFreeScr
    int OffSet = SioOffSetRange.Min;           // bar OffSet

    bool operator==(const TSioControls&) const = default;
};

// Bar values outside their range are held at the nearest end; the limits
// are truncated to tens first; a level byte outside its list shows item 0.
TSioControls SerialBlockToControls(const QByteArray& block);
// Writes the controls into the block in place (see the top of this file).
void ControlsToSerialBlock(const TSioControls& controls, QByteArray& block);

// ---------------------------------------------------------- the PWM block

// What the PWM layout shows: list items and the two limit bars.
struct TPwmControls {
    std::array<int, 3> Stretch{0, 0, 0};  // lists Stretch1..3
    std::array<int, 3> Speed{0, 0, 0};    // lists Speed1..3
    int Punch = 0, DeadBand = 0, Damping = 0, Protection = 0;  // Protection: list ProtecP
    int Reverse = 0;
    int PowerFree = 0;  // list PowFreeP
    int LimitL = 0;     // bar LimitL: (block value - 1700) div 10
    int LimitR = 0;     // bar LimitR: (1300 - block value) div 10

    bool operator==(const TPwmControls&) const = default;
};

// Level bytes outside their list show item 0; the limits are truncated
// toward zero and held at 0..60, so a limit on the far side of its base
// (below 1700, above 1300) shows 0.
TPwmControls PwmBlockToControls(const QByteArray& block);
void ControlsToPwmBlock(const TPwmControls& controls, QByteArray& block);

} // namespace zvm
