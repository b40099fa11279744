#include "OptDlg.h"

TOptDlg::TOptDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OptDlg"));
}
