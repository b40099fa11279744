#include "OptDlg.h"

#include "main/BoardFlows.h"
#include "main/MainWindow.h"
#include "platform/DialogSeam.h"

TOptDlg::TOptDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OptDlg"));
}

void TOptDlg::Connect(TVelmora3& main)
{
    BoardFlowHooks& flows = main.Flows->Hooks;
    flows.OptLoadFromBoard.set(this, [] { return true; });
    flows.OptShowModal.set(this, [this] { plat::execModal(this); });
}
