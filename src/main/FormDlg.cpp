#include "FormDlg.h"

TFormDlg::TFormDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormDlg"));
}
