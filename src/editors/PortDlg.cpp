#include "PortDlg.h"

TPortDlg::TPortDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PortDlg"));
}
