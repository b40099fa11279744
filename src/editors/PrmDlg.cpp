#include "PrmDlg.h"

TPrmDlg::TPrmDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrmDlg"));
}

void TPrmDlg::ShowPose(int index)
{
    ItemIndex = index;
    show();
    raise();
}
