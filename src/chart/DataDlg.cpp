/*
 * Builds the modal data dialog and handles its three buttons. Setup fills the name and control
 * fields either from the chart document (slot -1) or from a table row (slot 0 and up), and OK
 * writes them back to the same place. On OK the name is cut at its first NUL, commas and double
 * quotes become spaces, and it must encode to CP932. The control text counts only as a decimal
 * 0..65535. For a slot, OK sends a header update to the board with the name cut to the header's
 * name size. Setup has to run before each showing so that slot_ and the fields agree.
 */
#include "chart/DataDlg.h"

#include "chart/ChartDocument.h"
#include "chart/SlotTransfer.h"
#include "chart/TableDlg.h"
#include "platform/Cp932.h"
#include "platform/DialogSeam.h"
#include "platform/Numbers.h"
#include "protocol/Cmd.h"
#include "protocol/MotionCommands.h"
#include "protocol/SlotHeaders.h"
#include "protocol/SystemWord.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace {
// The control word typed: a decimal number 0..65535, else nothing.
std::optional<int> controlWord(const QString& text)
{
    // parseInt gives nothing for text that is no number, and a number outside 0..0xFFFF is refused
    // too. So "70000" or "-1" keep the stored word.
    const std::optional<int32_t> value = plat::parseInt(text);
    if (!value || *value < 0 || *value > 0xFFFF) return std::nullopt;
    return *value;
}
} // namespace

TDataDlg::TDataDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DataDlg"));
    setWindowTitle(QStringLiteral("DataDlg"));
    setModal(true);

    Label1 = new QLabel(QStringLiteral("データ名"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("コントロール入力"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    MotName = new QLineEdit(this);
    MotName->setObjectName(QStringLiteral("MotName"));
    CntEdit = new QLineEdit(this);
    CntEdit->setObjectName(QStringLiteral("CntEdit"));
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3 = new QPushButton(QStringLiteral("受信"), this);
    Button3->setObjectName(QStringLiteral("Button3"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(MotName, 0, 1, 1, 2);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(CntEdit, 1, 1);
    grid->addWidget(Button3, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    grid->addLayout(buttons, 2, 0, 1, 3);

    connect(Button1, &QPushButton::clicked, this, [this] { slot::guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { slot::guarded([this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { slot::guarded([this] { Button3Click(); }); });
}

void TDataDlg::Setup(int Slot)
{
    slot_ = Slot;
    // Any negative slot becomes -1, which Button1Click reads as the chart case. With no document
    // set, both fields start empty.
    if (Slot < 0) {
        slot_ = -1;
        MotName->setText(doc_ ? doc_->DataName : QString());
        CntEdit->setText(doc_ ? QString::number(doc_->DataCtrl) : QString());
    } else {
        // Without a table both fields start empty, and OK on untouched fields then sends an empty
        // name to the slot.
        MotName->setText(table_ ? table_->RowText(Slot, TTableDlg::colName) : QString());
        CntEdit->setText(table_ ? table_->RowText(Slot, TTableDlg::colControl) : QString());
    }
}

void TDataDlg::Button1Click()
{
    QString name = MotName->text();
    if (!name.isEmpty()) {
        // The name is cut at an embedded NUL, so "AB\0CD" keeps "AB". Commas and double quotes
        // become spaces, so A,B is stored as A B. The field is rewritten so the user sees the form
        // that is stored.
        const qsizetype nul = name.indexOf(QChar(0));
        if (nul >= 0) name.truncate(nul);
        name.replace(QChar(','), QChar(' '));
        name.replace(QChar('"'), QChar(' '));
        MotName->setText(name);
    }
    QString bad;
    // bad receives the characters that have no CP932 form and is shown in the warning. The early
    // return leaves the dialog open for editing.
    const std::optional<QByteArray> bytes = plat::toCp932(name, &bad);
    if (!bytes) {
        plat::messageBox(this, QStringLiteral("警告"),
                         QStringLiteral("データ名に使えない文字があります: ") + bad,
                         plat::mb::Ok | plat::mb::IconExclamation);
        return;
    }
    // This is worked out once for both cases. For the chart, an invalid word leaves DataCtrl as it
    // was. For a slot, it is passed as -1, the value that keeps the board's word.
    const std::optional<int> control = controlWord(CntEdit->text());
    if (slot_ < 0) {
        if (doc_) {
            doc_->SetDataName(name);
            if (control) doc_->DataCtrl = *control;
        }
    } else {
        // Count and date stay as they are on the board; a failed write
        // leaves the table row as it was.
        cmd::UpdateSlotHeader(slot_, -1, 0, control.value_or(-1), QByteArray(1, '\0'),
                              plat::cutCp932(*bytes, cmd::TSlotHeader::NameSize));
    }
    // Both cases reach accept(), whatever UpdateSlotHeader returned.
    accept();
}

void TDataDlg::Button2Click()
{
    // Cancel turns the transmitter stream off every time, whether or not 受信 was pressed.
    cmd::SetPropoStream(cmd::PropoStreamMode::Off);
    reject();
}

void TDataDlg::Button3Click()
{
    QByteArray reply;
    // When the read fails, CntEdit keeps the text it had.
    if (!cmd::ReadControlInput(reply)) return;
    // The receiver's button word: bytes 1 and 2 of the control input.
    CntEdit->setText(QString::number(cmd::WordAt(reply, 1)));
}
