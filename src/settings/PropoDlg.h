#pragma once
// The transmitter input dialog.
// Still an empty window: created once at start-up like every form, filled in
// with its own controls later.

#include <QDialog>

class TVelmora3;

class TPropoDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPropoDlg(QWidget* parent = nullptr);
    // Fills the board flows' transmitter hooks and the display of the
    // transmitter status packets.
    void Connect(TVelmora3& main);
};

// The program's one transmitter input dialog, set by the program while it exists.
inline TPropoDlg* PropoDlg = nullptr;
