/*
 * Gives item editors a fixed-size dialog frame, stops a bare Esc before the base handler sees it,
 * and lets subclasses fix the window size to their layout once it is built.
 */
#include "editors/FixedItemEditor.h"

#include <QKeyEvent>
#include <QLayout>

TFixedItemEditor::TFixedItemEditor(QWidget* parent) : TItemEditor(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
}

void TFixedItemEditor::keyPressEvent(QKeyEvent* event)
{
    // Only Esc with no modifier is stopped; Shift+Esc passes on.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    TItemEditor::keyPressEvent(event);
}

void TFixedItemEditor::FixSize()
{
    // Does nothing until a layout is set, so it must be called after the layout is built.
    if (layout()) layout()->setSizeConstraint(QLayout::SetFixedSize);
}
