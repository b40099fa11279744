#include "MixDlg.h"

#include "main/MainWindow.h"

TMixDlg::TMixDlg(QWidget* parent) : TItemEditor(parent)
{
    setObjectName(QStringLiteral("MixDlg"));
}

void TMixDlg::ShowMix(int32_t index) { OpenItem(index); }

void TMixDlg::Connect(TVelmora3& main)
{
    ConnectEditor(main, main.FormHooks.MixingEditor, [this](int32_t index) { ShowMix(index); });
}
