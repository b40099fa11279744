#pragma once
// The base of the modeless item editors (pose, setting, branch, mixing):
// the editor context, the opening on an item and the main window's hooks of
// the editor. The main window opens an editor by the type of the item
// double-clicked and hides it at each of its activations; an editor hidden
// by either way (or by its close box) stores nothing more into its item.

#include "main/EditorContext.h"

#include <QDialog>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <optional>

struct TItemEditorHooks;

class TItemEditor : public QDialog {
    Q_OBJECT
public:
    explicit TItemEditor(QWidget* parent = nullptr) : QDialog(parent) {}

    // The chart, the edited item, Sync and the main window's hide-all.
    TEditorContext Context;

protected:
    // Opens the context on item index and shows the editor without waiting,
    // where it stood when it was hidden last (the first time where Qt puts a
    // new dialog); false (nothing shown) when the chart has no such item.
    bool OpenItem(int32_t index);
    // Takes the editor context (the main window's: TVelmora3::NewEditorContext)
    // and fills the main window's hooks of this editor: show (by show) and
    // hide.
    void ConnectEditor(TItemEditorHooks& hooks, TEditorContext context, std::function<void(int32_t index)> show);
    // A hidden editor has no item any more (a minimised one keeps it). An
    // editor that commits on hiding stores first, then calls this.
    void hideEvent(QHideEvent* event) override;

private:
    // The top left of the client area when the editor was last hidden.
    std::optional<QPoint> place_;
};
