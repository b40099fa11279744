/*
 * Saves the selected part of a chart as an item file and places one back into a chart. Saving
 * numbers the selected items 0..n-1 in chart order and writes each relative to the selection
 * anchor. It keeps only selected links whose two ends were both written, with those ends rewritten
 * as file indices. Loading appends the file's items after the chart's own, moves them by the drop
 * point and clamps each into the canvas. It then appends the links, passing ReadLinkSection the
 * item count and the index of the first new item. The two popup entries wrap these in the save and
 * open dialogs.
 */
#include "chart/ItemFile.h"

#include "chart/ChartFile.h"
#include "platform/DialogSeam.h"
#include "platform/IniFile.h"

#include <algorithm>

namespace {
const QString kItem = QStringLiteral("Item");
const QString kLink = QStringLiteral("Link");
const QString kItemFile = QStringLiteral("ItemFile");

// An item's left (top) edge inside the canvas: below 0 becomes 0, at or
// beyond the right (lower) edge less the item's size becomes one pixel
// before it. An item as wide (high) as the canvas or more cannot fit: it
// starts at 0 and reaches beyond the far edge.
int32_t placeInside(int64_t edge, int32_t size, int32_t canvas)
{
    // For example, with canvas 800 and size 100, edge 750 becomes 699 and edge -20 becomes 0. The
    // work is done in 64 bits, so adding the drop offset to a stored edge cannot overflow.
    if (edge >= int64_t(canvas) - size) edge = int64_t(canvas) - size - 1;
    return int32_t(std::max<int64_t>(edge, 0));
}
} // namespace

bool SaveItemFile(TChartDocument& doc, const QString& FileName, int FilterIndex)
{
    QPoint anchor;
    // With no selection there is no anchor, and nothing is written before the name is even
    // confirmed.
    if (!doc.SelectionAnchor(anchor)) return false;
    const auto name = ConfirmSaveName(FileName, FilterIndex);
    if (!name) return false;
    plat::IniFile ini;
    if (!PrepareSaveFile(ini, *name)) return false;

    // fileIndex maps a chart item index to its section number, or -1 for items not written. With
    // items 1 and 3 selected, item 1 becomes Item0 and item 3 becomes Item1.
    std::vector<int32_t> fileIndex(doc.Items.size(), -1);
    int32_t n = 0;
    for (size_t i = 0; i < doc.Items.size(); ++i) {
        if (!doc.Items[i].Selected) continue;
        fileIndex[i] = n;
        WriteItemSection(ini, kItem + QString::number(n), doc.Items[i], anchor);
        ++n;
    }
    ini.writeInteger(kItemFile, "ItemCount", n);
    // An end out of range, or one naming an unsaved item, gives -1. The link is then skipped
    // rather than written with an end that names no item of the file.
    auto fileEnd = [&](int32_t end) {
        return end >= 0 && size_t(end) < fileIndex.size() ? fileIndex[size_t(end)] : -1;
    };
    int32_t m = 0;
    for (const TChartLink& link : doc.Links) {
        if (!link.Selected) continue;
        const int32_t o = fileEnd(link.Origin), f = fileEnd(link.Final);
        if (o < 0 || f < 0) continue;
        WriteLinkSection(ini, kLink + QString::number(m), link, o, f, anchor);
        ++m;
    }
    ini.writeInteger(kItemFile, "LinkCount", m);
    return FinishSaveFile(ini);
}

void LoadItemFile(TChartDocument& doc, const plat::IniFile& ini, QPoint at)
{
    doc.DeselectAll();
    const QSize canvas = doc.Hooks.CanvasSize();
    // The stored counts pass through SectionCount, which brings a count larger than the file's
    // sections down.
    const int32_t n = SectionCount(ini, kItem, ini.readInteger(kItemFile, "ItemCount", 0));
    const int32_t m = SectionCount(ini, kLink, ini.readInteger(kItemFile, "LinkCount", 0));
    // first is the chart index where the file's Item0 lands. ReadItemSection gets both the file's
    // section name and the new chart section name.
    const int32_t first = int32_t(doc.Items.size());
    if (n > 0) {
        doc.AppendItems(n);
        for (int32_t k = 0; k < n; ++k) {
            TChartItem& item = doc.Items[size_t(first + k)];
            ReadItemSection(ini, kItem + QString::number(k), kItem + QString::number(first + k),
                            item);
            // Stored positions are relative to the anchor, so adding at puts the anchor on the
            // drop point before clamping.
            item.Left = placeInside(int64_t(item.Left) + at.x(), item.Width, canvas.width());
            item.Top = placeInside(int64_t(item.Top) + at.y(), item.Height, canvas.height());
        }
    }
    if (m > 0) {
        const int32_t firstLink = doc.AppendLinks(m);
        for (int32_t k = 0; k < m; ++k)
            ReadLinkSection(ini, kLink + QString::number(k), n, first, at, canvas,
                            doc.Links[size_t(firstLink + k)]);
    }
}

void N24Click(TChartDocument& doc)
{
    if (doc.SelectedItemCount() == 0) return;
    int filter = 1;
    const QString name = plat::getSaveFileName(doc.Hooks.DialogOwner(), SaveDialogCaption(),
                                               QString(), ChartFileFilter(), &filter);
    if (name.isEmpty()) return;
    SaveItemFile(doc, name, filter);
}

void N25Click(TChartDocument& doc)
{
    const QString name = plat::getOpenFileName(doc.Hooks.DialogOwner(), OpenDialogCaption(),
                                               QString(), ChartFileFilter());
    if (name.isEmpty()) return;
    const auto bytes = ReadFileToOpen(name);
    if (!bytes) return;
    plat::IniFile ini(name);
    ini.loadFromBytes(*bytes);
    // The batch spans the whole load, and Changed is sent once after it.
    TChartDocument::TChangeBatch batch(doc);
    LoadItemFile(doc, ini, doc.Hooks.PressPoint());
    doc.Changed();
}
