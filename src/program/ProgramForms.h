#pragma once
// The program's 17 forms, created once in their fixed order and destroyed in
// the reverse order when the program ends. The main window comes first: its
// creation reads the settings and opens the port before any dialog exists,
// and the others find it through Velmora3. The forms of the editor and
// settings libraries are published in their globals (PrmDlg, OptDlg ...) as
// soon as they exist and until they are destroyed. Once all exist, each
// form connects its own hooks, in the same order (Connect), given only the
// hook groups it fills and the sources it reads.
//
// This is the only place that knows every form.

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class TVelmora3;

class TProgramForms {
public:
    // args: the command-line arguments after the program name.
    explicit TProgramForms(const QStringList& args = {});
    ~TProgramForms();
    TProgramForms(const TProgramForms&) = delete;
    TProgramForms& operator=(const TProgramForms&) = delete;

    TVelmora3* mainWindow() const { return main_; }
    // Every form in creation order.
    std::vector<QWidget*> all() const;

private:
    struct Owned {
        std::unique_ptr<QWidget> form;
        // Clears the form's global after the form is gone.
        std::function<void()> unpublish;
    };
    template <class T> T* create();
    template <class T> T* create(T*& global);

    std::vector<Owned> owned_;
    TVelmora3* main_ = nullptr;
};
