#pragma once
// The program's 17 forms (and any board dialog added after them), created
// once in their fixed order and destroyed in the reverse order when the
// program ends. The main window comes first: its creation reads the
// settings and opens the port before any dialog exists, and the others find
// it through Velmora3. The forms of the editor and settings libraries are
// published in their globals (PrmDlg, OptDlg ...) as soon as they exist and
// until they are destroyed. Once all exist, each form connects its own
// hooks, in the same order (Connect), given only the hook groups it fills
// and the sources it reads; then the board dialogs are registered with the
// board flows, their buttons in the order of registration.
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
    // The globals the forms are published in (OptDlg, PrmDlg ...), in
    // creation order, each as a read of its present value: a read still
    // works once the forms are gone (and gives null then).
    std::vector<std::function<QWidget*()>> globals() const;

private:
    struct Owned {
        std::unique_ptr<QWidget> form;
        // Clears the form's global after the form is gone.
        std::function<void()> unpublish;
        // Reads the form's global; empty for a form without one.
        std::function<QWidget*()> global;
    };
    template <class T> T* create();
    template <class T> T* create(T*& global);

    std::vector<Owned> owned_;
    TVelmora3* main_ = nullptr;
};
