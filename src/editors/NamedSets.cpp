/*
 * Maps the two set kinds onto their sections and keys of one IniFile, and turns set texts into a
 * quoted comma value and back. Every accessor looks up its sections through sectionsOf and reads
 * or writes ini_ in memory. Nothing reaches the file until Save. The constructor loads the file
 * once; a file that cannot be read is reported and kept through keepUnread.
 */
#include "editors/NamedSets.h"

#include "chart/MessageDialog.h"
#include "chart/SettingsFile.h"

namespace {

struct KindSections {
    QString listSection; // the section of the name list
    QString listKey;     // its key
    QString setSection;  // the section of the sets' values
};

// The value section shares its name with the list key, but the list lives in a separate section,
// so a set named "CnvList" does not overwrite the name list.
KindSections sectionsOf(TSetKind kind)
{
    if (kind == TSetKind::Link)
        return {QStringLiteral("NewLink"), QStringLiteral("NewLinkList"), QStringLiteral("NewLinkList")};
    return {QStringLiteral("Convert"), QStringLiteral("CnvList"), QStringLiteral("CnvList")};
}

} // namespace

QString SetValue(const QStringList& texts)
{
    QString value;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // For example, the texts MOV(10) and FREE give "MOV(10)","FREE".
        if (i) value += QLatin1Char(',');
        value += QLatin1Char('"') + texts[i] + QLatin1Char('"');
    }
    return value;
}

QStringList SetEntries(const QString& value) { return CommaTextSplit(value); }

QString ExportSection(TSetKind kind)
{
    return kind == TSetKind::Link ? QStringLiteral("LinkFile") : QStringLiteral("CnvFile");
}

bool UsableSetName(const QString& name)
{
    if (name.isEmpty()) return false;
    // Codes 32 and below, and DEL, count as blank at either end.
    const auto blank = [](QChar c) { return c.unicode() <= 32 || c.unicode() == 0x7F; };
    if (blank(name.front()) || blank(name.back())) return false;
    // In INI text a leading ";" starts a comment and "[" a section header, so such a key would not
    // read back.
    if (name.front() == QLatin1Char(';') || name.front() == QLatin1Char('[')) return false;
    for (QChar c : name)
        if (c == QLatin1Char('=') || c.unicode() < 32 || c.unicode() == 0x7F) return false;
    return true;
}

TNamedSets::TNamedSets(const QString& path) : ini_(path)
{
    // Only a failed load with error text is reported; a failed load without one leaves the store
    // empty and unreported.
    if (!ini_.load() && !ini_.readError().isEmpty()) {
        ReportNotRead(ini_.path(), ini_.readError());
        // kept_ holds the unread file for the store's lifetime, so that Save leaves its sets in
        // place.
        kept_ = ini_.keepUnread();
    }
}

QStringList TNamedSets::Names(TSetKind kind) const
{
    const KindSections s = sectionsOf(kind);
    // A missing name list reads as an empty string, so there are no names.
    return CommaTextSplit(ini_.readString(s.listSection, s.listKey, QString()));
}

void TNamedSets::SetNames(TSetKind kind, const QStringList& names)
{
    const KindSections s = sectionsOf(kind);
    ini_.writeString(s.listSection, s.listKey, CommaTextJoin(names));
}

QStringList TNamedSets::Texts(TSetKind kind, const QString& name) const
{
    return SetEntries(ini_.readString(sectionsOf(kind).setSection, name, QString()));
}

void TNamedSets::SetTexts(TSetKind kind, const QString& name, const QStringList& texts)
{
    ini_.writeString(sectionsOf(kind).setSection, name, SetValue(texts));
}

// Only the set's values are deleted; the name list stays as it is until SetNames is called.
void TNamedSets::Remove(TSetKind kind, const QString& name) { ini_.deleteKey(sectionsOf(kind).setSection, name); }

bool TNamedSets::Save(QString* error) const { return ini_.save(error); }
