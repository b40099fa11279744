#include "ZVMPrm.h"

TZVMPrm::TZVMPrm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ZVMPrm"));
}
