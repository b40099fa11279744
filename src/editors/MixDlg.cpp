#include "MixDlg.h"

TMixDlg::TMixDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MixDlg"));
}

void TMixDlg::ShowMix(int index)
{
    ItemIndex = index;
    show();
    raise();
}
