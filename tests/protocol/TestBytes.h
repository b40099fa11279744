#pragma once
// Byte strings of the protocol tests, written as hex.
#include <QByteArray>

inline QByteArray hex(const char* text) { return QByteArray::fromHex(text); }
