#pragma once
// The branch item editor.
// Still an empty window: created once at start-up like every form, filled in
// with its own controls later.

#include "main/ItemEditor.h"

#include <cstdint>

class TVelmora3;

class TCompDlg : public TItemEditor {
    Q_OBJECT
public:
    explicit TCompDlg(QWidget* parent = nullptr);
    // Edits item index of the main window's chart; shown without waiting.
    void ShowItem(int32_t index);
    // Fills the main window's hooks of the branch editor.
    void Connect(TVelmora3& main);
};

// The program's one branch editor, set by the program while it exists.
inline TCompDlg* CompDlg = nullptr;
