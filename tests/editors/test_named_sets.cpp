// The store of PATTERN.ini with thousands of sets: every set is found by its
// name, and writing what was read gives the file back byte for byte.
#include "TempDir.h"

#include "editors/NamedSets.h"
#include "platform/Cp932.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// The 24 texts of set i of a kind.
QStringList textsOf(TSetKind kind, int i)
{
    QStringList texts;
    for (int c = 1; c <= 24; ++c) {
        if (kind == TSetKind::Link) texts << (c == i % 24 + 1 ? QStringLiteral("MOV(+%1)").arg(i) : QStringLiteral("FREE"));
        else texts << (c % 2 ? QStringLiteral("ADD(%1)").arg(i % 90) : QString());
    }
    return texts;
}

QString linkName(int i) { return QStringLiteral("歩行 %1").arg(i); }
QString cnvName(int i) { return QStringLiteral("Cnv%1").arg(i); }

// The file as the program writes it, built here by hand.
QByteArray patternFile(int n)
{
    QByteArray linkList, cnvList, links, cnvs;
    auto setValue = [](const QStringList& texts) {
        QByteArray v;
        for (const QString& t : texts) v += (v.isEmpty() ? "" : ",") + ("\"" + plat::toCp932Lossy(t) + "\"");
        return v;
    };
    for (int i = 0; i < n; ++i) {
        // A name with a blank is quoted in the name list.
        linkList += (i ? "," : "") + ("\"" + plat::toCp932Lossy(linkName(i)) + "\"");
        cnvList += (i ? "," : "") + plat::toCp932Lossy(cnvName(i));
        links += plat::toCp932Lossy(linkName(i)) + "=" + setValue(textsOf(TSetKind::Link, i)) + "\r\n";
        cnvs += plat::toCp932Lossy(cnvName(i)) + "=" + setValue(textsOf(TSetKind::Conversion, i)) + "\r\n";
    }
    return "[NewLink]\r\nNewLinkList=" + linkList + "\r\n\r\n[NewLinkList]\r\n" + links + "\r\n[Convert]\r\nCnvList=" +
           cnvList + "\r\n\r\n[CnvList]\r\n" + cnvs + "\r\n";
}

TEST(NamedSets, ThousandsOfSetsAreFoundAndWrittenBackByteForByte)
{
    constexpr int n = 2000;
    TempHome home;
    QDir().mkpath(home.configDir());
    const QByteArray file = patternFile(n);
    home.writeFile("config/velmora3/PATTERN.ini", file);
    const QString path = home.configDir() + "/PATTERN.ini";

    TNamedSets store(path);
    const QStringList links = store.Names(TSetKind::Link);
    const QStringList cnvs = store.Names(TSetKind::Conversion);
    ASSERT_EQ(links.size(), n);
    ASSERT_EQ(cnvs.size(), n);
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(links[i], linkName(i));
        ASSERT_EQ(store.Texts(TSetKind::Link, links[i]), textsOf(TSetKind::Link, i)) << i;
        // Set names are found in any letter case.
        ASSERT_EQ(store.Texts(TSetKind::Conversion, cnvs[i].toUpper()), textsOf(TSetKind::Conversion, i)) << i;
    }
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(home.readFile("config/velmora3/PATTERN.ini"), file);

    // A set replaced keeps its place, one removed is gone, the others stay.
    store.SetTexts(TSetKind::Conversion, QStringLiteral("CNV7"), textsOf(TSetKind::Conversion, 8));
    store.Remove(TSetKind::Link, linkName(3));
    EXPECT_EQ(store.Ini().keys("CnvList").at(7), cnvName(7));
    EXPECT_EQ(store.Texts(TSetKind::Conversion, cnvName(7)), textsOf(TSetKind::Conversion, 8));
    EXPECT_TRUE(store.Texts(TSetKind::Link, linkName(3)).isEmpty());
    EXPECT_EQ(store.Texts(TSetKind::Link, linkName(n - 1)), textsOf(TSetKind::Link, n - 1));
    EXPECT_EQ(store.Ini().keys("NewLinkList").size(), n - 1);
}

} // namespace
