#include "ChildProcess.h"
#include "TempDir.h"
#include "UnreadableFile.h"
#include "platform/Cp932.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace plat;

TEST(IniFile, ReadsAnyLineEndAndLooksUpWithoutCase)
{
    for (const char* eol : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(QByteArray(eol).toHex().toStdString());
        QByteArray text = QByteArray("ignored=before any section|| [VLM3] |x|CommPort = 3 |GridWidth=5|"
                                     "; a comment=1||no equals sign|Name= a = b |[Other]|CH1=7")
                              .replace('|', eol);
        IniFile ini;
        ini.loadFromBytes(text);
        EXPECT_EQ(ini.sections(), (QStringList{"VLM3", "Other"}));
        EXPECT_EQ(ini.keys("vlm3"), (QStringList{"CommPort", "GridWidth", "Name"}));
        EXPECT_EQ(ini.readInteger("vlm3", "COMMPORT", 0), 3);
        EXPECT_EQ(ini.readString("VLM3", "name", ""), "a = b"); // everything after the first '='
        EXPECT_EQ(ini.readInteger("OTHER", "ch1", 0), 7);
        EXPECT_FALSE(ini.valueExists("VLM3", "ignored"));
        EXPECT_FALSE(ini.valueExists("VLM3", "a comment"));
    }
}

TEST(IniFile, FirstDuplicateWinsAndSectionsMerge)
{
    IniFile ini;
    ini.loadFromBytes("[A]\nk=1\nK=2\n[B]\nx=1\n[a]\nk=3\nm=4\n");
    EXPECT_EQ(ini.readInteger("A", "k", 0), 1);
    EXPECT_EQ(ini.readInteger("A", "m", 0), 4);
    EXPECT_EQ(ini.sections(), (QStringList{"A", "B"}));
    EXPECT_EQ(ini.toBytes(), QByteArray("[A]\r\nk=1\r\nm=4\r\n\r\n[B]\r\nx=1\r\n\r\n"));
}

TEST(IniFile, WritesInFileOrderWithCrlf)
{
    IniFile ini;
    ini.writeString("GraphicalEdit", "Type", "0");
    ini.writeInteger("GraphicalEdit", "ItemCount", 2);
    ini.writeString("Item0", "Prm", "100,0");
    ini.writeInteger("graphicaledit", "ITEMCOUNT", 3); // replaces, keeps the place and spelling
    ini.writeBool("Item0", "Flag", true);
    ini.writeFloat("Item0", "Rate", 0.5);
    EXPECT_EQ(ini.toBytes(), QByteArray("[GraphicalEdit]\r\nType=0\r\nItemCount=3\r\n\r\n"
                                        "[Item0]\r\nPrm=100,0\r\nFlag=1\r\nRate=0.5\r\n\r\n"));
    ini.deleteKey("GRAPHICALEDIT", "type");
    ini.eraseSection("item0");
    EXPECT_EQ(ini.toBytes(), QByteArray("[GraphicalEdit]\r\nItemCount=3\r\n\r\n"));
    // Look-ups still find what is left after an erase, and a new section goes last.
    EXPECT_FALSE(ini.sectionExists("Item0"));
    EXPECT_EQ(ini.readInteger("GRAPHICALEDIT", "ItemCount", 0), 3);
    ini.writeInteger("Link0", "From", 1);
    EXPECT_EQ(ini.sections(), (QStringList{"GraphicalEdit", "Link0"}));
}

TEST(IniFile, ControlCharactersNeverReachTheFile)
{
    IniFile ini;
    ini.writeString("S", "Name", "evil\r\n[Injected]\r\nk=v\tz");
    ini.setRawValue("S", "Raw", QByteArray("a\nb\x01" "c\x7f", 6));
    ini.writeString("S\r\n[T]", "Key\nX", "1");
    const QByteArray bytes = ini.toBytes();
    IniFile back;
    back.loadFromBytes(bytes);
    EXPECT_EQ(back.sections(), (QStringList{"S", "S  [T]"}));
    EXPECT_EQ(back.keys("S"), (QStringList{"Name", "Raw"}));
    EXPECT_EQ(back.readString("S", "Name", ""), "evil  [Injected]  k=v z");
    EXPECT_EQ(back.rawValue("S", "Raw"), QByteArray("a b c"));
    EXPECT_EQ(back.readString("S  [T]", "Key X", ""), "1");
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
}

// Reading what was written gives what was read: the same sections, keys and
// values, every name found again by its text.
struct IniRereadCase {
    const char* name;
    QByteArray file;
    QByteArray read; // toBytes() of what the file reads as
};

void PrintTo(const IniRereadCase& c, std::ostream* os) { *os << c.file.toHex(' ').toStdString(); }

class IniReread : public ::testing::TestWithParam<IniRereadCase> {};

TEST_P(IniReread, WritingWhatWasReadChangesNothing)
{
    IniFile first;
    first.loadFromBytes(GetParam().file);
    const QByteArray written = first.toBytes();
    EXPECT_EQ(written, GetParam().read);
    IniFile second;
    second.loadFromBytes(written);
    EXPECT_EQ(second.toBytes(), written);
    EXPECT_EQ(second.sections(), first.sections());
    for (const QString& section : first.sections()) {
        EXPECT_EQ(second.keys(section), first.keys(section));
        for (const QString& key : first.keys(section)) {
            EXPECT_TRUE(first.valueExists(section, key)) << key.toStdString();
            EXPECT_EQ(second.rawValue(section, key), first.rawValue(section, key));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniReread,
    ::testing::Values(
        IniRereadCase{"DelInsideAKey", "[S]\na\x7f" "b=1\na b=2\n", "[S]\r\na b=1\r\n\r\n"},
        IniRereadCase{"ControlAtTheEndOfAKey", "[S]\nk\x01=1\nk=2\n", "[S]\r\nk=1\r\n\r\n"},
        IniRereadCase{"DelAtTheEndOfAValue", "[S]\nk=v\x7f\n", "[S]\r\nk=v\r\n\r\n"},
        IniRereadCase{"TabInsideAValue", "[S]\nk=a\tb\n", "[S]\r\nk=a b\r\n\r\n"},
        IniRereadCase{"ControlInsideASectionName", "[a\x02" "b]\nx=1\n[a b]\ny=2\n",
                      "[a b]\r\nx=1\r\ny=2\r\n\r\n"},
        IniRereadCase{"ControlAtTheEndOfASectionName", "[a\x7f]\nx=1\n[A]\nx=2\n",
                      "[a]\r\nx=1\r\n\r\n"},
        // Would be a key "[a" with the value "]" if DEL were no blank, and
        // then the section "a=" when read again.
        IniRereadCase{"DelAfterABracketedLine", "[S]\n[a=]\x7f\nk=1\n",
                      "[S]\r\n\r\n[a=]\r\nk=1\r\n\r\n"},
        IniRereadCase{"NulInsideAValue", QByteArray("[S]\nName=ab\0\0\n", 14), "[S]\r\nName=ab\r\n\r\n"},
        // ED 40 and FA 5C are one kanji; the key reads in the form written.
        IniRereadCase{"KanjiInTwoFormsIsOneKey", "[S]\n\xed\x40=1\n\xfa\x5c=2\n",
                      "[S]\r\n\xfa\x5c=1\r\n\r\n"},
        IniRereadCase{"KeptLeadByteBeforeKanjiInASectionName", "[\xee\xee\x9d]\nk=1\n",
                      "[\xee\xee\x9d]\r\nk=1\r\n\r\n"},
        IniRereadCase{"KeptLeadByteBeforeKanjiInAValue", "[S]\nName=\xee\xee\x9d\n",
                      "[S]\r\nName=\xee\xee\x9d\r\n\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniFile, ValueWithKeptLeadByteReadsBackTheSameText)
{
    // The chart name EE EE 9D: a byte that does not decode, then a kanji.
    IniFile ini;
    ini.loadFromBytes("[GraphicalEdit]\nName=\xee\xee\x9d\n");
    const QString name = ini.readString("GraphicalEdit", "Name", "");
    IniFile rewritten;
    rewritten.writeString("GraphicalEdit", "Name", name);
    IniFile back;
    back.loadFromBytes(rewritten.toBytes());
    EXPECT_EQ(back.readString("GraphicalEdit", "Name", ""), name);
}

TEST(IniFile, TypedReadsFallBackToTheDefault)
{
    IniFile ini;
    ini.loadFromBytes("[S]\nI=12\nBad=12x\nNeg=-5\nB0=0\nB2=2\nBx=yes\nF=1.25\nFe=1e3\nFc=1,5\nBig=2147483648\n");
    EXPECT_EQ(ini.readInteger("S", "I", -1), 12);
    EXPECT_EQ(ini.readInteger("S", "Bad", -1), -1);
    EXPECT_EQ(ini.readInteger("S", "Big", -1), -1);
    EXPECT_EQ(ini.readInteger("S", "Neg", 0), -5);
    EXPECT_EQ(ini.readInteger("S", "Missing", 42), 42);
    EXPECT_FALSE(ini.readBool("S", "B0", true));
    EXPECT_TRUE(ini.readBool("S", "B2", false));
    EXPECT_TRUE(ini.readBool("S", "Bx", true));
    EXPECT_DOUBLE_EQ(ini.readFloat("S", "F", 0), 1.25);
    EXPECT_DOUBLE_EQ(ini.readFloat("S", "Fe", 0), 1000);
    EXPECT_DOUBLE_EQ(ini.readFloat("S", "Fc", -1), -1);
    EXPECT_EQ(ini.readString("S", "Missing", "def"), "def");
}

TEST(IniFile, UndecodableBytesAndJapaneseSurviveAFileRoundTrip)
{
    TempHome home;
    // A board name with a byte that does not decode, a lone lead byte at the
    // end and half-width katakana (bytes 0xC0..0xDF must not fold in case).
    const QByteArray raw = QByteArray("[Item0]\r\nName=\x95\xE0\xFF\x8D\x73\xC3\xBD\x81\r\n\r\n");
    home.writeFile("chart.qvd", raw);
    IniFile ini(home.file("chart.qvd"));
    ASSERT_TRUE(ini.load());
    const QString name = ini.readString("Item0", "Name", "");
    EXPECT_EQ(name.left(1), "歩");
    ini.writeString("Item0", "Name", name);
    ini.writeString("ｷｰ", "ｶﾅ", "値");
    EXPECT_EQ(ini.readString("ｷｰ", "ｶﾅ", ""), "値");
    EXPECT_FALSE(ini.valueExists("ｷｰ", "ﾊﾅ"));
    QString error;
    ASSERT_TRUE(ini.save(&error)) << error.toStdString();
    EXPECT_TRUE(home.readFile("chart.qvd").startsWith(raw));
    EXPECT_TRUE(home.readFile("chart.qvd").endsWith(*toCp932("[ｷｰ]\r\nｶﾅ=値\r\n\r\n")));
}

TEST(IniFile, LoadAndSaveFailures)
{
    TempHome home;
    IniFile missing(home.file("none.ini"));
    missing.writeString("A", "b", "c");
    EXPECT_FALSE(missing.load());
    EXPECT_TRUE(missing.sections().isEmpty());
    // A missing file is simply created.
    EXPECT_TRUE(missing.readError().isEmpty());
    missing.writeString("A", "b", "c");
    EXPECT_TRUE(missing.save());
    EXPECT_EQ(home.readFile("none.ini"), "[A]\r\nb=c\r\n\r\n");

    // A folder in place of the file: the save fails and says why.
    ASSERT_TRUE(QDir(home.path()).mkdir("VLM3.ini"));
    IniFile ini(home.file("VLM3.ini"));
    ini.writeString("VLM3", "CommPort", "1");
    QString error;
    EXPECT_FALSE(ini.save(&error));
    EXPECT_FALSE(error.isEmpty());
    IniFile noPath;
    EXPECT_FALSE(noPath.save());
}

// A file that is there but cannot be read loads as empty; writing that
// over it would lose what it holds, so the save refuses and says why, and
// the file stays as it was. Run as an ordinary user, whom mode 0200 keeps
// from reading.
class IniUnreadable : public ::testing::TestWithParam<Unreadable> {};

const QByteArray UnreadableContent = "[NewLink]\r\nNewLinkList=walk\r\n\r\n";

TEST_P(IniUnreadable, IsNeverWrittenOver)
{
    TempHome home;
    makeUnreadable(GetParam(), home.file("VLM3.ini"), UnreadableContent);
    EXPECT_TRUE(runInChild(home));
    expectUntouched(GetParam(), home.file("VLM3.ini"), UnreadableContent);
    EXPECT_EQ(home.readFile("other.ini"), "[VLM3]\r\nCommPort=1\r\n\r\n");
}

TEST_P(IniUnreadable, DISABLED_IsNeverWrittenOver)
{
    ASSERT_TRUE(enterChildHome());
    const QString path = childHome() + "/VLM3.ini";
    IniFile ini(path);
    EXPECT_FALSE(ini.load());
    EXPECT_TRUE(ini.sections().isEmpty());
    EXPECT_TRUE(ini.readError().startsWith(path + ": ")) << ini.readError().toStdString();
    EXPECT_GT(ini.readError().size(), path.size() + 2) << "no reason given";
    ini.writeString("VLM3", "CommPort", "1");
    QString error;
    EXPECT_FALSE(ini.save(&error));
    EXPECT_TRUE(error.startsWith(ini.readError())) << error.toStdString();
    // Elsewhere the same content is written.
    ini.setPath(childHome() + "/other.ini");
    EXPECT_TRUE(ini.readError().isEmpty());
    EXPECT_TRUE(ini.save(&error)) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(IniFile, IniUnreadable,
                         ::testing::Values(Unreadable::NoReadPermission, Unreadable::Folder, Unreadable::Fifo,
                                           Unreadable::ReadError),
                         [](const auto& info) { return std::string(unreadableName(info.param)); });

TEST(IniFile, AFileReadLaterIsWrittenAgain)
{
    TempHome home;
    const QString path = home.file("VLM3.ini");
    ASSERT_TRUE(QDir().mkdir(path));
    IniFile ini(path);
    EXPECT_FALSE(ini.load());
    EXPECT_FALSE(ini.readError().isEmpty());
    // The folder made way for a file: once read, it is written.
    ASSERT_TRUE(QDir().rmdir(path));
    home.writeFile("VLM3.ini", "[VLM3]\r\nGrid=1\r\n");
    ASSERT_TRUE(ini.load());
    EXPECT_TRUE(ini.readError().isEmpty());
    ini.writeString("VLM3", "CommPort", "2");
    EXPECT_TRUE(ini.save());
    EXPECT_EQ(home.readFile("VLM3.ini"), "[VLM3]\r\nGrid=1\r\nCommPort=2\r\n\r\n");
}

// A file that could not be read, kept as it is (keepUnread): once mended it
// reads again, but neither this INI nor another writes it while the keep
// lives; afterwards it is written as any file. A load that reads the file,
// or finds none, keeps nothing.
TEST(IniFile, AKeptUnreadFileIsNotWrittenOnceItReads)
{
    TempHome home;
    const QString path = home.file("VLM3.ini");
    ASSERT_TRUE(QDir().mkdir(path));
    IniFile ini(path);
    EXPECT_FALSE(ini.load());
    {
        const KeptFile kept = ini.keepUnread();
        EXPECT_TRUE(kept.keeps());
        ASSERT_TRUE(QDir().rmdir(path));
        home.writeFile("VLM3.ini", "[VLM3]\r\nGrid=1\r\n");
        IniFile again(path);
        ASSERT_TRUE(again.load());
        EXPECT_EQ(again.readString("VLM3", "Grid", ""), "1");
        again.writeString("VLM3", "CommPort", "2");
        QString error;
        EXPECT_FALSE(again.save(&error));
        EXPECT_EQ(error, keptFileError(ini.readError()));
        EXPECT_FALSE(again.keepUnread().keeps());
        EXPECT_EQ(home.readFile("VLM3.ini"), "[VLM3]\r\nGrid=1\r\n");
    }
    IniFile later(path);
    ASSERT_TRUE(later.load());
    later.writeString("VLM3", "CommPort", "2");
    EXPECT_TRUE(later.save());
    EXPECT_EQ(home.readFile("VLM3.ini"), "[VLM3]\r\nGrid=1\r\nCommPort=2\r\n\r\n");
    IniFile none(home.file("none.ini"));
    EXPECT_FALSE(none.load());
    EXPECT_FALSE(none.keepUnread().keeps());
}

// A section of thousands of keys (the named sets keep one key per set): the
// look-ups, replacements and deletions find the right key wherever it
// stands, in any letter case, and the first of two equal keys wins.
TEST(IniFile, LargeSectionLooksUpEveryKeyAndKeepsItsOrder)
{
    constexpr int n = 1500;
    QByteArray text = "[Sets]\n";
    QByteArray expected = "[Sets]\r\n";
    for (int i = 0; i < n; ++i) {
        const QByteArray key = toCp932Lossy(QStringLiteral("歩行%1Ab").arg(i));
        text += key + "=" + QByteArray::number(i) + "\n";
        expected += key + "=" + QByteArray::number(i) + "\r\n";
        // The same key again, in other letters: read as nothing.
        if (i % 7 == 0) text += toCp932Lossy(QStringLiteral("歩行%1aB").arg(i)) + "=dup\n";
    }
    expected += "\r\n";
    IniFile ini;
    ini.loadFromBytes(text);
    EXPECT_EQ(ini.toBytes(), expected);
    ASSERT_EQ(ini.keys("sets").size(), n);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(ini.readInteger("SETS", QStringLiteral("歩行%1AB").arg(i), -1), i) << i;

    // Every 25th key deleted: the others are still found, in their order.
    for (int i = 0; i < n; i += 25) ini.deleteKey("Sets", QStringLiteral("歩行%1ab").arg(i));
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(ini.readInteger("Sets", QStringLiteral("歩行%1Ab").arg(i), -1), i % 25 == 0 ? -1 : i) << i;
    const QStringList keys = ini.keys("Sets");
    ASSERT_EQ(keys.size(), n - n / 25);
    EXPECT_EQ(keys.front(), QStringLiteral("歩行1Ab"));
    EXPECT_EQ(keys.back(), QStringLiteral("歩行%1Ab").arg(n - 1));

    // A replaced key keeps its place and spelling; a deleted one comes back
    // at the end.
    ini.writeInteger("Sets", QStringLiteral("歩行1AB"), 100);
    ini.writeInteger("Sets", QStringLiteral("歩行0ab"), 200);
    EXPECT_EQ(ini.keys("Sets").front(), QStringLiteral("歩行1Ab"));
    EXPECT_EQ(ini.keys("Sets").back(), QStringLiteral("歩行0ab"));
    EXPECT_EQ(ini.readInteger("Sets", QStringLiteral("歩行1ab"), -1), 100);
    EXPECT_EQ(ini.readInteger("Sets", QStringLiteral("歩行0AB"), -1), 200);
    EXPECT_EQ(ini.readInteger("Sets", QStringLiteral("歩行%1Ab").arg(n - 1), -1), n - 1);

    // A section erased and written again starts empty.
    ini.eraseSection("SETS");
    ini.writeInteger("sets", QStringLiteral("歩行5Ab"), 1);
    EXPECT_EQ(ini.keys("Sets"), QStringList{QStringLiteral("歩行5Ab")});
    EXPECT_FALSE(ini.valueExists("Sets", QStringLiteral("歩行1Ab")));
}
