// CP932 text: any bytes decode, the text they give encodes, and reading
// what was written gives what was read; a cut never ends inside a
// character, so the cut bytes decode as the start of the whole text.
#include "FuzzSupport.h"

#include "platform/Cp932.h"

namespace fuzz {

int Cp932(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString read = plat::fromCp932(bytes);
    check(read.size() <= bytes.size(), "a byte gives at most one character");
    const std::optional<QByteArray> written = plat::toCp932(read);
    check(written.has_value(), "decoded text encodes");
    if (!written) return 0;
    check(plat::toCp932Lossy(read) == *written, "both encoders agree");
    check(plat::fromCp932(*written) == read, "what was written reads back as it was read");
    check(plat::toCp932(plat::fromCp932(*written)) == *written, "writing it again gives the same bytes");

    const int max = size > 0 ? int(data[0] % (size + 1)) : 0;
    const QByteArray cut = plat::cutCp932(bytes, max);
    check(cut.size() <= max && bytes.startsWith(cut), "a cut is a prefix within the limit");
    check(read.startsWith(plat::fromCp932(cut)), "a cut decodes as the start of the whole");
    check(max == 0 || bytes.size() <= max || cut.size() >= max - 1, "a cut keeps all but part of one character");
    return 0;
}

} // namespace fuzz
