/*
 * Implements the chart document's edits over its item and link vectors, plus call-throughs that
 * give each window hook a fallback value. Items are addressed by index and links store item
 * indices, so appending or removing items bumps the generation counter, and DeleteSelectedItems
 * renumbers link ends and Start. Each edit reports through Changed. A TChangeBatch held across a
 * compound edit (NewItem, AppendChain, PasteItems) defers those reports, so the changed hook fires
 * once, after the edit is complete. Copy and paste go through Clipboard, which holds positions
 * relative to the selection anchor and link ends as clipboard indices.
 */
#include "chart/ChartDocument.h"

#include <algorithm>

// ---- hooks -----------------------------------------------------------------

QSize ChartHooks::CanvasSize() const { return canvasSize.callOr(QSize(DefaultCanvasWidth, DefaultCanvasHeight)); }

void ChartHooks::SetCanvasSize(QSize size) const { setCanvasSize(size); }

// With no clientSize hook, the client size is the canvas plus a 4-pixel border, so a 640 x 480
// canvas gives 644 x 484. LoadChartFile counts on the same 4-pixel margin when it turns a client
// size back into a canvas size.
QSize ChartHooks::ClientSize() const
{
    if (clientSize) return clientSize();
    QSize canvas = CanvasSize();
    return QSize(canvas.width() + 4, canvas.height() + 4);
}

void ChartHooks::SetClientSize(QSize size) const { setClientSize(size); }

void ChartHooks::SetCanvasCaption(const QString& caption) const { setCanvasCaption(caption); }

void ChartHooks::SetToolMode(int mode) const { setToolMode(mode); }

QPoint ChartHooks::PressPoint() const { return pressPoint.callOr(QPoint(0, 0)); }

QPoint ChartHooks::MousePoint() const { return mousePoint.callOr(QPoint(0, 0)); }

void ChartHooks::ShowStatus(const QString& text) const { showStatus(text); }

QWidget* ChartHooks::DialogOwner() const { return dialogOwner(); }

// ---- document --------------------------------------------------------------

namespace {

// The word that all 24 channels of a new item are filled with, the item's speed byte, and the
// prefix that DefaultItemName numbers.
struct TypeDefaults {
    TChannelWord word;
    uint8_t speed;
    const char* prefix;
};

// Types without a case here, such as itJump, itEnd, itOther and any unnamed byte value, get word
// 0, speed 1 and the prefix "ITEM".
TypeDefaults defaultsOf(TItemType type)
{
    switch (type) {
    case itPose: return {0x0000, 100, "POS"};
    case itSetting: return {0x8006, 1, "SET"};     // teach
    case itBranch: return {0x8307, 1, "CMP"};      // jump if loop, line 0
    case itMixing: return {0xFBF4, 1, "MIX"};      // mixing AD1-R, gain 0
    case itMotion: return {0x0000, 1, "MOT"};
    default: return {0x0000, 1, "ITEM"};
    }
}

// Every existing element is deselected first, even when count is below 1. The old size is
// returned, which is the index of the first new element, or just the size when nothing was added.
template <typename T>
int32_t appendZeroed(std::vector<T>& list, int32_t count, T zero)
{
    for (T& e : list) e.Selected = false;
    const auto first = int32_t(list.size());
    if (count > 0) list.insert(list.end(), size_t(count), zero);
    return first;
}

} // namespace

// Inside a batch this only sets a flag, and the outermost TChangeBatch destructor replays it. An
// unset changed hook is skipped.
void TChartDocument::Changed()
{
    if (batchDepth_ > 0) {
        changePending_ = true;
        return;
    }
    if (Hooks.changed) Hooks.changed();
}

// Only the batch that brings the depth back to 0 reports, and only if Changed was called during
// the batch. The flag is cleared before the call, so a Changed raised from within the hook starts
// from a clean state.
TChartDocument::TChangeBatch::~TChangeBatch()
{
    if (--doc_.batchDepth_ > 0 || !doc_.changePending_) return;
    doc_.changePending_ = false;
    doc_.Changed();
}

void TChartDocument::SetDataName(const QString& name)
{
    DataName = name;
    Hooks.SetCanvasCaption(QStringLiteral("EDIT ") + name);
}

void TChartDocument::ClearChart()
{
    // The generation is bumped because every item index is dropped, so open item editors stop
    // storing into them. Start -1 means no start item. Clipboard links index clipboard items, so
    // both clipboard lists are emptied together.
    BumpGeneration();
    Start = -1;
    Items.clear();
    Links.clear();
    Clipboard.Items.clear();
    Clipboard.Links.clear();
    Changed();
}

// The chart takes its kind from its first item; itMotion belongs to scenarios and every other type
// to motion charts. Adding an itMotion item to a chart whose first item is itPose returns -1 and
// changes nothing.
int32_t TChartDocument::NewItem(int32_t X, int32_t Y, TItemType ItemType)
{
    const TChartKind k = KindOfItemType(ItemType);
    if (Items.empty()) Kind = k;
    else if (k != Kind) return -1;

    // The batch holds back the Changed from AppendItems, so the views hear of the new item only
    // when NewItem returns with its fields filled, never while it is still zeroed.
    TChangeBatch batch(*this);
    const int32_t index = AppendItems(1);
    const TypeDefaults d = defaultsOf(ItemType);
    // The name is chosen while the new item is in the list with an empty
    // name, as the count of items decides the first name.
    const QString name = DefaultItemName(ItemType);
    TChartItem& item = Items[size_t(index)];
    item.Selected = false;
    item.Left = X;
    item.Top = Y;
    item.Color = 0xFFFFFF;
    item.Height = 30;
    item.Width = 50;
    item.Type = ItemType;
    item.Prm.fill(d.word);
    item.Speed = d.speed;
    item.Name = name;
    return index;
}

// Appended items have zero size, color and speed rather than the TChartItem defaults, so callers
// must fill each field they use. Because the generation is bumped here, every paste and file load
// invalidates open item editors.
int32_t TChartDocument::AppendItems(int32_t Count)
{
    TChartItem zero;
    zero.Width = zero.Height = 0;
    zero.Color = 0;
    zero.Speed = 0;
    BumpGeneration();
    const int32_t first = appendZeroed(Items, Count, zero);
    Changed();
    return first;
}

// Links carry no item data of their own, so no generation bump is made here. A new link joins item
// 0 to item 0 until the caller sets its ends.
int32_t TChartDocument::AppendLinks(int32_t Count)
{
    TChartLink zero;
    zero.Origin = zero.Final = 0;
    const int32_t first = appendZeroed(Links, Count, zero);
    Changed();
    return first;
}

// With First 3 and Count 4, the chain is the three links 3→4, 4→5 and 5→6. The batch makes the
// views hear of them only after their ends are set.
void TChartDocument::AppendChain(int32_t First, int32_t Count, bool Selected)
{
    if (Count < 2) return;
    TChangeBatch batch(*this);
    const int32_t firstLink = AppendLinks(Count - 1);
    for (int32_t k = 0; k + 1 < Count; ++k) {
        TChartLink& link = Links[size_t(firstLink + k)];
        link.Selected = Selected;
        link.Kind = lkMain;
        link.Origin = First + k;
        link.Final = First + k + 1;
    }
}

// Returns prefix + the lowest n from 1 not already in use. With POS1, POS3 and one other item,
// limit is 4, taken[1] and taken[3] are set, and the result is POS2. The prefix comparison is
// case-sensitive.
QString TChartDocument::DefaultItemName(TItemType ItemType) const
{
    const QString prefix = QString::fromLatin1(defaultsOf(ItemType).prefix);
    // With fewer than two items, which in NewItem means only the new, still unnamed item is
    // present, the result is prefix + 1 without a scan.
    if (Items.size() < 2) return prefix + QLatin1Char('1');
    // At most Items.size() names can be taken, so a free one lies within
    // 1 .. Items.size() + 1.
    const size_t limit = Items.size() + 1;
    // Index 0 is never used; slots 1..limit stand for the numbers that can be taken.
    std::vector<bool> taken(limit + 1, false);
    for (const TChartItem& item : Items) {
        if (!item.Name.startsWith(prefix)) continue;
        const QStringView digits = QStringView(item.Name).mid(prefix.size());
        // A bare prefix, or a number with leading zeros such as "POS01", never marks a number as
        // taken.
        if (digits.isEmpty() || digits.front() == QLatin1Char('0')) continue;
        bool ok = false;
        const qulonglong n = digits.toULongLong(&ok);
        // Only the plain decimal form "POS12" matches: no sign, no blanks.
        if (!ok || n > limit) continue;
        bool plain = std::all_of(digits.begin(), digits.end(),
                                 [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (plain) taken[size_t(n)] = true;
    }
    // The scan stops at limit, so when every number from 1 to limit - 1 is taken, the result is
    // limit itself.
    size_t n = 1;
    while (n < limit && taken[n]) ++n;
    return prefix + QString::number(n);
}

// A later item replaces the anchor only when both of its coordinates are smaller. With selected
// items at (10, 50) and then (20, 5), the anchor stays at (10, 50), and the second item is copied
// at offset (10, -45).
bool TChartDocument::SelectionAnchor(QPoint& anchor) const
{
    bool found = false;
    for (const TChartItem& item : Items) {
        if (!item.Selected) continue;
        if (!found) {
            anchor = QPoint(item.Left, item.Top);
            found = true;
        } else if (item.Left < anchor.x() && item.Top < anchor.y()) {
            anchor = QPoint(item.Left, item.Top);
        }
    }
    return found;
}

// clipIndex maps each document index to its clipboard index, or to -1 for an unselected item. When
// nothing is selected, the previous clipboard is left as it was.
void TChartDocument::CopyItems()
{
    QPoint anchor;
    if (!SelectionAnchor(anchor)) return;

    TItemClipboard clip;
    std::vector<int32_t> clipIndex(Items.size(), -1);
    for (size_t i = 0; i < Items.size(); ++i) {
        const TChartItem& item = Items[i];
        if (!item.Selected) continue;
        clipIndex[i] = int32_t(clip.Items.size());
        TChartItem c = item;
        c.Selected = false;
        c.Left = item.Left - anchor.x();
        c.Top = item.Top - anchor.y();
        clip.Items.push_back(std::move(c));
    }
    // Ends outside the item list, such as -1 on an unconnected link, map to -1, so that link is
    // not copied.
    auto clipOf = [&](int32_t end) {
        return end >= 0 && size_t(end) < clipIndex.size() ? clipIndex[size_t(end)] : -1;
    };
    for (const TChartLink& link : Links) {
        if (!link.Selected) continue;
        const int32_t o = clipOf(link.Origin), f = clipOf(link.Final);
        if (o < 0 || f < 0) continue;
        TChartLink c;
        c.Kind = link.Kind;
        c.Origin = o;
        c.Final = f;
        c.Points.reserve(link.Points.size());
        for (const QPoint& p : link.Points) c.Points.push_back(p - anchor);
        clip.Links.push_back(std::move(c));
    }
    Clipboard = std::move(clip);
}

// Clipboard items are appended in clipboard order, so a clipboard link end k becomes first + k.
// With clipboard items at (0, 0) and (30, 40), the mouse at (100, 100) and 5 items already in the
// chart, the new items 5 and 6 land at (100, 100) and (130, 140), and a clipboard link 0→1 becomes
// 5→6.
void TChartDocument::PasteItems()
{
    if (Clipboard.empty()) return;
    const QPoint at = Hooks.MousePoint();
    TChangeBatch batch(*this);
    // Links must be deselected too. AppendLinks, which would deselect them, runs only when the
    // clipboard has links.
    DeselectAll();
    const int32_t first = AppendItems(int32_t(Clipboard.Items.size()));
    for (size_t k = 0; k < Clipboard.Items.size(); ++k) {
        TChartItem& item = Items[size_t(first) + k];
        item = Clipboard.Items[k];
        item.Selected = true;
        item.Left += at.x();
        item.Top += at.y();
    }
    if (Clipboard.Links.empty()) return;
    const int32_t firstLink = AppendLinks(int32_t(Clipboard.Links.size()));
    for (size_t j = 0; j < Clipboard.Links.size(); ++j) {
        TChartLink& link = Links[size_t(firstLink) + j];
        link = Clipboard.Links[j];
        link.Selected = true;
        link.Origin += first;
        link.Final += first;
        for (QPoint& p : link.Points) p += at;
    }
}

void TChartDocument::DeleteSelectedItems()
{
    // Items are compacted in place and keep their order. With items 0..3 and item 1 selected,
    // newIndex is 0, -1, 1, 2: a link 2→3 becomes 1→2, and a link 0→1 becomes -1→-1 and is
    // selected.
    if (Items.empty()) return;
    // New index of every old item, -1 for a removed one.
    std::vector<int32_t> newIndex(Items.size(), -1);
    int32_t k = 0;
    for (size_t i = 0; i < Items.size(); ++i) {
        if (Items[i].Selected) continue;
        newIndex[i] = k;
        // Moved-from slots past k are cut off by the resize below.
        if (int32_t(i) != k) Items[size_t(k)] = std::move(Items[i]);
        ++k;
    }
    auto renumber = [&](int32_t end) {
        // An end outside the old list, such as -1, is returned unchanged.
        return end >= 0 && size_t(end) < newIndex.size() ? newIndex[size_t(end)] : end;
    };
    // If the start item is removed, Start becomes -1.
    if (Start >= 0 && size_t(Start) < newIndex.size()) Start = newIndex[size_t(Start)];
    for (TChartLink& link : Links) {
        const bool touchesRemoved =
            (link.Origin >= 0 && renumber(link.Origin) < 0) ||
            (link.Final >= 0 && renumber(link.Final) < 0);
        if (touchesRemoved) {
            link.Selected = true;
            link.Origin = link.Final = -1;
        } else {
            link.Origin = renumber(link.Origin);
            link.Final = renumber(link.Final);
        }
    }
    // The generation is bumped only when items were actually removed, so open item editors stay
    // valid when nothing was selected.
    if (size_t(k) != Items.size()) BumpGeneration();
    Items.resize(size_t(k));
    for (TChartItem& item : Items) item.Selected = false;
    Changed();
}

void TChartDocument::DeleteSelectedLinks()
{
    // The remaining links keep their order.
    std::erase_if(Links, [](const TChartLink& l) { return l.Selected; });
    Changed();
}

// Direction matters: a link from b to a is not found when asking for (a, b).
int32_t TChartDocument::FindLink(int32_t Origin, int32_t Final) const
{
    for (size_t i = 0; i < Links.size(); ++i)
        if (Links[i].Origin == Origin && Links[i].Final == Final) return int32_t(i);
    return -1;
}

void TChartDocument::ReverseLink(int32_t Index)
{
    // An out-of-range index returns without notifying the views.
    if (Index < 0 || size_t(Index) >= Links.size()) return;
    TChartLink& link = Links[size_t(Index)];
    std::swap(link.Origin, link.Final);
    std::reverse(link.Points.begin(), link.Points.end());
    Changed();
}

void TChartDocument::DeselectAll()
{
    for (TChartItem& item : Items) item.Selected = false;
    for (TChartLink& link : Links) link.Selected = false;
    Changed();
}

int32_t TChartDocument::SelectedItemCount() const
{
    return int32_t(std::count_if(Items.begin(), Items.end(),
                                 [](const TChartItem& i) { return i.Selected; }));
}

int32_t TChartDocument::SelectedLinkCount() const
{
    return int32_t(std::count_if(Links.begin(), Links.end(),
                                 [](const TChartLink& l) { return l.Selected; }));
}
