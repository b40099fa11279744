// Saves onto a full disk (the file-size limit, which stops root as well):
// each save that makes a new file - the chart, the item file, the trim
// file, an exported set - reports its error box and leaves nothing in the
// folder, no file of the chosen name nor any other. Each save runs in a
// child process (ChildProcess.h), which the limit's signal would end were
// it not ignored by the writer.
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

namespace {

class FailedSaves;

struct SaveCase {
    const char* name;
    // The error box's text; %1 is the full path of the file.
    const char* message;
    // The save, the save dialog answered with path (chart file filter) and
    // the error box with OK (expect queues both).
    std::function<void(FailedSaves&, const std::function<void()>& expect)> save;
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class FailedSaves : public ProgramFixture, public ::testing::WithParamInterface<SaveCase> {
public:
    // The child starts the program itself.
    void SetUp() override {}

    void clickSaveTool() { clickTool("SaveBtn"); }
    TVelmora3& window() { return *w; }
    DialogScript& script() { return script_; }

protected:
    DialogScript script_;
};

const SaveCase SaveCases[] = {
    {"Chart", "ファイル %1 を作成できません",
     [](FailedSaves& f, const std::function<void()>& expect) {
         expect();
         f.clickSaveTool();
     }},
    {"ItemFile", "ファイル %1 を作成できません",
     [](FailedSaves& f, const std::function<void()>& expect) {
         TChartDocument& chart = f.window().Chart;
         chart.NewItem(0, 0, itPose);
         chart.Items.back().Selected = true;
         expect();
         N24Click(chart);
     }},
    {"TrimFile", "指定の場所には保存できません",
     [](FailedSaves&, const std::function<void()>& expect) {
         expect();
         HomeDlg->SaveBtnClick();
     }},
    {"ExportedSet", "ファイル %1 を作成できません",
     [](FailedSaves& f, const std::function<void()>& expect) {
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
    ASSERT_TRUE(enterChildHome());
    start();
    const QString path = childHome() + "/saves/new.QVD";
    const QString message = QString::fromUtf8(GetParam().message).arg(path);
    {
        FileSizeLimit full(4);
        ASSERT_TRUE(full.ok());
        GetParam().save(*this, [&] { script_.expectSaveFile(path).expectMessage("エラー", message, plat::mb::IdOk); });
    }
    EXPECT_TRUE(script_.done());
}

INSTANTIATE_TEST_SUITE_P(Program, FailedSaves, ::testing::ValuesIn(SaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
