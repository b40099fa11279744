#include "AdDlg.h"

TAdDlg::TAdDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AdDlg"));
}
