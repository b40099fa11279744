#pragma once
// The program's forms. Every form is created once at start-up, in the order
// of the fields below, and lives until the program ends; the others reach
// each other through the main window's global instance: Velmora3->Forms.PrmDlg.
//
// The pointers and Velmora3 are header-only, so a form of another library can
// read them without linking the main window's library.

class TVelmora3;
class TOptDlg;
class THomeDlg;
class TPrmDlg;
class TTableDlg;
class TInfoDlg;
class TDataDlg;
class TAdDlg;
class TPropoDlg;
class TZVMDlg;
class TZVMPrm;
class TItemProperty;
class TFormDlg;
class TCompDlg;
class TSetDlg;
class TPortDlg;
class TMixDlg;

struct TForms {
    TOptDlg* OptDlg = nullptr;
    THomeDlg* HomeDlg = nullptr;
    TPrmDlg* PrmDlg = nullptr;
    TTableDlg* TableDlg = nullptr;
    TInfoDlg* InfoDlg = nullptr;
    TDataDlg* DataDlg = nullptr;
    TAdDlg* AdDlg = nullptr;
    TPropoDlg* PropoDlg = nullptr;
    TZVMDlg* ZVMDlg = nullptr;
    TZVMPrm* ZVMPrm = nullptr;
    TItemProperty* ItemProperty = nullptr;
    TFormDlg* FormDlg = nullptr;
    TCompDlg* CompDlg = nullptr;
    TSetDlg* SetDlg = nullptr;
    TPortDlg* PortDlg = nullptr;
    TMixDlg* MixDlg = nullptr;
};

// The main window, while it exists.
inline TVelmora3* Velmora3 = nullptr;
