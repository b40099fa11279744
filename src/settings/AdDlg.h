#pragma once
// The analog input dialog.
// Still an empty window: created once at start-up like every form, filled in
// with its own controls later.

#include <QDialog>

class TVelmora3;

class TAdDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAdDlg(QWidget* parent = nullptr);
    // Fills the board flows' analog hooks and the displays of the analog
    // status packets.
    void Connect(TVelmora3& main);
};

// The program's one analog input dialog, set by the program while it exists.
inline TAdDlg* AdDlg = nullptr;
