#pragma once
// The servo parameter editor.
// Still an empty window: created once at start-up like every form, filled in
// with its own controls later.

#include <QDialog>

class TVelmora3;

class TZVMPrm : public QDialog {
    Q_OBJECT
public:
    explicit TZVMPrm(QWidget* parent = nullptr);
    // The serial-servo list opens it; the main window needs nothing of it.
    void Connect(TVelmora3& main);
};

// The program's one servo parameter editor, set by the program while it exists.
inline TZVMPrm* ZVMPrm = nullptr;
