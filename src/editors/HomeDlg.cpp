#include "HomeDlg.h"

THomeDlg::THomeDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HomeDlg"));
}
