// The settings file VLM3.ini: the main window's keys, keeping the others,
// the warning about a file that cannot be read, which the saves then leave
// alone, and the port device resolver.

#include "chart/SettingsFile.h"
#include "platform/Cp932.h"
#include "platform/IniFile.h"

#include "DialogScript.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

QByteArray settingsBytes(const TempHome& home)
{
    // A missing or unreadable file also gives an empty array, which is why the first-run test
    // checks that the file exists separately.
    QFile f(home.configDir() + "/VLM3.ini");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeSettings(const TempHome& home, const QByteArray& bytes)
{
    // mkpath makes the config folder if it is absent, so that the open can succeed.
    QDir().mkpath(home.configDir());
    QFile f(home.configDir() + "/VLM3.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(SettingsFile, FirstRunGivesDefaultsAndCreatesTheFile)
{
    TempHome home;
    // With no file yet, the defaults come back and an empty file is created.
    const TMainSettings s = LoadSettings();
    EXPECT_EQ(s.CommPort, 0);
    EXPECT_FALSE(s.Grid);
    EXPECT_EQ(s.GridWidth, 2);
    EXPECT_EQ(s.GridHeight, 2);
    EXPECT_EQ(SettingsFilePath(), home.configDir() + "/VLM3.ini");
    EXPECT_TRUE(QFileInfo::exists(SettingsFilePath()));
    EXPECT_TRUE(settingsBytes(home).isEmpty());
}

TEST(SettingsFile, ReadsTheKeys)
{
    struct Case {
        QByteArray text;
        int port;
        bool grid;
        int w, h;
    } cases[] = {
        {"[VLM3]\r\nCommPort=3\r\nGrid=5\r\nGridWidth=10\r\nGridHeight=12\r\n", 3, true, 10, 12},
        {"[vlm3]\r\ncommport = 20\r\ngrid=0\r\n", 20, false, 2, 2},
        {"[VLM3]\r\nCommPort=x\r\nGrid=yes\r\nGridWidth=1.5\r\n", 0, false, 2, 2},
        {"[Other]\r\nCommPort=3\r\n", 0, false, 2, 2},
    };
    // Section and key names match without regard to case, and spaces around '=' are dropped. A
    // value that is not a whole number keeps the default, and Grid is true for any nonzero number,
    // such as 5.
    for (const Case& c : cases) {
        TempHome home;
        writeSettings(home, c.text);
        const TMainSettings s = LoadSettings();
        EXPECT_EQ(s.CommPort, c.port) << c.text.toStdString();
        EXPECT_EQ(s.Grid, c.grid) << c.text.toStdString();
        EXPECT_EQ(s.GridWidth, c.w);
        EXPECT_EQ(s.GridHeight, c.h);
    }
}

TEST(SettingsFile, SaveKeepsTheOtherKeys)
{
    TempHome home;
    // Keys SaveSettings does not own, a CP932-encoded value and a second section must all survive
    // the save.
    writeSettings(home, "[VLM3]\r\nForm=1,2,3\r\nGrid=5\r\nCH1=" + plat::toCp932Lossy(QStringLiteral("肩")) +
                            "\r\n\r\n[Ports]\r\nCOM1=/dev/pts/9\r\n");
    TMainSettings s = LoadSettings();
    EXPECT_TRUE(s.Grid);
    s.CommPort = 4;
    s.GridWidth = 5;
    s.GridHeight = 5;
    ASSERT_TRUE(SaveSettings(s));
    plat::IniFile ini(SettingsFilePath());
    ini.load();
    // Grid is written back as 1, not as the 5 it was read from.
    EXPECT_EQ(ini.readString("VLM3", "Grid", ""), "1");
    EXPECT_EQ(ini.readInteger("VLM3", "CommPort", -9), 4);
    EXPECT_EQ(ini.readInteger("VLM3", "GridWidth", -9), 5);
    EXPECT_EQ(ini.readInteger("VLM3", "GridHeight", -9), 5);
    EXPECT_EQ(ini.readString("VLM3", "Form", ""), "1,2,3");
    EXPECT_EQ(ini.readString("VLM3", "CH1", ""), QStringLiteral("肩"));
    EXPECT_EQ(ini.readString("Ports", "COM1", ""), "/dev/pts/9");
    s.CommPort = -1;  // nothing chosen
    ASSERT_TRUE(SaveSettings(s));
    ini.load();
    // -1 is stored as it is rather than replaced by a default.
    EXPECT_EQ(ini.readInteger("VLM3", "CommPort", 0), -1);
}

TEST(SettingsFile, FolderInItsPlaceIsReportedAtLoadAndLeftAlone)
{
    // A folder in the file's place cannot be replaced, whatever the user's
    // rights. It cannot be read either, which the start says once; the
    // saves say nothing (no other box is scripted).
    TempHome home;
    QDir().mkpath(home.configDir() + "/VLM3.ini");
    TMainSettings s;
    {
        DialogScript script;
        script.expectMessage("警告", NotReadText(SettingsFilePath(), SettingsFilePath() + ": not a regular file"),
                             plat::mb::IdOk);
        s = LoadSettings();
    }
    EXPECT_EQ(s.CommPort, 0);
    // The save fails and creates nothing inside the folder, as the entry count below checks.
    EXPECT_FALSE(SaveSettings(TMainSettings{3, true, 5, 5}));
    EXPECT_TRUE(QFileInfo(SettingsFilePath()).isDir());
    EXPECT_EQ(QDir(SettingsFilePath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
}

TEST(SettingsFile, PortDevicePaths)
{
    TempHome home;
    // COM4's key is lower case and its value is padded with spaces; COM5 is present but empty.
    writeSettings(home, "[Ports]\r\nCOM3=/dev/pts/7\r\ncom4 = /dev/ttyACM0 \r\nCOM5=\r\n");
    struct Case {
        int n;
        const char* path;
    } cases[] = {{1, "/dev/ttyUSB0"}, {3, "/dev/pts/7"}, {4, "/dev/ttyACM0"},
                 {5, "/dev/ttyUSB4"}, {20, "/dev/ttyUSB19"}, {0, ""}, {-1, ""}};
    // A mapped port gives its [Ports] value trimmed. An unmapped or empty one falls back to
    // /dev/ttyUSB followed by n - 1, and n below 1 gives an empty path.
    for (const Case& c : cases) EXPECT_EQ(PortDevicePath(c.n), c.path) << c.n;
}

} // namespace
