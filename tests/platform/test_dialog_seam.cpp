/*
 * Tests for the seam that sends message boxes, file and colour dialogs and modal runs through one
 * replaceable handler. A DialogScript answers queued expectations in order, records each request's
 * flags, filter and folder in seen(), and reports an unexpected dialog, a dialog of the wrong kind
 * or an expectation left unused as a non-fatal gtest failure. File dialogs share a remembered last
 * folder, so tests that touch it call forgetFileDialogFolder before and after. The last test
 * removes the handler to drive Qt's real save dialog.
 */
#include "DialogScript.h"
#include "platform/DialogSeam.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QListView>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

using namespace plat;

TEST(DialogSeam, ScriptAnswersInOrderAndRecordsRequests)
{
    DialogScript script;
    // Expectations chain and are used up in the order they were queued, each giving the answer its
    // dialog call returns.
    script.expectMessage("確認", "終了しますか", mb::IdYes).expectSaveFile("/tmp/a.qvd");
    EXPECT_EQ(messageBox(nullptr, "確認", "終了しますか", mb::YesNo | mb::IconQuestion), mb::IdYes);
    // anyCaseFilter builds the visible filter text recorded in seen(), here "Chart (*.qvd)".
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
    // The handler gets the dialog itself and can change its widgets, and its return value becomes
    // execModal's result.
    script.expectModal([](QDialog* d) {
        d->findChild<QComboBox*>("List")->setCurrentIndex(2);
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(execModal(&dialog), QDialog::Accepted);
    EXPECT_EQ(combo->currentIndex(), 2);
}

TEST(DialogSeam, UnexpectedDialogFailsTheTest)
{
    // EXPECT_NONFATAL_FAILURE statements may not use local non-static variables, so each script is
    // declared inside its own block.
    EXPECT_NONFATAL_FAILURE(
        {
            DialogScript script;
            messageBox(nullptr, "警告", "x", mb::Ok);
        },
        "unexpected message box");
    // With nothing shown, the failure can only come when the script is destroyed at the end of the
    // block.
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
    // The remembered folder outlives a single DialogScript, so it is cleared to keep earlier tests
    // from changing the start folder.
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
    // Tracing the calls: choosing /data/charts/walk.qvd makes /data/charts the start, the
    // cancelled save keeps it, saving /data/saved/run.QVD moves it to /data/saved, the cancelled
    // open keeps that, the relative "trim.qvd" is joined to it, and the absolute "/elsewhere" is
    // used unchanged.
    EXPECT_EQ(seen[0].directory, "") << "nothing chosen yet: where Qt starts";
    EXPECT_EQ(seen[1].directory, "/data/charts");
    EXPECT_EQ(seen[2].directory, "/data/charts") << "a cancelled dialog changes nothing";
    EXPECT_EQ(seen[3].directory, "/data/saved");
    EXPECT_EQ(seen[4].directory, "/data/saved/trim.qvd");
    EXPECT_EQ(seen[5].directory, "/elsewhere");
    // The extension is written in lower case in the visible pattern, even though "QVD" was passed.
    EXPECT_EQ(seen[0].filter, "QVDファイル (*.qvd)");
    forgetFileDialogFolder();
}

TEST(DialogSeam, FileDialogFilterMatchesAnyLetterCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Three names end in qvd in some letter case, while d.txt and e.qvdx must be refused.
    for (const char* name : {"a.qvd", "b.QVD", "c.Qvd", "d.txt", "e.qvdx"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QFileDialog dialog;
    setupFileDialog(dialog, DialogKind::OpenFile, "開く", dir.path(),
                    anyCaseFilter("QVDファイル", "QVD") + ";;全てのファイルを表示する (*)");
    EXPECT_EQ(dialog.nameFilters().first(), "QVDファイル (*.qvd)");
    // The Qt widget dialog is forced, which is what lets the test find its QFileSystemModel below.
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    dialog.show();
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    const QModelIndex root = model->index(dir.path());
    // Entries the filter refuses are hidden, or listed greyed out.
    const int rows = model->nameFilterDisables() ? 5 : 3;
    const QDeadlineTimer deadline(10000);
    // QFileSystemModel fills in rows asynchronously, so events are processed until the expected
    // rows appear or ten seconds pass.
    while (model->rowCount(root) < rows && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QStringList shown;
    for (int r = 0; r < model->rowCount(root); ++r) {
        const QModelIndex i = model->index(r, 0, root);
        // Counting only enabled rows gives the same answer whether refused files are hidden or
        // greyed out.
        if (model->flags(i) & Qt::ItemIsEnabled) shown << model->fileName(i);
    }
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"a.qvd", "b.QVD", "c.Qvd"}));
    dialog.hide();
}

TEST(DialogSeam, SaveDialogReportsTheChosenFilter)
{
    const QString filter = anyCaseFilter("QVDファイル", "QVD") + ";;全てのファイルを表示する (*)";
    struct Case {
        const char* chosen;
        int scripted;
        int reported; // what FilterIndex holds afterwards (it starts at 7)
    } cases[] = {
        {"/data/motion.txt", 1, 1},
        {"/data/motion.txt", 2, 2},
        {"", 2, 7}, // cancelled: left alone
    };
    for (const Case& c : cases) {
        DialogScript script;
        script.expectSaveFile(c.chosen, c.scripted);
        // Starting at 7, outside the range of the two filters, shows whether the call wrote the
        // index at all.
        int index = 7;
        EXPECT_EQ(getSaveFileName(nullptr, "名前を付けて保存", "", filter, &index), c.chosen);
        EXPECT_EQ(index, c.reported) << c.chosen << " with filter " << c.scripted;
    }
    // Without a place for it the index is not asked for.
    DialogScript script;
    // Without an index pointer, a scripted filter choice is accepted and simply not reported.
    script.expectSaveFile("/data/a.QVD", 2);
    EXPECT_EQ(getSaveFileName(nullptr, "名前を付けて保存", "", filter), "/data/a.QVD");
    // A script choosing a filter the dialog does not have is a mistake.
    EXPECT_NONFATAL_FAILURE(
        {
            DialogScript bad;
            bad.expectSaveFile("/data/a", 3);
            getSaveFileName(nullptr, "名前を付けて保存", "", filter);
        },
        "filter 3 chosen");
    forgetFileDialogFolder();
}

// Qt's own save dialog, worked as a user does: the filter chosen in it is
// the one reported.
TEST(DialogSeam, RealSaveDialogReportsTheFilterChosenInIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString filter = anyCaseFilter("QVDファイル", "QVD") + ";;全てのファイルを表示する (*)";
    struct Restore {
        // setDialogHandler returns the previous handler; passing nullptr lets Qt's real dialog
        // run, and the destructor restores the script even when an ASSERT returns early.
        DialogHandler scripted = setDialogHandler(nullptr);
        ~Restore() { setDialogHandler(std::move(scripted)); }
    } restore;
    for (int chosen : {1, 2}) {
        const QString path = dir.filePath(QStringLiteral("motion.txt"));
        bool worked = false;
        // Waits for the dialog, which getSaveFileName opens and runs.
        QTimer poll;
        // getSaveFileName blocks in the dialog's modal loop, so a 10 ms timer running inside that
        // loop looks for the visible QFileDialog and works it.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QFileDialog* dialog = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
            if (!dialog) return;
            poll.stop();
            if (!dialog->isModal()) {
                ADD_FAILURE() << "the save dialog is not modal";
                dialog->reject();
                return;
            }
            const QStringList filters = dialog->nameFilters();
            EXPECT_EQ(dialog->selectedNameFilter(), filters.value(0)) << "opens with the first filter";
            // nameFilters() is indexed from 0, while the reported filter index counts from 1.
            dialog->selectNameFilter(filters.value(chosen - 1));
            dialog->selectFile(path);
            worked = true;
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, as its save button does
        });
        poll.start(10);
        int index = 0;
        const QString name = getSaveFileName(nullptr, "名前を付けて保存", dir.path(), filter, &index);
        EXPECT_TRUE(worked) << "the dialog did not open";
        EXPECT_EQ(QFileInfo(name).fileName(), "motion.txt");
        // The index written back is the 1-based position of the filter picked in the real dialog.
        EXPECT_EQ(index, chosen);
    }
    forgetFileDialogFolder();
}
