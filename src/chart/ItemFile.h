#pragma once
// The item file: a group of items with the links between them, stored
// relative to an anchor so that it can be placed again anywhere in any chart.
// The chart file's INI form and value codecs; sections "Item" + k, then
// "ItemFile" with "ItemCount" and "LinkCount", then "Link" + k, link ends
// being indices among the file's items.

#include "chart/ChartDocument.h"

#include <QPoint>
#include <QString>

namespace plat {
class IniFile;
}

// Writes the selected items and the selected links between them, relative
// to the copy anchor. FilterIndex 1 (the chart file filter) forces ".QVD".
// False when nothing was written (nothing selected, declined, or an error,
// shown by MsgBox).
bool SaveItemFile(TChartDocument& doc, const QString& FileName, int FilterIndex = 1);

// Appends the file's items and links with the anchor at `at`, every item
// kept inside the canvas, selected; what was in the chart is deselected. The
// items keep their stored types whatever the chart's kind. Counts beyond the
// file's sections and link ends that name no item of the file are mended.
void LoadItemFile(TChartDocument& doc, const plat::IniFile& ini, QPoint at);

// The popup entry "アイテム保存": with items selected, the save dialog and
// SaveItemFile.
void N24Click(TChartDocument& doc);
// The popup entry "アイテムを開く": the open dialog, then the file's items
// at PressPoint, and one change notice (the redraw).
void N25Click(TChartDocument& doc);
