#include "ZVMDlg.h"

TZVMDlg::TZVMDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ZVMDlg"));
}
