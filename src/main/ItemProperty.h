#pragma once
// The item property dialog.
// Still an empty window: created once at start-up like every form, filled in
// with its own controls later.

#include <QDialog>

class TItemProperty : public QDialog {
    Q_OBJECT
public:
    explicit TItemProperty(QWidget* parent = nullptr);
};
