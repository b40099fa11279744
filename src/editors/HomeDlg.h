#pragma once
// The trim dialog.
// Still an empty window: created once at start-up like every form, filled in
// with its own controls later.

#include <QDialog>

class THomeDlg : public QDialog {
    Q_OBJECT
public:
    explicit THomeDlg(QWidget* parent = nullptr);
};
