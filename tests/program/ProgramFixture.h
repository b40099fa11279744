#pragma once
// Every form of the program, created and connected by the program itself
// (TProgramForms), with the main-window helpers of MainFixture.

#include "DialogScript.h"
#include "MainFixture.h"
#include "editors/PortDlg.h"
#include "program/ProgramForms.h"

#include <QDialog>
#include <memory>

class ProgramFixture : public MainFixture {
protected:
    void createForms(const QStringList& args) override
    {
        forms = std::make_unique<TProgramForms>(args);
        w = forms->mainWindow();
    }
    void destroyForms() override
    {
        forms.reset();
        w = nullptr;
    }

    // Stores the link set "walk" (CH1 FREE) through the channel table, as a
    // user does; true when the table was accepted.
    static bool storeLinkSet()
    {
        DialogScript script;
        script.expectModal([](QDialog*) {
            PortDlg->ListMenu->setEditText("walk");
            PortDlg->Cmb(1)->setEditText("FREE");
            PortDlg->OKBtnClick();
            return PortDlg->result();
        });
        return PortDlg->ExecuteMode(TPortDlg::LinkMode);
    }

    std::unique_ptr<TProgramForms> forms;
};
