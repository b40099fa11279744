// The canvas editor: tools, grid snapping, selection, rubber band, dragging,
// hit tests, wiring and the start item. Methods of the main window, which
// holds the editor state.
#include "MainWindow.h"

#include "platform/DialogSeam.h"

#include <QCheckBox>
#include <QCursor>
#include <QMenu>
#include <QToolButton>
#include <limits>

namespace {

constexpr int64_t Int32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t Int32Max = std::numeric_limits<int32_t>::max();

int32_t clampTo32(int64_t v) { return int32_t(std::clamp(v, Int32Min, Int32Max)); }

QPoint toPoint(TPoint64 p) { return QPoint(clampTo32(p.x), clampTo32(p.y)); }

} // namespace

bool TVelmora3::ItemExists(int32_t index) const
{
    return index >= 0 && size_t(index) < Chart.Items.size();
}

bool TVelmora3::LinkExists(int32_t index) const
{
    return index >= 0 && size_t(index) < Chart.Links.size();
}

bool TVelmora3::BendExists(int32_t link, int32_t bend) const
{
    return LinkExists(link) && bend >= 0 && size_t(bend) < Chart.Links[size_t(link)].Points.size();
}

// ---- Tools ----

void TVelmora3::MenuClick(QToolButton* sender)
{
    if (!sender) return;
    sender->setChecked(true);
    ToolMode = sender->property("Tag").toInt();
    if (ToolMode == 0 || ToolMode == 6) EndWiring();
    if (ToolMode == 4 || ToolMode == 5) BeginWiring();
}

void TVelmora3::SelectTool()
{
    SelectBtn->setChecked(true);
    ToolMode = 0;
    EndWiring();
}

void TVelmora3::backToSelect()
{
    ToolMode = 0;
    SelectBtn->setChecked(true);
}

void TVelmora3::EndWiring()
{
    Wiring = false;
    Chart.DeselectAll();
}

void TVelmora3::BeginWiring()
{
    Wiring = true;
    WireOrigin = -1;
    WireFinal = -1;
    WirePoints.clear();
}

void TVelmora3::SnapToGrid(int32_t& x, int32_t& y) const
{
    if (!GridSw->isChecked()) return;
    // Truncating division puts negative points on the cell at 0; a cell
    // centre beyond the 32-bit range stays at the range's end.
    x = clampTo32(int64_t(GridW) * (x / GridW) + GridW / 2);
    y = clampTo32(int64_t(GridH) * (y / GridH) + GridH / 2);
}

// ---- Mouse ----

void TVelmora3::Image1MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    pressHitValid_ = false;
    if (ToolMode == -1) {
        backToSelect();
        return;
    }
    SnapToGrid(x, y);
    switch (button) {
    case TMouseButton::mbLeft: {
        switch (ToolMode) {
        case 0: SelectAt(x, y, shift); break;
        case 1:
        case 2:
        case 3:
            Chart.NewItem(x, y, TItemType(ToolMode - 1));
            backToSelect();
            break;
        case 7:
            Chart.NewItem(x, y, itMixing);
            backToSelect();
            break;
        case 4:
        case 5: WireClick(x, y, TLinkKind(ToolMode - 4)); break;
        case 6:
            SetStartAt(x, y);
            backToSelect();
            break;
        default: break;
        }
        RedrawChart();
        break;
    }
    case TMouseButton::mbRight:
        if (ToolMode >= 0 && ToolMode <= 3) {
            ShowChartPopup(x, y);
        } else if (ToolMode == 4 || ToolMode == 5) {
            BeginWiring();
        }
        RedrawChart();
        break;
    case TMouseButton::mbMiddle: break;
    }
}

void TVelmora3::Image1MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    if (ToolMode == -1) {
        backToSelect();
        return;
    }
    SnapToGrid(x, y);
    SetStatusPanel(0, QStringLiteral("X = %1  Y = %2").arg(x).arg(y));
    MousePoint = QPoint(x, y);
    if (shift == 0) {
        if (ToolMode == 4 || ToolMode == 5) SetDragPoint(x, y);
        RedrawChart();
    } else if (shift == ssLeft) {
        if (ToolMode == 0) {
            DragTo(x, y);
        } else if (ToolMode == 4 || ToolMode == 5) {
            SetDragPoint(x, y);
        }
        RedrawChart();
    }
}

void TVelmora3::Image1MouseUp(TMouseButton, TShiftState, int32_t, int32_t)
{
    if (ToolMode == -1) {
        backToSelect();
        return;
    }
    if (ToolMode == 0) EndRubberBand();
    RedrawChart();
}

void TVelmora3::Image1DblClick()
{
    if (ToolMode != 0) return;
    // Only the hit fields of the press just before count: a press with a
    // placing tool, a swallowed press or a popup leaves older ones behind.
    if (!pressHitValid_) return;
    if (HitItem == -1 && HitLink == -1) {
        DataDialogForChart();
    } else if (HitItem != -1) {
        if (ItemExists(HitItem)) OpenItemEditor(HitItem);
    } else if (HitSegment != -1) {
        if (LinkExists(HitLink)) Chart.ReverseLink(HitLink);
    }
    RedrawChart();
}

// ---- Selection and dragging ----

void TVelmora3::SelectAt(int32_t x, int32_t y, TShiftState shift)
{
    BandActive = false;
    PressPoint = QPoint(x, y);
    DragPoint = QPoint(x, y);
    HitItem = ItemAt(x, y);
    const TLinkHit hit = LinkAt(x, y);
    HitLink = hit.Link;
    HitBend = hit.Bend;
    HitSegment = hit.Segment;
    pressHitValid_ = true;
    const bool toggle = shift == (ssShift | ssLeft);

    if (HitItem == -1 && HitLink == -1) {
        if (toggle) return;
        Chart.DeselectAll();
        BandActive = true;
        return;
    }
    if (HitItem != -1) {
        TChartItem& item = Chart.Items[size_t(HitItem)];
        if (!pressSelect(item.Selected, toggle)) return;
        SnapToGrid(item.Left, item.Top);
        return;
    }
    TChartLink& link = Chart.Links[size_t(HitLink)];
    if (!pressSelect(link.Selected, toggle)) return;
    for (QPoint& p : link.Points) {
        int32_t px = p.x(), py = p.y();
        SnapToGrid(px, py);
        p = QPoint(px, py);
    }
}

bool TVelmora3::pressSelect(bool& selected, bool toggle)
{
    if (toggle) {
        selected = !selected;
    } else if (selected) {
        return false;
    } else {
        Chart.DeselectAll();
        selected = true;
    }
    return true;
}

bool TVelmora3::stepAllowed(int32_t from, int32_t d, int32_t& to)
{
    const int64_t n = int64_t(from) + d;
    if (n > Int32Max || n < Int32Min) return false;
    // A coordinate already below 0 (a paste or a file can put one there)
    // may move back toward 0; only a step further below 0 is refused.
    if (n < 0 && n < from) return false;
    to = int32_t(n);
    return true;
}

void TVelmora3::DragTo(int32_t x, int32_t y)
{
    const int64_t dx64 = int64_t(x) - DragPoint.x();
    const int64_t dy64 = int64_t(y) - DragPoint.y();
    DragPoint = QPoint(x, y);
    if (HitItem == -1 && HitLink == -1) {
        Chart.DeselectAll();
        SelectInRect(PressPoint, DragPoint);
        return;
    }
    if (dx64 > Int32Max || dx64 < Int32Min || dy64 > Int32Max || dy64 < Int32Min) return;
    const int32_t dx = int32_t(dx64), dy = int32_t(dy64);
    if (HitItem == -1) {
        if (HitBend == -1 || !BendExists(HitLink, HitBend)) return;
        QPoint& p = Chart.Links[size_t(HitLink)].Points[size_t(HitBend)];
        int32_t nx = 0, ny = 0;
        if (stepAllowed(p.x(), dx, nx) && stepAllowed(p.y(), dy, ny)) p = QPoint(nx, ny);
        return;
    }
    for (TChartItem& item : Chart.Items) {
        if (!item.Selected) continue;
        int32_t nl = 0, nt = 0;
        if (!stepAllowed(item.Left, dx, nl) || !stepAllowed(item.Top, dy, nt)) return;
        item.Left = nl;
        item.Top = nt;
    }
    for (TChartLink& link : Chart.Links) {
        if (!link.Selected) continue;
        for (QPoint& p : link.Points) {
            int32_t nx = 0, ny = 0;
            if (!stepAllowed(p.x(), dx, nx) || !stepAllowed(p.y(), dy, ny)) return;
            p = QPoint(nx, ny);
        }
    }
}

void TVelmora3::SelectInRect(QPoint p, QPoint q)
{
    const int64_t x1 = std::min(p.x(), q.x()), x2 = std::max(p.x(), q.x());
    const int64_t y1 = std::min(p.y(), q.y()), y2 = std::max(p.y(), q.y());
    for (TChartItem& item : Chart.Items) {
        if (x1 - item.Width + 1 <= item.Left && item.Left <= x2 && y1 - item.Height + 1 <= item.Top
            && item.Top <= y2)
            item.Selected = true;
    }
    for (TChartLink& link : Chart.Links) {
        if (ItemExists(link.Origin) && ItemExists(link.Final) && Chart.Items[size_t(link.Origin)].Selected
            && Chart.Items[size_t(link.Final)].Selected)
            link.Selected = true;
    }
}

void TVelmora3::EndRubberBand() { BandActive = false; }

void TVelmora3::SetDragPoint(int32_t x, int32_t y) { DragPoint = QPoint(x, y); }

// ---- Hit tests ----

int32_t TVelmora3::ItemAt(int32_t x, int32_t y) const
{
    for (size_t i = Chart.Items.size(); i-- > 0;) {
        const TChartItem& it = Chart.Items[i];
        if (it.Left <= x && x <= int64_t(it.Left) + it.Width - 1 && it.Top <= y && y <= int64_t(it.Top) + it.Height - 1)
            return int32_t(i);
    }
    return -1;
}

bool TVelmora3::NearSegmentMid(int32_t x, int32_t y, TPoint64 p0, TPoint64 p1)
{
    const int64_t mx = p0.x + (p1.x - p0.x) / 2;
    const int64_t my = p0.y + (p1.y - p0.y) / 2;
    return mx - 4 <= x && x <= mx + 5 && my - 4 <= y && y <= my + 5;
}

TVelmora3::TLinkHit TVelmora3::LinkAt(int32_t x, int32_t y) const
{
    TLinkHit hit;
    for (size_t i = Chart.Links.size(); i-- > 0;) {
        const auto& points = Chart.Links[i].Points;
        for (size_t k = 0; k < points.size(); ++k) {
            const int64_t bx = points[k].x(), by = points[k].y();
            if (int64_t(x) - 3 <= bx && bx <= int64_t(x) + 4 && int64_t(y) - 3 <= by && by <= int64_t(y) + 4) {
                hit.Link = int32_t(i);
                hit.Bend = int32_t(k);
                return hit;
            }
        }
    }
    for (size_t i = 0; i < Chart.Links.size(); ++i) {
        const TChartLink& link = Chart.Links[i];
        if (!ItemExists(link.Origin) || !ItemExists(link.Final)) continue;
        TPoint64 from = ItemCentre(Chart.Items[size_t(link.Origin)]);
        const size_t segments = link.Points.size() + 1;
        for (size_t s = 0; s < segments; ++s) {
            const TPoint64 to = s < link.Points.size() ? TPoint64{link.Points[s].x(), link.Points[s].y()}
                                                       : ItemCentre(Chart.Items[size_t(link.Final)]);
            if (NearSegmentMid(x, y, from, to)) {
                hit.Link = int32_t(i);
                hit.Segment = int32_t(s);
                return hit;
            }
            from = to;
        }
    }
    return hit;
}

// ---- Wiring and start item ----

void TVelmora3::WireClick(int32_t x, int32_t y, TLinkKind kind)
{
    const int32_t hit = ItemAt(x, y);
    if (WireOrigin == -1) {
        if (hit == -1) return;
        const TChartItem& item = Chart.Items[size_t(hit)];
        if (kind == lkBranch && item.Type != itBranch) return;
        const QPoint centre = toPoint(ItemCentre(item));
        WirePoints = {centre};
        PressPoint = centre;
        WireOrigin = hit;
        Chart.DeselectAll();
        Chart.Items[size_t(hit)].Selected = true;
        return;
    }
    if (hit == -1) {
        PressPoint = QPoint(x, y);
        WirePoints.push_back(PressPoint);
        return;
    }
    if (hit == WireOrigin) {
        MessageBoxError(QStringLiteral("始点と終点が同一の線は作成できません"));
    } else {
        WireFinal = hit;
        int32_t index = Chart.FindLink(WireOrigin, hit);
        if (index == -1) index = Chart.AppendLinks(1);
        TChartLink& link = Chart.Links[size_t(index)];
        link.Selected = false;
        link.Kind = kind;
        link.Origin = WireOrigin;
        link.Final = WireFinal;
        link.Points.assign(WirePoints.begin() + (WirePoints.empty() ? 0 : 1), WirePoints.end());
    }
    WireOrigin = -1;
    WireFinal = -1;
    WirePoints.clear();
}

void TVelmora3::SetStartAt(int32_t x, int32_t y)
{
    Chart.Start = ItemAt(x, y);
    Chart.DeselectAll();
}

void TVelmora3::DeleteSelection()
{
    if (ToolMode != 0) return;
    Chart.DeleteSelectedItems();
    Chart.DeleteSelectedLinks();
}

void TVelmora3::ShowChartPopup(int32_t x, int32_t y)
{
    HitItem = ItemAt(x, y);
    const TLinkHit hit = LinkAt(x, y);
    HitLink = hit.Link;
    HitBend = hit.Bend;
    HitSegment = hit.Segment;
    PressPoint = QPoint(x, y);
    DragPoint = QPoint(x, y);
    if (HitItem != -1) {
        if (!Chart.Items[size_t(HitItem)].Selected) {
            Chart.DeselectAll();
            Chart.Items[size_t(HitItem)].Selected = true;
        }
    } else if (HitLink != -1) {
        if (!Chart.Links[size_t(HitLink)].Selected) {
            Chart.DeselectAll();
            Chart.Links[size_t(HitLink)].Selected = true;
        }
    }
    RedrawChart();
    if (!PopupMenu->actions().isEmpty()) plat::execMenu(PopupMenu, QCursor::pos());
}
