#pragma once
// The servo parameter editor.
// Still an empty window: created once at start-up like every form, filled in
// with its own controls later.

#include <QDialog>

class TZVMPrm : public QDialog {
    Q_OBJECT
public:
    explicit TZVMPrm(QWidget* parent = nullptr);
};
