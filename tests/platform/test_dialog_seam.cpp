#include "DialogScript.h"
#include "platform/DialogSeam.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

using namespace plat;

TEST(DialogSeam, ScriptAnswersInOrderAndRecordsRequests)
{
    DialogScript script;
    script.expectMessage("確認", "終了しますか", mb::IdYes).expectSaveFile("/tmp/a.qvd");
    EXPECT_EQ(messageBox(nullptr, "確認", "終了しますか", mb::YesNo | mb::IconQuestion), mb::IdYes);
    EXPECT_EQ(getSaveFileName(nullptr, "保存", "", anyCaseFilter("Chart", "qvd")), "/tmp/a.qvd");
    EXPECT_TRUE(script.done());
    ASSERT_EQ(script.seen().size(), 2u);
    EXPECT_EQ(script.seen()[0].flags, mb::YesNo | mb::IconQuestion);
    EXPECT_EQ(script.seen()[1].filter, "Chart (*.qvd)");
}

TEST(DialogSeam, ModalHandlerWorksTheDialog)
{
    DialogScript script;
    QDialog dialog;
    auto* combo = new QComboBox(&dialog);
    combo->setObjectName("List");
    combo->addItems({"M1", "M2", "M3"});
    script.expectModal([](QDialog* d) {
        d->findChild<QComboBox*>("List")->setCurrentIndex(2);
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(execModal(&dialog), QDialog::Accepted);
    EXPECT_EQ(combo->currentIndex(), 2);
}

TEST(DialogSeam, UnexpectedDialogFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(
        {
            DialogScript script;
            messageBox(nullptr, "警告", "x", mb::Ok);
        },
        "unexpected message box");
    EXPECT_NONFATAL_FAILURE({ DialogScript script; script.expectOpenFile("/x"); }, "was never shown");
    EXPECT_NONFATAL_FAILURE(
        {
            DialogScript script;
            script.expectColor(Qt::red);
            messageBox(nullptr, "警告", "x", mb::Ok);
        },
        "expected colour dialog");
}

TEST(DialogSeam, FileDialogsStartInTheFolderUsedLast)
{
    forgetFileDialogFolder();
    DialogScript script;
    script.expectOpenFile("/data/charts/walk.qvd")
        .expectSaveFile("")
        .expectSaveFile("/data/saved/run.QVD")
        .expectOpenFile("")
        .expectOpenFile("")
        .expectOpenFile("");
    const QString filter = anyCaseFilter("QVDファイル", "QVD");
    EXPECT_EQ(getOpenFileName(nullptr, "開く", "", filter), "/data/charts/walk.qvd");
    EXPECT_EQ(getSaveFileName(nullptr, "名前を付けて保存", "", filter), "");
    EXPECT_EQ(getSaveFileName(nullptr, "名前を付けて保存", "", filter), "/data/saved/run.QVD");
    getOpenFileName(nullptr, "開く", "", filter);
    getOpenFileName(nullptr, "開く", "trim.qvd", filter);
    getOpenFileName(nullptr, "開く", "/elsewhere", filter);
    EXPECT_TRUE(script.done());
    const auto& seen = script.seen();
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].directory, "") << "nothing chosen yet: where Qt starts";
    EXPECT_EQ(seen[1].directory, "/data/charts");
    EXPECT_EQ(seen[2].directory, "/data/charts") << "a cancelled dialog changes nothing";
    EXPECT_EQ(seen[3].directory, "/data/saved");
    EXPECT_EQ(seen[4].directory, "/data/saved/trim.qvd");
    EXPECT_EQ(seen[5].directory, "/elsewhere");
    EXPECT_EQ(seen[0].filter, "QVDファイル (*.qvd)");
    forgetFileDialogFolder();
}

TEST(DialogSeam, FileDialogFilterMatchesAnyLetterCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"a.qvd", "b.QVD", "c.Qvd", "d.txt", "e.qvdx"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QFileDialog dialog;
    setupFileDialog(dialog, DialogKind::OpenFile, "開く", dir.path(),
                    anyCaseFilter("QVDファイル", "QVD") + ";;全てのファイルを表示する (*)");
    EXPECT_EQ(dialog.nameFilters().first(), "QVDファイル (*.qvd)");
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    dialog.show();
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    const QModelIndex root = model->index(dir.path());
    // Entries the filter refuses are hidden, or listed greyed out.
    const int rows = model->nameFilterDisables() ? 5 : 3;
    const QDeadlineTimer deadline(10000);
    while (model->rowCount(root) < rows && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QStringList shown;
    for (int r = 0; r < model->rowCount(root); ++r) {
        const QModelIndex i = model->index(r, 0, root);
        if (model->flags(i) & Qt::ItemIsEnabled) shown << model->fileName(i);
    }
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"a.qvd", "b.QVD", "c.Qvd"}));
    dialog.hide();
}
