#pragma once
// The serial-servo list.
// Still an empty window: created once at start-up like every form, filled in
// with its own controls later.

#include <QDialog>

class TVelmora3;

class TZVMDlg : public QDialog {
    Q_OBJECT
public:
    explicit TZVMDlg(QWidget* parent = nullptr);
    // Fills the board flows' serial-servo hooks.
    void Connect(TVelmora3& main);
};

// The program's one serial-servo list, set by the program while it exists.
inline TZVMDlg* ZVMDlg = nullptr;
