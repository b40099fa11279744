#include "Numbers.h"

#include <charconv>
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
    if (i == text.size()) return std::nullopt;
    // Accumulate in 64 bits and stop as soon as the value leaves the 32-bit
    // range, so any number of digits is safe.
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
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
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec != std::errc() || end != last) return std::nullopt;
    return negative ? -value : value;
}

QString floatToStr(double value)
{
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0) return QStringLiteral("0");
    char buf[64];
    std::to_chars_result r;
    const double magnitude = std::fabs(value);
    const bool ordinary = magnitude >= 1e-5 && magnitude < 1e15;
    const float single = static_cast<float>(value);
    if (double(single) == value) {
        // The shortest text that reads back as the same single value.
        r = ordinary ? std::to_chars(buf, buf + sizeof buf, single, std::chars_format::fixed)
                     : std::to_chars(buf, buf + sizeof buf, single);
    } else {
        // %.15g: fixed notation for ordinary magnitudes, trailing zeros dropped.
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    }
    return QString::fromLatin1(buf, r.ptr - buf);
}

int32_t roundHalfEven(double value)
{
    if (std::isnan(value)) return 0;
    const double r = std::nearbyint(value);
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
