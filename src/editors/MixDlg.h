#pragma once
// The mixing item editor.
// Still an empty window: created once at start-up like every form, filled in
// with its own controls later.

#include "main/ItemEditor.h"

#include <cstdint>

class TVelmora3;

class TMixDlg : public TItemEditor {
    Q_OBJECT
public:
    explicit TMixDlg(QWidget* parent = nullptr);
    // Edits item index of the main window's chart; shown without waiting.
    void ShowMix(int32_t index);
    // Fills the main window's hooks of the mixing editor.
    void Connect(TVelmora3& main);
};

// The program's one mixing editor, set by the program while it exists.
inline TMixDlg* MixDlg = nullptr;
