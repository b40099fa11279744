#pragma once
// The named sets of "PATTERN.ini": link sets (24 link rules) and conversion
// sets (24 conversion commands), each kind with its list of names in order
// and one key per set holding the set's 24 texts. The channel table dialog
// keeps one store in memory for the whole run and writes it back once, when
// the program ends.
//
//   [NewLink]            NewLinkList = comma text of the link-set names
//   [NewLinkList]        <name> = set value of its 24 rules
//   [Convert]            CnvList = comma text of the conversion-set names
//   [CnvList]            <name> = set value of its 24 commands
//
// One-set export files hold the section "LinkFile" or "CnvFile" with one key,
// the set's name, whose value is the set value.

#include "platform/IniFile.h"

#include <QString>
#include <QStringList>

enum class TSetKind { Link, Conversion };

// A set value: the texts in channel order, each in double quotes, joined by
// commas, without escaping (a text holding a double quote does not read back
// as written). Read back as comma text.
QString SetValue(const QStringList& texts);
QStringList SetEntries(const QString& value);

// The section of a kind's one-set export file: "LinkFile" or "CnvFile".
QString ExportSection(TSetKind kind);

// True when name survives as a key of an INI file and as an entry of the
// name list: not empty, no "=", no control character, no blank (or other
// character of code 32 or below) at either end, and not beginning with ";"
// or "[". Such a name would be read back as another key, or not at all.
bool UsableSetName(const QString& name);

class TNamedSets {
public:
    TNamedSets() = default;
    // The store of the file at path, read at once (empty when the file does
    // not exist). A file that is there but cannot be read is reported
    // (ReportNotRead) and the store starts empty; that file is then left as
    // it is while the store lives (KeptFile): neither Save nor any other
    // write of the program replaces its sets, also when it has become
    // readable or gone meanwhile.
    explicit TNamedSets(const QString& path);

    // The names of the stored sets of a kind, in list order.
    QStringList Names(TSetKind kind) const;
    void SetNames(TSetKind kind, const QStringList& names);
    // The texts stored for the set name (as many as the value holds; none
    // when the key is missing).
    QStringList Texts(TSetKind kind, const QString& name) const;
    void SetTexts(TSetKind kind, const QString& name, const QStringList& texts);
    void Remove(TSetKind kind, const QString& name);

    // Writes the store back to its file, atomically. False with a reason
    // when it could not be written, or was not written because it could not
    // be read.
    bool Save(QString* error = nullptr) const;
    const QString& Path() const { return ini_.path(); }
    const plat::IniFile& Ini() const { return ini_; }

private:
    plat::IniFile ini_;
    plat::KeptFile kept_;
};
