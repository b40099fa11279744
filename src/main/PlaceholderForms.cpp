/*
 * Gives each dialog its object name and keeps the slot index Setup last received.
 */
#include "PlaceholderForms.h"

TTableDlg::TTableDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TableDlg"));
}

TDataDlg::TDataDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DataDlg"));
}

void TDataDlg::Setup(int index)
{
    // Until the first Setup call, SetupIndex keeps its initial -2, which no caller passes.
    SetupIndex = index;
}
