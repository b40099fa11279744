#pragma once
// The program's 17 forms, created once in their fixed order and destroyed in
// the reverse order when the program ends. The main window comes first: its
// creation reads the settings and opens the port before any dialog exists,
// and the others find it through Velmora3.

#include "main/Forms.h"

#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

class TProgramForms {
public:
    // args: the command-line arguments after the program name.
    explicit TProgramForms(const QStringList& args = {});
    ~TProgramForms();
    TProgramForms(const TProgramForms&) = delete;
    TProgramForms& operator=(const TProgramForms&) = delete;

    TVelmora3* mainWindow() const { return main_; }
    const TForms& forms() const { return forms_; }
    // Every form in creation order.
    std::vector<QWidget*> all() const;

private:
    template <class T> T* create();

    std::vector<std::unique_ptr<QWidget>> owned_;
    TVelmora3* main_ = nullptr;
    TForms forms_;
};
