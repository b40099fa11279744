#pragma once
// The pose editor.
// Still an empty window: created once at start-up like every form, filled in
// with its own controls later.

#include <QDialog>

class TPrmDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPrmDlg(QWidget* parent = nullptr);
    // Edits item index of the main window's chart; shown without waiting.
    void ShowPose(int index);
    int ItemIndex = -1;
};
