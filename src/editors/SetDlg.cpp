#include "SetDlg.h"

#include "main/MainWindow.h"

TSetDlg::TSetDlg(QWidget* parent) : TItemEditor(parent)
{
    setObjectName(QStringLiteral("SetDlg"));
}

void TSetDlg::ShowItem(int32_t index) { OpenItem(index); }

void TSetDlg::Connect(TVelmora3& main)
{
    ConnectEditor(main, main.FormHooks.SettingEditor, [this](int32_t index) { ShowItem(index); });
}
