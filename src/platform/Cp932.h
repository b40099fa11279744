#pragma once
// CP932 (Windows Shift-JIS) text, as the chart files, settings files and the
// board's names store it. Conversion goes through glibc iconv.
//
// Lossless rule: a byte that does not decode is kept as the code point
// U+DC00 + byte, and encoding turns such a code point back into that byte, so
// reading and writing a file or a board name never garbles it.

#include <QByteArray>
#include <QString>
#include <optional>

namespace plat {

// Decodes CP932 bytes. Never fails: undecodable bytes become U+DC00+byte.
QString fromCp932(const QByteArray& bytes);

// Encodes text as CP932. Returns nullopt when a character has no CP932 form;
// *firstBad (when given) receives that character.
std::optional<QByteArray> toCp932(const QString& text, QString* firstBad = nullptr);

// Encodes text as CP932, replacing characters that have no CP932 form by '?'.
// For text that was already checked or comes from a CP932 source.
QByteArray toCp932Lossy(const QString& text);

// True when b starts a two-byte CP932 character (0x81..0x9F, 0xE0..0xFC).
bool isCp932LeadByte(unsigned char b);

// The longest prefix of bytes that holds at most maxBytes bytes and does not
// end inside a two-byte character (two bytes that decode as one), so that it
// decodes as the start of what the whole bytes decode as.
QByteArray cutCp932(const QByteArray& bytes, int maxBytes);

// Cuts text to at most maxChars characters (UTF-16 code units never split
// inside a surrogate pair).
QString cutChars(const QString& text, int maxChars);

} // namespace plat
