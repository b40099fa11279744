#include "PrmDlg.h"

#include "main/BoardFlows.h"
#include "main/MainWindow.h"

TPrmDlg::TPrmDlg(QWidget* parent) : TItemEditor(parent)
{
    setObjectName(QStringLiteral("PrmDlg"));
}

void TPrmDlg::ShowPose(int32_t index) { OpenItem(index); }

void TPrmDlg::Connect(TVelmora3& main)
{
    ConnectEditor(main, main.FormHooks.PoseEditor, [this](int32_t index) { ShowPose(index); });
    // The board actions come with the editor's controls; until then the
    // home and trim-position buttons do nothing.
    BoardFlowHooks& flows = main.Flows->Hooks;
    flows.PrmHomeAction.set(this, [](QObject*) {});
    flows.PrmTrimAction.set(this, [](QObject*) {});
}
