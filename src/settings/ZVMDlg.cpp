#include "ZVMDlg.h"

#include "main/BoardFlows.h"
#include "main/MainWindow.h"
#include "platform/DialogSeam.h"

TZVMDlg::TZVMDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ZVMDlg"));
}

void TZVMDlg::Connect(TVelmora3& main)
{
    BoardFlowHooks& flows = main.Flows->Hooks;
    flows.ZvmReadChannelMasks.set(this, [] { return true; });
    flows.ZvmFillList.set(this, [] {});
    flows.ZvmShowModal.set(this, [this] { plat::execModal(this); });
}
