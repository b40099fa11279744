// The end of the program when the configuration folder cannot take what it
// writes: VLM3.ini and PATTERN.ini are each reported in an error box that
// names the file and the reason, and what was there before stays whole.
#include "FileSizeLimit.h"
#include "ProgramFixture.h"

#include "chart/SettingsFile.h"
#include "editors/PortDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <memory>
#include <unistd.h>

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
    bool rootWritesAnyway;  // permission bits do not stop root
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
        QFile::setPermissions(path, to);
    }
    ~Permissions() override { QFile::setPermissions(path, old); }
};

struct Several : Obstacle {
    std::vector<std::unique_ptr<Obstacle>> parts;
};

struct DiskFull : Obstacle {
    FileSizeLimit limit{4};  // shorter than either old file
};

constexpr auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;

const BlockCase BlockCases[] = {
    {"ReadOnlyFolder", true, true,
     [](const QString& dir) -> std::unique_ptr<Obstacle> {
         return std::make_unique<Permissions>(dir, readOnly | QFile::ExeOwner);
     }},
    {"ReadOnlyFiles", true, true,
     [](const QString& dir) -> std::unique_ptr<Obstacle> {
         auto both = std::make_unique<Several>();
         both->parts.push_back(std::make_unique<Permissions>(dir + "/VLM3.ini", readOnly));
         both->parts.push_back(std::make_unique<Permissions>(dir + "/PATTERN.ini", readOnly));
         return both;
     }},
    {"FolderIsAFile", false, false,
     [](const QString& dir) -> std::unique_ptr<Obstacle> {
         EXPECT_TRUE(QDir(dir).removeRecursively());
         QFile f(dir);
         EXPECT_TRUE(f.open(QIODevice::WriteOnly));
         f.write("not a folder");
         return nullptr;
     }},
    {"FilesAreFolders", false, false,
     [](const QString& dir) -> std::unique_ptr<Obstacle> {
         for (const char* name : {"VLM3.ini", "PATTERN.ini"}) {
             const QString path = dir + "/" + name;
             EXPECT_TRUE(QFile::remove(path));
             EXPECT_TRUE(QDir().mkpath(path + "/inside"));
         }
         return nullptr;
     }},
    {"DiskFull", false, true,
     [](const QString&) -> std::unique_ptr<Obstacle> {
         auto full = std::make_unique<DiskFull>();
         EXPECT_TRUE(full->limit.ok());
         return full;
     }},
};

class ExitSaves : public ProgramFixture, public ::testing::WithParamInterface<BlockCase> {
protected:
    // Each case starts the program itself, after writing the old files.
    void SetUp() override {}

    QString patternPath() const { return home.configDir() + "/PATTERN.ini"; }

    // The error box of a file that was not saved: the file's name, the full
    // path and, after it, a reason.
    void expectNotSaved(DialogScript& script, const QString& path)
    {
        script.expect(plat::DialogKind::Message, [path](const plat::DialogRequest& r) {
            const QString start = NotSavedText(path, path + QStringLiteral(": "));
            EXPECT_EQ(r.title, "エラー");
            EXPECT_TRUE(r.text.startsWith(start)) << r.text.toStdString();
            EXPECT_GT(r.text.size(), start.size()) << "no reason given";
            EXPECT_TRUE(r.text.startsWith(QFileInfo(path).fileName() + " を保存できませんでした"));
            EXPECT_EQ(r.flags & plat::mb::ButtonMask, plat::mb::Ok);
            EXPECT_EQ(r.flags & plat::mb::IconMask, plat::mb::IconStop);
            plat::DialogAnswer a;
            a.result = plat::mb::IdOk;
            return a;
        });
    }
};

TEST_P(ExitSaves, UnwritableFilesAreReportedAndTheOldOnesStayWhole)
{
    const BlockCase& c = GetParam();
    if (c.rootWritesAnyway && geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
    writeIni(OldSettings);
    home.writeFile("config/velmora3/PATTERN.ini", OldPattern);
    start();
    w->show();
    // The run changes a stored set and the grid switch.
    ASSERT_TRUE(storeLinkSet());
    w->GridSw->setChecked(true);

    {
        const std::unique_ptr<Obstacle> obstacle = c.block(home.configDir());
        DialogScript script;
        script.expectMessage("確認", "終了して構いませんでしょうか？", plat::mb::IdYes);
        expectNotSaved(script, iniPath());
        expectNotSaved(script, patternPath());
        w->close();
        // The pose editor writes its layout when it is destroyed; the file
        // it could not write was reported already: no second box.
        destroyForms();
        EXPECT_TRUE(script.done());
    }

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

INSTANTIATE_TEST_SUITE_P(Program, ExitSaves, ::testing::ValuesIn(BlockCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
