#pragma once
// Locale-independent number parsing and formatting. Qt sets the user's
// locale, so nothing here uses strtod or printf.

#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

namespace plat {

// Optional sign followed by decimal digits, within 32 bits. Anything else
// (blanks, hex, a fraction, an empty text) is not a number.
std::optional<int32_t> parseInt(std::string_view text);
std::optional<int32_t> parseInt(const QString& text);
// parseInt, or def when the text is not a number.
int32_t strToIntDef(const QString& text, int32_t def);

QString intToStr(long long value);

// Decimal number with '.' as separator, optional sign and exponent.
std::optional<double> parseFloat(const QString& text);
// parseFloat for a single-precision value: a number beyond the single range
// (about 3.4e38) is not one. A value too small for it becomes the nearest
// single, 0 at the least.
std::optional<float> parseSingle(const QString& text);

// A number as text: at most 15 significant digits (rounded), trailing zeros
// dropped, '.' as separator; fixed notation from 0.00001 to below 1e15 ("1",
// "0.5", "0.100000001490116" for the single 0.1), else an exponent after a
// capital E, signed only when negative, without leading zeros ("1E-6",
// "1.5E20").
QString floatToStr(double value);

// A number as text by a pattern of digit places: '0' a digit that is always
// written, '#' one written only when it counts, one '.' before the
// decimals; text before and after the places is copied ("00.0V" gives
// "06.0V" for 6, "0.###" gives "0.125" for 0.125 and "2" for 2). Rounded half
// away from zero on the exact value; a result that rounds to zero has no
// minus sign.
QString formatFloat(double value, std::string_view pattern);

// Rounds to the nearest integer, halves to even. Values beyond the 32-bit
// range are clamped to it; NaN gives 0.
int32_t roundHalfEven(double value);
int64_t roundHalfEven64(double value);

} // namespace plat
