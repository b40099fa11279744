#include "CompDlg.h"

#include "main/MainWindow.h"

TCompDlg::TCompDlg(QWidget* parent) : TItemEditor(parent)
{
    setObjectName(QStringLiteral("CompDlg"));
}

void TCompDlg::ShowItem(int32_t index) { OpenItem(index); }

void TCompDlg::Connect(TVelmora3& main)
{
    ConnectEditor(main, main.FormHooks.BranchEditor, [this](int32_t index) { ShowItem(index); });
}
