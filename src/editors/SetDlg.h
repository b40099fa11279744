#pragma once
// The setting item editor.
// Still an empty window: created once at start-up like every form, filled in
// with its own controls later.

#include <QDialog>

class TSetDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSetDlg(QWidget* parent = nullptr);
    // Edits item index of the main window's chart; shown without waiting.
    void ShowItem(int index);
    int ItemIndex = -1;
};
