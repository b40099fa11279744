// The canvas popup menu and its colour entries, the window's keys and the
// drop of slot-table rows onto the canvas: the window's controls, which hand
// their events to the canvas editor.
#include "MainWindow.h"

#include "chart/TableDlg.h"
#include "main/ItemProperty.h"
#include "platform/Adapters.h"
#include "platform/Colors.h"
#include "platform/DialogSeam.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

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

// The keys of the canvas editor's key table (TCanvasEditor::FormKeyDown).
bool isChartKey(int key, TShiftState shift)
{
    if (shift == 0) return key == Qt::Key_Escape || key == Qt::Key_Delete;
    return shift == ssCtrl && (key == Qt::Key_C || key == Qt::Key_V);
}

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
        if (c.tag >= 0) a->setIcon(colorIcon(TCanvasEditor::ColorOfTag(c.tag)));
        ColorEntries.push_back(a);
    }
    PropertyMenu = entry("PropertyMenu", QStringLiteral("プロパティ"));
    PointAddBtn = entry("PointAddBtn", QStringLiteral("折れ目の追加"));
    PointDelBtn = entry("PointDelBtn", QStringLiteral("折れ目の削除"));
    Separate0 = separator("Separate0");
    ItemDel = entry("ItemDel", QStringLiteral("削除"));
    N22 = entry("N22", QStringLiteral("全選択"));

    // The window sees every key before the focused control; a board flow
    // works on the chart, so the keys wait for its end.
    new plat::KeyPreview(this, [this](QKeyEvent* e) {
        TShiftState shift = 0;
        const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
        if (mods & Qt::ShiftModifier) shift |= ssShift;
        if (mods & Qt::ControlModifier) shift |= ssCtrl;
        if (mods & Qt::AltModifier) shift |= ssAlt;
        // The Windows key makes a set that no row of the key table matches.
        constexpr TShiftState ssMeta = 0x80;
        if (mods & Qt::MetaModifier) shift |= ssMeta;
        if (FlowBusy()) return false;
        if (isChartKey(e->key(), shift)) HideEditors();
        Canvas.FormKeyDown(e->key(), shift);
        return false;
    });

    Image1->onDragOver = [this](QObject* source, int x, int y) { return Image1DragOver(Image1, source, x, y); };
    Image1->onDragDrop = [this](QObject* source, int x, int y) { Image1DragDrop(Image1, source, x, y); };
}

void TVelmora3::connectCanvas()
{
    ConnectCanvas(Canvas, *Image1);
    // An open item editor stores into the item it was opened on. The window
    // hides the editors (the setting editor commits then) before a press,
    // a double-click or a popup can move HitItem or change the chart: on
    // X11 the window's activation, which hides them too, may arrive only
    // after the press. The press that follows a double-click belongs to it.
    Image1->onMouseDown = [this, press = Image1->onMouseDown](TMouseButton b, TShiftState s, int x, int y) {
        if (!(b == TMouseButton::mbLeft && (s & ssDouble))) HideEditors();
        press(b, s, x, y);
    };
    Image1->onDblClick = [this, dblClick = Image1->onDblClick] {
        HideEditors();
        dblClick();
    };
    TCanvasEditorHooks& h = Canvas.Hooks;
    h.showTool = [this](TToolMode mode) {
        for (QAbstractButton* b : ToolGroup->buttons())
            if (ToolModeOfTag(b->property("Tag").toInt()) == mode) b->setChecked(true);
    };
    h.showPosition = [this](const QString& text) { SetStatusPanel(0, text); };
    h.showPopup = [this](TPopupHit hit, bool propertyEnabled) { showChartPopup(hit, propertyEnabled); };
    h.openChartData = [this] { DataDialogForChart(); };
    h.openItemEditor = [this](int32_t index) { OpenItemEditor(index); };
    h.chooseConversion = [this](QStringList& texts) { return chooseConversion(texts); };
    h.editItemProperty = [this](int32_t index) {
        return Forms.ItemProperty && Forms.ItemProperty->EditItem(Chart, index);
    };
    connect(GridSw, &QCheckBox::toggled, this, [this](bool on) { Canvas.Grid = on; });
}

void TVelmora3::MenuClick(QToolButton* sender)
{
    if (!sender) return;
    Canvas.MenuClick(ToolModeOfTag(sender->property("Tag").toInt()));
}

void TVelmora3::showChartPopup(TPopupHit hit, bool propertyEnabled)
{
    const bool edit = hit == TPopupHit::Nothing || hit == TPopupHit::Item;
    CopyMenu->setVisible(edit);
    PasteMenu->setVisible(edit);
    MirMenu->setVisible(edit);
    Separate0->setVisible(hit == TPopupHit::Item);
    ItemDel->setVisible(hit == TPopupHit::Item || hit == TPopupHit::Segment);
    ColorMenu->setVisible(hit == TPopupHit::Item);
    PropertyMenu->setVisible(hit == TPopupHit::Item);
    PointAddBtn->setVisible(hit == TPopupHit::Segment);
    PointDelBtn->setVisible(hit == TPopupHit::Bend);
    if (hit == TPopupHit::Item) PropertyMenu->setEnabled(propertyEnabled);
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
    TCanvasEditor& c = Canvas;
    const std::pair<QAction*, std::function<void()>> handlers[] = {
        {N21, [&c] { c.N21Click(); }},
        {CopyMenu, [&c] { c.CopyMenuClick(); }},
        {PasteMenu, [&c] { c.PasteMenuClick(); }},
        {MirMenu, [&c] { c.MirMenuClick(); }},
        {N23, [&c] { c.N23Click(); }},
        {N24, [&c] { c.N24Click(); }},
        {N25, [&c] { c.N25Click(); }},
        {PropertyMenu, [&c] { c.PropertyMenuClick(); }},
        {PointAddBtn, [&c] { c.PointAddBtnClick(); }},
        {PointDelBtn, [&c] { c.PointDelBtnClick(); }},
        {ItemDel, [&c] { c.ItemDelClick(); }},
        {N22, [&c] { c.N22Click(); }},
    };
    for (const auto& [action, handler] : handlers) {
        if (action == entry) {
            if (action->isEnabled()) handler();
            return;
        }
    }
}

void TVelmora3::ColorMenuClick(QAction* sender)
{
    if (sender) Canvas.ColorMenuClick(sender->property("Tag").toInt());
}

bool TVelmora3::chooseConversion(QStringList& commandTexts)
{
    if (!FormHooks.ConversionDialog()) return false;
    commandTexts = Compiler.Hooks.conversionTexts();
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
    const QTreeWidgetItem* r = view->topLevelItem(row);
    Canvas.DropSlotRow(x, y, row, r->text(TTableDlg::colNo) + QLatin1Char(' ') + r->text(TTableDlg::colName));
}
