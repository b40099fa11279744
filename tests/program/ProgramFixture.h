#pragma once
// Every form of the program, created and connected by the program itself
// (TProgramForms), with the main-window helpers of MainFixture.

#include "MainFixture.h"
#include "program/ProgramForms.h"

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

    std::unique_ptr<TProgramForms> forms;
};
