#pragma once
// The slot table: one row per board slot (M1..M80 for slots 0..79, S1..S5
// for slots 80..84) with the name, count, date and control word of its
// header. It is the program's memory of the board's slots: every header
// read, write or clear refreshes its row, the slot choosers of the board
// flows and the slot lists of the settings dialogs are built from it, and
// its motion rows are dragged onto the canvas to make motion references.
//
// The table is modeless and lives for the whole run. It holds 85 rows from
// its creation on and never loses one.

#include "platform/Hook.h"
#include "protocol/BoardRecords.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

class QTreeWidget;
class QToolBar;
class QToolButton;
class TDataDlg;

class TTableDlg : public QDialog {
    Q_OBJECT
public:
    // Rows 0..79 are the motion rows, the ones dragged onto the canvas.
    static constexpr int MotionSlotCount = cmd::MotionSlotCount;

    // Columns of ListView.
    enum Column { colNo = 0, colName, colCount, colDate, colControl, ColumnCount };

    explicit TTableDlg(QWidget* parent = nullptr);

    // What the table needs of the main window; each does nothing while unset.
    struct Hooks {
        // TVelmora3.MotDelBtnClick: the erase flow.
        plat::Hook<void()> motDelBtnClick;
        // Enables or disables the main window (BeginBusy / EndBusy).
        plat::Hook<void(bool enabled)> setMainEnabled;
    } hooks;

    // The data dialog that a double-click on a row opens (created after the
    // table at start-up).
    void SetDataDlg(TDataDlg* dialog) { dataDlg_ = dialog; }

    QToolBar* ToolBar = nullptr;
    QToolButton* MotReadBtn = nullptr;
    QToolButton* MotDelBtn = nullptr;
    QTreeWidget* ListView = nullptr;

    // 85 rows from the empty header (cmd::TSlotHeader{}: count 0, no date,
    // control 65535, empty name).
    void FormCreate();
    // Formats a header (42 bytes, or 43 with its check byte) into the row of
    // Slot; Add appends it as a new row while the table is being filled.
    // A shorter header or a slot outside 0..84 changes nothing.
    void SetRow(const QByteArray& Header, int Slot, bool Add);

    // Appends the entries of rows 0..79 (GetMotionList) or 80..84
    // (GetScenarioList) to List as comma text: each entry is the row's No,
    // Name and Date joined by blanks, in double quotes with inner quotes
    // doubled. A comma standing first in List is removed.
    void GetMotionList(QString& List) const;
    void GetScenarioList(QString& List) const;

    // The texts of one row (empty for a slot outside 0..84).
    QString RowText(int slot, Column column) const;
    // The selected row, -1 when none.
    int SelectedRow() const;

    // Reads all 85 headers from the board.
    void MotReadBtnClick();
    // Runs the main window's erase flow.
    void MotDelBtnClick();
    // Reads the selected slot's header and edits it in the data dialog.
    void ListViewDblClick();
    // Both end at a failed board command with "通信失敗" on the status line
    // (the protocol's status hook).

    // Disable / enable the main window and the table.
    void BeginBusy();
    void EndBusy();

private:
    void appendList(QString& List, int first, int last) const;
    TDataDlg* dataDlg_ = nullptr;
};
