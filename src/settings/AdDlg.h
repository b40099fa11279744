#pragma once
// The analog input dialog.
// Still an empty window: created once at start-up like every form, filled in
// with its own controls later.

#include <QDialog>

class TAdDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAdDlg(QWidget* parent = nullptr);
};
