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
#include "protocol/Cmd.h"
#include "settings/AdDlg.h"
#include "settings/OptDlg.h"
#include "settings/PropoDlg.h"
#include "settings/ZVMDlg.h"
#include "settings/ZVMPrm.h"

template <class T> T* TProgramForms::create()
{
    auto form = std::make_unique<T>();
    T* raw = form.get();
    owned_.push_back({std::move(form), {}, {}});
    return raw;
}

template <class T> T* TProgramForms::create(T*& global)
{
    global = create<T>();
    owned_.back().unpublish = [&global] { global = nullptr; };
    owned_.back().global = [&global]() -> QWidget* { return global; };
    return global;
}

TProgramForms::TProgramForms(const QStringList& args)
{
    auto main = std::make_unique<TVelmora3>(args);
    main_ = main.get();
    owned_.push_back({std::move(main), {}, {}});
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

    // Every form exists: each fills its own hooks, in the order of creation,
    // and is given just the hook groups it fills and the sources it reads.
    // The chart library's forms know no main window; it connects them. The
    // main library's own forms take the main window.
    TVelmora3& m = *main_;
    TFormHooks& editors = m.FormHooks;
    cmd::CmdHooks& packets = cmd::hooks();
    const TChannelLook& look = PrmDlg->Look();
    OptDlg->Connect(m.Forms, PrmDlg);
    HomeDlg->Connect(*PrmDlg);
    PrmDlg->Connect(editors.PoseEditor, m.NewEditorContext(), m.Flows->Hooks);
    m.Connect(*table);
    info->Connect(m);
    m.Connect(*data);
    AdDlg->Connect(packets, m.Forms, &look);
    PropoDlg->Connect(packets);
    ZVMDlg->Connect(&look);
    ZVMPrm->Connect();
    property->Connect(m);
    display->Connect(m);
    CompDlg->Connect(editors.BranchEditor, m.NewEditorContext());
    SetDlg->Connect(editors.SettingEditor, m.NewEditorContext(), m.Forms);
    PortDlg->Connect(editors.ConversionDialog, m.Compiler.Hooks.ConversionTexts, editors.AtExit, *PrmDlg);
    MixDlg->Connect(editors.MixingEditor, m.NewEditorContext(), &look);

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

std::vector<std::function<QWidget*()>> TProgramForms::globals() const
{
    std::vector<std::function<QWidget*()>> v;
    for (const Owned& o : owned_)
        if (o.global) v.push_back(o.global);
    return v;
}
