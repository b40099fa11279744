#pragma once
// The serial-servo list.
// Still an empty window: created once at start-up like every form, filled in
// with its own controls later.

#include <QDialog>

class TZVMDlg : public QDialog {
    Q_OBJECT
public:
    explicit TZVMDlg(QWidget* parent = nullptr);
};
