#pragma once
// The information box.
// Still an empty window: created once at start-up like every form, filled in
// with its own controls later.

#include <QDialog>

class TInfoDlg : public QDialog {
    Q_OBJECT
public:
    explicit TInfoDlg(QWidget* parent = nullptr);
};
