#include "ZVMPrm.h"

TZVMPrm::TZVMPrm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ZVMPrm"));
}

void TZVMPrm::Connect(TVelmora3&) {}
