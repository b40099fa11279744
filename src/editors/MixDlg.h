#pragma once
// The mixing item editor.
// Still an empty window: created once at start-up like every form, filled in
// with its own controls later.

#include <QDialog>

class TMixDlg : public QDialog {
    Q_OBJECT
public:
    explicit TMixDlg(QWidget* parent = nullptr);
    // Edits item index of the main window's chart; shown without waiting.
    void ShowMix(int index);
    int ItemIndex = -1;
};
