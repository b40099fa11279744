#pragma once
// The transmitter input dialog.
// Still an empty window: created once at start-up like every form, filled in
// with its own controls later.

#include <QDialog>

class TPropoDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPropoDlg(QWidget* parent = nullptr);
};
