#include "PropoDlg.h"

#include "main/BoardFlows.h"
#include "main/MainWindow.h"
#include "platform/DialogSeam.h"
#include "protocol/Cmd.h"

TPropoDlg::TPropoDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PropoDlg"));
}

void TPropoDlg::Connect(TVelmora3& main)
{
    BoardFlowHooks& flows = main.Flows->Hooks;
    flows.PropoLoadFromBoard.set(this, [] { return true; });
    flows.PropoShowValues.set(this, [] {});
    flows.PropoShowModal.set(this, [this] { plat::execModal(this); });
    flows.PropoStoreToBoard.set(this, [] { return true; });
    cmd::hooks().propoValues.set(this, [](int, const std::array<int, 4>&) {});
}
