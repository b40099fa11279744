#include "ProgramForms.h"

#include "editors/CompDlg.h"
#include "editors/HomeDlg.h"
#include "editors/MixDlg.h"
#include "editors/PortDlg.h"
#include "editors/PrmDlg.h"
#include "editors/SetDlg.h"
#include "main/FormDlg.h"
#include "main/InfoDlg.h"
#include "main/ItemProperty.h"
#include "main/MainWindow.h"
#include "chart/DataDlg.h"
#include "chart/TableDlg.h"
#include "settings/AdDlg.h"
#include "settings/OptDlg.h"
#include "settings/PropoDlg.h"
#include "settings/ZVMDlg.h"
#include "settings/ZVMPrm.h"

template <class T> T* TProgramForms::create()
{
    auto form = std::make_unique<T>();
    T* raw = form.get();
    owned_.push_back(std::move(form));
    return raw;
}

TProgramForms::TProgramForms(const QStringList& args)
{
    auto main = std::make_unique<TVelmora3>(args);
    main_ = main.get();
    owned_.push_back(std::move(main));
    // Each pointer is published as soon as its form exists: a form created
    // later may look up one created before it.
    TForms& f = main_->Forms;
    f.OptDlg = create<TOptDlg>();
    f.HomeDlg = create<THomeDlg>();
    f.PrmDlg = create<TPrmDlg>();
    f.TableDlg = create<TTableDlg>();
    f.InfoDlg = create<TInfoDlg>();
    f.DataDlg = create<TDataDlg>();
    f.AdDlg = create<TAdDlg>();
    f.PropoDlg = create<TPropoDlg>();
    f.ZVMDlg = create<TZVMDlg>();
    f.ZVMPrm = create<TZVMPrm>();
    f.ItemProperty = create<TItemProperty>();
    f.FormDlg = create<TFormDlg>();
    f.CompDlg = create<TCompDlg>();
    f.SetDlg = create<TSetDlg>();
    f.PortDlg = create<TPortDlg>();
    f.MixDlg = create<TMixDlg>();
    f.TableDlg->SetDataDlg(f.DataDlg);
    f.TableDlg->hooks.setMainEnabled = [main = main_](bool enabled) { main->setEnabled(enabled); };
    f.DataDlg->SetTable(f.TableDlg);
    f.DataDlg->SetDocument(&main_->Chart);
    main_->TableCreated();
    forms_ = f;
}

TProgramForms::~TProgramForms()
{
    // Reverse order of creation: the dialogs go first (the pose editor and
    // the channel table write their files then), the main window last.
    while (!owned_.empty()) owned_.pop_back();
}

std::vector<QWidget*> TProgramForms::all() const
{
    std::vector<QWidget*> v;
    for (const auto& w : owned_) v.push_back(w.get());
    return v;
}
