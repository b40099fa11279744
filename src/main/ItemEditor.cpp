#include "main/ItemEditor.h"

#include "main/MainWindow.h"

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
    Context.Close();
    QDialog::hideEvent(event);
}
