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
// Shortest text that reads back as the same single-precision value when
// the value came from a float, otherwise up to 15 significant digits; no
// exponent for ordinary magnitudes ("1.5", "0.25", "100").
QString floatToStr(double value);

// Rounds halves to even, as the design's Round does. Values beyond the
// 32-bit range are clamped to it; NaN gives 0.
int32_t roundHalfEven(double value);
int64_t roundHalfEven64(double value);

} // namespace plat
