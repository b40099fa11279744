#include "main/ItemEditor.h"

#include "main/MainWindow.h"

#include <QHideEvent>

bool TItemEditor::OpenItem(int32_t index)
{
    if (!Context.Open(index)) return false;
    show();
    raise();
    return true;
}

void TItemEditor::ConnectEditor(TVelmora3& main, TItemEditorHooks& hooks, std::function<void(int32_t index)> show)
{
    Context = main.NewEditorContext();
    hooks.Show.set(this, std::move(show));
    hooks.Hide.set(this, [this] { hide(); });
}

void TItemEditor::hideEvent(QHideEvent* event)
{
    // Minimising (a hide by the window system) leaves the editor open on
    // its item.
    if (!event->spontaneous()) Context.Close();
    QDialog::hideEvent(event);
}
