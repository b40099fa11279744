/*
 * Tests the desktop file-type registration. It checks how an executable path is quoted for a
 * desktop entry's Exec line. Registering under a temporary home writes a MIME package, a desktop
 * entry and a default line in mimeapps.list, and unregistering removes only those. The update
 * tools run on that home unless Options turns them off. A pair of logging shell scripts placed
 * first on PATH lets the tests count tool calls, and the last test runs the real tools when they
 * are installed and checks the caches they build.
 */
#include "TempDir.h"
#include "main/FileTypeRegistration.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace ftreg;

namespace {
// An unopenable or absent file yields an empty array, so a removed file compares equal to empty
// instead of failing the read.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(FileType, ExecArgumentEscapes)
{
    // Each path is wrapped in double quotes. A quote, dollar or backtick is preceded by two
    // backslash characters, a backslash becomes four, a percent sign is doubled, and a newline
    // passes through unchanged.
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/usr/bin/velmora3", R"("/usr/bin/velmora3")"},
        {"/opt/my app/v3", R"("/opt/my app/v3")"},
        {"/a\"b$c`d", R"("/a\\"b\\$c\\`d")"},
        {"/a\\b", R"("/a\\\\b")"},
        {"/100%/v", R"("/100%%/v")"},
        {"/a\nb", R"("/a\nb")"},
    };
    for (const auto& c : cases) EXPECT_EQ(execArgument(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec)) << c.path;
}

TEST(FileType, RegisterWritesOwnEntriesAndUnregisterRemovesOnlyThem)
{
    TempHome home;
    // These entries belong to other handlers in both sections; the check after unregistering
    // requires them back byte for byte.
    const QByteArray other = "[Default Applications]\ntext/plain=editor.desktop;\n\n[Added Associations]\nimage/png=viewer.desktop;\n";
    home.writeFile("config/mimeapps.list", other);
    EXPECT_FALSE(IsFileAssociated());

    // Options{false} keeps the update tools from running, as UpdateToolsRunOnTheTemporaryHome
    // confirms by counting calls.
    ASSERT_TRUE(SetFileAssociation(true, "/opt/v 3/velmora3", Options{false}));
    EXPECT_TRUE(IsFileAssociated());
    EXPECT_EQ(mimePackagePath(), home.file("data/mime/packages/velmora3-qvd.xml"));
    EXPECT_TRUE(readAll(mimePackagePath()).contains("<glob pattern=\"*.qvd\"/>"));
    const QByteArray desktop = readAll(home.file("data/applications/velmora3.desktop"));
    // The path containing a space is quoted and followed by the %f file argument.
    EXPECT_TRUE(desktop.contains("\nExec=\"/opt/v 3/velmora3\" %f\n")) << desktop.constData();
    EXPECT_TRUE(desktop.contains("MimeType=application/x-velmora3-qvd;"));
    const QByteArray list = readAll(home.file("config/mimeapps.list"));
    // The default line is appended at the end of Default Applications, before that section's blank
    // line; Added Associations is untouched.
    EXPECT_EQ(list, "[Default Applications]\ntext/plain=editor.desktop;\napplication/x-velmora3-qvd=velmora3.desktop;\n\n"
                    "[Added Associations]\nimage/png=viewer.desktop;\n");

    // Registering again changes nothing.
    ASSERT_TRUE(SetFileAssociation(true, "/opt/v 3/velmora3", Options{false}));
    // A repeated registration must not add a second default line.
    EXPECT_EQ(readAll(home.file("config/mimeapps.list")), list);

    ASSERT_TRUE(SetFileAssociation(false, {}, Options{false}));
    EXPECT_FALSE(IsFileAssociated());
    EXPECT_FALSE(QFile::exists(mimePackagePath()));
    EXPECT_FALSE(QFile::exists(desktopEntryPath()));
    EXPECT_EQ(readAll(home.file("config/mimeapps.list")), other);
}

TEST(FileType, DefaultLineKeepsOtherHandlersOfOurType)
{
    // With true, an empty list gains the section and the line. With false, only our desktop file
    // is dropped from the handler list, keeping x.desktop. When ours was the sole handler, the
    // whole line goes and the header stays.
    EXPECT_EQ(withDefaultLine("", true), "[Default Applications]\napplication/x-velmora3-qvd=velmora3.desktop;\n");
    EXPECT_EQ(withDefaultLine("[Default Applications]\napplication/x-velmora3-qvd=x.desktop;velmora3.desktop;\n", false),
              "[Default Applications]\napplication/x-velmora3-qvd=x.desktop;\n");
    EXPECT_EQ(withDefaultLine("[Default Applications]\napplication/x-velmora3-qvd=velmora3.desktop;\n", false),
              "[Default Applications]\n");
}

// Stand-ins for the desktop's update tools, first on PATH: each records
// its name and arguments.
class FakeUpdateTools {
public:
    // Writes both scripts into home/bin, each appending its own basename and arguments to
    // tools.log, marks them owner-executable, then prepends bin to PATH so lookups reach them
    // first; the destructor restores the saved PATH.
    explicit FakeUpdateTools(const TempHome& home) : bin_(home.file("bin")), log_(home.file("tools.log"))
    {
        QDir().mkpath(bin_);
        for (const char* tool : {"update-mime-database", "update-desktop-database"}) {
            const QString path = bin_ + "/" + tool;
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\necho \"${0##*/} $*\" >> '" + QFile::encodeName(log_) + "'\n");
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        oldPath_ = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin_) + ":" + oldPath_);
    }
    ~FakeUpdateTools() { qputenv("PATH", oldPath_); }
    QStringList calls() const
    {
        // One entry per logged line, empty lines dropped; before any call the log is absent and
        // the list is empty.
        return QString::fromUtf8(readAll(log_)).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QString bin_, log_;
    QByteArray oldPath_;
};

TEST(FileType, UpdateToolsRunOnTheTemporaryHome)
{
    TempHome home;
    FakeUpdateTools tools(home);
    const QString data = home.file("data");
    ASSERT_TRUE(SetFileAssociation(true, "/usr/bin/velmora3"));
    EXPECT_TRUE(IsFileAssociated());
    // Registration runs the MIME tool on data/mime, then the desktop tool on data/applications, in
    // that order.
    EXPECT_EQ(tools.calls(), (QStringList{"update-mime-database " + data + "/mime",
                                          "update-desktop-database " + data + "/applications"}));
    ASSERT_TRUE(SetFileAssociation(false));
    EXPECT_FALSE(IsFileAssociated());
    // Unregistering runs both tools again, making four logged calls.
    EXPECT_EQ(tools.calls().size(), 4);

    // Asked not to, it runs none.
    ASSERT_TRUE(SetFileAssociation(true, "/usr/bin/velmora3", Options{false}));
    EXPECT_EQ(tools.calls().size(), 4);
}

// The desktop's own tools (shared-mime-info, desktop-file-utils) build their
// caches from our entries.
TEST(FileType, RealUpdateToolsTakeOurEntries)
{
    // Skips unless both real tools are found on PATH.
    if (QStandardPaths::findExecutable("update-mime-database").isEmpty() ||
        QStandardPaths::findExecutable("update-desktop-database").isEmpty())
        GTEST_SKIP() << "update-mime-database or update-desktop-database is not installed "
                        "(packages shared-mime-info, desktop-file-utils)";
    TempHome home;
    ASSERT_TRUE(SetFileAssociation(true, "/usr/bin/velmora3"));
    // The real MIME tool turns the package's glob into a globs2 line and builds mime.cache; the
    // desktop tool lists our entry in mimeinfo.cache.
    EXPECT_TRUE(readAll(home.file("data/mime/globs2")).contains(":application/x-velmora3-qvd:*.qvd"));
    EXPECT_TRUE(QFile::exists(home.file("data/mime/mime.cache")));
    EXPECT_TRUE(readAll(home.file("data/applications/mimeinfo.cache"))
                    .contains("application/x-velmora3-qvd=velmora3.desktop;"));
}
