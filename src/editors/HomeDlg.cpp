#include "HomeDlg.h"

#include "main/BoardFlows.h"
#include "main/MainWindow.h"
#include "platform/DialogSeam.h"

THomeDlg::THomeDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HomeDlg"));
}

void THomeDlg::Connect(TVelmora3& main)
{
    BoardFlowHooks& flows = main.Flows->Hooks;
    flows.HomeSetTrimRanges.set(this, [](const QByteArray&) {});
    flows.HomeSetTrimData.set(this, [this](const QByteArray& trims) { trims_ = trims; });
    flows.HomeGetTrimData.set(this, [this] { return trims_; });
    flows.HomeShowModal.set(this, [this] { plat::execModal(this); });
}
