#pragma once
// The channel table dialog.
// Still an empty window: created once at start-up like every form, filled in
// with its own controls later.

#include <QDialog>

class TVelmora3;

class TPortDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPortDlg(QWidget* parent = nullptr);
    // Fills the main window's conversion hook and the compiler's conversion
    // texts (none yet: a conversion changes no word).
    void Connect(TVelmora3& main);
};

// The program's one channel table dialog, set by the program while it exists.
inline TPortDlg* PortDlg = nullptr;
