#pragma once
// Servo parameter blocks as a servo sends them, for the codec and form
// tests: every value in range, the bytes without a control marked, the
// check byte after the block.
#include "settings/ZvmParams.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <string>

namespace zvmtest {

template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

inline constexpr char CheckByte = char(0x77);

inline void setWord(QByteArray& b, int i, int v)
{
    b[i] = char(v >> 8);
    b[i + 1] = char(v & 0xFF);
}

inline int wordOf(const QByteArray& b, int i) { return uint8_t(b[i]) * 256 + uint8_t(b[i + 1]); }

// Flags byte 0xF0: Reverse and DontPWM off, the upper bits set.
inline QByteArray serialBlock()
{
    QByteArray b(zvm::SioBlockLen, '\0');
    b[0] = char(0xA5);
    b[1] = 64, b[2] = 65, b[13] = 66, b[14] = 67, b[15] = 68, b[16] = 69;
    b[3] = 5, b[4] = 3, b[5] = 2, b[6] = 100, b[7] = char(0xF0);
    setWord(b, 8, 9000);
    setWord(b, 10, 4500);
    b[12] = 30;
    for (int i = 17; i <= 26; ++i) b[i] = char(0xC0 + i);
    b[27] = char(180);
    b[28] = char(0x5F);
    return b + CheckByte;
}

// Flags byte 0x08: Reverse off; bit 3 means nothing to a PWM servo.
inline QByteArray pwmBlock()
{
    QByteArray b(zvm::PwmBlockLen, '\0');
    b[0] = char(0x3C);
    b[1] = 3, b[2] = 2, b[13] = 4, b[14] = 3, b[15] = 5, b[16] = 1;
    b[3] = 7, b[4] = 4, b[5] = 1, b[6] = 6, b[7] = char(0x08);
    setWord(b, 8, 2000);
    setWord(b, 10, 1000);
    b[12] = 100;
    return b + CheckByte;
}

} // namespace zvmtest
