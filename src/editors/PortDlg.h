#pragma once
// The channel table dialog.
// Still an empty window: created once at start-up like every form, filled in
// with its own controls later.

#include <QDialog>

class TPortDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPortDlg(QWidget* parent = nullptr);
};
