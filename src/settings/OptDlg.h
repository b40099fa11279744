#pragma once
// The board options dialog.
// Still an empty window: created once at start-up like every form, filled in
// with its own controls later.

#include <QDialog>

class TVelmora3;

class TOptDlg : public QDialog {
    Q_OBJECT
public:
    explicit TOptDlg(QWidget* parent = nullptr);
    // Fills the board flows' options hooks.
    void Connect(TVelmora3& main);
};

// The program's one options dialog, set by the program while it exists.
inline TOptDlg* OptDlg = nullptr;
