#include "CompDlg.h"

TCompDlg::TCompDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CompDlg"));
}

void TCompDlg::ShowItem(int index)
{
    ItemIndex = index;
    show();
    raise();
}
