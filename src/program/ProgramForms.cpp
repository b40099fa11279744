#include "program/ProgramForms.h"

#include "chart/DataDlg.h"
#include "chart/TableDlg.h"
#include "editors/CompDlg.h"
#include "editors/HomeDlg.h"
#include "editors/MixDlg.h"
#include "editors/PortDlg.h"
#include "editors/PrmDlg.h"
#include "editors/SetDlg.h"
#include "main/BoardFlows.h"
#include "main/FormDlg.h"
#include "main/InfoDlg.h"
#include "main/ItemProperty.h"
#include "main/MainWindow.h"
#include "settings/AdDlg.h"
#include "settings/OptDlg.h"
#include "settings/PropoDlg.h"
#include "settings/ZVMDlg.h"
#include "settings/ZVMPrm.h"

template <class T> T* TProgramForms::create()
{
    auto form = std::make_unique<T>();
    T* raw = form.get();
    owned_.push_back({std::move(form), {}});
    return raw;
}

template <class T> T* TProgramForms::create(T*& global)
{
    global = create<T>();
    owned_.back().unpublish = [&global] { global = nullptr; };
    return global;
}

TProgramForms::TProgramForms(const QStringList& args)
{
    auto main = std::make_unique<TVelmora3>(args);
    main_ = main.get();
    owned_.push_back({std::move(main), {}});
    create(OptDlg);
    create(HomeDlg);
    create(PrmDlg);
    auto* table = create<TTableDlg>();
    auto* info = create<TInfoDlg>();
    auto* data = create<TDataDlg>();
    create(AdDlg);
    create(PropoDlg);
    create(ZVMDlg);
    create(ZVMPrm);
    auto* property = create<TItemProperty>();
    auto* display = create<TFormDlg>();
    create(CompDlg);
    create(SetDlg);
    create(PortDlg);
    create(MixDlg);

    // Every form exists: each fills its own hooks, in the order of creation.
    // The chart library's forms know no main window; it connects them.
    TVelmora3& m = *main_;
    OptDlg->Connect(m);
    HomeDlg->Connect(m);
    PrmDlg->Connect(m);
    m.Connect(*table);
    info->Connect(m);
    m.Connect(*data);
    AdDlg->Connect(m);
    PropoDlg->Connect(m);
    ZVMDlg->Connect(m);
    ZVMPrm->Connect(m);
    property->Connect(m);
    display->Connect(m);
    CompDlg->Connect(m);
    SetDlg->Connect(m);
    PortDlg->Connect(m);
    MixDlg->Connect(m);

    // The board dialogs: their buttons in the tool bar in this order.
    m.Flows->Register(HomeDlg->BoardDialog());
    m.Flows->Register(OptDlg->BoardDialog());
    m.Flows->Register(AdDlg->BoardDialog());
    m.Flows->Register(ZVMDlg->BoardDialog());
    m.Flows->Register(PropoDlg->BoardDialog());
}

TProgramForms::~TProgramForms()
{
    // Reverse order of creation: the dialogs go first (the pose editor
    // writes its layout then), the main window last. The channel table
    // wrote PATTERN.ini when the main window accepted its closing.
    while (!owned_.empty()) {
        Owned last = std::move(owned_.back());
        owned_.pop_back();
        last.form.reset();
        if (last.unpublish) last.unpublish();
    }
}

std::vector<QWidget*> TProgramForms::all() const
{
    std::vector<QWidget*> v;
    for (const Owned& o : owned_) v.push_back(o.form.get());
    return v;
}
