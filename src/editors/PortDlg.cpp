#include "PortDlg.h"

#include "main/BoardFlows.h"
#include "main/MainWindow.h"
#include "platform/DialogSeam.h"

TPortDlg::TPortDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PortDlg"));
}

void TPortDlg::Connect(TVelmora3& main)
{
    main.FormHooks.ConversionDialog.set(this, [this] { return plat::execModal(this) == QDialog::Accepted; });
    main.Compiler.Hooks.ConversionTexts.set(this, [] { return QStringList{}; });
}
