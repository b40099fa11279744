/*
 * Open records an item index and the document's generation; current checks both again before each
 * read or write, so Store writes nothing once either no longer matches.
 */
#include "main/EditorContext.h"

bool TEditorContext::Open(int32_t index)
{
    // Cleared first, so a failed open leaves nothing open.
    index_ = -1;
    if (!chart_ || index < 0 || size_t(index) >= chart_->Items.size()) return false;
    index_ = index;
    generation_ = chart_->Generation();
    return true;
}

TChartItem* TEditorContext::current() const
{
    if (!chart_ || index_ < 0 || size_t(index_) >= chart_->Items.size()) return nullptr;
    // A new generation means the chart changed since Open, so the index may name another item.
    if (chart_->Generation() != generation_) return nullptr;
    return &chart_->Items[size_t(index_)];
}

bool TEditorContext::Store(const std::function<void(TChartItem& item)>& write)
{
    TChartItem* item = current();
    if (!item) return false;
    write(*item);
    return true;
}
