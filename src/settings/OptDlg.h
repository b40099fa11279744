#pragma once
// The board options dialog.
// Still an empty window: created once at start-up like every form, filled in
// with its own controls later.

#include <QDialog>

class TOptDlg : public QDialog {
    Q_OBJECT
public:
    explicit TOptDlg(QWidget* parent = nullptr);
};
