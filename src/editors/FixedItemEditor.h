#pragma once
// The base of the mixing, branch and setting editors: modeless item editors
// with a fixed dialog border. They have no OK or Cancel: Esc closes nothing
// (a dialog would take it as Cancel and hide), and only the close box or
// the main window hides them.

#include "main/ItemEditor.h"

class QKeyEvent;

class TFixedItemEditor : public TItemEditor {
    Q_OBJECT
public:
    explicit TFixedItemEditor(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Fixes the window's size to what its layout needs.
    void FixSize();
};
