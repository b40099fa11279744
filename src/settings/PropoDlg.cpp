#include "PropoDlg.h"

TPropoDlg::TPropoDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PropoDlg"));
}
