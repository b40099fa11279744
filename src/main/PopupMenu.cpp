// The canvas popup menu, its colour entries, bend points, select all and
// none, the window's keys and the drop of slot-table rows onto the canvas.
// Methods of the main window, which holds the editor state.
#include "MainWindow.h"

#include "chart/ItemFile.h"
#include "chart/SplitConvert.h"
#include "chart/TableDlg.h"
#include "main/ItemProperty.h"
#include "platform/Adapters.h"
#include "platform/Colors.h"
#include "platform/DialogSeam.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QTreeWidget>

namespace {

struct ColorEntry {
    const char* name;
    const char* caption;
    int tag;
};

// The colour entries in menu order.
const ColorEntry colorEntries[] = {
    {"N18", "標準色", 16}, {"N6", "白", 0},     {"N15", "灰色", 1},  {"N17", "濃い灰色", 2},
    {"N7", "黒", 3},       {"N13", "茶色", 4},  {"N12", "桃色", 5},  {"N2", "赤", 6},
    {"N1", "紫", 7},       {"N14", "藍色", 8},  {"N3", "青", 9},     {"N16", "青緑", 10},
    {"N10", "黄緑", 12},   {"N5", "緑", 11},    {"N4", "黄", 13},    {"N11", "水色", 14},
    {"N9", "黄土", 15},    {"N8", "そのほかの色", -1},
};

// The stored colour of each Tag 0..16.
constexpr int32_t tagColors[17] = {
    0xFFFFFF, 0xC0C0C0, 0x808080, 0x000000, 0x000080, 0xFF00FF, 0x0000FF, 0x800080, 0x800000,
    0xFF0000, 0x808000, 0x008000, 0x00FF00, 0x00FFFF, 0xFFFF00, 0x008080, plat::clBtnFace,
};

QIcon colorIcon(int32_t value)
{
    QPixmap pm(16, 16);
    pm.fill(plat::colorFromTColor(value));
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 15, 15);
    return QIcon(pm);
}

// The selected row of a list view, -1 when none.
int selectedRow(QTreeWidget* view)
{
    const QList<QTreeWidgetItem*> rows = view->selectedItems();
    if (rows.isEmpty()) return -1;
    return view->indexOfTopLevelItem(rows.first());
}

// The slot table's list view when source is one.
QTreeWidget* slotListView(QObject* source)
{
    auto* view = qobject_cast<QTreeWidget*>(source);
    if (!view || view->objectName() != QLatin1String("ListView")) return nullptr;
    return view;
}

bool isCanvas(QObject* sender) { return sender && sender->objectName() == QLatin1String("Image1"); }

} // namespace

int32_t TVelmora3::ColorOfTag(int tag)
{
    return tag >= 0 && tag < int(std::size(tagColors)) ? tagColors[tag] : plat::clBtnFace;
}

void TVelmora3::buildPopupMenu()
{
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    auto entry = [this](const char* name, const QString& caption) {
        QAction* a = PopupMenu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    auto separator = [this](const char* name) {
        QAction* a = PopupMenu->addSeparator();
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    N21 = entry("N21", QStringLiteral("選択解除"));
    N20 = separator("N20");
    CopyMenu = entry("CopyMenu", QStringLiteral("コピー"));
    PasteMenu = entry("PasteMenu", QStringLiteral("貼り付け"));
    MirMenu = entry("MirMenu", QStringLiteral("変換"));
    N23 = entry("N23", QStringLiteral("分割"));
    N24 = entry("N24", QStringLiteral("アイテム保存"));
    N25 = entry("N25", QStringLiteral("アイテムを開く"));
    N19 = separator("N19");
    ColorSubMenu = new QMenu(QStringLiteral("色"), PopupMenu);
    ColorSubMenu->setObjectName(QStringLiteral("ColorSubMenu"));
    ColorMenu = PopupMenu->addMenu(ColorSubMenu);
    ColorMenu->setObjectName(QStringLiteral("ColorMenu"));
    for (const ColorEntry& c : colorEntries) {
        QAction* a = ColorSubMenu->addAction(QString::fromUtf8(c.caption));
        a->setObjectName(QString::fromLatin1(c.name));
        a->setProperty("Tag", c.tag);
        if (c.tag >= 0) a->setIcon(colorIcon(ColorOfTag(c.tag)));
        ColorEntries.push_back(a);
    }
    PropertyMenu = entry("PropertyMenu", QStringLiteral("プロパティ"));
    PointAddBtn = entry("PointAddBtn", QStringLiteral("折れ目の追加"));
    PointDelBtn = entry("PointDelBtn", QStringLiteral("折れ目の削除"));
    Separate0 = separator("Separate0");
    ItemDel = entry("ItemDel", QStringLiteral("削除"));
    N22 = entry("N22", QStringLiteral("全選択"));

    // The window sees every key before the focused control.
    new plat::KeyPreview(this, [this](QKeyEvent* e) {
        TShiftState shift = 0;
        const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
        if (mods & Qt::ShiftModifier) shift |= ssShift;
        if (mods & Qt::ControlModifier) shift |= ssCtrl;
        if (mods & Qt::AltModifier) shift |= ssAlt;
        // The Windows key makes a set that no row of the key table matches.
        constexpr TShiftState ssMeta = 0x80;
        if (mods & Qt::MetaModifier) shift |= ssMeta;
        FormKeyDown(e->key(), shift);
        return false;
    });

    Image1->onDragOver = [this](QObject* source, int x, int y) { return Image1DragOver(Image1, source, x, y); };
    Image1->onDragDrop = [this](QObject* source, int x, int y) { Image1DragDrop(Image1, source, x, y); };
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

    // An item wins over a link; a bend point over a segment.
    enum { Nothing, Item, Bend, Segment } what = Nothing;
    if (HitItem != -1) {
        what = Item;
    } else if (HitLink != -1) {
        what = HitBend != -1 ? Bend : Segment;
    }
    const bool edit = what == Nothing || what == Item;
    CopyMenu->setVisible(edit);
    PasteMenu->setVisible(edit);
    MirMenu->setVisible(edit);
    Separate0->setVisible(what == Item);
    ItemDel->setVisible(what == Item || what == Segment);
    ColorMenu->setVisible(what == Item);
    PropertyMenu->setVisible(what == Item);
    PointAddBtn->setVisible(what == Segment);
    PointDelBtn->setVisible(what == Bend);

    if (what == Item) {
        if (!Chart.Items[size_t(HitItem)].Selected) {
            Chart.DeselectAll();
            Chart.Items[size_t(HitItem)].Selected = true;
        }
        PropertyMenu->setEnabled(Chart.SelectedItemCount() == 1);
    } else if (what != Nothing) {
        if (!Chart.Links[size_t(HitLink)].Selected) {
            Chart.DeselectAll();
            Chart.Links[size_t(HitLink)].Selected = true;
        }
    }
    RedrawChart();
    PopupEntryChosen(plat::execMenu(PopupMenu, QCursor::pos()));
}

void TVelmora3::PopupEntryChosen(QAction* entry)
{
    if (!entry) return;
    // A board flow works on the chart and the compiled lines: the chart
    // commands wait for its end.
    if (FlowBusy()) return;
    if (entry->property("Tag").isValid() && entry->parent() == ColorSubMenu) {
        ColorMenuClick(entry);
        return;
    }
    const std::pair<QAction*, void (TVelmora3::*)()> handlers[] = {
        {N21, &TVelmora3::N21Click},
        {CopyMenu, &TVelmora3::CopyMenuClick},
        {PasteMenu, &TVelmora3::PasteMenuClick},
        {MirMenu, &TVelmora3::MirMenuClick},
        {N23, &TVelmora3::N23Click},
        {N24, &TVelmora3::N24Click},
        {N25, &TVelmora3::N25Click},
        {PropertyMenu, &TVelmora3::PropertyMenuClick},
        {PointAddBtn, &TVelmora3::PointAddBtnClick},
        {PointDelBtn, &TVelmora3::PointDelBtnClick},
        {ItemDel, &TVelmora3::ItemDelClick},
        {N22, &TVelmora3::N22Click},
    };
    for (const auto& [action, handler] : handlers) {
        if (action == entry) {
            if (action->isEnabled()) (this->*handler)();
            return;
        }
    }
}

void TVelmora3::N21Click() { SelectTool(); }

void TVelmora3::CopyMenuClick()
{
    Chart.CopyItems();
    RedrawChart();
}

void TVelmora3::PasteMenuClick()
{
    Chart.PasteItems();
    RedrawChart();
}

void TVelmora3::MirMenuClick()
{
    if (FormHooks.ConversionDialog()) ConvertSelected(Chart, Compiler.Hooks);
}

void TVelmora3::N23Click() { SplitBetween(Chart); }

void TVelmora3::N24Click() { ::N24Click(Chart); }

void TVelmora3::N25Click() { ::N25Click(Chart); }

void TVelmora3::ColorMenuClick(QAction* sender)
{
    if (!sender) return;
    const int tag = sender->property("Tag").toInt();
    for (TChartItem& item : Chart.Items) {
        if (!item.Selected) continue;
        if (tag == -1) {
            const QColor chosen = plat::getColor(this, lastDialogColor_);
            if (!chosen.isValid()) continue;
            lastDialogColor_ = chosen;
            item.Color = plat::tColorFromColor(chosen);
        } else {
            item.Color = ColorOfTag(tag);
        }
    }
    Chart.DeselectAll();
    RedrawChart();
}

void TVelmora3::PropertyMenuClick()
{
    const int32_t index = ItemAt(PressPoint.x(), PressPoint.y());
    if (index == -1 || !Forms.ItemProperty) return;
    if (!Forms.ItemProperty->EditItem(Chart, index)) return;
    Chart.DeselectAll();
    RedrawChart();
}

void TVelmora3::PointAddBtnClick() { InsertBendPoint(PressPoint.x(), PressPoint.y()); }

void TVelmora3::PointDelBtnClick() { DeleteBendPoint(); }

void TVelmora3::ItemDelClick() { DeleteSelection(); }

void TVelmora3::N22Click()
{
    for (TChartItem& item : Chart.Items) item.Selected = true;
}

void TVelmora3::InsertBendPoint(int32_t x, int32_t y)
{
    if (!LinkExists(HitLink)) return;
    std::vector<QPoint>& points = Chart.Links[size_t(HitLink)].Points;
    if (HitSegment < 0 || size_t(HitSegment) > points.size()) return;
    points.insert(points.begin() + HitSegment, QPoint(x, y));
}

void TVelmora3::DeleteBendPoint()
{
    if (!BendExists(HitLink, HitBend)) return;
    std::vector<QPoint>& points = Chart.Links[size_t(HitLink)].Points;
    points.erase(points.begin() + HitBend);
}

bool TVelmora3::FormKeyDown(int key, TShiftState shift)
{
    if (FlowBusy()) return false;
    if (shift == 0) {
        if (key == Qt::Key_Escape) {
            SelectTool();
        } else if (key == Qt::Key_Delete) {
            DeleteSelection();
        }
    } else if (shift == ssCtrl) {
        if (key == Qt::Key_C) {
            Chart.CopyItems();
        } else if (key == Qt::Key_V) {
            Chart.PasteItems();
        }
    } else {
        return false;
    }
    RedrawChart();
    return true;
}

bool TVelmora3::Image1DragOver(QObject* sender, QObject* source, int32_t, int32_t)
{
    if (!isCanvas(sender)) return true;
    QTreeWidget* view = slotListView(source);
    if (!view) return true;
    // Scenario rows, and a drag with no row chosen, make nothing.
    const int row = selectedRow(view);
    return row >= 0 && row < TTableDlg::MotionSlotCount;
}

void TVelmora3::Image1DragDrop(QObject* sender, QObject* source, int32_t x, int32_t y)
{
    if (!isCanvas(sender)) return;
    QTreeWidget* view = slotListView(source);
    if (!view) return;
    const int row = selectedRow(view);
    if (row < 0 || row >= TTableDlg::MotionSlotCount) return;
    const int32_t index = Chart.NewItem(x, y, itMotion);
    if (index < 0) return;
    TChartItem& item = Chart.Items[size_t(index)];
    item.Speed = uint8_t(row);
    const QTreeWidgetItem* r = view->topLevelItem(row);
    item.Name = r->text(TTableDlg::colNo) + QLatin1Char(' ') + r->text(TTableDlg::colName);
    RedrawChart();
}
