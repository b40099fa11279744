// The INI layer: reading what was written gives what was read (the same
// sections, keys and values, byte for byte), every name that sections() and
// keys() give finds its value, and writing the text of every value through
// the string accessors reads back as the same text.
#include "FuzzSupport.h"

#include "platform/IniFile.h"

namespace fuzz {

int IniFile(const uint8_t* data, size_t size)
{
    plat::IniFile read;
    read.loadFromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QByteArray written = read.toBytes();
    plat::IniFile back;
    back.loadFromBytes(written);
    check(back.toBytes() == written, "what was written reads back the same");
    check(back.sections() == read.sections(), "the sections read back the same");

    plat::IniFile rebuilt;
    for (const QString& section : read.sections()) {
        check(read.sectionExists(section), "a section name finds its section");
        check(back.keys(section) == read.keys(section), "the keys read back the same");
        for (const QString& key : read.keys(section)) {
            const std::optional<QByteArray> value = read.rawValue(section, key);
            check(value.has_value(), "a key name finds its value");
            check(back.rawValue(section, key) == value, "the value reads back the same");
            const QString text = read.readString(section, key, QString());
            rebuilt.writeString(section, key, text);
            // The typed readers take any value.
            read.readInteger(section, key, 0);
            read.readBool(section, key, false);
            read.readFloat(section, key, 0.0);
        }
    }
    plat::IniFile rebuiltBack;
    rebuiltBack.loadFromBytes(rebuilt.toBytes());
    for (const QString& section : read.sections())
        for (const QString& key : read.keys(section))
            check(rebuiltBack.readString(section, key, QString()) == read.readString(section, key, QString()),
                  "the text of a value written as text reads back the same");
    return 0;
}

} // namespace fuzz
