#include "ItemProperty.h"

TItemProperty::TItemProperty(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ItemProperty"));
}
