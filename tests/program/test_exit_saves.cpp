// The end of the program when the configuration folder cannot take what it
// writes: VLM3.ini and PATTERN.ini are each reported in an error box that
// names the file and the reason, and what was there before stays whole.
// And the files that are there but cannot be read: reported at the start,
// never written over. Each run of the program is an ordinary user's, in a
// child process (ChildProcess.h: permission bits do not stop root, and the
// file-size limit's signal ends the process it hits); the files on disk are
// compared before and after, byte for byte.
#include "ChildProcess.h"
#include "FileSizeLimit.h"
#include "ProgramFixture.h"
#include "UnreadableFile.h"

#include "chart/SettingsFile.h"
#include "editors/PortDlg.h"
#include "platform/IniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>
#include <memory>
#include <tuple>

namespace {

const QByteArray OldSettings = "[VLM3]\r\nCommPort=0\r\nGrid=0\r\n\r\n";
const QByteArray OldPattern = "[NewLink]\r\nNewLinkList=old\r\n\r\n[NewLinkList]\r\nold=\"FREE\"\r\n\r\n";

// What stands in the way of the writes, set up after the start and undone
// (where that is needed for the cleanup) when it goes out of scope.
struct Obstacle {
    virtual ~Obstacle() = default;
};

struct BlockCase {
    const char* name;
    // Whether the old files are still there to be kept whole.
    bool oldFilesStay;
    std::function<std::unique_ptr<Obstacle>(const QString& dir)> block;
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

struct Permissions : Obstacle {
    QString path;
    QFile::Permissions old;
    Permissions(QString p, QFile::Permissions to) : path(std::move(p)), old(QFile::permissions(path))
    {
        EXPECT_TRUE(QFile::setPermissions(path, to)) << path.toStdString();
    }
    ~Permissions() override { QFile::setPermissions(path, old); }
};

struct Several : Obstacle {
    std::vector<std::unique_ptr<Obstacle>> parts;
};

struct DiskFull : Obstacle {
    // By default shorter than either old file.
    explicit DiskFull(rlim_t bytes = 4) : limit(bytes) {}
    FileSizeLimit limit;
};

constexpr auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;

const BlockCase BlockCases[] = {
    {"ReadOnlyFolder", true,
     [](const QString& dir) -> std::unique_ptr<Obstacle> {
         return std::make_unique<Permissions>(dir, readOnly | QFile::ExeOwner);
     }},
    {"ReadOnlyFiles", true,
     [](const QString& dir) -> std::unique_ptr<Obstacle> {
         auto both = std::make_unique<Several>();
         both->parts.push_back(std::make_unique<Permissions>(dir + "/VLM3.ini", readOnly));
         both->parts.push_back(std::make_unique<Permissions>(dir + "/PATTERN.ini", readOnly));
         return both;
     }},
    {"FolderIsAFile", false,
     [](const QString& dir) -> std::unique_ptr<Obstacle> {
         EXPECT_TRUE(QDir(dir).removeRecursively());
         QFile f(dir);
         EXPECT_TRUE(f.open(QIODevice::WriteOnly));
         f.write("not a folder");
         return nullptr;
     }},
    {"FilesAreFolders", false,
     [](const QString& dir) -> std::unique_ptr<Obstacle> {
         for (const char* name : {"VLM3.ini", "PATTERN.ini"}) {
             const QString path = dir + "/" + name;
             EXPECT_TRUE(QFile::remove(path));
             EXPECT_TRUE(QDir().mkpath(path + "/inside"));
         }
         return nullptr;
     }},
    // SIGXFSZ as a user's `ulimit -f` leaves it: the program must not end.
    {"DiskFull", true,
     [](const QString&) -> std::unique_ptr<Obstacle> {
         auto full = std::make_unique<DiskFull>();
         EXPECT_TRUE(full->limit.ok());
         return full;
     }},
};

class ExitSavesFixture : public ProgramFixture {
protected:
    // Each case starts the program itself, after writing the old files.
    void SetUp() override {}

    QString patternPath() const { return home.configDir() + "/PATTERN.ini"; }
    void writePattern(const QByteArray& bytes) { home.writeFile("config/velmora3/PATTERN.ini", bytes); }

    // In a part: the configuration folder and files of the calling test's
    // home (where the program's own TempHome would put them).
    static QString partDir() { return childHome() + "/config/velmora3"; }
    static QString partSettings() { return partDir() + "/VLM3.ini"; }
    static QString partPattern() { return partDir() + "/PATTERN.ini"; }

    // The run: the program starts (answering the boxes of expectStart), a
    // stored set and the grid switch change, and before the end block()
    // puts its obstacle in the way; the end is confirmed and the boxes of
    // expectEnd are answered.
    void runAndEnd(const std::function<void(DialogScript&)>& expectStart,
                   const std::function<std::unique_ptr<Obstacle>()>& block,
                   const std::function<void(DialogScript&)>& expectEnd)
    {
        {
            DialogScript script;
            expectStart(script);
            start();
            EXPECT_TRUE(script.done());
        }
        w->show();
        ASSERT_TRUE(storeLinkSet());
        w->GridSw->setChecked(true);
        const std::unique_ptr<Obstacle> obstacle = block();
        DialogScript script;
        script.expectMessage("確認", "終了して構いませんでしょうか？", plat::mb::IdYes);
        expectEnd(script);
        w->close();
        // The pose editor writes its layout when it is destroyed; a file
        // it could not write was reported already: no second box.
        destroyForms();
        EXPECT_TRUE(script.done());
    }

    // The error box of a file that was not saved: the file's name, the full
    // path and, after it, a reason (holding cause when that is given).
    static void expectNotSaved(DialogScript& script, const QString& path, const QString& cause = QString())
    {
        script.expect(plat::DialogKind::Message, [path, cause](const plat::DialogRequest& r) {
            const QString start = NotSavedText(path, path + QStringLiteral(": "));
            EXPECT_EQ(r.title, "エラー");
            EXPECT_TRUE(r.text.startsWith(start)) << r.text.toStdString();
            EXPECT_GT(r.text.size(), start.size()) << "no reason given";
            EXPECT_TRUE(r.text.mid(start.size()).contains(cause)) << r.text.toStdString();
            EXPECT_TRUE(r.text.startsWith(QFileInfo(path).fileName() + " を保存できませんでした"));
            EXPECT_EQ(r.flags & plat::mb::ButtonMask, plat::mb::Ok);
            EXPECT_EQ(r.flags & plat::mb::IconMask, plat::mb::IconStop);
            plat::DialogAnswer a;
            a.result = plat::mb::IdOk;
            return a;
        });
    }

    // The warning box at the start of a file that could not be read: the
    // file's name, the full path and, after it, a reason.
    static void expectNotRead(DialogScript& script, const QString& path)
    {
        script.expect(plat::DialogKind::Message, [path](const plat::DialogRequest& r) {
            const QString start = NotReadText(path, path + QStringLiteral(": "));
            EXPECT_EQ(r.title, "警告");
            EXPECT_TRUE(r.text.startsWith(start)) << r.text.toStdString();
            EXPECT_GT(r.text.size(), start.size()) << "no reason given";
            EXPECT_TRUE(r.text.startsWith(QFileInfo(path).fileName() + " を読み込めませんでした"));
            EXPECT_EQ(r.flags & plat::mb::ButtonMask, plat::mb::Ok);
            plat::DialogAnswer a;
            a.result = plat::mb::IdOk;
            return a;
        });
    }

    // The settings file's keys as the program left them.
    plat::IniFile settingsOnDisk() const
    {
        plat::IniFile ini(iniPath());
        EXPECT_TRUE(ini.load());
        return ini;
    }
};

class ExitSaves : public ExitSavesFixture, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(ExitSaves, UnwritableFilesAreReportedAndTheOldOnesStayWhole)
{
    const BlockCase& c = GetParam();
    writeIni(OldSettings);
    writePattern(OldPattern);
    EXPECT_TRUE(runInChild(home));

    if (c.oldFilesStay) {
        EXPECT_EQ(readIni(), OldSettings);
        EXPECT_EQ(home.readFile("config/velmora3/PATTERN.ini"), OldPattern);
        // Nothing was left beside them.
        EXPECT_EQ(QDir(home.configDir()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    } else if (QFileInfo(home.configDir()).isFile()) {
        EXPECT_EQ(home.readFile("config/velmora3"), "not a folder");
    } else {
        for (const QString& path : {iniPath(), patternPath()})
            EXPECT_EQ(QDir(path).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"inside"});
    }
}

TEST_P(ExitSaves, DISABLED_UnwritableFilesAreReportedAndTheOldOnesStayWhole)
{
    ASSERT_TRUE(enterChildHome());
    runAndEnd(
        [](DialogScript&) {}, [] { return GetParam().block(partDir()); },
        [](DialogScript& script) {
            expectNotSaved(script, partSettings());
            expectNotSaved(script, partPattern());
        });
}

INSTANTIATE_TEST_SUITE_P(Program, ExitSaves, ::testing::ValuesIn(BlockCases),
                         [](const auto& info) { return std::string(info.param.name); });

// `prlimit --fsize=2000`: the named sets have grown past the limit, the
// settings file with the layout has not. The sets are reported and stay as
// they were; the main window's keys and the pose editor's layout, written
// before and after them, are saved.
class FileSizeLimitAtExit : public ExitSavesFixture {
protected:
    static constexpr rlim_t Limit = 2000;
};

TEST_F(FileSizeLimitAtExit, WhatFitsIsSavedAndTheRestReported)
{
    QByteArray names, sets;
    for (int i = 0; i < 100; ++i) {
        names += (i ? "," : "") + QByteArray("set") + QByteArray::number(i);
        sets += "set" + QByteArray::number(i) + "=\"FREE\",\"TCH\"\r\n";
    }
    const QByteArray bigPattern =
        "[NewLink]\r\nNewLinkList=" + names + "\r\n\r\n[NewLinkList]\r\n" + sets + "\r\n";
    ASSERT_GT(bigPattern.size(), qsizetype(Limit));
    writeIni(OldSettings);
    writePattern(bigPattern);

    EXPECT_TRUE(runInChild(home));

    EXPECT_EQ(home.readFile("config/velmora3/PATTERN.ini"), bigPattern);
    const plat::IniFile ini = settingsOnDisk();
    EXPECT_EQ(ini.readString("VLM3", "Grid", QString()), "1");
    EXPECT_EQ(ini.readString("VLM3", "CH1", QString()), "1,0,0,-2147483633,0,1,CH1");
    EXPECT_EQ(ini.readString("VLM3", "LINK", QString()), "1,254,288,-2147483633");
    EXPECT_EQ(ini.keys("VLM3").size(), 34);
    EXPECT_EQ(QDir(home.configDir()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(FileSizeLimitAtExit, DISABLED_WhatFitsIsSavedAndTheRestReported)
{
    ASSERT_TRUE(enterChildHome());
    runAndEnd(
        [](DialogScript&) {},
        []() -> std::unique_ptr<Obstacle> {
            auto full = std::make_unique<DiskFull>(Limit);
            EXPECT_TRUE(full->limit.ok());
            return full;
        },
        [](DialogScript& script) {
            expectNotSaved(script, partPattern(), QString::fromLocal8Bit(std::strerror(EFBIG)));
        });
}

// ---------------------------------------------------------------- unreadable

enum class Which { Settings, Pattern };

class UnreadableAtStart : public ExitSavesFixture,
                          public ::testing::WithParamInterface<std::tuple<Unreadable, Which>> {
protected:
    static bool settings() { return std::get<1>(GetParam()) == Which::Settings; }
    static QByteArray old() { return settings() ? OldSettings + "[Ports]\r\nCOM1=/dev/null\r\n\r\n" : OldPattern; }
};

// A settings file that is there but cannot be read: the start says so in a
// warning that names the file and the reason, the program runs with the
// defaults (the ports resolver reads nothing either), and the end leaves
// the file as it is, saying so; the other file is saved as always.
TEST_P(UnreadableAtStart, IsReportedAndNeverWrittenOver)
{
    const Unreadable kind = std::get<0>(GetParam());
    const QString path = settings() ? iniPath() : patternPath();
    QDir().mkpath(home.configDir());
    if (settings()) writePattern(OldPattern);
    else writeIni(OldSettings);
    makeUnreadable(kind, path, old());

    EXPECT_TRUE(runInChild(home));

    expectUntouched(kind, path, old());
    if (settings()) {
        plat::IniFile pattern(patternPath());
        ASSERT_TRUE(pattern.load());
        EXPECT_EQ(pattern.readString("NewLink", "NewLinkList", QString()), "old,walk");
        EXPECT_EQ(pattern.keys("NewLinkList"), (QStringList{"old", "walk"}));
    } else {
        const plat::IniFile ini = settingsOnDisk();
        EXPECT_EQ(ini.readString("VLM3", "Grid", QString()), "1");
        EXPECT_EQ(ini.keys("VLM3").size(), 34);
    }
}

TEST_P(UnreadableAtStart, DISABLED_IsReportedAndNeverWrittenOver)
{
    ASSERT_TRUE(enterChildHome());
    const QString path = settings() ? partSettings() : partPattern();
    runAndEnd(
        [&](DialogScript& script) { expectNotRead(script, path); },
        []() -> std::unique_ptr<Obstacle> {
            if (settings()) {
                EXPECT_EQ(PortDevicePath(1), "/dev/ttyUSB0");
            }
            return nullptr;
        },
        [&](DialogScript& script) { expectNotSaved(script, path, "そのまま残しました"); });
}

INSTANTIATE_TEST_SUITE_P(Program, UnreadableAtStart,
                         ::testing::Combine(::testing::Values(Unreadable::NoReadPermission, Unreadable::Folder,
                                                              Unreadable::Fifo, Unreadable::ReadError),
                                            ::testing::Values(Which::Settings, Which::Pattern)),
                         [](const auto& info) {
                             return std::string(unreadableName(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) == Which::Settings ? "_VLM3" : "_PATTERN");
                         });


// ---------------------------------------------------------------- mended

// What the user does about the warning while the program runs.
enum class Mend { MadeReadable, Removed };

// A good copy the user puts in the place of a file that could not be read.
const QByteArray GoodSettings = "[VLM3]\r\nCommPort=3\r\nGrid=1\r\nCH1=1,0,0,-2147483633,0,1,Right arm\r\n\r\n";
const QByteArray GoodPattern = "[NewLink]\r\nNewLinkList=good\r\n\r\n[NewLinkList]\r\ngood=\"TCH\"\r\n\r\n";

class MendedDuringTheRun : public ExitSavesFixture,
                           public ::testing::WithParamInterface<std::tuple<Unreadable, Which, Mend>> {
protected:
    static Unreadable kind() { return std::get<0>(GetParam()); }
    static bool settings() { return std::get<1>(GetParam()) == Which::Settings; }
    static bool removed() { return std::get<2>(GetParam()) == Mend::Removed; }
    static QByteArray old() { return settings() ? GoodSettings + "[Ports]\r\nCOM1=/dev/null\r\n\r\n" : OldPattern; }
    // What the user leaves at the file's place: a file without read
    // permission is given it (chmod), anything else makes way for a good
    // copy.
    static QByteArray mended()
    {
        if (kind() == Unreadable::NoReadPermission) return old();
        return settings() ? GoodSettings : GoodPattern;
    }
    static void mend(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        if (kind() == Unreadable::NoReadPermission && !removed()) {
            ASSERT_EQ(::chmod(name.constData(), 0600), 0) << std::strerror(errno);
            return;
        }
        if (kind() == Unreadable::Folder) ASSERT_TRUE(QDir(path).removeRecursively());
        else ASSERT_EQ(::unlink(name.constData()), 0) << std::strerror(errno);
        if (removed()) return;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(mended()), mended().size());
    }
};

// The user mends the file the start warned about while the program runs
// (gives it read permission, puts a good copy in its place) or removes it:
// until the end the program writes nothing there. A chart saved onto the
// file meanwhile is refused with its error box, the pose editor's layout
// and the named sets are not written, the end says that the file was left
// as it is, and afterwards the file is just as the user left it, byte for
// byte, or still gone.
TEST_P(MendedDuringTheRun, IsLeftAsTheUserLeftIt)
{
    const QString path = settings() ? iniPath() : patternPath();
    QDir().mkpath(home.configDir());
    if (settings()) writePattern(OldPattern);
    else writeIni(OldSettings);
    makeUnreadable(kind(), path, old());

    EXPECT_TRUE(runInChild(home));

    if (removed()) {
        EXPECT_TRUE(plat::nothingAt(path)) << "made again";
    } else {
        EXPECT_EQ(home.readFile(QDir(home.path()).relativeFilePath(path)), mended());
    }
    EXPECT_EQ(QDir(home.configDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
              removed() ? 1 : 2);
}

TEST_P(MendedDuringTheRun, DISABLED_IsLeftAsTheUserLeftIt)
{
    ASSERT_TRUE(enterChildHome());
    const QString path = settings() ? partSettings() : partPattern();
    runAndEnd(
        [&](DialogScript& script) { expectNotRead(script, path); },
        [&]() -> std::unique_ptr<Obstacle> {
            mend(path);
            // Saved as a chart with the "all files" filter, which keeps the
            // name as chosen: refused, and the box says that this is the
            // settings file kept since the start, and why.
            DialogScript script;
            script.expectSaveFile(path, 2).expect(plat::DialogKind::Message, [path](const plat::DialogRequest& r) {
                const QString start = QStringLiteral("指定の場所には保存できません\n"
                                                     "ここは起動時に読み込めなかった設定ファイルで、"
                                                     "書き換えずにそのまま残しています。\n") +
                                      path + QStringLiteral(": ");
                EXPECT_EQ(r.title, "エラー");
                EXPECT_TRUE(r.text.startsWith(start)) << r.text.toStdString();
                EXPECT_GT(r.text.size(), start.size()) << "no reason given";
                plat::DialogAnswer a;
                a.result = plat::mb::IdOk;
                return a;
            });
            clickTool("SaveBtn");
            EXPECT_TRUE(script.done());
            return nullptr;
        },
        [&](DialogScript& script) { expectNotSaved(script, path, "そのまま残しました"); });
}

INSTANTIATE_TEST_SUITE_P(Program, MendedDuringTheRun,
                         ::testing::Combine(::testing::Values(Unreadable::NoReadPermission, Unreadable::Folder,
                                                              Unreadable::Fifo, Unreadable::ReadError),
                                            ::testing::Values(Which::Settings, Which::Pattern),
                                            ::testing::Values(Mend::MadeReadable, Mend::Removed)),
                         [](const auto& info) {
                             return std::string(unreadableName(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) == Which::Settings ? "_VLM3" : "_PATTERN") +
                                    (std::get<2>(info.param) == Mend::Removed ? "_Removed" : "_MadeReadable");
                         });

} // namespace
