/*
 * The item property dialog. It fills three edits from one chart item, runs modally, and writes the
 * edits back into that item. EditItem is the usual entry point: ShowItem checks the index and
 * fills the edits, the dialog runs, and ApplyItem parses and stores the edits unless the dialog
 * was rejected. Invalid input shows an error box through MsgBox and makes the call return false.
 */
#include "ItemProperty.h"

#include "chart/ChartDocument.h"
#include "chart/MessageDialog.h"
#include "main/MainWindow.h"
#include "platform/Cp932.h"
#include "platform/DialogSeam.h"
#include "platform/Numbers.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QLabel* label(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// The decimal value of edit, or the error box and nullopt.
std::optional<int32_t> integerOf(const QLineEdit* edit)
{
    const auto v = plat::parseInt(edit->text());
    // plat::parseInt returns nullopt for text it cannot read as an integer. The box then quotes
    // the text exactly as typed.
    if (!v) MsgBox(mkError, mbsOk, 0, 0, QStringLiteral("'%1' は整数ではありません").arg(edit->text()));
    return v;
}

} // namespace

TItemProperty::TItemProperty(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ItemProperty"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    WidthEdit = new QLineEdit(this);
    WidthEdit->setObjectName(QStringLiteral("WidthEdit"));
    HeightEdit = new QLineEdit(this);
    HeightEdit->setObjectName(QStringLiteral("HeightEdit"));
    // The default button, so Enter in any edit accepts the dialog.
    Button1 = new QPushButton(QStringLiteral("更新"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("自動"), this);
    Button2->setObjectName(QStringLiteral("Button2"));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(2);
    grid->addWidget(label(this, QStringLiteral("名前")), 0, 0);
    grid->addWidget(NameEdit, 0, 1, 1, 3);
    grid->addWidget(label(this, QStringLiteral("横幅")), 1, 0);
    grid->addWidget(WidthEdit, 1, 1);
    grid->addWidget(label(this, QStringLiteral("高さ")), 1, 2);
    grid->addWidget(HeightEdit, 1, 3);
    grid->addWidget(Button2, 2, 1);
    grid->addWidget(Button1, 2, 3);
    // A fixed dialog of about 202 x 81 client pixels (the layout may need
    // a little more for the platform's fonts).
    resize(202, 81);
    // The dialog is at least 202 x 81, larger only if the layout's size hint needs more. It cannot
    // be resized after this.
    setFixedSize(sizeHint().expandedTo(QSize(202, 81)));

    // Only this button accepts. Escape or the close box reject, and then EditItem stores nothing.
    connect(Button1, &QPushButton::clicked, this, [this] { accept(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

bool TItemProperty::ShowItem(const TChartDocument& chart, int32_t index)
{
    // The index is checked before the dialog moves or any edit changes, so a bad index leaves the
    // dialog as it was.
    if (index < 0 || size_t(index) >= chart.Items.size()) return false;
    const TChartItem& item = chart.Items[size_t(index)];
    move(QCursor::pos() - QPoint(20, 20));
    ItemNo = index;
    setWindowTitle(item.Name);
    NameEdit->setText(item.Name);
    WidthEdit->setText(plat::intToStr(item.Width));
    HeightEdit->setText(plat::intToStr(item.Height));
    return true;
}

void TItemProperty::Button2Click()
{
    const QFontMetrics fm(font());
    // Measured with the dialog's font plus a 2-pixel margin. For example, a name 60 pixels wide in
    // a font 14 pixels high gives 62 and 16. The result only goes into the edits; it is stored
    // when the dialog is accepted.
    WidthEdit->setText(plat::intToStr(fm.horizontalAdvance(NameEdit->text()) + 2));
    HeightEdit->setText(plat::intToStr(fm.height() + 2));
}

bool TItemProperty::ApplyItem(TChartDocument& chart, int32_t index)
{
    if (index < 0 || size_t(index) >= chart.Items.size()) return false;
    TChartItem& item = chart.Items[size_t(index)];
    const QString name = NameEdit->text();
    QString bad;
    // toCp932 reports the first character it cannot encode in bad. The check comes before any
    // store, so a rejected name leaves the item untouched.
    if (!plat::toCp932(name, &bad)) {
        MsgBox(mkError, mbsOk, 0, 0, QStringLiteral("'%1' はファイルに保存できない文字です").arg(bad));
        return false;
    }
    item.Name = name;
    // Stores happen in sequence. A bad width returns after the new name is already in the item,
    // and a bad height returns after both name and width are in.
    const auto w = integerOf(WidthEdit);
    if (!w) return false;
    item.Width = *w;
    const auto h = integerOf(HeightEdit);
    if (!h) return false;
    item.Height = *h;
    return true;
}

bool TItemProperty::EditItem(TChartDocument& chart, int32_t index)
{
    if (!ShowItem(chart, index)) return false;
    // Rejected (Escape or the close box) returns before any store. Any other result goes on to
    // ApplyItem.
    if (plat::execModal(this) == QDialog::Rejected) return false;
    return ApplyItem(chart, index);
}

void TItemProperty::Connect(TVelmora3& main) { main.Publish(&TMainForms::ItemProperty, *this); }
