#pragma once
// How the main window reaches the other forms. Its own forms and the chart
// library's (the slot table, the data dialog, the information box, the item
// property and display settings dialogs) by pointer: TMainForms, filled as
// each of them is connected. The forms of the editor and settings libraries,
// which the main window's library cannot see, through hooks that each of
// them fills in its Connect: the item editors and the conversion dialog here
// (TFormHooks), the pose editor's actions in the board flows' hooks
// (BoardFlowHooks, main/BoardFlowHooks.h), the displays of the status
// packets in cmd::hooks(). The board dialogs describe themselves
// (main/BoardDialog.h) and the program registers them with the board flows.

#include "chart/ChartDocument.h"
#include "platform/Hook.h"

#include <cstdint>

class TDataDlg;
class TFormDlg;
class TInfoDlg;
class TItemProperty;
class TTableDlg;

struct TMainForms {
    TTableDlg* TableDlg = nullptr;
    TInfoDlg* InfoDlg = nullptr;
    TDataDlg* DataDlg = nullptr;
    TItemProperty* ItemProperty = nullptr;
    TFormDlg* FormDlg = nullptr;
};

// One modeless item editor as the main window sees it.
struct TItemEditorHooks {
    // Opens the editor on item index of the chart, shown without waiting
    // (the double-click on an item of the editor's type).
    plat::Hook<void(int32_t index)> Show;
    // Hides it (every activation of the main window).
    plat::Hook<void()> Hide;
};

struct TFormHooks {
    TItemEditorHooks PoseEditor;     // TPrmDlg, items of type itPose
    TItemEditorHooks SettingEditor;  // TSetDlg, itSetting
    TItemEditorHooks BranchEditor;   // TCompDlg, itBranch
    TItemEditorHooks MixingEditor;   // TMixDlg, itMixing
    // The channel table dialog in conversion mode (the popup's "変換"),
    // modal: true when it was closed with OK; the main window then converts
    // the selected items with the compiler's ConversionTexts.
    plat::Hook<bool()> ConversionDialog;
    // The window accepted its closing and wrote its settings: the program
    // ends (the channel table dialog writes its named sets).
    plat::Hook<void()> AtExit;

    // The editor of items of this type; null for a type without one.
    TItemEditorHooks* EditorOf(TItemType type)
    {
        switch (type) {
        case itPose: return &PoseEditor;
        case itSetting: return &SettingEditor;
        case itBranch: return &BranchEditor;
        case itMixing: return &MixingEditor;
        default: return nullptr;
        }
    }
};
