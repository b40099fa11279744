#pragma once
// The display settings dialog.
// Still an empty window: created once at start-up like every form, filled in
// with its own controls later.

#include <QDialog>

class TFormDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFormDlg(QWidget* parent = nullptr);
};
