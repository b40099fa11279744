#include "Cp932.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <stdexcept>
#include <utility>
#include <vector>

namespace plat {

namespace {

// Undecodable bytes are kept as U+DC00 + byte. Only bytes from 0x80 can fail
// to decode (every ASCII byte is a character of its own), so only
// U+DC80..U+DCFF turn back into bytes; other lone surrogates have no CP932
// form.
constexpr char16_t kEscapeBase = 0xDC00;
bool isByteEscape(char16_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

// One iconv descriptor per direction and thread, reset before each use.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv has no CP932 converter");
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }
    // Converts as much as possible; returns 0 when everything was converted,
    // else the errno value iconv stopped with.
    int convert(char*& in, size_t& inLeft, char*& out, size_t& outLeft)
    {
        if (iconv(cd_, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) return errno;
        return 0;
    }

private:
    iconv_t cd_;
};

Converter& decoder()
{
    thread_local Converter c("UTF-16LE", "CP932");
    return c;
}

Converter& encoder()
{
    thread_local Converter c("CP932", "UTF-16LE");
    return c;
}

// Which byte pairs decode as one character, and the forms of characters
// that CP932 holds twice or three times (the NEC row 13 and the NEC-selected
// and IBM extension rows), of which iconv writes one preferred form. A kept
// lead byte followed by such a character is the one place where the form
// matters: the preferred form's first byte may pair with the kept byte on
// the next read (EE EE 9D decodes as a kept EE and the kanji of EE 9D, whose
// preferred form FB B9 would come back as EE FB and a stray B9).
class Cp932Pairs {
public:
    static const Cp932Pairs& get()
    {
        static const Cp932Pairs table;
        return table;
    }

    bool pairDecodes(unsigned char lead, unsigned char trail) const
    {
        return isCp932LeadByte(lead) && valid_[lead][trail];
    }

    // The two bytes to write for c right after a kept lead byte, when c has
    // more than one form: a form that does not pair with the kept byte,
    // the preferred one if it can. Empty when c has one form only.
    QByteArray formAfter(unsigned char kept, char16_t c) const
    {
        const auto it = std::lower_bound(forms_.begin(), forms_.end(), c,
                                         [](const Forms& f, char16_t u) { return f.unit < u; });
        if (it == forms_.end() || it->unit != c) return {};
        uint16_t chosen = it->codes[0];
        for (uint16_t code : it->codes) {
            if (code != 0 && !pairDecodes(kept, uint8_t(code >> 8))) {
                chosen = code;
                break;
            }
        }
        const char form[2] = {char(chosen >> 8), char(chosen & 0xFF)};
        return QByteArray(form, 2);
    }

private:
    struct Forms {
        char16_t unit;
        std::array<uint16_t, 3> codes; // preferred first; 0 = none
    };

    Cp932Pairs()
    {
        Converter dec("UTF-16LE", "CP932");
        Converter enc("CP932", "UTF-16LE");
        std::vector<std::pair<char16_t, uint16_t>> decoded;
        for (int lead = 0; lead < 256; ++lead) {
            if (!isCp932LeadByte(uint8_t(lead))) continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                char pair[2] = {char(lead), char(trail)};
                char16_t unit = 0;
                if (convertWhole(dec, pair, 2, &unit, 2) != 2) continue;
                valid_[lead][trail] = true;
                decoded.emplace_back(unit, uint16_t(lead << 8 | trail));
            }
        }
        std::sort(decoded.begin(), decoded.end());
        for (size_t i = 0; i < decoded.size();) {
            size_t j = i;
            while (j < decoded.size() && decoded[j].first == decoded[i].first) ++j;
            if (j - i > 1) {
                Forms f{decoded[i].first, {0, 0, 0}};
                unsigned char bytes[2] = {};
                char16_t unit = f.unit;
                size_t k = 0;
                if (convertWhole(enc, &unit, 2, bytes, 2) == 2) f.codes[k++] = uint16_t(bytes[0] << 8 | bytes[1]);
                for (size_t m = i; m < j && k < f.codes.size(); ++m)
                    if (decoded[m].second != f.codes[0]) f.codes[k++] = decoded[m].second;
                forms_.push_back(f);
            }
            i = j;
        }
    }

    // Converts all inLen bytes into exactly outLen bytes and returns outLen;
    // 0 when the input does not convert whole or gives another length.
    static size_t convertWhole(Converter& conv, void* input, size_t inLen, void* output, size_t outLen)
    {
        char buffer[16];
        char* in = static_cast<char*>(input);
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        conv.reset();
        if (conv.convert(in, inLen, out, outLeft) != 0 || inLen != 0) return 0;
        const size_t written = sizeof buffer - outLeft;
        if (written != outLen) return 0;
        std::memcpy(output, buffer, written);
        return written;
    }

    bool valid_[256][256] = {};
    std::vector<Forms> forms_; // sorted by unit
};

// Encodes text; a character without CP932 form is either refused (returns
// false, *bad = the character) or replaced by '?'.
bool encode(const QString& text, bool lossy, QByteArray& result, QString* bad)
{
    // ASCII is itself in CP932 (names, keys and numbers mostly are).
    const char16_t* begin = reinterpret_cast<const char16_t*>(text.utf16());
    if (std::all_of(begin, begin + text.size(), [](char16_t c) { return c < 0x80; })) {
        result = text.toLatin1();
        return true;
    }
    result.clear();
    result.reserve(text.size() * 2);
    Converter& conv = encoder();
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    qsizetype i = 0;
    QByteArray chunk;
    while (i < n) {
        if (isByteEscape(units[i])) {
            const auto kept = static_cast<unsigned char>(units[i] - kEscapeBase);
            result.append(char(kept));
            ++i;
            if (isCp932LeadByte(kept) && i < n && !isByteEscape(units[i])) {
                const QByteArray form = Cp932Pairs::get().formAfter(kept, units[i]);
                if (!form.isEmpty()) {
                    result.append(form);
                    ++i;
                }
            }
            continue;
        }
        // The run of ordinary characters up to the next byte escape.
        qsizetype end = i;
        while (end < n && !isByteEscape(units[end])) ++end;
        conv.reset();
        char* in = const_cast<char*>(reinterpret_cast<const char*>(units + i));
        size_t inLeft = size_t(end - i) * 2;
        chunk.resize(qsizetype(inLeft) + 16);
        char* out = chunk.data();
        size_t outLeft = size_t(chunk.size());
        while (inLeft > 0) {
            const int err = conv.convert(in, inLeft, out, outLeft);
            if (err == 0) break;
            // iconv stopped before a character it cannot encode.
            const qsizetype at = (in - reinterpret_cast<const char*>(units)) / 2;
            const qsizetype len =
                (QChar::isHighSurrogate(units[at]) && at + 1 < end && QChar::isLowSurrogate(units[at + 1])) ? 2 : 1;
            if (!lossy) {
                if (bad) *bad = text.mid(at, len);
                return false;
            }
            *out++ = '?';
            --outLeft;
            in += len * 2;
            inLeft -= size_t(len) * 2;
            conv.reset();
        }
        result.append(chunk.constData(), out - chunk.data());
        i = end;
    }
    return true;
}

} // namespace

QString fromCp932(const QByteArray& bytes)
{
    QString result;
    if (bytes.isEmpty()) return result;
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    // Every byte gives at most one UTF-16 unit (CP932 lies in the BMP).
    result.resize(bytes.size());
    char16_t* units = reinterpret_cast<char16_t*>(result.data());
    Converter& conv = decoder();
    conv.reset();
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* out = reinterpret_cast<char*>(units);
    size_t outLeft = size_t(bytes.size()) * 2;
    while (inLeft > 0) {
        if (conv.convert(in, inLeft, out, outLeft) == 0) break;
        // An invalid or incomplete sequence: keep its first byte and go on
        // with the next one.
        if (outLeft < 2) break; // cannot happen: one unit per byte at most
        const char16_t kept = char16_t(kEscapeBase + static_cast<unsigned char>(*in));
        std::memcpy(out, &kept, 2);
        out += 2;
        outLeft -= 2;
        ++in;
        --inLeft;
        conv.reset();
    }
    result.resize((out - reinterpret_cast<char*>(units)) / 2);
    return result;
}

std::optional<QByteArray> toCp932(const QString& text, QString* firstBad)
{
    QByteArray result;
    if (!encode(text, false, result, firstBad)) return std::nullopt;
    return result;
}

QByteArray toCp932Lossy(const QString& text)
{
    QByteArray result;
    encode(text, true, result, nullptr);
    return result;
}

bool isCp932LeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

QByteArray cutCp932(const QByteArray& bytes, int maxBytes)
{
    if (maxBytes <= 0) return {};
    if (bytes.size() <= maxBytes) return bytes;
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Two bytes are one character where they decode as one; any other
        // byte stands for itself (a lead byte of a pair that does not decode
        // is a kept byte), as fromCp932 reads them.
        const qsizetype len =
            (i + 1 < n && Cp932Pairs::get().pairDecodes(b, static_cast<unsigned char>(bytes[i + 1]))) ? 2 : 1;
        if (i + len > maxBytes) break;
        i += len;
    }
    return bytes.left(i);
}

QString cutChars(const QString& text, int maxChars)
{
    if (maxChars <= 0) return {};
    if (text.size() <= maxChars) return text;
    qsizetype n = maxChars;
    if (text.at(n - 1).isHighSurrogate() && text.at(n).isLowSurrogate()) --n;
    return text.left(n);
}

} // namespace plat
