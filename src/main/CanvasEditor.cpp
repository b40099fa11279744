// The canvas editor: tools, grid snapping, selection, rubber band, dragging,
// hit tests, wiring, the start item, and the popup's chart commands and keys.
#include "CanvasEditor.h"

#include "chart/ItemFile.h"
#include "chart/MessageDialog.h"
#include "chart/SplitConvert.h"
#include "chart/TableDlg.h"
#include "platform/Colors.h"
#include "platform/DialogSeam.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace {

constexpr int64_t Int32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t Int32Max = std::numeric_limits<int32_t>::max();

// Saturates to the 32-bit range; for example 3,000,000,000 gives 2147483647.
int32_t clampTo32(int64_t v) { return int32_t(std::clamp(v, Int32Min, Int32Max)); }

QPoint toPoint(TPoint64 p) { return QPoint(clampTo32(p.x), clampTo32(p.y)); }

bool isWiring(TToolMode mode) { return mode == TToolMode::tmMainWire || mode == TToolMode::tmBranchWire; }

// The stored colour of each colour entry Tag 0..16.
constexpr int32_t tagColors[17] = {
    0xFFFFFF, 0xC0C0C0, 0x808080, 0x000000, 0x000080, 0xFF00FF, 0x0000FF, 0x800080, 0x800000,
    0xFF0000, 0x808000, 0x008000, 0x00FF00, 0x00FFFF, 0xFFFF00, 0x008080, plat::clBtnFace,
};

} // namespace

TToolMode ToolModeOfTag(int tag)
{
    // Tags -1 to 7 map one to one onto the enum, while 8 or -2 give tmSelect.
    return tag >= -1 && tag <= 7 ? TToolMode(tag) : TToolMode::tmSelect;
}

TCanvasEditor::TCanvasEditor(TChartDocument& chart) : doc_(chart)
{
    // These hooks capture this editor, which is why the destructor clears them. An int from the
    // document goes through ToolModeOfTag, so any value is accepted.
    doc_.Hooks.setToolMode = [this](int mode) { ToolMode = ToolModeOfTag(mode); };
    doc_.Hooks.pressPoint = [this] { return PressPoint; };
    doc_.Hooks.mousePoint = [this] { return MousePoint; };
}

TCanvasEditor::~TCanvasEditor()
{
    // Cleared so that the document never calls into an editor that has been destroyed.
    doc_.Hooks.setToolMode.reset();
    doc_.Hooks.pressPoint.reset();
    doc_.Hooks.mousePoint.reset();
}

TEditorMarks TCanvasEditor::Marks() const
{
    // A copy of the state the painter needs, taken afresh at each render.
    TEditorMarks marks;
    marks.BandActive = BandActive;
    marks.PressPoint = PressPoint;
    marks.DragPoint = DragPoint;
    marks.Wiring = Wiring;
    marks.WirePoints = WirePoints;
    return marks;
}

void TCanvasEditor::SetGrid(int32_t width, int32_t height)
{
    // Sizes below 2 are raised to 2, so SnapToGrid never divides by zero; for example SetGrid(7,
    // 1) gives 7 by 2 with halves 3 and 1.
    GridW = std::max<int32_t>(width, 2);
    GridH = std::max<int32_t>(height, 2);
    HalfGridW = GridW / 2;
    HalfGridH = GridH / 2;
}

bool TCanvasEditor::ItemExists(int32_t index) const
{
    // The size_t cast happens only after the sign test, so -1, the hit fields' "nothing", gives
    // false.
    return index >= 0 && size_t(index) < doc_.Items.size();
}

bool TCanvasEditor::LinkExists(int32_t index) const
{
    return index >= 0 && size_t(index) < doc_.Links.size();
}

bool TCanvasEditor::BendExists(int32_t link, int32_t bend) const
{
    return LinkExists(link) && bend >= 0 && size_t(bend) < doc_.Links[size_t(link)].Points.size();
}

void TCanvasEditor::redraw()
{
    if (Hooks.redraw) Hooks.redraw();
}

// ---- Tools ----

void TCanvasEditor::MenuClick(TToolMode mode)
{
    ToolMode = mode;
    if (Hooks.showTool) Hooks.showTool(mode);
    // Choosing select or start drops the wire in progress and the selection; choosing a wiring
    // tool starts a fresh wire even while already wiring.
    if (mode == TToolMode::tmSelect || mode == TToolMode::tmStart) EndWiring();
    if (isWiring(mode)) BeginWiring();
}

void TCanvasEditor::SelectTool()
{
    BackToSelect();
    EndWiring();
}

void TCanvasEditor::BackToSelect()
{
    ToolMode = TToolMode::tmSelect;
    if (Hooks.showTool) Hooks.showTool(TToolMode::tmSelect);
}

void TCanvasEditor::EndWiring()
{
    Wiring = false;
    doc_.DeselectAll();
}

void TCanvasEditor::BeginWiring()
{
    Wiring = true;
    // -1 means no origin yet, so the next WireClick must hit an item to start a wire.
    WireOrigin = -1;
    WireFinal = -1;
    WirePoints.clear();
}

void TCanvasEditor::SnapToGrid(int32_t& x, int32_t& y) const
{
    // With GridW 5, x 12 gives 5·2+2 = 12, x 14 also gives 12 and x 15 gives 17, so every point of
    // a cell maps to its centre.
    if (!Grid) return;
    // Truncating division puts negative points on the cell at 0; a cell
    // centre beyond the 32-bit range stays at the range's end.
    x = clampTo32(int64_t(GridW) * (x / GridW) + GridW / 2);
    y = clampTo32(int64_t(GridH) * (y / GridH) + GridH / 2);
}

// ---- Mouse ----

void TCanvasEditor::Image1MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    // Cleared on every press; only SelectAt sets it again, so only a select press lets the
    // double-click that follows act.
    pressHitValid_ = false;
    if (ToolMode == TToolMode::tmSwallow) {
        BackToSelect();
        return;
    }
    // Snapping comes before any tool sees the point, so placed items, wire clicks, the start hit
    // and the popup's hit all use the cell centre.
    SnapToGrid(x, y);
    switch (button) {
    case TMouseButton::mbLeft: {
        switch (ToolMode) {
        case TToolMode::tmSelect: SelectAt(x, y, shift); break;
        case TToolMode::tmPose:
        case TToolMode::tmSetting:
        case TToolMode::tmBranch:
            // The item type number is the tool number minus one: tmPose (1) gives type 0 and
            // tmBranch (3) gives type 2. One item is placed, then the select tool returns.
            doc_.NewItem(x, y, TItemType(int(ToolMode) - 1));
            BackToSelect();
            break;
        case TToolMode::tmMixing:
            doc_.NewItem(x, y, itMixing);
            BackToSelect();
            break;
        case TToolMode::tmMainWire: WireClick(x, y, lkMain); break;
        case TToolMode::tmBranchWire: WireClick(x, y, lkBranch); break;
        case TToolMode::tmStart:
            SetStartAt(x, y);
            BackToSelect();
            break;
        case TToolMode::tmSwallow: break;
        }
        redraw();
        break;
    }
    case TMouseButton::mbRight:
        // Tools 0 to 3 open the popup. A wiring tool's right press drops the wire in progress but
        // keeps the tool. tmStart and tmMixing only redraw.
        if (ToolMode >= TToolMode::tmSelect && ToolMode <= TToolMode::tmBranch) {
            ShowChartPopup(x, y);
        } else if (isWiring(ToolMode)) {
            BeginWiring();
        }
        redraw();
        break;
    case TMouseButton::mbMiddle: break;
    }
}

void TCanvasEditor::Image1MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    if (ToolMode == TToolMode::tmSwallow) {
        BackToSelect();
        return;
    }
    SnapToGrid(x, y);
    if (Hooks.showPosition) Hooks.showPosition(QStringLiteral("X = %1  Y = %2").arg(x).arg(y));
    MousePoint = QPoint(x, y);
    // 0 means no button and no modifier, and only the wire's rubber line follows. ssLeft alone
    // drags with the select tool or moves the wire line. Any other combination only updates the
    // position text and MousePoint.
    if (shift == 0) {
        if (isWiring(ToolMode)) SetDragPoint(x, y);
        redraw();
    } else if (shift == ssLeft) {
        if (ToolMode == TToolMode::tmSelect) {
            DragTo(x, y);
        } else if (isWiring(ToolMode)) {
            SetDragPoint(x, y);
        }
        redraw();
    }
}

void TCanvasEditor::Image1MouseUp(TMouseButton, TShiftState, int32_t, int32_t)
{
    if (ToolMode == TToolMode::tmSwallow) {
        BackToSelect();
        return;
    }
    if (ToolMode == TToolMode::tmSelect) EndRubberBand();
    redraw();
}

void TCanvasEditor::Image1DblClick()
{
    if (ToolMode != TToolMode::tmSelect) return;
    // Only the hit fields of the press just before count: a press with a
    // placing tool, a swallowed press or a popup leaves older ones behind.
    if (!pressHitValid_) return;
    // Empty canvas opens the chart data, an item opens its editor and a segment midpoint reverses
    // its link. A bend point hit does nothing but redraw.
    if (HitItem == -1 && HitLink == -1) {
        if (Hooks.openChartData) Hooks.openChartData();
    } else if (HitItem != -1) {
        if (ItemExists(HitItem) && Hooks.openItemEditor) Hooks.openItemEditor(HitItem);
    } else if (HitSegment != -1) {
        if (LinkExists(HitLink)) doc_.ReverseLink(HitLink);
    }
    redraw();
}

void TCanvasEditor::MouseLost()
{
    // A wire counts as in progress only once it has an origin or bend points; a wiring tool with
    // nothing clicked loses nothing.
    const bool wire = Wiring && (WireOrigin != -1 || !WirePoints.empty());
    if (!BandActive && !wire) return;
    EndRubberBand();
    if (wire) BeginWiring();
    redraw();
}

// ---- Selection and dragging ----

void TCanvasEditor::SelectAt(int32_t x, int32_t y, TShiftState shift)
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
    // Toggling needs exactly Shift plus the left button; Ctrl or Alt in addition makes it a plain
    // press.
    const bool toggle = shift == (ssShift | ssLeft);
    TChartDocument::TChangeBatch batch(doc_);

    // An empty press without Shift clears the selection and starts the rubber band at PressPoint;
    // with Shift it keeps the selection and starts no band.
    if (HitItem == -1 && HitLink == -1) {
        if (toggle) return;
        doc_.DeselectAll();
        BandActive = true;
        return;
    }
    if (HitItem != -1) {
        TChartItem& item = doc_.Items[size_t(HitItem)];
        if (!pressSelect(item.Selected, toggle)) return;
        // A newly selected or toggled item snaps its top-left corner. A press on an already
        // selected item returned just before this, so its position stays as it is for a group
        // drag.
        SnapToGrid(item.Left, item.Top);
        doc_.Changed();
        return;
    }
    // Reached only with a link hit and no item hit, because an item hit takes precedence.
    TChartLink& link = doc_.Links[size_t(HitLink)];
    if (!pressSelect(link.Selected, toggle)) return;
    // Every bend point of the link is moved to its cell centre; this changes nothing while Grid is
    // off.
    for (QPoint& p : link.Points) {
        int32_t px = p.x(), py = p.y();
        SnapToGrid(px, py);
        p = QPoint(px, py);
    }
    doc_.Changed();
}

bool TCanvasEditor::pressSelect(bool& selected, bool toggle)
{
    if (toggle) {
        selected = !selected;
    } else if (selected) {
        return false;
    } else {
        doc_.DeselectAll();
        selected = true;
    }
    return true;
}

bool TCanvasEditor::stepAllowed(int32_t from, int32_t d, int32_t& to)
{
    // Computed in 64 bits so that from + d cannot overflow before the range test. For example,
    // from -5 with d 3 gives -2 and is allowed, while from 2 with d -5 gives -3 and is refused.
    const int64_t n = int64_t(from) + d;
    if (n > Int32Max || n < Int32Min) return false;
    // A coordinate already below 0 (a paste or a file can put one there)
    // may move back toward 0; only a step further below 0 is refused.
    if (n < 0 && n < from) return false;
    to = int32_t(n);
    return true;
}

void TCanvasEditor::DragTo(int32_t x, int32_t y)
{
    // Deltas are measured from the previous move's DragPoint, not from the press, so each move
    // applies only the step since the last one.
    const int64_t dx64 = int64_t(x) - DragPoint.x();
    const int64_t dy64 = int64_t(y) - DragPoint.y();
    DragPoint = QPoint(x, y);
    // The selection is rebuilt from the whole band PressPoint..DragPoint on every move, so
    // shrinking the band unselects whatever left it.
    if (HitItem == -1 && HitLink == -1) {
        TChartDocument::TChangeBatch batch(doc_);
        doc_.DeselectAll();
        SelectInRect(PressPoint, DragPoint);
        return;
    }
    // A step that does not fit in 32 bits is dropped. DragPoint has already moved, so the next
    // step is measured from the new point.
    if (dx64 > Int32Max || dx64 < Int32Min || dy64 > Int32Max || dy64 < Int32Min) return;
    const int32_t dx = int32_t(dx64), dy = int32_t(dy64);
    // With a link hit and no item hit, only a hit bend point moves; a hit on a segment midpoint
    // drags nothing.
    if (HitItem == -1) {
        if (HitBend == -1 || !BendExists(HitLink, HitBend)) return;
        QPoint& p = doc_.Links[size_t(HitLink)].Points[size_t(HitBend)];
        int32_t nx = 0, ny = 0;
        if (!stepAllowed(p.x(), dx, nx) || !stepAllowed(p.y(), dy, ny)) return;
        p = QPoint(nx, ny);
        doc_.Changed();
        return;
    }
    // Changed is raised only when something moved, so a step refused at the first element gives no
    // change notice.
    if (moveSelected(dx, dy)) doc_.Changed();
}

bool TCanvasEditor::moveSelected(int32_t dx, int32_t dy)
{
    // The first refused step ends the move; whatever moved before it stays
    // moved.
    bool moved = false;
    for (TChartItem& item : doc_.Items) {
        if (!item.Selected) continue;
        int32_t nl = 0, nt = 0;
        if (!stepAllowed(item.Left, dx, nl) || !stepAllowed(item.Top, dy, nt)) return moved;
        item.Left = nl;
        item.Top = nt;
        moved = true;
    }
    for (TChartLink& link : doc_.Links) {
        if (!link.Selected) continue;
        for (QPoint& p : link.Points) {
            int32_t nx = 0, ny = 0;
            if (!stepAllowed(p.x(), dx, nx) || !stepAllowed(p.y(), dy, ny)) return moved;
            p = QPoint(nx, ny);
            moved = true;
        }
    }
    return moved;
}

void TCanvasEditor::SelectInRect(QPoint p, QPoint q)
{
    // 64-bit bounds keep x1 - item.Width + 1 from overflowing.
    const int64_t x1 = std::min(p.x(), q.x()), x2 = std::max(p.x(), q.x());
    const int64_t y1 = std::min(p.y(), q.y()), y2 = std::max(p.y(), q.y());
    for (TChartItem& item : doc_.Items) {
        // The test is for overlap, not containment. With band x 10..30, an item 20 wide at Left -5
        // passes because -9 <= -5 <= 30.
        if (x1 - item.Width + 1 <= item.Left && item.Left <= x2 && y1 - item.Height + 1 <= item.Top
            && item.Top <= y2)
            item.Selected = true;
    }
    for (TChartLink& link : doc_.Links) {
        // A link is selected only when both of its ends exist and are selected; this runs after
        // the item loop, so it sees the items this band selected.
        if (ItemExists(link.Origin) && ItemExists(link.Final) && doc_.Items[size_t(link.Origin)].Selected
            && doc_.Items[size_t(link.Final)].Selected)
            link.Selected = true;
    }
    doc_.Changed();
}

void TCanvasEditor::EndRubberBand() { BandActive = false; }

void TCanvasEditor::SetDragPoint(int32_t x, int32_t y) { DragPoint = QPoint(x, y); }

// ---- Hit tests ----

int32_t TCanvasEditor::ItemAt(int32_t x, int32_t y) const
{
    // Scans from the last item back, so where items overlap, the highest index wins. The right and
    // bottom edges are Left+Width-1 and Top+Height-1, computed in 64 bits.
    for (size_t i = doc_.Items.size(); i-- > 0;) {
        const TChartItem& it = doc_.Items[i];
        if (it.Left <= x && x <= int64_t(it.Left) + it.Width - 1 && it.Top <= y && y <= int64_t(it.Top) + it.Height - 1)
            return int32_t(i);
    }
    return -1;
}

bool TCanvasEditor::NearSegmentMid(int32_t x, int32_t y, TPoint64 p0, TPoint64 p1)
{
    // The hit box runs from 4 left of and above the midpoint to 5 right of and below it. For
    // (0,0)-(10,0) the midpoint is (5,0), so x 1..10 and y -4..5 hit.
    const int64_t mx = p0.x + (p1.x - p0.x) / 2;
    const int64_t my = p0.y + (p1.y - p0.y) / 2;
    return mx - 4 <= x && x <= mx + 5 && my - 4 <= y && y <= my + 5;
}

TCanvasEditor::TLinkHit TCanvasEditor::LinkAt(int32_t x, int32_t y) const
{
    TLinkHit hit;
    // Bend points are tested first, over every link from last to first, in the box x-3..x+4 and
    // y-3..y+4, so a bend point wins over any segment midpoint.
    for (size_t i = doc_.Links.size(); i-- > 0;) {
        const auto& points = doc_.Links[i].Points;
        for (size_t k = 0; k < points.size(); ++k) {
            const int64_t bx = points[k].x(), by = points[k].y();
            if (int64_t(x) - 3 <= bx && bx <= int64_t(x) + 4 && int64_t(y) - 3 <= by && by <= int64_t(y) + 4) {
                hit.Link = int32_t(i);
                hit.Bend = int32_t(k);
                return hit;
            }
        }
    }
    // Segments are tested from the first link on. Segment s runs from the origin centre (s = 0) or
    // bend s-1 to bend s, and the last one ends at the final item's centre, so 2 bends make 3
    // segments. Links with a missing end are skipped.
    for (size_t i = 0; i < doc_.Links.size(); ++i) {
        const TChartLink& link = doc_.Links[i];
        if (!ItemExists(link.Origin) || !ItemExists(link.Final)) continue;
        TPoint64 from = ItemCentre(doc_.Items[size_t(link.Origin)]);
        const size_t segments = link.Points.size() + 1;
        for (size_t s = 0; s < segments; ++s) {
            const TPoint64 to = s < link.Points.size() ? TPoint64{link.Points[s].x(), link.Points[s].y()}
                                                       : ItemCentre(doc_.Items[size_t(link.Final)]);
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

void TCanvasEditor::WireClick(int32_t x, int32_t y, TLinkKind kind)
{
    const int32_t hit = ItemAt(x, y);
    // The first click must hit an item, and a branch wire must start on an itBranch item. That
    // item's centre becomes the first wire point, and the origin becomes the only selection.
    if (WireOrigin == -1) {
        if (hit == -1) return;
        const TChartItem& item = doc_.Items[size_t(hit)];
        if (kind == lkBranch && item.Type != itBranch) return;
        const QPoint centre = toPoint(ItemCentre(item));
        WirePoints = {centre};
        PressPoint = centre;
        WireOrigin = hit;
        TChartDocument::TChangeBatch batch(doc_);
        doc_.DeselectAll();
        doc_.Items[size_t(hit)].Selected = true;
        return;
    }
    // Later clicks on empty canvas add bend points at the snapped press point.
    if (hit == -1) {
        PressPoint = QPoint(x, y);
        WirePoints.push_back(PressPoint);
        return;
    }
    // Clicking the origin again shows an error box and drops the wire.
    if (hit == WireOrigin) {
        MsgBox(mkError, mbsOk, 0, 0, QStringLiteral("始点と終点が同一の線は作成できません"));
    } else {
        WireFinal = hit;
        TChartDocument::TChangeBatch batch(doc_);
        // A link FindLink returns for this origin and item is reused, and its kind and bends are
        // overwritten; otherwise one link is appended.
        int32_t index = doc_.FindLink(WireOrigin, hit);
        if (index == -1) index = doc_.AppendLinks(1);
        TChartLink& link = doc_.Links[size_t(index)];
        link.Selected = false;
        link.Kind = kind;
        link.Origin = WireOrigin;
        link.Final = WireFinal;
        // The first wire point is the origin's centre, which the link does not store, so it is
        // skipped.
        link.Points.assign(WirePoints.begin() + (WirePoints.empty() ? 0 : 1), WirePoints.end());
        doc_.Changed();
    }
    // Whether the wire was finished or refused, the next click starts a new wire; Wiring stays on
    // and the tool stays.
    WireOrigin = -1;
    WireFinal = -1;
    WirePoints.clear();
}

void TCanvasEditor::SetStartAt(int32_t x, int32_t y)
{
    // A press on empty canvas sets Start to -1.
    doc_.Start = ItemAt(x, y);
    doc_.DeselectAll();
}

void TCanvasEditor::DeleteSelection()
{
    if (ToolMode != TToolMode::tmSelect) return;
    TChartDocument::TChangeBatch batch(doc_);
    doc_.DeleteSelectedItems();
    doc_.DeleteSelectedLinks();
}

// ---- Popup ----

void TCanvasEditor::ShowChartPopup(int32_t x, int32_t y)
{
    // Repeats SelectAt's hit tests but leaves pressHitValid_ false, as the press cleared it, so a
    // double-click that follows does nothing.
    HitItem = ItemAt(x, y);
    const TLinkHit hit = LinkAt(x, y);
    HitLink = hit.Link;
    HitBend = hit.Bend;
    HitSegment = hit.Segment;
    PressPoint = QPoint(x, y);
    DragPoint = QPoint(x, y);

    TPopupHit what = TPopupHit::Nothing;
    if (HitItem != -1) {
        what = TPopupHit::Item;
    } else if (HitLink != -1) {
        what = HitBend != -1 ? TPopupHit::Bend : TPopupHit::Segment;
    }
    // The property entry is enabled only when the hit item ends up as the only selected item; a
    // right press on one of several selected items keeps the group and disables it.
    bool propertyEnabled = false;
    {
        TChartDocument::TChangeBatch batch(doc_);
        if (what == TPopupHit::Item) {
            if (!doc_.Items[size_t(HitItem)].Selected) {
                doc_.DeselectAll();
                doc_.Items[size_t(HitItem)].Selected = true;
                doc_.Changed();
            }
            propertyEnabled = doc_.SelectedItemCount() == 1;
        } else if (what != TPopupHit::Nothing) {
            if (!doc_.Links[size_t(HitLink)].Selected) {
                doc_.DeselectAll();
                doc_.Links[size_t(HitLink)].Selected = true;
                doc_.Changed();
            }
        }
    }
    // The batch above has already ended, so the selection change is complete before the redraw and
    // the popup.
    redraw();
    if (Hooks.showPopup) Hooks.showPopup(what, propertyEnabled);
}

void TCanvasEditor::N21Click() { SelectTool(); }

void TCanvasEditor::CopyMenuClick()
{
    doc_.CopyItems();
    redraw();
}

void TCanvasEditor::PasteMenuClick()
{
    doc_.PasteItems();
    redraw();
}

void TCanvasEditor::MirMenuClick()
{
    QStringList texts;
    // Without the hook, or when the dialog is cancelled, nothing changes.
    if (!Hooks.chooseConversion || !Hooks.chooseConversion(texts)) return;
    ConvertSelected(doc_, texts);
    doc_.Changed();
}

void TCanvasEditor::N23Click()
{
    TChartDocument::TChangeBatch batch(doc_);
    SplitBetween(doc_);
    doc_.Changed();
}

void TCanvasEditor::N24Click() { ::N24Click(doc_); }

void TCanvasEditor::N25Click() { ::N25Click(doc_); }

int32_t TCanvasEditor::ColorOfTag(int tag)
{
    // Tags outside 0..16, -1 among them, give the button face colour.
    return tag >= 0 && tag < int(std::size(tagColors)) ? tagColors[tag] : plat::clBtnFace;
}

void TCanvasEditor::ColorMenuClick(int tag)
{
    TChartDocument::TChangeBatch batch(doc_);
    for (TChartItem& item : doc_.Items) {
        if (!item.Selected) continue;
        // Tag -1 opens the dialog for each selected item in turn, starting on the last colour
        // chosen; cancelling skips only that item.
        if (tag == -1) {
            const QColor chosen = plat::getColor(doc_.Hooks.DialogOwner(), lastDialogColor_);
            if (!chosen.isValid()) continue;
            lastDialogColor_ = chosen;
            item.Color = plat::tColorFromColor(chosen);
        } else {
            item.Color = ColorOfTag(tag);
        }
    }
    // Every item is deselected afterwards, the skipped ones included.
    doc_.DeselectAll();
    redraw();
}

void TCanvasEditor::PropertyMenuClick()
{
    // The item is found again at PressPoint instead of being taken from HitItem.
    const int32_t index = ItemAt(PressPoint.x(), PressPoint.y());
    if (index == -1 || !Hooks.editItemProperty) return;
    if (!Hooks.editItemProperty(index)) return;
    doc_.DeselectAll();
    redraw();
}

void TCanvasEditor::PointAddBtnClick() { InsertBendPoint(PressPoint.x(), PressPoint.y()); }

void TCanvasEditor::PointDelBtnClick() { DeleteBendPoint(); }

void TCanvasEditor::ItemDelClick() { DeleteSelection(); }

void TCanvasEditor::N22Click()
{
    // Only items are selected; links keep their state.
    for (TChartItem& item : doc_.Items) item.Selected = true;
    doc_.Changed();
}

void TCanvasEditor::InsertBendPoint(int32_t x, int32_t y)
{
    if (!LinkExists(HitLink)) return;
    std::vector<QPoint>& points = doc_.Links[size_t(HitLink)].Points;
    // HitSegment may equal the bend count, which is the last segment, and then the point is
    // appended. With 2 bends, segment 1 (bend 0 to bend 1) inserts at index 1, between them.
    if (HitSegment < 0 || size_t(HitSegment) > points.size()) return;
    points.insert(points.begin() + HitSegment, QPoint(x, y));
    doc_.Changed();
}

void TCanvasEditor::DeleteBendPoint()
{
    if (!BendExists(HitLink, HitBend)) return;
    std::vector<QPoint>& points = doc_.Links[size_t(HitLink)].Points;
    points.erase(points.begin() + HitBend);
    doc_.Changed();
}

// ---- Keys and drop ----

bool TCanvasEditor::FormKeyDown(int key, TShiftState shift)
{
    // Any key with no modifier, or with Ctrl alone, redraws and returns true, even a key not
    // listed; any other modifier state returns false with no redraw.
    if (shift == 0) {
        if (key == Qt::Key_Escape) {
            SelectTool();
        } else if (key == Qt::Key_Delete) {
            DeleteSelection();
        }
    } else if (shift == ssCtrl) {
        if (key == Qt::Key_C) {
            doc_.CopyItems();
        } else if (key == Qt::Key_V) {
            doc_.PasteItems();
        }
    } else {
        return false;
    }
    redraw();
    return true;
}

void TCanvasEditor::DropSlotRow(int32_t x, int32_t y, int row, const QString& name)
{
    // Rows outside 0..MotionSlotCount-1 make nothing. The row is kept in Speed as a uint8_t, so
    // row 79 stores 79.
    if (row < 0 || row >= TTableDlg::MotionSlotCount) return;
    TChartDocument::TChangeBatch batch(doc_);
    const int32_t index = doc_.NewItem(x, y, itMotion);
    // A negative index from NewItem means no item was made.
    if (index < 0) return;
    TChartItem& item = doc_.Items[size_t(index)];
    item.Speed = uint8_t(row);
    item.Name = name;
    doc_.Changed();
    redraw();
}

// ---- The canvas widget ----

void ConnectCanvas(TCanvasEditor& editor, TCanvasWidget& canvas)
{
    TChartDocument& doc = editor.Chart();
    // The renderer takes fresh marks at each render. These lambdas hold references, so the editor
    // and the canvas must outlive the connections.
    canvas.setRenderer([&editor, &canvas](int width, int height) {
        const TEditorMarks marks = editor.Marks();
        TChartPainter painter(editor.Chart(), marks, canvas.palette());
        return painter.Render(width, height);
    });
    // Document changes and editor redraws only mark the picture stale; the render itself happens
    // at the next paint.
    doc.Hooks.changed = [&canvas] { canvas.invalidate(); };
    editor.Hooks.redraw = [&canvas] { canvas.invalidate(); };
    canvas.onMouseDown = [&editor](TMouseButton b, TShiftState s, int x, int y) { editor.Image1MouseDown(b, s, x, y); };
    canvas.onMouseMove = [&editor](TShiftState s, int x, int y) { editor.Image1MouseMove(s, x, y); };
    canvas.onMouseUp = [&editor](TMouseButton b, TShiftState s, int x, int y) { editor.Image1MouseUp(b, s, x, y); };
    canvas.onDblClick = [&editor] { editor.Image1DblClick(); };
    canvas.onMouseLost = [&editor] { editor.MouseLost(); };
}
