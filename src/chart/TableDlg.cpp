/*
 * Shows one row per board slot and keeps each row filled from an encoded slot header. FormCreate
 * adds every row from an empty header, and SetRow decodes a header and rewrites the five column
 * texts of the row. RowText and appendList read those texts back to build comma-text lists.
 * MotReadBtnClick blanks the rows and then reads the headers from the board one slot after
 * another, while ListViewDblClick rereads one slot and opens the data dialog on it. Row n is slot
 * n throughout, and SetRow, RowText and SelectedRow all rely on that.
 */
#include "chart/TableDlg.h"

#include "chart/DataDlg.h"
#include "chart/FailureText.h"
#include "chart/MessageDialog.h"
#include "chart/SlotTransfer.h"
#include "platform/DialogSeam.h"
#include "protocol/Cmd.h"
#include "protocol/SlotHeaders.h"
#include "protocol/SystemWord.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Every row as high as a row with Japanese text: a name in a CJK font would
// otherwise make the rows taller, and erasing it smaller again.
class OneRowHeight : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Measures the item with a fixed sample text in place of the row's own text, so the height
    // depends only on the font and style and not on the name shown. The width stays the one the
    // base class gives.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        QStyleOptionViewItem sample = option;
        initStyleOption(&sample, index);
        sample.text = QStringLiteral("M80 あ漢ｱg");
        // Marks the sample as having text, so the style counts its line even when the cell itself
        // is empty.
        sample.features |= QStyleOptionViewItem::HasDisplay;
        const QWidget* view = option.widget;
        // Falls back to the application style when the option carries no widget.
        QStyle* style = view ? view->style() : QApplication::style();
        const int height = style->sizeFromContents(QStyle::CT_ItemViewItem, &sample, QSize(), view).height();
        size.setHeight(height);
        return size;
    }
};

} // namespace

TTableDlg::TTableDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TableDlg"));
    setWindowTitle(QStringLiteral("DataTable"));
    setModal(false);

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    MotReadBtn = new QToolButton(ToolBar);
    MotReadBtn->setObjectName(QStringLiteral("MotReadBtn"));
    MotReadBtn->setText(QStringLiteral("読込"));
    MotReadBtn->setToolTip(QStringLiteral("読込"));
    MotDelBtn = new QToolButton(ToolBar);
    MotDelBtn->setObjectName(QStringLiteral("MotDelBtn"));
    MotDelBtn->setText(QStringLiteral("消去"));
    MotDelBtn->setToolTip(QStringLiteral("消去"));
    ToolBar->addWidget(MotReadBtn);
    ToolBar->addWidget(MotDelBtn);

    ListView = new QTreeWidget(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setColumnCount(ColumnCount);
    ListView->setHeaderLabels({QStringLiteral("No"), QStringLiteral("Name"), QStringLiteral("Count"),
                               QStringLiteral("Date"), QStringLiteral("Control")});
    ListView->setRootIsDecorated(false);
    ListView->setItemsExpandable(false);
    // Uniform heights let the view take one row's height for all rows, and the delegate above
    // keeps that height the same whatever the text.
    ListView->setUniformRowHeights(true);
    ListView->setItemDelegate(new OneRowHeight(ListView));
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are dragged onto the canvas to make motion references; the
    // canvas reads the selected row of the source "ListView".
    ListView->setDragEnabled(true);
    ListView->setDragDropMode(QAbstractItemView::DragOnly);
    ListView->header()->setStretchLastSection(false);
    ListView->setColumnWidth(colNo, 48);
    ListView->setColumnWidth(colName, 200);
    ListView->setColumnWidth(colCount, 48);
    ListView->setColumnWidth(colDate, 90);
    ListView->setColumnWidth(colControl, 64);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(ListView);
    resize(480, 400);

    connect(MotReadBtn, &QToolButton::clicked, this, [this] { slot::guarded([this] { MotReadBtnClick(); }); });
    connect(MotDelBtn, &QToolButton::clicked, this, [this] { slot::guarded([this] { MotDelBtnClick(); }); });
    connect(ListView, &QTreeWidget::itemDoubleClicked, this,
            [this] { slot::guarded([this] { ListViewDblClick(); }); });

    // Runs last, so the table holds all its slot rows as soon as it is built.
    FormCreate();
}

void TTableDlg::FormCreate()
{
    // Clearing first makes the appended rows start at index 0, so row index equals slot.
    ListView->clear();
    // Encoded once and decoded again for each row by SetRow.
    const QByteArray empty = cmd::TSlotHeader{}.Encode();
    for (int slot = 0; slot < cmd::SlotCount; ++slot) SetRow(empty, slot, true);
}

void TTableDlg::SetRow(const QByteArray& Header, int Slot, bool Add)
{
    const std::optional<cmd::TSlotHeader> header = cmd::TSlotHeader::Decode(Header);
    // An undecodable header or a slot outside the range leaves the table unchanged.
    if (!cmd::IsSlot(Slot) || !header) return;
    QTreeWidgetItem* row = nullptr;
    // Add appends at the end and not at Slot, so FormCreate's order 0, 1, 2… is what makes row n
    // slot n. Once the table is full, Add acts like a rewrite: after FormCreate, SetRow(h, 3,
    // true) rewrites row 3.
    if (Add && ListView->topLevelItemCount() < cmd::SlotCount) {
        row = new QTreeWidgetItem(ListView);
    } else {
        row = ListView->topLevelItem(Slot);
        if (!row) return;
    }
    row->setText(colNo, cmd::SlotLabel(Slot));
    row->setText(colName, slot::HeaderName(*header));
    row->setText(colCount, QString::number(header->Count));
    row->setText(colDate, header->Date.Text());
    row->setText(colControl, QString::number(header->Control));
}

QString TTableDlg::RowText(int slot, Column column) const
{
    const QTreeWidgetItem* row = cmd::IsSlot(slot) ? ListView->topLevelItem(slot) : nullptr;
    // Empty both for a slot outside the range and for a row that does not exist yet.
    return row ? row->text(column) : QString();
}

int TTableDlg::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = ListView->selectedItems();
    if (selected.isEmpty()) return -1;
    // Single selection makes the first selected item the only one, and its top-level index is its
    // slot.
    return ListView->indexOfTopLevelItem(selected.front());
}

void TTableDlg::appendList(QString& List, int first, int last) const
{
    // Each entry is written as a comma followed by its quoted text, and one leading comma is
    // stripped at the end. Empty List over slots 0..1 gives ",e0,e1" and then "e0,e1"; List "a"
    // gives "a,e0,e1". When first > last nothing is added, but a comma at the front of List is
    // still removed.
    for (int slot = first; slot <= last; ++slot) {
        const QString entry =
            RowText(slot, colNo) + ' ' + RowText(slot, colName) + ' ' + RowText(slot, colDate);
        List += ',';
        List += CommaTextQuote(entry);
    }
    if (List.startsWith(',')) List.remove(0, 1);
}

void TTableDlg::GetMotionList(QString& List) const
{
    appendList(List, 0, cmd::MotionSlotCount - 1);
}

void TTableDlg::GetScenarioList(QString& List) const
{
    appendList(List, cmd::FirstScenarioSlot, cmd::LastScenarioSlot);
}

void TTableDlg::MotReadBtnClick()
{
    BeginBusy();
    // Enabled again on every way out, an exception of the port included.
    struct Busy {
        TTableDlg* table;
        ~Busy() { table->EndBusy(); }
    } busy{this};
    const QByteArray empty = cmd::TSlotHeader{}.Encode();
    // Every row is blanked before any read, so rows that a failed read never reaches show empty
    // and not an older header.
    for (int slot = 0; slot < cmd::SlotCount; ++slot) SetRow(empty, slot, false);
    // No header is read unless the sleep succeeded; a failed sleep leaves all rows blank.
    bool ok = cmd::SetSleep(cmd::SleepMode::GoToSleep);
    if (ok) {
        int slot = 0;
        for (; slot < cmd::SlotCount; ++slot) {
            QByteArray header;
            // Stops at the first failed read, so slot ends as the number of headers read.
            if (!cmd::ReadSlotHeader(uint8_t(slot), header)) break;
            SetRow(header, slot, false);
        }
        // A failed read leaves the board asleep and the remaining rows empty.
        ok = slot == cmd::SlotCount && cmd::SetSleep(cmd::SleepMode::WakeUp);
    }
    // Empty rows after a failure are not empty slots: the status line says so.
    if (!ok) cmd::hooks().showStatus(flowtext::CommFailed);
}

void TTableDlg::MotDelBtnClick()
{
    hooks.motDelBtnClick();
}

void TTableDlg::ListViewDblClick()
{
    const int slot = SelectedRow();
    if (slot < 0) return;
    const auto failed = [] { cmd::hooks().showStatus(flowtext::CommFailed); };
    // Each step that fails shows the failure and stops, skipping the steps after it. A failed
    // read, for example, leaves the stream on and the board asleep.
    if (!cmd::SetSleep(cmd::SleepMode::GoToSleep) || !cmd::SetPropoStream(cmd::PropoStreamMode::On)) return failed();
    QByteArray header;
    if (!cmd::ReadSlotHeader(uint8_t(slot), header)) return failed();
    SetRow(header, slot, false);
    if (!cmd::SetPropoStream(cmd::PropoStreamMode::Off) || !cmd::SetSleep(cmd::SleepMode::WakeUp)) return failed();
    // The bit is turned off before the data dialog runs and on again after it closes; that last
    // result is ignored. Without a data dialog it is only switched off and on.
    if (!cmd::SetSystemBit20(cmd::Bit20Mode::Off)) return failed();
    if (dataDlg_) {
        dataDlg_->Setup(slot);
        plat::execModal(dataDlg_);
    }
    cmd::SetSystemBit20(cmd::Bit20Mode::On);
}

void TTableDlg::BeginBusy()
{
    // EndBusy undoes both in the same order.
    hooks.setMainEnabled(false);
    setEnabled(false);
}

void TTableDlg::EndBusy()
{
    hooks.setMainEnabled(true);
    setEnabled(true);
}
