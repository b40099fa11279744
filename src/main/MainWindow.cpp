/*
 * The main window of the chart editor. The constructor builds the tool bars, tabs and status bar,
 * then FormCreate wires the other parts together in order: chart and compiler hooks, the serial
 * port, the protocol's global hooks, the board flows, and the message server for other programs.
 * Only after that are the settings loaded and the port opened. Buttons either call TBoardFlows
 * directly or go through handlers that first check FlowBusy. Closing checks BoardCommandRunning:
 * while a board command pumps the event loop, a close request is only recorded and is carried out
 * by closeIfPending when the command ends.
 */
#include "MainWindow.h"

#include "chart/ChartFile.h"
#include "chart/DataDlg.h"
#include "chart/MessageDialog.h"
#include "chart/SettingsFile.h"
#include "chart/TableDlg.h"
#include "main/BoardFlows.h"
#include "main/BusyViews.h"
#include "main/FormDlg.h"
#include "main/Icons.h"
#include "main/InfoDlg.h"
#include "main/WindowMessages.h"
#include "platform/Adapters.h"
#include "platform/DialogSeam.h"
#include "protocol/Cmd.h"
#include "protocol/MotionCommands.h"
#include "protocol/StatusPackets.h"
#include "protocol/SystemWord.h"
#include "serial/CommX.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QProxyStyle>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The window's font: an ordered list of Japanese-capable families, where the first installed one
// is used, ending with a generic sans family, at a fixed 12 pixels.
QFont windowFont()
{
    QFont f;
    f.setFamilies({QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP"),
                   QStringLiteral("IPAPGothic"), QStringLiteral("VL PGothic"), QStringLiteral("Sans Serif")});
    f.setPixelSize(12);
    return f;
}

// The compiler listing's font, with a monospace style hint as a fallback so its columns line up
// even when none of the named families is installed.
QFont monospaceFont()
{
    QFont f;
    f.setFamilies({QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("Noto Sans Mono"),
                   QStringLiteral("IPAGothic"), QStringLiteral("Monospace")});
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(12);
    return f;
}

// The tool bars' own metrics: buttons side by side without gaps and the
// bars without inner margins, as the speed buttons of a control bar sit, so
// that every button of a row shows at the window's start-up width. The rest
// comes from the application's style.
class ToolBarStyle : public QProxyStyle {
public:
    // Only the spacing, margin and frame metrics are overridden. Every other metric comes from the
    // application's style.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (metric) {
        case PM_ToolBarItemSpacing:
        case PM_ToolBarItemMargin: return 0;
        case PM_ToolBarFrameWidth: return 1;
        default: return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

QToolBar* makeBar(TVelmora3* w, const char* name, const QString& caption)
{
    // Each bar gets its own QToolBar, but all bars share one style object.
    auto* bar = new QToolBar(caption, w);
    // One style for the window's bars, living as long as the window.
    auto* style = w->findChild<ToolBarStyle*>(QString(), Qt::FindDirectChildrenOnly);
    if (!style) {
        style = new ToolBarStyle;
        style->setParent(w);
    }
    bar->setStyle(style);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setIconSize(QSize(16, 16));
    w->addToolBar(Qt::TopToolBarArea, bar);
    return bar;
}

// A tool button of the bars' look, not yet placed in its bar.
QToolButton* newButton(QToolBar* bar, const QString& name, const QString& hint, const QIcon& icon)
{
    // Fixed at 33 x 20 with auto-raise, so buttons keep the flat look of a control bar. NoFocus
    // keeps a click from taking keyboard focus from the canvas or the edits.
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setIcon(icon);
    b->setIconSize(QSize(16, 16));
    b->setFixedSize(33, 20);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// A tag of 0 or more marks a drawing tool: the button becomes checkable and carries the tag in its
// "Tag" property. The default of -1 gives a plain push button.
QToolButton* makeButton(QToolBar* bar, const char* name, const QString& hint, int tag = -1)
{
    const QString objectName = QString::fromLatin1(name);
    // The picture is looked up by the button's object name. toolIcon gives an empty icon for names
    // it does not know.
    auto* b = newButton(bar, objectName, hint, toolIcon(objectName));
    if (tag >= 0) {
        b->setProperty("Tag", tag);
        b->setCheckable(true);
    }
    bar->addWidget(b);
    return b;
}

// The client area asked for, made no larger than the screen's available area
// leaves for it: the frame as the window system reports it once the window
// is shown, before that what common title bars and borders take. A shown
// window that would stick out is moved back onto the screen, so its close box
// and its buttons stay within reach; the canvas scrolls inside it.
void resizeWithinScreen(QWidget* w, QSize client)
{
    const QScreen* screen = w->screen();
    if (!screen) {
        w->resize(client);
        return;
    }
    const QRect area = screen->availableGeometry();
    QSize frame = w->frameGeometry().size() - w->geometry().size();
    // Before the window is shown, the reported frame may be zero, so at least 16 x 40 is assumed.
    // For example, with an available area of 1280 x 1024, a client of 650 x 1100 is cut to 650 x
    // 984.
    if (!w->isVisible()) frame = frame.expandedTo(QSize(16, 40));
    // expandedTo(1, 1) keeps the bound positive even on a screen smaller than the frame.
    w->resize(client.boundedTo((area.size() - frame).expandedTo(QSize(1, 1))));
    if (!w->isVisible()) return;
    const QRect outer = w->frameGeometry();
    // std::max keeps the upper bound at least the lower one, which std::clamp requires. For
    // example, a window 650 wide at left 1000 on a screen whose right edge is 1279 moves to x =
    // 630. A window wider than the screen is pinned to the left edge.
    const int x = std::clamp(outer.left(), area.left(), std::max(area.left(), area.right() + 1 - outer.width()));
    const int y = std::clamp(outer.top(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));
    if (x != outer.left() || y != outer.top()) w->move(x, y);
}

QCheckBox* makeCheck(QToolBar* bar, const char* name, const QString& text, const QString& hint)
{
    auto* c = new QCheckBox(text, bar);
    c->setObjectName(QString::fromLatin1(name));
    c->setToolTip(hint);
    c->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(c);
    return c;
}

} // namespace

TVelmora3::TVelmora3(const QStringList& args, QWidget* parent) : QMainWindow(parent)
{
    // Sets the global window pointer before any control or hook is built.
    Velmora3 = this;
    setObjectName(QStringLiteral("Velmora3"));
    // The controls must exist before FormCreate, because its hooks and settings refer to them.
    buildControls();
    FormCreate(args);
}

TVelmora3::~TVelmora3()
{
    // The protocol must not reach a window or a port that no longer exist.
    if (cmd::hooks().CommX1 == CommX1.get()) cmd::hooks() = cmd::CmdHooks{};
    if (Velmora3 == this) Velmora3 = nullptr;
}

void TVelmora3::buildControls()
{
    setFont(windowFont());

    // The control bar: three rows of tool bars; all but the file bar can be
    // moved off and floated.
    ToolBar1 = makeBar(this, "ToolBar1", QStringLiteral("FILE"));
    // The file bar stays fixed. The other bars can be moved off and floated.
    ToolBar1->setMovable(false);
    OpenBtn = makeButton(ToolBar1, "OpenBtn", QStringLiteral("ロード"));
    SaveBtn = makeButton(ToolBar1, "SaveBtn", QStringLiteral("セーブ"));
    FormBtn = makeButton(ToolBar1, "FormBtn", QStringLiteral("環境設定"));
    InfoBtn = makeButton(ToolBar1, "InfoBtn", QStringLiteral("インフォメーション"));
    ExitBtn = makeButton(ToolBar1, "ExitBtn", QStringLiteral("終了"));

    ToolsMenu = makeBar(this, "ToolsMenu", QStringLiteral("Tools"));
    // The board dialogs' buttons go before this one (addDialogButton).
    TableBtn = makeButton(ToolsMenu, "TableBtn", QStringLiteral("テーブル"));

    CommMenu = makeBar(this, "CommMenu", QStringLiteral("COMM"));
    Sync = makeCheck(CommMenu, "Sync", QStringLiteral("SYNC"), QStringLiteral("シンクロ"));
    CommPort = new plat::CloseUpComboBox(CommMenu);
    CommPort->setObjectName(QStringLiteral("CommPort"));
    CommPort->setToolTip(QStringLiteral("シリアルポート"));
    CommPort->setEditable(false);
    // Thirty rows, so the whole list of OFF and COM1 to COM20 opens without a scroll bar.
    plat::setDropDownRows(CommPort, 30);
    CommPort->setFocusPolicy(Qt::NoFocus);
    CommPort->addItem(QStringLiteral("OFF"));
    // Index 0 is OFF and index n is COMn. OpenBoardPort and SetCommPortIndex depend on this
    // equality.
    for (int n = 1; n <= 20; ++n) CommPort->addItem(QStringLiteral("COM%1").arg(n));
    CommPort->setCurrentIndex(0);
    CommMenu->addWidget(CommPort);

    addToolBarBreak(Qt::TopToolBarArea);
    PartsMenu = makeBar(this, "PartsMenu", QStringLiteral("PARTS"));
    SelectBtn = makeButton(PartsMenu, "SelectBtn", QStringLiteral("選択"), 0);
    GridSw = makeCheck(PartsMenu, "GridSw", QStringLiteral("GRID"), QStringLiteral("グリッド"));
    SetStartBtn = makeButton(PartsMenu, "SetStartBtn", QStringLiteral("始点配置"), 6);
    SetItem1Btn = makeButton(PartsMenu, "SetItem1Btn", QStringLiteral("ポジション配置"), 1);
    SetItem2Btn = makeButton(PartsMenu, "SetItem2Btn", QStringLiteral("設定値配置"), 2);
    SetItem4Btn = makeButton(PartsMenu, "SetItem4Btn", QString(), 7);
    SetItem3Btn = makeButton(PartsMenu, "SetItem3Btn", QStringLiteral("分岐配置"), 3);
    Link1Btn = makeButton(PartsMenu, "Link1Btn", QStringLiteral("接続配線"), 4);
    Link2Btn = makeButton(PartsMenu, "Link2Btn", QStringLiteral("分岐配線"), 5);
    CompileBtn = makeButton(PartsMenu, "CompileBtn", QStringLiteral("コンパイル"));

    CommandMenu = makeBar(this, "CommandMenu", QStringLiteral("Commad"));
    HomePosBtn = makeButton(CommandMenu, "HomePosBtn", QStringLiteral("ホームポジション"));
    SpeedButton2 = makeButton(CommandMenu, "SpeedButton2", QStringLiteral("トリムポジション"));
    MotWriteBtn = makeButton(CommandMenu, "MotWriteBtn", QStringLiteral("書込"));
    MotReadBtn = makeButton(CommandMenu, "MotReadBtn", QStringLiteral("読込"));
    MotDelBtn = makeButton(CommandMenu, "MotDelBtn", QStringLiteral("消去"));
    MotStpBtn = makeButton(CommandMenu, "MotStpBtn", QStringLiteral("停止"));
    SpeedButton1 = makeButton(CommandMenu, "SpeedButton1", QStringLiteral("一時停止"));
    MotRunBtn = makeButton(CommandMenu, "MotRunBtn", QStringLiteral("再生"));

    addToolBarBreak(Qt::TopToolBarArea);
    ToolBar2 = makeBar(this, "ToolBar2", QStringLiteral("COMM"));
    Edit2 = new QLineEdit(ToolBar2);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setToolTip(QStringLiteral("ステータス"));
    Edit2->setReadOnly(true);
    Edit2->setFocusPolicy(Qt::NoFocus);
    Edit2->setMinimumWidth(420);
    // Each status line is the local time in StatusTimeFormat, then "> ", then the text.
    BusyViews = new TBusyViews(this, Edit2, [](const QDateTime& given, const QString& text) {
        const QLocale locale;
        return locale.toString(given.time(), StatusTimeFormat(locale)) + QStringLiteral("> ") + text;
    });
    {
        QFont f = windowFont();
        f.setBold(true);
        Edit2->setFont(f);
        QPalette pal = Edit2->palette();
        pal.setColor(QPalette::Base, QColor(0x00, 0x00, 0x80));
        pal.setColor(QPalette::Text, QColor(0x00, 0xFF, 0x00));
        Edit2->setPalette(pal);
        Edit2->setAutoFillBackground(true);
    }
    ToolBar2->addWidget(Edit2);

    // The eight tool buttons: exactly one is pressed, the active tool's.
    ToolGroup = new QButtonGroup(this);
    ToolGroup->setExclusive(true);
    for (QToolButton* b : {SelectBtn, SetStartBtn, SetItem1Btn, SetItem2Btn, SetItem4Btn, SetItem3Btn, Link1Btn,
                           Link2Btn}) {
        ToolGroup->addButton(b);
        // Every tool button goes to MenuClick with itself as the argument. The button's Tag
        // property identifies which tool it selects.
        connect(b, &QToolButton::clicked, this, [this, b] { MenuClick(b); });
    }
    // Pressed at start-up to match Canvas.ToolMode, which FormCreate sets to the select tool.
    SelectBtn->setChecked(true);

    connect(OpenBtn, &QToolButton::clicked, this, &TVelmora3::OpenBtnClick);
    connect(SaveBtn, &QToolButton::clicked, this, &TVelmora3::SaveBtnClick);
    connect(FormBtn, &QToolButton::clicked, this, &TVelmora3::FormBtnClick);
    connect(InfoBtn, &QToolButton::clicked, this, &TVelmora3::InfoBtnClick);
    connect(ExitBtn, &QToolButton::clicked, this, &TVelmora3::ExitBtnClick);
    // The port is reopened when the drop-down list closes, not each time the current index
    // changes.
    connect(CommPort, &plat::CloseUpComboBox::closeUp, this, &TVelmora3::CommPortCloseUp);

    // Tabs: the canvas, the board lines and the (hidden) assembler listing.
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    Sheet1 = new QWidget;
    Sheet1->setObjectName(QStringLiteral("Sheet1"));
    ScrollBox1 = new QScrollArea(Sheet1);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // The canvas keeps its own size, so the scroll area scrolls it instead of stretching it.
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1 = new TCanvasWidget;
    Image1->setObjectName(QStringLiteral("Image1"));
    ScrollBox1->setWidget(Image1);
    // Resizes of the scroll area reach eventFilter, which redraws the chart.
    ScrollBox1->installEventFilter(this);
    auto* l1 = new QVBoxLayout(Sheet1);
    l1->setContentsMargins(0, 0, 0, 0);
    l1->addWidget(ScrollBox1);
    PageControl1->addTab(Sheet1, QString());

    Sheet2 = new QWidget;
    Sheet2->setObjectName(QStringLiteral("Sheet2"));
    Qvd = new QTreeWidget(Sheet2);
    Qvd->setObjectName(QStringLiteral("Qvd"));
    Qvd->setColumnCount(1);
    Qvd->setColumnWidth(0, 750);
    Qvd->setHeaderHidden(true);
    Qvd->setRootIsDecorated(false);
    Qvd->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Qvd->setFont(monospaceFont());
    auto* l2 = new QVBoxLayout(Sheet2);
    l2->setContentsMargins(0, 0, 0, 0);
    l2->addWidget(Qvd);
    PageControl1->addTab(Sheet2, QStringLiteral("LIST"));

    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    List = new QTreeWidget(TabSheet1);
    List->setObjectName(QStringLiteral("List"));
    List->setColumnCount(5);
    List->setRootIsDecorated(false);
    List->setSelectionBehavior(QAbstractItemView::SelectRows);
    List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* l3 = new QVBoxLayout(TabSheet1);
    l3->setContentsMargins(0, 0, 0, 0);
    l3->addWidget(List);
    PageControl1->addTab(TabSheet1, QString());
    // The listing tab (index 2) is hidden, but the compiler's ListClear and ListAdd hooks still
    // fill its tree.
    PageControl1->setTabVisible(2, false);
    setCentralWidget(PageControl1);

    StaBar = new QStatusBar(this);
    StaBar->setObjectName(QStringLiteral("StaBar"));
    const int panelWidths[3] = {100, 100, 50};
    for (int i = 0; i < 3; ++i) {
        const int w = panelWidths[i];
        auto* panel = new QLabel(StaBar);
        // Panels are named StaBarPanel0 to StaBarPanel2. SetStatusPanel and StatusPanel find them
        // by these names.
        panel->setObjectName(QStringLiteral("StaBarPanel%1").arg(i));
        panel->setTextFormat(Qt::PlainText);
        panel->setFixedWidth(w);
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        StaBar->addWidget(panel);
    }
    setStatusBar(StaBar);

    buildPopupMenu();
    connectCanvas();
}

void TVelmora3::FormCreate(const QStringList& args)
{
    // The hints are set with the controls; the open and save dialogs take
    // their one filter from the chart files (ChartFileFilter).
    SetSheetCaption(QStringLiteral("EDIT ") + DefaultDataName);

    // The chart document reaches the window only through these hooks, so they are set before the
    // first ClearChart or OpenFile below.
    Chart.Hooks.canvasSize = [this] { return QSize(CanvasWidth(), CanvasHeight()); };
    Chart.Hooks.setCanvasSize = [this](QSize s) { SetCanvasSize(s.width(), s.height()); };
    Chart.Hooks.clientSize = [this] { return size(); };
    Chart.Hooks.setClientSize = [this](QSize s) { resizeWithinScreen(this, s); };
    Chart.Hooks.setCanvasCaption = [this](const QString& c) { SetSheetCaption(c); };
    Chart.Hooks.showStatus = [this](const QString& t) { ShowStatus(t); };
    Chart.Hooks.dialogOwner = [this]() -> QWidget* { return this; };

    Compiler.Hooks.QvdClear = [this] { Qvd->clear(); };
    Compiler.Hooks.QvdAdd = [this](const QString& row) { new QTreeWidgetItem(Qvd, QStringList{row}); };
    Compiler.Hooks.ListClear = [this] { List->clear(); };
    Compiler.Hooks.ListAdd = [this](const QStringList& columns) { new QTreeWidgetItem(List, columns); };
    // The port is created before connectProtocol, because the protocol's CommX1 hook takes its
    // pointer.
    CommX1 = std::make_unique<TCommX>();
    CommX1->SetBitRate(115200);
    CommX1->SetFlowCtrl(cfcNone);
    CommX1->SetPortResolver([](int n) { return PortDevicePath(n); });
    CommX1->OnReceive = [this](TCustomCommX*, int size) { CommX1Receive(size); };
    connectProtocol();
    connectFlows();
    startMessageServer();

    // Settings are loaded after the protocol is connected, so that OpenBoardPort below opens the
    // port the settings name. An out-of-range port falls back to OFF.
    const TMainSettings settings = LoadSettings(&settingsKept_);
    SetCommPortIndex(settings.CommPort);
    GridSw->setChecked(settings.Grid);
    SetGrid(settings.GridWidth, settings.GridHeight);

    OpenBoardPort();
    Compiler.ResetMotion();
    setAcceptDrops(true);
    setWindowTitle(QStringLiteral("Velmora Part3"));
    Canvas.MousePoint = QPoint(0, 0);
    Canvas.ToolMode = TToolMode::tmSelect;
    Chart.Start = -1;
    Canvas.BandActive = false;
    resize(650, 580);
    cmd::RetryCount = cmd::DefaultRetryCount;
    SetCanvasSize(DefaultCanvasWidth, DefaultCanvasHeight);
    SetGrid(5, 5);
    Chart.ClearChart();
    RecvBuffer.clear();
    // A first argument that is not empty is opened as a chart file, for example a file the program
    // was started with.
    if (!args.isEmpty() && !args.first().isEmpty()) {
        Chart.ClearChart();
        OpenFile(Chart, args.first());
    }
}

// ---- Window ----

namespace {

// Where a field of letter c begins in a time format, outside quoted text;
// -1 when there is none.
qsizetype fieldAt(const QString& format, QChar c)
{
    // A single quote toggles quoted text. A letter between quotes is literal text, not a field.
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == u'\'') quoted = !quoted;
        else if (!quoted && format[i] == c) return i;
    }
    return -1;
}

// The format less its time-zone fields ("t" .. "tttt") and the blank that
// joins one to the rest.
QString withoutZone(const QString& format)
{
    QString out;
    bool quoted = false;
    bool dropBlank = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // The quote characters themselves are copied, so quoted text stays intact in the result.
        if (c == u'\'') quoted = !quoted;
        if (!quoted && c == u't') {
            while (i + 1 < format.size() && format[i + 1] == u't') ++i;
            // The blank before a zone field is dropped. When there is none, as in "t H:mm", the
            // next blank is dropped instead. For example, "H:mm (t)" becomes "H:mm ()" here, and
            // the brackets and trimming below reduce it to "H:mm".
            if (!out.isEmpty() && out.back().isSpace()) out.chop(1);
            else dropBlank = true;
            continue;
        }
        if (dropBlank && !quoted && c.isSpace()) continue;
        dropBlank = false;
        out += c;
    }
    // Brackets that held only the zone.
    for (const char* empty : {"()", "[]", "（）"}) out.remove(QString::fromUtf8(empty));
    return out.trimmed();
}

} // namespace

QString StatusTimeFormat(const QLocale& locale)
{
    // The long time format of a Windows desktop is hours, minutes and
    // seconds in the locale's order, without a time zone: the locale's short
    // format with the seconds after the minutes ("H:mm" gives "H:mm:ss",
    // "h:mm AP" gives "h:mm:ss AP"). Qt's own long format is longer
    // ("H時mm分ss秒 t" in Japanese) and carries the zone.
    QString format = withoutZone(locale.timeFormat(QLocale::ShortFormat));
    // A short format that already has seconds is used unchanged, apart from having its zone
    // removed.
    if (fieldAt(format, u's') >= 0) return format;
    const qsizetype minutes = fieldAt(format, u'm');
    // With no minutes field there is nowhere to put the seconds, so the long format without its
    // zone is used.
    if (minutes < 0) return withoutZone(locale.timeFormat(QLocale::LongFormat));
    qsizetype end = minutes;
    while (end < format.size() && format[end] == u'm') ++end;
    // The separator between hours and minutes also comes before the seconds.
    const QChar before = minutes > 0 ? format[minutes - 1] : QChar(u':');
    // A letter, digit, quote or blank before the minutes is not a separator, so ':' is used. For
    // example, "h.mm" gives "h.mm.ss".
    const QChar separator = before.isLetterOrNumber() || before == u'\'' || before.isSpace() ? QChar(u':') : before;
    format.insert(end, QString(separator) + QStringLiteral("ss"));
    return format;
}

void TVelmora3::ShowStatus(const QString& text)
{
    // The time + "> " + text; the line itself is written and repainted at
    // most every few tens of ms while board commands run (TBusyViews).
    BusyViews->ShowStatus(text);
}

void TVelmora3::SetStatusPanel(int index, const QString& text)
{
    // An index with no such panel is ignored.
    if (auto* panel = StaBar->findChild<QLabel*>(QStringLiteral("StaBarPanel%1").arg(index))) panel->setText(text);
}

QString TVelmora3::StatusPanel(int index) const
{
    const auto* panel = StaBar->findChild<QLabel*>(QStringLiteral("StaBarPanel%1").arg(index));
    return panel ? panel->text() : QString();
}

void TVelmora3::SetGrid(int32_t width, int32_t height) { Canvas.SetGrid(width, height); }

void TVelmora3::SetCanvasSize(int64_t width, int64_t height)
{
    // The 64-bit parameters let sizes from a chart file be clamped before they are narrowed. For
    // example, 0 becomes 1, and anything above MaxCanvasSize becomes MaxCanvasSize.
    const int w = int(std::clamp<int64_t>(width, 1, MaxCanvasSize));
    const int h = int(std::clamp<int64_t>(height, 1, MaxCanvasSize));
    Image1->setCanvasSize(w, h);
    // The picture follows at the next redraw; until then the canvas shows
    // the window colour where the old picture does not reach.
}

// The canvas widget's own size, which SetCanvasSize sets.
int TVelmora3::CanvasWidth() const { return Image1->width(); }
int TVelmora3::CanvasHeight() const { return Image1->height(); }

void TVelmora3::SetSheetCaption(const QString& caption)
{
    PageControl1->setTabText(0, caption);
}

QString TVelmora3::SheetCaption() const { return PageControl1->tabText(0); }

void TVelmora3::closeIfPending()
{
    // The pending flag is cleared first. The close is deferred by a zero timer so that it runs
    // after the busy callback has returned, not inside it; it then asks the usual question in
    // closeEvent.
    if (!closePending_ || BoardCommandRunning()) return;
    closePending_ = false;
    QTimer::singleShot(0, this, [this] { close(); });
}

void TVelmora3::SetCommPortIndex(int index)
{
    // An index out of the list's range, such as one saved for a port that is no longer listed,
    // selects OFF.
    CommPort->setCurrentIndex(index >= 0 && index < CommPort->count() ? index : 0);
}

// ---- Handlers ----

void TVelmora3::OpenBtnClick()
{
    // A board flow in progress makes the load button do nothing.
    if (FlowBusy()) return;
    ::OpenBtnClick(Chart);
}

// False until connectFlows has created Flows.
bool TVelmora3::FlowBusy() const { return Flows && Flows->FlowBusy(); }

void TVelmora3::connectFlows()
{
    Flows = std::make_unique<TBoardFlows>(Chart, Compiler);
    Flows->Scenario.TextWidth = [this](const QString& text) { return fontMetrics().horizontalAdvance(text); };
    Flows->Hooks.BusyChanged = [this](bool running) {
        // Only the end of a flow matters here: buffered status lines are written out and any close
        // that was held back is carried out.
        if (running) return;
        BusyViews->Flush();
        closeIfPending();
    };
    Flows->Hooks.HoldWindowMessages = [this](bool held) {
        if (!MessageServer) return;
        // Messages from other programs are held while a flow runs and delivered once it releases
        // them.
        if (held) MessageServer->hold();
        else MessageServer->release();
    };
    TBoardFlows* f = Flows.get();
    const std::pair<QToolButton*, void (TBoardFlows::*)()> buttons[] = {
        {MotReadBtn, &TBoardFlows::MotReadBtnClick},   {MotWriteBtn, &TBoardFlows::MotWriteBtnClick},
        {MotDelBtn, &TBoardFlows::MotDelBtnClick},     {MotRunBtn, &TBoardFlows::MotRunBtnClick},
        {MotStpBtn, &TBoardFlows::MotStpBtnClick},     {SpeedButton1, &TBoardFlows::SpeedButton1Click},
        {CompileBtn, &TBoardFlows::CompileBtnClick},   {TableBtn, &TBoardFlows::TableBtnClick},
    };
    for (const auto& [button, handler] : buttons)
        connect(button, &QToolButton::clicked, this, [f, handler = handler] { (f->*handler)(); });
    // These two handlers are given their own button as an argument.
    connect(HomePosBtn, &QToolButton::clicked, this, [this, f] { f->HomePosBtnClick(HomePosBtn); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this, f] { f->SpeedButton2Click(SpeedButton2); });
    Flows->Hooks.DialogRegistered = [this](const TBoardDialog& dialog) { addDialogButton(dialog); };
}

void TVelmora3::addDialogButton(const TBoardDialog& dialog)
{
    QToolButton* b = newButton(ToolsMenu, dialog.ButtonName, dialog.Hint, glyphIcon(dialog.Glyph));
    QAction* before = nullptr;
    // The action of TableBtn is found, so board dialogs' buttons go before it in the order they
    // are registered. If it is not found, before stays null and insertWidget appends the button at
    // the end.
    for (QAction* a : ToolsMenu->actions())
        if (ToolsMenu->widgetForAction(a) == TableBtn) before = a;
    ToolsMenu->insertWidget(before, b);
    // The button name is captured by value, so the click does not depend on the dialog object
    // staying alive.
    connect(b, &QToolButton::clicked, this, [f = Flows.get(), name = dialog.ButtonName] { f->DialogBtnClick(name); });
}

void TVelmora3::SaveBtnClick() { ::SaveBtnClick(Chart); }

void TVelmora3::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TVelmora3::dropEvent(QDropEvent* event)
{
    // Regular local files only, by their full path.
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        const QFileInfo info(url.toLocalFile());
        // Only local URLs that name an existing regular file are kept, as absolute paths. Folders
        // and remote URLs are dropped.
        if (url.isLocalFile() && info.isFile()) paths << info.absoluteFilePath();
    }
    // The drop is accepted even when nothing is usable. Files are opened only when there are some
    // and no board flow is running.
    event->acceptProposedAction();
    if (!paths.isEmpty() && !FlowBusy()) WMDropFiles(Chart, paths);
}

void TVelmora3::FormBtnClick()
{
    if (Forms.FormDlg) Forms.FormDlg->Execute();
    // The select tool with the selection kept.
    Canvas.BackToSelect();
    Canvas.Wiring = false;
}

void TVelmora3::InfoBtnClick()
{
    if (!Forms.InfoDlg) return;
    // Shown modeless. Its activation makes the info box read the board again.
    Forms.InfoDlg->show();
    Forms.InfoDlg->raise();
}

void TVelmora3::ExitBtnClick() { close(); }

void TVelmora3::CommPortCloseUp() { OpenBoardPort(); }

void TVelmora3::OpenBoardPort()
{
    cmd::OpenBoardPort();
    // "COMnは使用できません" names the port; on this system COMn is a device
    // of the settings, so the line also says which one and why.
    const int n = CommPort->currentIndex();
    // A line is shown only when a real port (index 1 or higher) is selected, it did not open, and
    // the port has a reason for the failure. OFF, an open port, or a failure with no reason show
    // nothing more.
    if (n < 1 || CommX1->IsOpen() || CommX1->OpenFailure().isEmpty()) return;
    ShowStatus(QStringLiteral("COM%1").arg(n) + cmd::PortUnusableText + QStringLiteral("（") +
               CommX1->OpenFailure() + QStringLiteral("）"));
}

void TVelmora3::CommX1Receive(int receiveSize)
{
    cmd::ReceiveStatusBytes(*CommX1, receiveSize, RecvBuffer);
}

void TVelmora3::connectProtocol()
{
    cmd::CmdHooks& h = cmd::hooks();
    // All hooks are reset first, so none from an earlier connection remain before the ones below
    // are set.
    h = cmd::CmdHooks{};
    h.CommX1 = CommX1.get();
    // BusyViews is captured by pointer, not through this.
    h.setCaption = [views = BusyViews](const QString& caption) { views->SetCaption(caption); };
    h.busyChanged = [this](bool busy) {
        BusyViews->CommandBusy(busy);
        // When a command ends, any close request that was held back is carried out.
        if (!busy) closeIfPending();
    };
    h.showStatus = [this](const QString& text) { ShowStatus(text); };
    h.setStatusPanel1 = [this](const QString& text) { SetStatusPanel(1, text); };
    h.commPortIndex = [this] { return CommPort->currentIndex(); };
    h.commPortCount = [this] { return CommPort->count(); };
    h.clearRecvBuffer = [this] { RecvBuffer.clear(); };
}

void TVelmora3::startMessageServer()
{
    // The context is shared with the server's callback and lives as long as that callback.
    auto ctx = std::make_shared<wm::WindowMessageContext>();
    ctx->playMotion = [](uint8_t slot) { return cmd::PlayMotion(true, true, slot); };
    ctx->sendLowSpeedSerial = [](QByteArray& packet) { return cmd::SendLowSpeedSerial(true, packet); };
    ctx->commPortCount = [this] { return CommPort->count(); };
    ctx->selectPort = [this](int index) {
        // A port chosen by another program selects the list entry first, then opens the port, just
        // as a choice from the drop-down does.
        SetCommPortIndex(index);
        OpenBoardPort();
    };
    ctx->showStatus = [this](const QString& text) { ShowStatus(text); };
    MessageServer = new wm::WindowMessageServer(
        [ctx](uint32_t msg, int32_t wparam, int32_t lparam) { wm::dispatchWindowMessage(*ctx, msg, wparam, lparam); },
        this);
    // Without the socket the program still works; only other programs
    // cannot reach it.
    MessageServer->start();
}

void TVelmora3::Connect(TTableDlg& table)
{
    Publish(&TMainForms::TableDlg, table);
    // The table dialog can disable and re-enable the whole main window.
    table.hooks.setMainEnabled.set(this, [this](bool enabled) { setEnabled(enabled); });
    table.hooks.motDelBtnClick.set(this, [this] { Flows->MotDelBtnClick(); });
    BoardFlowHooks& h = Flows->Hooks;
    h.GetMotionList.set(&table, [&table](QString& list) { table.GetMotionList(list); });
    h.GetScenarioList.set(&table, [&table](QString& list) { table.GetScenarioList(list); });
    h.TableWindow.set(&table, [&table]() -> QWidget* { return &table; });
    cmd::hooks().setTableRow.set(&table, [&table](const QByteArray& header, int slot) {
        table.SetRow(header, slot, false);
    });
}

void TVelmora3::Connect(TDataDlg& data)
{
    Publish(&TMainForms::DataDlg, data);
    data.SetDocument(&Chart);
    // The link to the table is made only if the table is already connected. Connecting the table
    // after this dialog leaves Forms.TableDlg null here, and the two are not linked.
    data.SetTable(Forms.TableDlg);
    if (Forms.TableDlg) Forms.TableDlg->SetDataDlg(&data);
    // The transmitter packets show the receiver's button word in CntEdit.
    cmd::hooks().dataCntText.set(&data, [&data](const QString& text) { data.CntEdit->setText(text); });
}

TEditorContext TVelmora3::NewEditorContext()
{
    TEditorContext context(Chart);
    // Editors read the SYNC check box and call the window's hide-all through this context.
    context.SyncChecked.set(this, [this] { return Sync->isChecked(); });
    context.HideEditors.set(this, [this] { HideEditors(); });
    return context;
}

void TVelmora3::ScrollBox1Resize() { RedrawChart(); }

void TVelmora3::FormActivate()
{
    // A modeless item editor closes as soon as the user clicks into the main
    // window; the slot table stays.
    HideEditors();
}

void TVelmora3::HideEditors()
{
    FormHooks.PoseEditor.Hide();
    FormHooks.BranchEditor.Hide();
    FormHooks.SettingEditor.Hide();
    if (Forms.FormDlg) Forms.FormDlg->hide();
    // The info box also hides when the main window is activated.
    if (Forms.InfoDlg) Forms.InfoDlg->hide();
    FormHooks.MixingEditor.Hide();
    // The editors stored what they commit on hiding; from now on a store of
    // an editor opened before goes nowhere.
    Chart.BumpGeneration();
}

void TVelmora3::DataDialogForChart()
{
    if (!Forms.DataDlg) return;
    Forms.DataDlg->Setup(-1);
    // The system bit is off only while the modal data dialog runs, and on again after it closes.
    cmd::SetSystemBit20(cmd::Bit20Mode::Off);
    // The caption is updated afterwards because the dialog can change the chart's data name.
    plat::execModal(Forms.DataDlg);
    cmd::SetSystemBit20(cmd::Bit20Mode::On);
    SetSheetCaption(QStringLiteral("EDIT ") + Chart.DataName);
}

void TVelmora3::OpenItemEditor(int32_t index)
{
    if (!Canvas.ItemExists(index)) return;
    // The index is checked before Chart.Items is read. An item type with no editor (a null
    // EditorOf) does nothing.
    if (TItemEditorHooks* editor = FormHooks.EditorOf(Chart.Items[size_t(index)].Type)) editor->Show(index);
}

bool TVelmora3::FormClose()
{
    if (MsgBox(mkQuestion, mbsYesNo, 0, 0, QStringLiteral("終了して構いませんでしょうか？")) != plat::mb::IdYes)
        return false;
    // Buffered bytes are discarded before the port closes, and the settings are saved only after
    // the user answers yes.
    CommX1->PurgeTrans();
    CommX1->PurgeReceive();
    CommX1->Close();
    TMainSettings settings;
    settings.CommPort = CommPort->currentIndex();
    settings.Grid = GridSw->isChecked();
    settings.GridWidth = Canvas.GridW;
    settings.GridHeight = Canvas.GridH;
    SaveSettingsAtExit(settings);
    return true;
}

void TVelmora3::closeEvent(QCloseEvent* event)
{
    // Once a close has been confirmed, any later close goes through without asking again.
    if (closing_) {
        event->accept();
        return;
    }
    // A board command pumps the event loop while it waits: the port must
    // not close under it, so the request waits for the command's end.
    if (BoardCommandRunning()) {
        closePending_ = true;
        event->ignore();
        return;
    }
    if (!FormClose()) {
        event->ignore();
        return;
    }
    closing_ = true;
    event->accept();
    // AtExit and the closed signal run only after the close has been confirmed and accepted.
    FormHooks.AtExit();
    emit closed();
}

void TVelmora3::changeEvent(QEvent* event)
{
    // Unlike the info box, activation is handled before the base class sees the event.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
    QMainWindow::changeEvent(event);
}

bool TVelmora3::BoardCommandRunning() const
{
    // Any one of these stops a close: a single protocol command, a transaction, or a board flow.
    return cmd::CommandBusy() || cmd::TransactBusy() || FlowBusy();
}

bool TVelmora3::eventFilter(QObject* watched, QEvent* event)
{
    // Any resize of the scroll area redraws the chart. The event is still passed on to the base
    // class.
    if (watched == ScrollBox1 && event->type() == QEvent::Resize) ScrollBox1Resize();
    return QMainWindow::eventFilter(watched, event);
}

// ---- Drawing ----

void TVelmora3::RedrawChart() { Image1->invalidate(); }

const QImage& TVelmora3::CanvasImage() const { return Image1->picture(); }
