#include "IniFile.h"

#include "Cp932.h"
#include "Files.h"
#include "Numbers.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace plat {

namespace {

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Section and key names match without regard to ASCII case only: bytes from
// 0x80 belong to CP932 characters (half-width katakana among them) and are
// compared as they are.
bool sameName(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

// Blanks and control characters: bytes 0x00..0x20, which trimming removes,
// and DEL, which is written as a blank.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; }

// Trims blanks and control characters at both ends. CP932 trail bytes are
// never below 0x40 nor 0x7F, so no character is cut.
QByteArray trimmed(const char* begin, const char* end)
{
    while (begin < end && isBlank(*begin)) ++begin;
    while (end > begin && isBlank(end[-1])) --end;
    return QByteArray(begin, end - begin);
}

QByteArray trimmed(const QByteArray& b) { return trimmed(b.constData(), b.constData() + b.size()); }

// Control characters (CR and LF among them) become blanks, so a written value
// or name can never start a line of its own.
QByteArray blankControls(QByteArray b)
{
    for (char& c : b)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return b;
}

QByteArray nameBytes(const QString& name) { return trimmed(blankControls(toCp932Lossy(name))); }

// A name read from a file, in the form the string accessors give its text:
// CP932 holds some characters in more than one form, and a name is found by
// its text, so it is kept in the form that writing the text gives.
QByteArray readName(const QByteArray& raw)
{
    if (std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return raw;
    return nameBytes(fromCp932(raw));
}

QByteArray foldedName(QByteArray name)
{
    for (char& c : name) c = asciiLower(c);
    return name;
}

} // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {}

bool IniFile::load()
{
    QString error;
    const std::optional<QByteArray> data = readWholeFile(path_, &error);
    if (!data) {
        clear();
        readError_ = nothingAt(path_) ? QString() : error;
        return false;
    }
    readError_.clear();
    loadFromBytes(*data);
    return true;
}

void IniFile::loadFromBytes(const QByteArray& bytes)
{
    clear();
    Section* current = nullptr; // lines before the first section are ignored
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    while (p < end) {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n') ++lineEnd;
        // Control characters read as the blanks they are written as, so
        // that what is read is what the next write gives.
        const QByteArray line = blankControls(trimmed(p, lineEnd));
        p = lineEnd;
        if (p < end && *p == '\r') ++p;
        if (p < end && *p == '\n') ++p;

        if (line.isEmpty() || line.startsWith(';')) continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            const QByteArray name = readName(trimmed(line.mid(1, line.size() - 2)));
            // A section that comes twice is one section: its keys join the
            // first one's, and the first value of a key wins.
            current = findSectionBytes(name);
            if (!current) current = &addSection(name);
            continue;
        }
        if (!current) continue;
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0) continue; // a line without a key and '=' holds nothing to read
        const QByteArray key = readName(trimmed(line.left(eq)));
        if (key.isEmpty()) continue;
        if (!current->find(key)) current->add(key, trimmed(line.mid(eq + 1)));
    }
}

QByteArray IniFile::toBytes() const
{
    QByteArray out;
    for (const Section& s : sections_) {
        out += '[';
        out += blankControls(s.name);
        out += "]\r\n";
        for (const Entry& e : s.entries) {
            out += blankControls(e.key);
            out += '=';
            out += blankControls(e.value);
            out += "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

bool IniFile::save(QString* error) const
{
    if (!readError_.isEmpty()) {
        if (error) *error = keptFileError(readError_);
        return false;
    }
    return writeFileAtomic(path_, toBytes(), error);
}

bool IniFile::canSave(QString* error) const
{
    if (!readError_.isEmpty()) {
        if (error) *error = keptFileError(readError_);
        return false;
    }
    return canWriteFileAtomic(path_, error);
}

KeptFile IniFile::keepUnread() const
{
    return readError_.isEmpty() ? KeptFile() : KeptFile(path_, readError_);
}

const IniFile::Entry* IniFile::Section::find(const QByteArray& key) const
{
    const auto it = index.constFind(foldedName(key));
    return it == index.constEnd() ? nullptr : &entries[*it];
}

IniFile::Entry* IniFile::Section::find(const QByteArray& key)
{
    return const_cast<Entry*>(std::as_const(*this).find(key));
}

void IniFile::Section::add(const QByteArray& key, const QByteArray& value)
{
    index.insert(foldedName(key), entries.size());
    entries.push_back(Entry{key, value});
}

void IniFile::Section::rebuildIndex()
{
    index.clear();
    for (size_t i = 0; i < entries.size(); ++i) index.insert(foldedName(entries[i].key), i);
}

IniFile::Section* IniFile::findSectionBytes(const QByteArray& name)
{
    const auto it = index_.constFind(foldedName(name));
    return it == index_.constEnd() ? nullptr : &sections_[*it];
}

IniFile::Section& IniFile::addSection(const QByteArray& name)
{
    index_.insert(foldedName(name), sections_.size());
    Section s;
    s.name = name;
    sections_.push_back(std::move(s));
    return sections_.back();
}

void IniFile::rebuildIndex()
{
    index_.clear();
    for (size_t i = 0; i < sections_.size(); ++i) index_.insert(foldedName(sections_[i].name), i);
}

IniFile::Section* IniFile::findSection(const QString& name) { return findSectionBytes(nameBytes(name)); }

const IniFile::Section* IniFile::findSection(const QString& name) const
{
    return const_cast<IniFile*>(this)->findSection(name);
}

std::optional<QByteArray> IniFile::rawValue(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    if (!s) return std::nullopt;
    if (const Entry* e = s->find(nameBytes(key))) return e->value;
    return std::nullopt;
}

void IniFile::setRawValue(const QString& section, const QString& key, const QByteArray& value)
{
    Section* s = findSection(section);
    if (!s) s = &addSection(nameBytes(section));
    const QByteArray k = nameBytes(key);
    const QByteArray v = blankControls(value);
    if (Entry* e = s->find(k)) e->value = v;
    else s->add(k, v);
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const std::optional<QByteArray> raw = rawValue(section, key);
    return raw ? fromCp932(*raw) : def;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    setRawValue(section, key, toCp932Lossy(value));
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    const std::optional<QByteArray> raw = rawValue(section, key);
    if (!raw) return def;
    return parseInt(std::string_view(raw->constData(), size_t(raw->size()))).value_or(def);
}

void IniFile::writeInteger(const QString& section, const QString& key, long long value)
{
    setRawValue(section, key, QByteArray::number(value));
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    const std::optional<QByteArray> raw = rawValue(section, key);
    if (!raw) return def;
    const std::optional<int32_t> v = parseInt(std::string_view(raw->constData(), size_t(raw->size())));
    return v ? *v != 0 : def;
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    setRawValue(section, key, value ? QByteArrayLiteral("1") : QByteArrayLiteral("0"));
}

double IniFile::readFloat(const QString& section, const QString& key, double def) const
{
    const std::optional<QByteArray> raw = rawValue(section, key);
    if (!raw) return def;
    return parseFloat(QString::fromLatin1(*raw)).value_or(def);
}

void IniFile::writeFloat(const QString& section, const QString& key, double value)
{
    setRawValue(section, key, floatToStr(value).toLatin1());
}

bool IniFile::sectionExists(const QString& section) const { return findSection(section) != nullptr; }

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    return rawValue(section, key).has_value();
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Section& s : sections_) names << fromCp932(s.name);
    return names;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList names;
    if (const Section* s = findSection(section))
        for (const Entry& e : s->entries) names << fromCp932(e.key);
    return names;
}

void IniFile::eraseSection(const QString& section)
{
    const QByteArray n = nameBytes(section);
    std::erase_if(sections_, [&](const Section& s) { return sameName(s.name, n); });
    rebuildIndex();
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    Section* s = findSection(section);
    if (!s) return;
    const QByteArray k = nameBytes(key);
    if (std::erase_if(s->entries, [&](const Entry& e) { return sameName(e.key, k); })) s->rebuildIndex();
}

void IniFile::clear()
{
    sections_.clear();
    index_.clear();
}

} // namespace plat
