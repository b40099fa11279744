// Saves onto a full disk (the file-size limit, which stops root as well):
// each save - the chart, the item file, the trim file, an exported set -
// reports its error box; one that makes a new file leaves nothing in the
// folder, no file of the chosen name nor any other, and one over a file
// that was there leaves that file byte for byte as it was. Each save runs
// in a child process (ChildProcess.h), which the limit's signal would end
// were it not ignored by the writer.
#include "ChildProcess.h"
#include "FileSizeLimit.h"
#include "ProgramFixture.h"

#include "chart/ItemFile.h"
#include "editors/HomeDlg.h"
#include "editors/PortDlg.h"

#include <QComboBox>
#include <QDir>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace {

class SaveFixture;

struct SaveCase {
    const char* name;
    // The error box's text; %1 is the full path of the file.
    const char* message;
    // The save, the save dialog answered with path (chart file filter) and
    // the error box with OK (expect queues both).
    std::function<void(SaveFixture&, const std::function<void()>& expect)> save;
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class SaveFixture : public ProgramFixture {
public:
    // The child starts the program itself.
    void SetUp() override {}

    void clickSaveTool() { clickTool("SaveBtn"); }
    TVelmora3& window() { return *w; }
    DialogScript& script() { return script_; }

    // In the child: the program started, the save of c onto path under a
    // file-size limit of limit bytes, with its error box.
    void saveOnAFullDisk(const SaveCase& c, const QString& path, rlim_t limit)
    {
        ASSERT_TRUE(enterChildHome());
        start();
        const QString message = QString::fromUtf8(c.message).arg(path);
        {
            FileSizeLimit full(limit);
            ASSERT_TRUE(full.ok());
            c.save(*this, [&] { script_.expectSaveFile(path).expectMessage("エラー", message, plat::mb::IdOk); });
        }
        EXPECT_TRUE(script_.done());
    }

protected:
    DialogScript script_;
};

class FailedSaves : public SaveFixture, public ::testing::WithParamInterface<SaveCase> {};

const SaveCase SaveCases[] = {
    {"Chart", "ファイル %1 を作成できません",
     [](SaveFixture& f, const std::function<void()>& expect) {
         expect();
         f.clickSaveTool();
     }},
    {"ItemFile", "ファイル %1 を作成できません",
     [](SaveFixture& f, const std::function<void()>& expect) {
         TChartDocument& chart = f.window().Chart;
         chart.NewItem(0, 0, itPose);
         chart.Items.back().Selected = true;
         expect();
         N24Click(chart);
     }},
    {"TrimFile", "指定の場所には保存できません",
     [](SaveFixture&, const std::function<void()>& expect) {
         expect();
         HomeDlg->SaveBtnClick();
     }},
    {"ExportedSet", "ファイル %1 を作成できません",
     [](SaveFixture& f, const std::function<void()>& expect) {
         f.script().expectModal([expect](QDialog*) {
             PortDlg->ListMenu->setEditText("walk");
             PortDlg->Cmb(1)->setEditText("FREE");
             expect();
             PortDlg->Button2Click();
             return int(QDialog::Rejected);
         });
         PortDlg->ExecuteMode(TPortDlg::LinkMode);
     }},
};

TEST_P(FailedSaves, LeaveNoFileBehind)
{
    const QString folder = home.file("saves");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(runInChild(home, ChildUser::Same));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

TEST_P(FailedSaves, DISABLED_LeaveNoFileBehind)
{
    saveOnAFullDisk(GetParam(), childHome() + "/saves/new.QVD", 4);
}

INSTANTIATE_TEST_SUITE_P(Program, FailedSaves, ::testing::ValuesIn(SaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

const SaveCase& saveCase(const char* name)
{
    for (const SaveCase& c : SaveCases)
        if (std::string(c.name) == name) return c;
    throw std::invalid_argument(name);
}

// A file that was there, and the save that fails over it. The limit leaves
// room for each old file as the program would write it again (without its
// comments, with a blank line after each section), none for what the save
// writes: a save that checked its place by writing the old file again would
// have changed it by the time its own write failed.
struct OverCase {
    const char* name;
    const char* save;
    QByteArray old;
};

void PrintTo(const OverCase& c, std::ostream* os) { *os << c.name; }

constexpr rlim_t RoomForTheOldFile = 64;

const OverCase OverCases[] = {
    // Chosen to be replaced, though it holds no INI text at all.
    {"ChartOverAFileThatIsNoChart", "Chart", QByteArray("PK\x03\x04 not a chart\x00\xff", 18)},
    {"ChartOverAChartWithComments", "Chart", "; walk, by hand\r\n[GraphicalEdit]\r\nType=0\r\n; end\r\n"},
    {"ItemFileOverAnItemFile", "ItemFile", "[ItemFile]\r\nItemCount=0\r\nLinkCount=0\r\n"},
    // Without the blank line the program writes after a section.
    {"TrimFileOverATrimFile", "TrimFile", "[TrimData]\r\nCH1=16000\r\nCH2=16500"},
    {"ExportedSetOverAnExportFile", "ExportedSet", "; sets\r\n[LinkFile]\r\nrun=\"FREE\"\r\n"},
};

class FailedSavesOverAFile : public SaveFixture, public ::testing::WithParamInterface<OverCase> {};

TEST_P(FailedSavesOverAFile, KeepTheFileThatWasThere)
{
    ASSERT_LT(GetParam().old.size(), qsizetype(RoomForTheOldFile) - 8);
    const QString folder = home.file("saves");
    ASSERT_TRUE(QDir().mkpath(folder));
    home.writeFile("saves/old.QVD", GetParam().old);
    EXPECT_TRUE(runInChild(home, ChildUser::Same));
    EXPECT_EQ(home.readFile("saves/old.QVD"), GetParam().old);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"old.QVD"});
}

TEST_P(FailedSavesOverAFile, DISABLED_KeepTheFileThatWasThere)
{
    saveOnAFullDisk(saveCase(GetParam().save), childHome() + "/saves/old.QVD", RoomForTheOldFile);
}

INSTANTIATE_TEST_SUITE_P(Program, FailedSavesOverAFile, ::testing::ValuesIn(OverCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
