#pragma once
// The chart the drawing benchmarks redraw.

#include "chart/ChartDocument.h"

#include <QPoint>
#include <QString>

#include <algorithm>

namespace bench {

// count items in rows of 16 from at, spaced to fill width x height, each
// linked to the next, some with bend points, some branches, some selected.
inline void buildChart(TChartDocument& doc, int count, int width, int height, QPoint at = QPoint(0, 0))
{
    const int columns = 16;
    const int rows = (count + columns - 1) / columns;
    const int dx = std::max(70, (width - 80) / columns), dy = std::max(45, (height - 60) / std::max(rows, 1));
    for (int i = 0; i < count; ++i) {
        const int k = doc.NewItem(at.x() + 10 + dx * (i % columns), at.y() + 20 + dy * (i / columns),
                                  i % 5 == 4 ? itBranch : itPose);
        TChartItem& it = doc.Items[size_t(k)];
        it.Name = QStringLiteral("ポーズ%1").arg(i);
        it.Color = (i % 3 == 0) ? 0x800000 : 0xFFFFFF;
        it.Selected = i % 7 == 0;
    }
    const int first = doc.AppendLinks(count - 1);
    for (int k = 0; k + 1 < count; ++k) {
        TChartLink& l = doc.Links[size_t(first + k)];
        l.Origin = k;
        l.Final = k + 1;
        l.Kind = k % 5 == 4 ? lkBranch : lkMain;
        const int y = at.y() + 20 + dy * (k / columns);
        if (k % columns == columns - 1) l.Points = {{at.x() + 10 + dx * columns, y + 15}, {at.x() + 40, y + 40}};
        l.Selected = k % 9 == 0;
    }
    doc.Start = 0;
}

} // namespace bench
