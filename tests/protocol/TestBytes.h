#pragma once
// Byte strings of the protocol tests, written as hex.
#include "ProtocolFixture.h"

#include <QByteArray>

inline QByteArray hex(const char* text) { return QByteArray::fromHex(text); }
inline QByteArray Q(const boardsim::Bytes& b) { return ProtocolFixture::toQ(b); }
