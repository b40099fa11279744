#include "SetDlg.h"

TSetDlg::TSetDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SetDlg"));
}

void TSetDlg::ShowItem(int index)
{
    ItemIndex = index;
    show();
    raise();
}
