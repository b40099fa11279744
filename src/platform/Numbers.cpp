/*
 * Parses and formats numbers without the C locale, working on digit strings. The std::string_view
 * parseInt does the integer checks; the QString overload and strToIntDef pass through to it.
 * parseFloat lets std::from_chars parse once the sign and first character are checked, and
 * parseSingle adds a range check on its result. floatToStr and formatFloat both turn std::to_chars
 * output into digit strings and rebuild the text; they share notANumberText for values that are
 * not finite.
 */
#include "Numbers.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <cmath>
#include <limits>

namespace plat {

std::optional<int32_t> parseInt(std::string_view text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // An empty text or a lone sign ("-", "+") has no digits and is refused here.
    if (i == text.size()) return std::nullopt;
    // Accumulate in 64 bits and stop as soon as the value leaves the 32-bit
    // range, so any number of digits is safe.
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // The limit is one above the int32 maximum so that "-2147483648" survives until the sign
        // is applied; "2147483648" passes this check and is refused after it.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
        return std::nullopt;
    return int32_t(value);
}

std::optional<int32_t> parseInt(const QString& text)
{
    // Non-ASCII characters (full-width digits among them) become bytes that
    // are no digits, so they are refused.
    const QByteArray utf8 = text.toUtf8();
    // Invalid UTF-16 and every non-ASCII character become bytes of 0x80 and above, which the digit
    // check refuses.
    return parseInt(std::string_view(utf8.constData(), size_t(utf8.size())));
}

int32_t strToIntDef(const QString& text, int32_t def) { return parseInt(text).value_or(def); }

QString intToStr(long long value) { return QString::number(value); }

std::optional<double> parseFloat(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    const char* first = utf8.constData();
    const char* last = first + utf8.size();
    bool negative = false;
    if (first != last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    // A digit or the decimal point must come first: from_chars would also
    // take "inf", "nan" and a second sign.
    if (first == last || !((*first >= '0' && *first <= '9') || *first == '.')) return std::nullopt;
    double value = 0;
    // The sign was already removed, so a second sign ("--1") fails the first-character check; end
    // != last refuses trailing text such as "1.5x".
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec != std::errc() || end != last) return std::nullopt;
    return negative ? -value : value;
}

std::optional<float> parseSingle(const QString& text)
{
    const std::optional<double> v = parseFloat(text);
    // 1e39 is refused. A value below the float range passes and is rounded by the conversion.
    if (!v || std::fabs(*v) > double(std::numeric_limits<float>::max())) return std::nullopt;
    return float(*v);
}

namespace {
QString notANumberText(double value)
{
    // NaN is tested first because NaN > 0 is false and would otherwise give "-INF".
    if (std::isnan(value)) return QStringLiteral("NAN");
    return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
}
} // namespace

QString floatToStr(double value)
{
    if (!std::isfinite(value)) return notANumberText(value);
    // -0.0 compares equal to 0 and so also gives "0".
    if (value == 0) return QStringLiteral("0");
    // 15 significant digits, d.dddddddddddddde[+-]xx, rounded by to_chars.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    const std::string_view t(buf, size_t(r.ptr - buf));
    const size_t e = t.find('e');
    // The leading digit plus the fraction, skipping the point: "1.23450000000000e+02" gives
    // "12345" once the zeros are trimmed.
    std::string digits = std::string(1, t[0]) + std::string(t.substr(2, e - 2));
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    int exponent = 0;
    // The exponent digits start after 'e' and its sign; the sign is applied on the next line.
    std::from_chars(t.data() + e + 2, t.data() + t.size(), exponent);
    if (t[e + 1] == '-') exponent = -exponent;

    std::string out = value < 0 ? "-" : "";
    if (exponent < -5 || exponent >= 15) {
        out += digits[0];
        if (digits.size() > 1) out += '.' + digits.substr(1);
        out += 'E' + std::to_string(exponent);
    } else if (exponent < 0) {
        // 0.001234: exponent -3, so "0." + "00" + "1234".
        out += "0." + std::string(size_t(-exponent - 1), '0') + digits;
    } else {
        // 123.45 gives digits "12345" and whole 3, so "123.45"; 1200 gives digits "12" and whole
        // 4, so "1200".
        const size_t whole = size_t(exponent) + 1;
        if (digits.size() <= whole) out += digits + std::string(whole - digits.size(), '0');
        else out += digits.substr(0, whole) + '.' + digits.substr(whole);
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QString formatFloat(double value, std::string_view pattern)
{
    // The pattern: literal text, the run of digit places, literal text.
    const size_t first = pattern.find_first_of("0#.");
    // A pattern without places is returned unchanged and the value is not used.
    if (first == std::string_view::npos) return QString::fromUtf8(pattern.data(), qsizetype(pattern.size()));
    size_t last = first;
    bool point = false;
    for (; last < pattern.size(); ++last) {
        const char c = pattern[last];
        // Only the first '.' joins the run: "0.0.0" has the places "0.0".
        if (c == '.' && !point) point = true;
        else if (c != '0' && c != '#') break;
    }
    const std::string_view places = pattern.substr(first, last - first);
    const size_t dot = places.find('.');
    const std::string_view wholePlaces = places.substr(0, dot);
    const std::string_view decimalPlaces = dot == std::string_view::npos ? std::string_view() : places.substr(dot + 1);
    const size_t minWhole = size_t(std::count(wholePlaces.begin(), wholePlaces.end(), '0'));
    // Capped at 60 so that the up to 309 whole digits of a double, plus 100 decimals, fit in the
    // 512-byte buffer below.
    const size_t maxDecimals = std::min<size_t>(decimalPlaces.size(), 60);
    const size_t lastZero = decimalPlaces.find_last_of('0');
    // "0.0#" gives minDecimals 1.
    const size_t minDecimals = lastZero == std::string_view::npos ? 0 : std::min(lastZero + 1, maxDecimals);

    const QString prefix = QString::fromUtf8(pattern.data(), qsizetype(first));
    const QString suffix = QString::fromUtf8(pattern.data() + last, qsizetype(pattern.size() - last));
    if (!std::isfinite(value)) return notANumberText(value);

    // The exact value to 40 more decimals than are kept: a double lies far
    // enough from any tie at the kept place that these decide the rounding.
    char buf[512];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, int(maxDecimals + 40));
    const std::string_view exact(buf, size_t(r.ptr - buf));
    const size_t exactDot = exact.find('.');
    std::string digits = std::string(exact.substr(0, exactDot)) + std::string(exact.substr(exactDot + 1, maxDecimals));
    const size_t wholeDigits = exactDot;
    // The first dropped digit decides: 0.125 with "0.##" gives digits "012", the next digit is
    // '5', and rounding makes "013".
    if (exact[exactDot + 1 + maxDecimals] >= '5') {
        // Half away from zero: carry through the digits.
        size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        // 9.96 with "0.0": "99" becomes "00", a '1' is put in front, carried becomes 1, whole is
        // "10" and decimals is "0".
        if (i == 0) digits.insert(digits.begin(), '1');
        else ++digits[i - 1];
    }
    const size_t carried = digits.size() - (wholeDigits + maxDecimals);
    std::string whole = digits.substr(0, wholeDigits + carried);
    std::string decimals = digits.substr(wholeDigits + carried);
    // Zero is tested after rounding, so -0.0001 with "0.0" gives "0.0" with no minus sign.
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    while (decimals.size() > minDecimals && decimals.back() == '0') decimals.pop_back();
    // All zeros are removed, then minWhole puts the required ones back: 0.5 with "#.0" gives ".5".
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    if (whole.size() < minWhole) whole.insert(0, minWhole - whole.size(), '0');

    std::string number = whole;
    if (!decimals.empty()) number += '.' + decimals;
    // The sign goes before the text in front of the places ("-X6.0" for
    // "X0.0").
    return (value < 0 && !zero ? QStringLiteral("-") : QString()) + prefix
        + QString::fromLatin1(number.data(), qsizetype(number.size())) + suffix;
}

int32_t roundHalfEven(double value)
{
    if (std::isnan(value)) return 0;
    // std::nearbyint uses the current rounding mode; in the default mode, halves go to even (2.5
    // gives 2, 3.5 gives 4).
    const double r = std::nearbyint(value);
    // Both clamps run before the cast, so an out-of-range value never reaches int32_t(r).
    if (r >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (r <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(r);
}

int64_t roundHalfEven64(double value)
{
    if (std::isnan(value)) return 0;
    const double r = std::nearbyint(value);
    // 2^63 is the first double beyond the range; -2^63 is still inside.
    if (r >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (r <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return int64_t(r);
}

} // namespace plat
