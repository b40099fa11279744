#pragma once
// The pose editor.
// Still an empty window: created once at start-up like every form, filled in
// with its own controls later.

#include "main/ItemEditor.h"

#include <cstdint>

class TVelmora3;

class TPrmDlg : public TItemEditor {
    Q_OBJECT
public:
    explicit TPrmDlg(QWidget* parent = nullptr);
    // Edits item index of the main window's chart; shown without waiting.
    void ShowPose(int32_t index);
    // Fills the main window's hooks of the pose editor, and the board flows'
    // home and trim-position actions of the main window's command buttons.
    void Connect(TVelmora3& main);
};

// The program's one pose editor, set by the program while it exists.
inline TPrmDlg* PrmDlg = nullptr;
