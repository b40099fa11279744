#include "AdDlg.h"

#include "main/BoardFlows.h"
#include "main/MainWindow.h"
#include "platform/DialogSeam.h"
#include "protocol/Cmd.h"

TAdDlg::TAdDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AdDlg"));
}

void TAdDlg::Connect(TVelmora3& main)
{
    BoardFlowHooks& flows = main.Flows->Hooks;
    flows.AdLoadFromBoard.set(this, [] { return true; });
    flows.AdShowModal.set(this, [this] { plat::execModal(this); });
    flows.AdStoreToBoard.set(this, [] { return true; });
    cmd::CmdHooks& packets = cmd::hooks();
    packets.adSupplyText.set(this, [](const QString&) {});
    packets.adInputValue.set(this, [](int, int, const QString&) {});
    packets.adShowReference.set(this, [] {});
}
