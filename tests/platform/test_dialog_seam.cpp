#include "DialogScript.h"
#include "platform/DialogSeam.h"

#include <QComboBox>
#include <QDialog>
#include <QMenu>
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
    EXPECT_EQ(script.seen()[1].filter, "Chart (*.[qQ][vV][dD])");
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
