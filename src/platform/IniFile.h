#pragma once
// The program's INI reader and writer, which holds the whole file in memory.
//
// Sections and keys are kept in file order and looked up without regard to
// ASCII case; keys and values are trimmed. CR, LF and CRLF line ends are read,
// CRLF is written; the whole file is read and written at once, writing
// atomically. Everything is stored as the file's bytes (CP932); the string
// accessors convert to and from QString. Names and values never hold
// control characters: the writers replace them by blanks, so outside text
// cannot add keys or sections, and the reader reads them as blanks, so what
// is read is what the next write gives. A name read from a file is kept in
// the CP932 form that writing its text gives, so the text finds it.

#include "Files.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace plat {

class IniFile {
public:
    IniFile() = default;
    explicit IniFile(QString path);

    // Reads the file at path(). A missing file gives an empty INI and
    // false. So does a file that is there but cannot be read (no read
    // permission, no regular file, a read error); then readError() gives
    // the reason and save() refuses to write over that file, which would
    // replace what it holds by what this INI holds without having seen it.
    // A load() that reads the file, or another path, lifts the refusal.
    bool load();
    // "path: cause" when the last load() found something at path() that it
    // could not read; empty otherwise.
    const QString& readError() const { return readError_; }
    // After a load() that could not read the file at path(): that file kept
    // as it is for as long as the result lives (no write of the program
    // replaces it, KeptFile); else nothing kept.
    KeptFile keepUnread() const;
    // Replaces the content by the parsed bytes.
    void loadFromBytes(const QByteArray& bytes);
    // The content as file bytes (CRLF line ends).
    QByteArray toBytes() const;
    // Writes toBytes() to path() atomically. On failure returns false and
    // fills *error with a readable reason ("path: cause"). A file that
    // load() could not read is not written (false, with that reason).
    bool save(QString* error = nullptr) const;
    // Whether save() would get as far as writing, without writing anything
    // (canWriteFileAtomic): the same refusals, with the same *error.
    bool canSave(QString* error = nullptr) const;

    const QString& path() const { return path_; }
    void setPath(const QString& p)
    {
        path_ = p;
        readError_.clear();
    }

    // Byte level. Section and key names are ASCII in every file the program
    // uses; they are compared case-insensitively.
    std::optional<QByteArray> rawValue(const QString& section, const QString& key) const;
    void setRawValue(const QString& section, const QString& key, const QByteArray& value);

    // String accessors (CP932 <-> QString, lossless for undecodable bytes).
    QString readString(const QString& section, const QString& key, const QString& def) const;
    void writeString(const QString& section, const QString& key, const QString& value);

    // Integer accessors: strict decimal within 32 bits, else def.
    int readInteger(const QString& section, const QString& key, int def) const;
    void writeInteger(const QString& section, const QString& key, long long value);

    // Booleans are stored as "1" / "0"; any integer other than 0 reads true,
    // a value that is not an integer reads def.
    bool readBool(const QString& section, const QString& key, bool def) const;
    void writeBool(const QString& section, const QString& key, bool value);

    // Decimal numbers with '.' whatever the locale; def when not a number.
    double readFloat(const QString& section, const QString& key, double def) const;
    void writeFloat(const QString& section, const QString& key, double value);

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;
    void eraseSection(const QString& section);
    void deleteKey(const QString& section, const QString& key);
    void clear();

private:
    struct Entry { QByteArray key; QByteArray value; };
    struct Section {
        QByteArray name;
        std::vector<Entry> entries;
        // Entry index by ASCII-lower-cased key, so that a section of
        // thousands of keys is read and looked up in linear time.
        QHash<QByteArray, size_t> index;
        const Entry* find(const QByteArray& key) const;
        Entry* find(const QByteArray& key);
        void add(const QByteArray& key, const QByteArray& value);
        void rebuildIndex();
    };
    Section* findSection(const QString& name);
    const Section* findSection(const QString& name) const;
    Section* findSectionBytes(const QByteArray& name);
    Section& addSection(const QByteArray& name);
    void rebuildIndex();

    QString path_;
    QString readError_;
    std::vector<Section> sections_;
    // Section index by ASCII-lower-cased name, so that files with thousands
    // of sections are read and written in linear time.
    QHash<QByteArray, size_t> index_;
};

} // namespace plat
