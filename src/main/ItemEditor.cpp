#include "main/ItemEditor.h"

#include "main/FormHooks.h"

#include <QHideEvent>

bool TItemEditor::OpenItem(int32_t index)
{
    if (!Context.Open(index)) return false;
    // Reopened where it was. Left alone, QDialog centres a dialog that the
    // program never moved at every showing, and once its window exists a
    // window manager's frame is counted twice in that place (the editor came
    // back a title bar lower). The client area's own place is given instead,
    // which the window manager keeps whatever its frame.
    if (place_) setGeometry(QRect(*place_, size()));
    show();
    raise();
    return true;
}

void TItemEditor::ConnectEditor(TItemEditorHooks& hooks, TEditorContext context, std::function<void(int32_t index)> show)
{
    Context = std::move(context);
    hooks.Show.set(this, std::move(show));
    hooks.Hide.set(this, [this] { hide(); });
}

void TItemEditor::hideEvent(QHideEvent* event)
{
    // Minimising (a hide by the window system) leaves the editor open on
    // its item.
    if (!event->spontaneous()) {
        Context.Close();
        place_ = geometry().topLeft();
    }
    QDialog::hideEvent(event);
}
