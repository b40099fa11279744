/*
 * Builds the entries of a settings slot list: "OFF", then one entry per slot, joined from the slot
 * table's row fields or given by the slot's label.
 */
#include "settings/MotionChoice.h"

#include "chart/TableDlg.h"
#include "protocol/BoardRecords.h"

QStringList MotionChoiceItems(const TTableDlg* table)
{
    QStringList items{cmd::MotionChoiceOff};
    for (int slot = 0; slot < cmd::SlotCount; ++slot) {
        // The table check runs inside the loop, so with or without a table the list holds the same
        // number of entries.
        if (!table) {
            items << cmd::SlotLabel(slot);
            continue;
        }
        items << table->RowText(slot, TTableDlg::colNo) + QLatin1Char(' ') +
                     table->RowText(slot, TTableDlg::colName) + QLatin1Char(' ') +
                     table->RowText(slot, TTableDlg::colDate);
    }
    return items;
}
