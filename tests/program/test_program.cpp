// The program entry and the settings around start-up and closing: the
// single-instance rule, the stored port and grid, the command-line chart, and
// what closing writes.
#include "ProgramFixture.h"

#include "chart/ChartFile.h"
#include "program/Program.h"
#include "platform/Adapters.h"
#include "platform/SingleInstance.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Two lock objects in one process stand for two starts. While the first holds the lock, taking the
// second must fail with exactly one scripted box. Once the first is released, the same refused
// object must succeed, so a refusal does not spoil the object for a later try.
TEST(ProgramEntry, SecondInstanceIsRefusedWithTheWarning)
{
    TempHome home;
    plat::SingleInstanceLock first;
    ASSERT_TRUE(first.acquire());
    plat::SingleInstanceLock second;
    {
        // The script covers only the refused attempt; the successful take at the end runs after
        // this block has closed it.
        DialogScript script;
        script.expectMessage("申し訳ない", "二重起動は出来ないんです", plat::mb::IdOk);
        EXPECT_FALSE(TakeSingleInstance(second));
        ASSERT_EQ(script.seen().size(), 1u);
        // Only the icon bits of the flags are compared, so the buttons or other flag bits of the
        // box do not affect this check.
        EXPECT_EQ(script.seen()[0].flags & plat::mb::IconMask, plat::mb::IconExclamation);
    }
    // No form was created on the way.
    EXPECT_EQ(Velmora3, nullptr);
    // Releasing the first lock frees its place, which is what lets the second object take it next.
    first.release();
    EXPECT_TRUE(TakeSingleInstance(second));
}

// When the lock cannot be taken for another reason than a running
// instance (the folder XDG_RUNTIME_DIR names is checked as the fallback is),
// the error box says which folder or file cannot be used and why,
// and that XDG_RUNTIME_DIR naming a private folder helps; never the warning
// of a second start. Named there, a private folder lets the program start.
TEST(ProgramEntry, ALockPlaceThatCannotBeUsedIsNamedNotASecondInstance)
{
    // Each case gets a fresh home, spoils one place the lock uses and returns the exact error line
    // that the box must quote.
    struct Case {
        const char* name;
        // Spoils the lock's place in home; the lock's error it gives.
        std::function<QString(const TempHome& home)> spoil;
    };
    // These four cases run for any user. The two ownership cases below are added only when running
    // as root, because chown to another uid needs it.
    std::vector<Case> cases = {
        {"fallback folder open to others",
         [](const TempHome& home) {
             // With XDG_RUNTIME_DIR unset, the fallback folder is the one checked. The test builds
             // it as fallbackRoot() plus velmora3- and the real uid, e.g. velmora3-1000 for uid
             // 1000. Mode 0755 opens it to group and others.
             qunsetenv("XDG_RUNTIME_DIR");
             const QString folder = home.fallbackRoot() + QStringLiteral("/velmora3-%1").arg(::getuid());
             EXPECT_TRUE(QDir().mkpath(folder));
             EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
             return folder + QStringLiteral(": 他のユーザーも使えるフォルダです（アクセス権 0755）");
         }},
        {"runtime folder open to others",
         [](const TempHome& home) {
             // XDG_RUNTIME_DIR is left as the home gave it here. The expected text names
             // home.file("runtime"), so that folder's mode 0755 is what must be reported.
             EXPECT_EQ(::chmod(QFile::encodeName(home.file("runtime")).constData(), 0755), 0);
             return home.file("runtime") + QStringLiteral(": 他のユーザーも使えるフォルダです（アクセス権 0755）");
         }},
        {"runtime folder that is a link",
         [](const TempHome& home) {
             // The runtime folder is swapped for a symlink to a real 0700 folder. The link itself,
             // not its target's mode, is what the message must name.
             const QByteArray runtime = QFile::encodeName(home.file("runtime"));
             const QByteArray elsewhere = QFile::encodeName(home.file("elsewhere"));
             EXPECT_EQ(::mkdir(elsewhere.constData(), 0700), 0);
             // rmdir only succeeds on an existing empty folder, so this relies on a fresh home
             // having an empty runtime folder.
             EXPECT_EQ(::rmdir(runtime.constData()), 0);
             EXPECT_EQ(::symlink(elsewhere.constData(), runtime.constData()), 0);
             return home.file("runtime") + QStringLiteral(": フォルダではなくリンクです");
         }},
        {"lock file that cannot be opened",
         [](const TempHome& home) {
             // A folder sits where the lock file VLM3 would be opened, so opening it fails. The
             // expected text is the path plus strerror(EISDIR) decoded from the local 8-bit
             // encoding.
             EXPECT_TRUE(QDir().mkpath(home.file("runtime/VLM3")));
             return home.file("runtime/VLM3") + ": " + QString::fromLocal8Bit(std::strerror(EISDIR));
         }},
    };
    // Another user who made the fallback folder first; root can make one.
    if (::geteuid() == 0)
        cases.push_back({"fallback folder of another user", [](const TempHome& home) {
                             qunsetenv("XDG_RUNTIME_DIR");
                             const QString folder = home.fallbackRoot() + QStringLiteral("/velmora3-%1").arg(::getuid());
                             EXPECT_TRUE(QDir().mkpath(folder));
                             // The folder is handed to uid and gid 65534, the number the expected
                             // text quotes; only root may chown it away.
                             EXPECT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
                             return folder + QStringLiteral(": 他のユーザー（uid 65534）のフォルダです");
                         }});
    if (::geteuid() == 0)
        cases.push_back({"runtime folder of another user", [](const TempHome& home) {
                             EXPECT_EQ(::chown(QFile::encodeName(home.file("runtime")).constData(), 65534, 65534), 0);
                             return home.file("runtime") + QStringLiteral(": 他のユーザー（uid 65534）のフォルダです");
                         }});
    // A new TempHome per case keeps one case's spoiled folder from reaching the next. SCOPED_TRACE
    // prefixes each failure with the case name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const QString error = c.spoil(home);
        plat::SingleInstanceLock lock;
        {
            DialogScript script;
            // The full text comes from NoLockFolderText(error). The two contains() checks below
            // pin that this text quotes both the error and XDG_RUNTIME_DIR.
            script.expectMessage("エラー", NoLockFolderText(error), plat::mb::IdOk);
            EXPECT_FALSE(TakeSingleInstance(lock));
            // done() is asserted before seen()[0] is read, so the index below is not reached when
            // the scripted box never came.
            ASSERT_TRUE(script.done());
            // A stop icon here, against the exclamation of a second start, is what tells the two
            // boxes apart.
            EXPECT_EQ(script.seen()[0].flags & plat::mb::IconMask, plat::mb::IconStop);
            EXPECT_TRUE(script.seen()[0].text.contains("XDG_RUNTIME_DIR"));
            EXPECT_TRUE(script.seen()[0].text.contains(error));
        }
        // A failed start must not have created the main form.
        EXPECT_EQ(Velmora3, nullptr);
        // A private 0700 folder named by XDG_RUNTIME_DIR lets the same lock object succeed,
        // whichever default place was spoiled.
        const QString own = home.file("own");
        ASSERT_TRUE(QDir().mkpath(own));
        ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0700), 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(own));
        EXPECT_TRUE(TakeSingleInstance(lock));
    }
}

// SetUp is left empty so each test can write the ini or choose arguments before calling start()
// itself.
class Settings : public ProgramFixture {
protected:
    void SetUp() override {}
    // Closes the form while the script answers the quit confirmation with the given button id. The
    // answer decides whether settings are written and whether the form stays open.
    void closeWith(int answer)
    {
        DialogScript script;
        script.expectMessage("確認", "終了して構いませんでしょうか？", answer);
        w->close();
    }
};

// With no ini at start, the port list is at index 0 and the grid is off. The ini exists afterwards
// but is empty, so nothing is stored until closing.
TEST_F(Settings, FirstRunGivesDefaultsAndAnEmptyFile)
{
    start();
    EXPECT_EQ(w->CommPort->currentIndex(), 0);
    EXPECT_FALSE(w->GridSw->isChecked());
    EXPECT_TRUE(QFile::exists(iniPath()));
    EXPECT_EQ(readIni(), QByteArray());
}

TEST_F(Settings, StoredGridSwitchStaysButTheGridIsFiveByFive)
{
    // Grid=5 turns the switch on, but the stored 10 by 10 size is not taken; the canvas grid comes
    // out 5 by 5.
    writeIni("[VLM3]\r\nCommPort=0\r\nGrid=5\r\nGridWidth=10\r\nGridHeight=10\r\n");
    start();
    EXPECT_TRUE(w->GridSw->isChecked());
    EXPECT_EQ(w->Canvas.GridW, 5);
    EXPECT_EQ(w->Canvas.GridH, 5);
}

TEST_F(Settings, StoredPortOutsideTheListOpensNothing)
{
    // "COM-1" would otherwise be asked for.
    writeIni("[VLM3]\r\nCommPort=-1\r\n");
    start();
    // A stored index of -1 leaves the list at index 0 instead of selecting anything outside it.
    EXPECT_EQ(w->CommPort->currentIndex(), 0);
}

// After Yes, the unknown key Form survives untouched. The grid keys are rewritten from the form,
// Grid=1 and 5 by 5, not the stored 10 by 10. Every line ends in CRLF.
TEST_F(Settings, YesWritesTheKeysAndKeepsTheOthers)
{
    writeIni("[VLM3]\r\nForm=1,2,3\r\nCommPort=0\r\nGrid=5\r\nGridWidth=10\r\nGridHeight=10\r\n");
    start();
    w->show();
    closeWith(plat::mb::IdYes);
    const QByteArray ini = readIni();
    EXPECT_TRUE(ini.contains("Form=1,2,3\r\n"));
    EXPECT_TRUE(ini.contains("CommPort=0\r\n"));
    EXPECT_TRUE(ini.contains("Grid=1\r\n"));
    EXPECT_TRUE(ini.contains("GridWidth=5\r\n"));
    EXPECT_TRUE(ini.contains("GridHeight=5\r\n"));
}

TEST_F(Settings, YesWritesTheFileEvenWithoutAnyPortOpened)
{
    start();
    w->show();
    // The ini is removed after start, so the Yes answer must create the file anew. It writes
    // CommPort=0 even though no port was ever opened.
    QFile::remove(iniPath());
    closeWith(plat::mb::IdYes);
    EXPECT_TRUE(readIni().contains("CommPort=0\r\n"));
}

TEST_F(Settings, NoWritesNothing)
{
    writeIni("[VLM3]\r\nGrid=0\r\n");
    start();
    w->show();
    // The switch is changed before answering No. The file staying byte-for-byte the same proves No
    // writes nothing, and the form stays visible.
    w->GridSw->setChecked(true);
    const QByteArray before = readIni();
    closeWith(plat::mb::IdNo);
    EXPECT_EQ(readIni(), before);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(Settings, ChartNamedOnTheCommandLineIsOpen)
{
    // A two-item chart named WALK is saved first and passed as the first argument. Start must load
    // its items and Start, and show EDIT followed by the data name as the caption.
    const QString path = home.file("walk.QVD");
    {
        TChartDocument doc;
        doc.NewItem(10, 20, itPose);
        doc.NewItem(100, 20, itPose);
        doc.Start = 0;
        doc.DataName = "WALK";
        ASSERT_TRUE(SaveChartFile(doc, path));
    }
    start({path});
    ASSERT_EQ(w->Chart.Items.size(), 2u);
    EXPECT_EQ(w->Chart.Start, 0);
    EXPECT_EQ(w->SheetCaption(), "EDIT WALK");
}

TEST_F(Settings, EmptyFirstArgumentOpensNothing)
{
    // An empty first argument counts as no file: no items and the untitled caption.
    start({QString()});
    EXPECT_TRUE(w->Chart.Items.empty());
    EXPECT_EQ(w->SheetCaption(), "EDIT 無題");
}

} // namespace
