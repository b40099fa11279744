#pragma once
// The context of an item editor (the pose, setting, branch and mixing
// editors): the chart it works on, the item it edits, the main window's SYNC
// check box and the main window's hide-all. Each editor holds one, made by
// the main window (TVelmora3::NewEditorContext) in the editor's Connect.
//
// An editor opens on an item index (Open) and writes the item only through
// Store, which does nothing once the chart was replaced or renumbered since
// the opening (open, drop, board read, CSV import, delete, paste, clear, item
// file: the document's Generation changed), once the editors were hidden
// (hide-all, or Close on the editor's own hide), or when the index no longer
// names an item.

#include "chart/ChartDocument.h"
#include "platform/Hook.h"

#include <cstdint>
#include <functional>

class TEditorContext {
public:
    TEditorContext() = default;
    explicit TEditorContext(TChartDocument& chart) : chart_(&chart) {}

    // The main window's SYNC check box: while it is checked the pose and
    // mixing editors send every change to the board at once. Unset:
    // unchecked.
    plat::Hook<bool()> SyncChecked;
    // The main window's hide-all: hides every item editor (and the display
    // settings dialog and the information box), as its activation does.
    plat::Hook<void()> HideEditors;

    TChartDocument* Chart() const { return chart_; }
    bool Sync() const { return SyncChecked(); }
    void HideAll() const { HideEditors(); }

    // Opens on item index of the chart; false (nothing open) when the chart
    // has no such item.
    bool Open(int32_t index);
    // Nothing is open afterwards: the editor was hidden.
    void Close() { index_ = -1; }
    // The item opened on, -1 when none.
    int32_t Index() const { return index_; }
    // True while a store would reach the item opened on.
    bool IsCurrent() const { return current() != nullptr; }
    // The item opened on while it is current, else null.
    const TChartItem* Item() const { return current(); }
    // Runs write on the item while it is current and gives true; otherwise
    // writes nothing and gives false.
    bool Store(const std::function<void(TChartItem& item)>& write);

private:
    TChartItem* current() const;

    TChartDocument* chart_ = nullptr;
    int32_t index_ = -1;
    uint64_t generation_ = 0;
};
