/*
 * Implements the pose editor: one panel per channel, plus SPEED, COMMAND and LINK panels and a
 * popup menu, which together show and change one chart item's speed and channel words. Every edit
 * path stores the new word into the open item through Context.Store and then queues that channel's
 * live frame through changes_.Run, keyed by channel, so one channel's exchanges never overlap.
 * Opening a pose reads the serial-servo mask, shows the item's words and, with SYNC on, sends the
 * whole pose as a motion line. The layout is applied from built-in defaults, then from the
 * settings file at construction, and written back on destruction.
 */
#include "PrmDlg.h"

#include "chart/ChartFile.h"
#include "chart/MessageDialog.h"
#include "chart/SettingsFile.h"
#include "editors/LinkRules.h"
#include "main/BoardFlowHooks.h"
#include "main/FormHooks.h"
#include "platform/Adapters.h"
#include "platform/Colors.h"
#include "platform/Cp932.h"
#include "platform/DialogSeam.h"
#include "platform/Files.h"
#include "platform/Guard.h"
#include "platform/IniFile.h"
#include "platform/Numbers.h"
#include "protocol/Cmd.h"
#include "protocol/MotionCommands.h"
#include "protocol/SettingsCommands.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolButton>
#include <algorithm>
#include <cmath>

using namespace pose;

namespace {

// Places inside a channel panel, from its left edge.
constexpr int LabelLeft = 3, EditLeft = 56, EditWidth = 37;
// The position bar starts three pixels right of the edit (56 + 37 = 93) and ends at 96 + 153 =
// 249.
constexpr int BarLeft = 96, BarWidth = 153;
// The parameter bar ends where the position bar does (114 + 135 = 249), leaving 95..113 for the
// "SP"/"ST" label.
constexpr int ParamLabelLeft = 95, ParamBarLeft = 114, ParamBarWidth = 135;
// The edit is two pixels taller than the other controls and starts one pixel higher, so both are
// centred on the same line.
constexpr int ControlTop = 3, ControlHeight = 18, EditTop = 2, EditHeight = 20;
// Left edge and width of one radio row inside a channel panel; every row shares ControlTop.
struct RadioPlace {
    int Left;
    int Width;
};
// Rows 0 and 1 are shown only for an output channel and the later rows only for a free-preset
// channel (see SetChannelType), so rows that overlap on screen are never visible together.
constexpr std::array<RadioPlace, RadioRows> RadioPlaces{{{96, 65}, {193, 57}, {96, 35}, {136, 33}, {176, 33}, {216, 33}}};

// The message and caption that LoadBackground shows when an existing path yields no picture.
const QString MissingPicture = QStringLiteral("指定の背景画像がありません");
const QString ErrorCaption = QStringLiteral("エラー");

// A pixel size, not a point size, keeps the text height in step with the fixed pixel places above
// whatever the screen's DPI; the families are tried in order.
QFont editorFont()
{
    QFont f;
    f.setFamilies({QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP"), QStringLiteral("Sans Serif")});
    f.setPixelSize(12);
    return f;
}

// A menu caption that shows its text as it is: '&' marks no access key.
QString menuText(const QString& text)
{
    // For example "A&B" becomes "A&&B", which the menu shows as "A&B".
    QString t = text;
    return t.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// A window title that shows its text as it is: Qt would drop a "[*]".
QString titleText(const QString& text)
{
    // For example "Arm[*]" becomes "Arm[*][*]", which the title shows as "Arm[*]".
    QString t = text;
    return t.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

// Each control character below 0x20 and DEL becomes one space, so the length is kept: "A\tB"
// becomes "A B".
QString sanitizedName(const QString& name)
{
    QString n = name;
    for (QChar& c : n)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
    return n;
}

// A 12x12 square filled with the colour and framed by a one-pixel black outline at 0..11, used as
// a colour entry's menu icon.
QIcon swatch(int32_t color)
{
    QPixmap pix(12, 12);
    pix.fill(plat::colorFromTColor(color));
    QPainter p(&pix);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 11, 11);
    return QIcon(pix);
}

// The pictures of the command buttons: a letter or arrow on a small key.
QIcon buttonIcon(const QString& glyph, const QColor& color)
{
    QPixmap pix(16, 16);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x20, 0x20, 0x20));
    p.setBrush(color);
    // The half-pixel offset puts the antialiased outline on pixel centres, so it is drawn one
    // pixel wide.
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, glyph);
    return QIcon(pix);
}

// The 18 entries of the colour submenu: object name, caption, Tag, colour.
struct ColorEntry {
    const char* Name;
    const char* Caption;
    int Tag;
    int32_t Color;
};
// Built once, on the first call. A negative Tag marks the entry that asks a colour dialog; only
// the other entries get a Color property and a swatch in buildMenu.
const std::array<ColorEntry, 18>& colorTable()
{
    static const std::array<ColorEntry, 18> table{{
        {"N25", "標準色", 16, plat::clBtnFace},
        {"N8", "白", 0, 16777215},
        {"N9", "灰色", 1, 12632256},
        {"N10", "濃い灰色", 2, 8421504},
        {"N11", "黒", 3, 0},
        {"N12", "茶色", 4, 128},
        {"N13", "桃色", 5, 16711935},
        {"N14", "赤", 6, 255},
        {"N15", "紫", 7, 8388736},
        {"N16", "藍色", 8, 8388608},
        {"N17", "青", 9, 16711680},
        {"N18", "青緑", 10, 8421376},
        {"N19", "黄緑", 12, 65280},
        {"N20", "緑", 11, 32768},
        {"N21", "黄", 13, 65535},
        {"N22", "水色", 14, 16776960},
        {"N23", "黄土", 15, 32896},
        {"N24", "そのほかの色", -1, 0},
    }};
    return table;
}

// The editor's arrays are indexed from 1 with slot 0 unused: index 0 or one past the end gives
// nullptr, which is why PanelColor and SetPanelColor handle index 0 on their own.
template <class T> T* at(const auto& array, int index)
{
    return index >= 1 && index < int(array.size()) ? array[size_t(index)] : nullptr;
}

// Channels are numbered 1..ChannelCount, matching the 1-based control arrays; chart words are
// stored at channel - 1.
bool validChannel(int n) { return n >= 1 && n <= ChannelCount; }

// A control of the editor's arrays: named by its stem and index, which is
// also its Tag, at its place.
template <class T> T* collected(T* control, const char* stem, int index, const QRect& place)
{
    // For example stem "Edit" with index 3 gives the object name "Edit3" and Tag 3.
    control->setObjectName(QString::fromLatin1(stem) + QString::number(index));
    control->setProperty("Tag", index);
    control->setGeometry(place);
    return control;
}

// Runs while a bar handler works; releases the bars' guard on every way out.
class BusyScope {
public:
    // Sets the flag on entry; the destructor clears it even when the handler leaves by an
    // exception.
    explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyScope() { busy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    // A reference to the editor's ScrollBusy flag, so the scope must not outlive the editor.
    bool& busy_;
};

} // namespace

// ============================================================ creation

TPrmDlg::TPrmDlg(QWidget* parent) : TItemEditor(parent)
{
    setObjectName(QStringLiteral("PrmDlg"));
    setWindowTitle(QStringLiteral("Parameter"));
    setFont(editorFont());
    // look_ keeps each channel's name, colour and rate; it gets the dialog font here.
    look_.SetFont(font());
    setSizeGripEnabled(false);

    // Channel panels take indices 1..ChannelCount; the speed, command and link panels are built
    // after them at their own indices.
    for (int n = 1; n <= ChannelCount; ++n) buildChannelPanel(n);
    buildSpeedPanel();
    buildCommandPanel();
    buildLinkPanel();
    buildMenu();

    // kindNone hides every control of a channel except its label: edit, both bars, the "SP"/"ST"
    // label and all radio rows.
    for (int n = 1; n <= ChannelCount; ++n) SetChannelType(n, kindNone);
    // Panels start fixed (dragging refused by PanelMouseDown/PanelMouseMove), and the menu's check
    // mark says so; HoldSwitch exists only after buildMenu.
    holdPanels_ = true;
    HoldSwitch->setChecked(true);
    ScrollBusy = false;
    BackgroundPicture = QImage();

    // The built-in layout goes first: a settings file that cannot be read or written makes
    // LoadLayout return early and leaves these defaults in place.
    ApplyLayout(DefaultLayout());
    LoadLayout();
}

// The layout is written back each time the editor is destroyed.
TPrmDlg::~TPrmDlg() { SaveLayout(); }

// Creates the raised frame for a panel index, records it in Panels and gives it a plain-text label
// at its left edge; the caller adds the panel's own controls.
QFrame* TPrmDlg::newPanel(int index)
{
    // Every panel starts at the origin; ApplyLayout moves it to its stored place.
    QFrame* panel = collected(new QFrame(this), "Panel", index, {0, 0, PanelWidth, PanelHeight});
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    plat::setControlColor(panel, plat::clBtnFace);
    // The filter passes the panel's mouse presses and moves to eventFilter, which drives dragging.
    panel->installEventFilter(this);
    Panels[size_t(index)] = panel;

    // The label is 56 - 3 - 1 = 52 pixels wide, ending one pixel before the edit.
    QLabel* label = collected(new QLabel(panel), "Label", index,
                              {LabelLeft, ControlTop, EditLeft - LabelLeft - 1, ControlHeight});
    label->setTextFormat(Qt::PlainText);
    Labels[size_t(index)] = label;
    return panel;
}

void TPrmDlg::buildChannelPanel(int n)
{
    QFrame* panel = newPanel(n);
    Labels[size_t(n)]->setText(DefaultChannelName(n));

    QLineEdit* edit = collected(new QLineEdit(QStringLiteral("0"), panel), "Edit", n,
                                {EditLeft, EditTop, EditWidth, EditHeight});
    // The filter catches Return and Enter in the edit and runs EditKeyDown for this channel.
    edit->installEventFilter(this);
    Edits[size_t(n)] = edit;

    plat::ScrollBar* scroll = collected(new plat::ScrollBar(Qt::Horizontal, panel), "Scroll", n,
                                        {BarLeft, ControlTop, BarWidth, ControlHeight});
    // Each bar starts with the PWM range; SetServoRanges switches a channel to the serial range
    // when its mask bit is set, and IsSerialServo tests for that range.
    scroll->setRange(PwmServoRange.Min, PwmServoRange.Max);
    plat::setBarPosition(scroll, cwPosCenter);
    // The scroll handler can change the proposed position through its reference; see barScroll.
    scroll->onScroll = plat::guard([this, n](int& position, bool end) { ScrollScroll(n, position, end); });
    Scrolls[size_t(n)] = scroll;

    // The caption is the parameter bar's state: parameterStretch and GetChannelValue compare it
    // with SpeedCaption and StretchCaption.
    QLabel* slb = collected(new QLabel(SpeedCaption, panel), "SLB", n,
                            {ParamLabelLeft, ControlTop, ParamBarLeft - ParamLabelLeft - 1, ControlHeight});
    slb->setTextFormat(Qt::PlainText);
    SLBs[size_t(n)] = slb;

    plat::ScrollBar* ssl = collected(new plat::ScrollBar(Qt::Horizontal, panel), "SSL", n,
                                     {ParamBarLeft, ControlTop, ParamBarWidth, ControlHeight});
    ssl->setRange(ParameterRange.Min, ParameterRange.Max);
    plat::setBarPosition(ssl, ParameterRange.Min);
    ssl->onScroll = plat::guard([this, n](int& position, bool end) { SSLScroll(n, position, end); });
    SSLs[size_t(n)] = ssl;

    auto* group = new QButtonGroup(panel);
    RadioGroups[size_t(n)] = group;
    for (int row = 0; row < RadioRows; ++row) {
        // Radio tags run row by row: row 0 holds tags 1..ChannelCount, row 1 the next
        // ChannelCount, and so on, so channel n's radio in a row is CkBtns[n + ChannelCount *
        // row].
        const int tag = n + ChannelCount * row;
        const RadioPlace place = RadioPlaces[size_t(row)];
        plat::RadioButton* radio = collected(new plat::RadioButton(RadioCaption(row), panel), "CkBtn", tag,
                                             {place.Left, ControlTop, place.Width, ControlHeight});
        // The release, not a click, checks a radio; CkBtnMouseUp explains why.
        radio->onMouseUp = plat::guard([this, tag](const plat::MouseUp& up) { CkBtnMouseUp(tag, up); });
        // One group per channel keeps that channel's radios exclusive without tying them to other
        // channels.
        group->addButton(radio);
        CkBtns[size_t(tag)] = radio;
    }
}

void TPrmDlg::buildSpeedPanel()
{
    QFrame* panel = newPanel(SpeedPanel);
    // Label25 is the same label that newPanel made, held under its own name.
    Label25 = Labels[SpeedPanel];
    Label25->setText(QStringLiteral("SPEED"));

    SpeedEdit = new QLineEdit(QStringLiteral("255"), panel);
    SpeedEdit->setObjectName(QStringLiteral("SpeedEdit"));
    SpeedEdit->setGeometry(EditLeft, EditTop, EditWidth, EditHeight);
    SpeedEdit->installEventFilter(this);

    SpeedBar = new plat::ScrollBar(Qt::Horizontal, panel);
    SpeedBar->setObjectName(QStringLiteral("SpeedBar"));
    SpeedBar->setGeometry(BarLeft, ControlTop, BarWidth, ControlHeight);
    SpeedBar->setRange(SpeedRange.Min, SpeedRange.Max);
    plat::setBarPosition(SpeedBar, SpeedRange.Max);
    // valueChanged fires for programmatic moves too, so ShowPose's and SetPoseData's setValue also
    // store the speed into the item.
    connect(SpeedBar, &QAbstractSlider::valueChanged, this, plat::guard([this] { SpeedBarChange(); }));
}

void TPrmDlg::buildCommandPanel()
{
    QFrame* panel = newPanel(CommandPanel);
    // The command panel has no caption: its buttons fill it from the left edge.
    Labels[CommandPanel]->hide();
    // ShowPose gives this panel the focus; ClickFocus lets it take the focus without tabbing into
    // it.
    panel->setFocusPolicy(Qt::ClickFocus);

    struct Button {
        QToolButton** Member;
        const char* Name;
        const char* Hint;
        const char* Glyph;
        QColor Color;
    };
    const QColor blue(0x20, 0x60, 0xc0), green(0x20, 0x90, 0x30), red(0xc0, 0x30, 0x30), grey(0x60, 0x60, 0x60);
    const Button buttons[] = {
        {&SetBtn, "SetBtn", "画面上のポジションを送信します", "→", blue},
        {&GetBtn, "GetBtn", "現在のポジションを取得します", "←", blue},
        {&StopBtn, "StopBtn", "ホームポジション", "H", red},
        {&SpeedButton1, "SpeedButton1", "トリムポジション", "T", red},
        {&SleepBtn, "SleepBtn", "スリープ", "Z", grey},
        {&TchBtn, "TchBtn", "FREEの出力から角度を取り込む", "F", green},
        {&LinkSubBtn, "LinkSubBtn", "リンク動作", "-", green},
        {&LinkAddBtn, "LinkAddBtn", "リンク動作", "+", green},
    };
    // Buttons are 30 wide at a 31-pixel step: the eighth starts at 3 + 7 * 31 = 220 and ends at
    // 250.
    int left = 3;
    for (const Button& b : buttons) {
        auto* button = new QToolButton(panel);
        button->setObjectName(QString::fromLatin1(b.Name));
        button->setToolTip(QString::fromUtf8(b.Hint));
        button->setIcon(buttonIcon(QString::fromUtf8(b.Glyph), b.Color));
        button->setAutoRaise(true);
        button->setGeometry(left, 1, 30, PanelHeight - 2);
        left += 31;
        *b.Member = button;
    }
    // The buttons carry these Tags as properties: 3 on StopBtn, -1 and +1 on the two link buttons.
    StopBtn->setProperty("Tag", 3);
    LinkSubBtn->setProperty("Tag", -1);
    LinkAddBtn->setProperty("Tag", 1);
    // The actions can be connected only now that every button member has been set.
    connectActions();
}

void TPrmDlg::buildLinkPanel()
{
    QFrame* panel = newPanel(LinkPanel);
    Label27 = Labels[LinkPanel];
    Label27->setText(QStringLiteral("LINK"));
    LinkList = new plat::CloseUpComboBox(panel);
    LinkList->setObjectName(QStringLiteral("LinkList"));
    // The combo fills the panel from the edit's place to five pixels short of the right edge.
    LinkList->setGeometry(EditLeft, EditTop, PanelWidth - EditLeft - 5, EditHeight);
    // LinkListClosed runs when the drop-down list closes, not on every change of the current
    // index.
    connect(LinkList, &plat::CloseUpComboBox::closeUp, this, plat::guard([this] { LinkListClosed(); }));
}

void TPrmDlg::buildMenu()
{
    PrmMenu = new QMenu(this);
    PrmMenu->setObjectName(QStringLiteral("PrmMenu"));
    // The menu's Tag holds the index of the panel it was opened on; PrmMenuPopup sets it, and
    // MenyTypeClick and N24Click read it.
    PrmMenu->setProperty("Tag", 0);
    auto entry = [this](QMenu* menu, const char* name, const QString& caption) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    auto separator = [this](const char* name) {
        QAction* a = PrmMenu->addSeparator();
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    // Each kind entry takes its caption from KindEntry(tag) and is numbered from 1: tag 8 becomes
    // "MenuType9", kept in MenuTypes[8].
    auto kind = [&](QAction*& member, int tag) {
        member = entry(PrmMenu, "", QString::fromLatin1(KindEntry(tag)->Caption));
        member->setObjectName(QStringLiteral("MenuType%1").arg(tag + 1));
        member->setProperty("Tag", tag);
        MenuTypes[size_t(tag)] = member;
    };
    // The menu order is not the tag order: tags 8 and 9 follow tag 5, and tags 6 and 7 come after
    // a separator.
    kind(MenuType1, 0);
    N2 = separator("N2");
    kind(MenuType2, 1);
    N4 = separator("N4");
    kind(MenuType3, 2);
    kind(MenuType4, 3);
    kind(MenuType5, 4);
    kind(MenuType6, 5);
    kind(MenuType9, 8);
    kind(MenuType10, 9);
    N6 = separator("N6");
    kind(MenuType7, 6);
    kind(MenuType8, 7);
    N7 = separator("N7");

    VisibleMenu = PrmMenu->addMenu(QStringLiteral("表示"));
    VisibleMenu->setObjectName(QStringLiteral("VisibleMenu"));
    // One check entry per panel 1..PanelCount; channel captions are replaced by the current names
    // each time the menu opens, and any index after COMMAND is captioned LINK.
    for (int i = 1; i <= PanelCount; ++i) {
        const QString caption = i <= ChannelCount ? DefaultChannelName(i)
                                : i == SpeedPanel ? QStringLiteral("SPEED")
                                : i == CommandPanel ? QStringLiteral("COMMAND")
                                                    : QStringLiteral("LINK");
        QAction* a = entry(VisibleMenu, "", caption);
        a->setObjectName(QStringLiteral("VCH%1").arg(i));
        a->setProperty("Tag", i);
        a->setCheckable(true);
        a->setChecked(true);
        VCHs[size_t(i)] = a;
    }

    ColorMenu = PrmMenu->addMenu(QStringLiteral("色"));
    ColorMenu->setObjectName(QStringLiteral("ColorMenu"));
    // ColorEntries is indexed from 0, unlike VCHs; PrmMenuChosen finds an entry in it by pointer.
    for (size_t k = 0; k < colorTable().size(); ++k) {
        const ColorEntry& c = colorTable()[k];
        QAction* a = entry(ColorMenu, c.Name, QString::fromUtf8(c.Caption));
        a->setProperty("Tag", c.Tag);
        if (c.Tag >= 0) {
            a->setProperty("Color", c.Color);
            a->setIcon(swatch(c.Color));
        }
        ColorEntries[k] = a;
    }

    PmName = entry(PrmMenu, "PmName", QStringLiteral("名前"));
    RateBtn = entry(PrmMenu, "RateBtn", QStringLiteral("表示レート設定"));
    N26 = separator("N26");
    N27 = entry(PrmMenu, "N27", QStringLiteral("ホームポジションにする"));
    N1 = separator("N1");
    PmImage = entry(PrmMenu, "PmImage", QStringLiteral("背景画の設定"));
    Background = entry(PrmMenu, "Background", QStringLiteral("背景の表示"));
    // Background and HoldSwitch are checkable; their handlers set the check from the flag they
    // toggle.
    Background->setCheckable(true);
    N3 = separator("N3");
    HoldSwitch = entry(PrmMenu, "HoldSwitch", QStringLiteral("パネルの固定"));
    HoldSwitch->setCheckable(true);
}

void TPrmDlg::Connect(TItemEditorHooks& hooks, TEditorContext context, BoardFlowHooks& flows)
{
    // ConnectEditor is given ShowPose as the way to open an item by index.
    ConnectEditor(hooks, std::move(context), [this](int32_t index) { ShowPose(index); });
    // The main window's home and trim-pose buttons run the editor's actions
    // with themselves as the sender: the editor's display stays as it is.
    // Their flow reports a failure.
    flows.PrmHomeAction.set(this, [this](QObject* sender) { return StopBtnClick(sender); });
    flows.PrmTrimAction.set(this, [this](QObject* sender) { return SpeedButton1Click(sender); });
}

// ============================================================ accessors

QFrame* TPrmDlg::Panel(int Index) const { return at<QFrame>(Panels, Index); }
// Each accessor returns nullptr for index 0 or an index past its array.
QLabel* TPrmDlg::Label(int Index) const { return at<QLabel>(Labels, Index); }
QLineEdit* TPrmDlg::Edit(int Channel) const { return at<QLineEdit>(Edits, Channel); }
plat::ScrollBar* TPrmDlg::Scroll(int Channel) const { return at<plat::ScrollBar>(Scrolls, Channel); }
plat::ScrollBar* TPrmDlg::SSL(int Channel) const { return at<plat::ScrollBar>(SSLs, Channel); }
QLabel* TPrmDlg::SLB(int Channel) const { return at<QLabel>(SLBs, Channel); }
plat::RadioButton* TPrmDlg::CkBtn(int Tag) const { return at<plat::RadioButton>(CkBtns, Tag); }
QAction* TPrmDlg::VCH(int Index) const { return at<QAction>(VCHs, Index); }
// Menu kind entries are indexed from 0 by tag, unlike the panel arrays.
QAction* TPrmDlg::MenuType(int Tag) const
{
    return Tag >= 0 && Tag < int(MenuTypes.size()) ? MenuTypes[size_t(Tag)] : nullptr;
}

QString TPrmDlg::ChannelName(int Channel) const { return look_.Name(Channel); }

// The name is cleaned once and then used three ways: plain on the label, escaped in the visibility
// menu, and stored in look_ for ChannelName and the layout.
void TPrmDlg::SetChannelName(int Channel, const QString& Name)
{
    if (!validChannel(Channel)) return;
    const QString name = sanitizedName(Name);
    Labels[size_t(Channel)]->setText(name);
    VCHs[size_t(Channel)]->setText(menuText(name));
    look_.SetName(Channel, name);
}

QString TPrmDlg::CleanChannelName(const QString& Name) { return sanitizedName(Name); }

int32_t TPrmDlg::ChannelColor(int Channel) const { return look_.Color(Channel); }

int32_t TPrmDlg::ChannelFontColor(int Channel) const { return look_.FontColor(Channel); }

// An invalid channel counts as kindNone.
TChannelKind TPrmDlg::Kind(int Channel) const { return validChannel(Channel) ? Kinds[size_t(Channel)] : kindNone; }

float TPrmDlg::Rate(int Channel) const { return look_.Rate(Channel); }

// A NaN or infinite rate is refused. Servo and free-preset edits are re-shown at the new rate, and
// SetChannelType is run again so colourEdit recolours the edit.
bool TPrmDlg::SetRate(int Channel, float Rate)
{
    if (!validChannel(Channel) || !std::isfinite(Rate)) return false;
    look_.SetRate(Channel, Rate);
    const TChannelKind kind = Kinds[size_t(Channel)];
    if (kind == kindServo || kind == kindFreePreset) showDisplayValue(Channel);
    SetChannelType(Channel, kind);
    return true;
}

// A channel counts as serial when SetServoRanges gave its bar the serial range's maximum.
bool TPrmDlg::IsSerialServo(int Channel) const
{
    return validChannel(Channel) && Scrolls[size_t(Channel)]->maximum() == SerialServoRange.Max;
}

// ============================================================ link list

void TPrmDlg::FillLinkList(const QStringList& SetNames)
{
    // Blocked so that clearing and refilling the list fires no handler.
    const QSignalBlocker block(LinkList);
    LinkList->clear();
    LinkList->addItems(SetNames);
    LinkList->addItem(links::LinkSetupEntry);
    // No entry is selected after a refill; the setup entry is always the last one.
    LinkList->setCurrentIndex(-1);
}

int TPrmDlg::LinkChoice() const { return LinkList->currentIndex(); }

// For example three set names give a count of 4: indices 0..2 return a name, and 3, the setup
// entry, returns nullopt.
std::optional<QString> TPrmDlg::LinkSetName(int Index) const
{
    // The last entry is the fixed one.
    if (Index < 0 || Index >= LinkList->count() - 1) return std::nullopt;
    return LinkList->itemText(Index);
}

bool TPrmDlg::LinkSetupChosen() const
{
    // Before the first FillLinkList the list is empty, so currentIndex -1 equals count - 1 = -1;
    // the index >= 0 test keeps that from counting as a choice.
    const int index = LinkList->currentIndex();
    return index >= 0 && index == LinkList->count() - 1;
}

void TPrmDlg::ChooseLinkSetup()
{
    // Blocked so that selecting the entry runs no handler.
    const QSignalBlocker block(LinkList);
    LinkList->setCurrentIndex(LinkList->count() - 1);
}

QString TPrmDlg::LinkRule(int Channel) const { return validChannel(Channel) ? LinkRules[size_t(Channel)] : QString(); }

void TPrmDlg::SetLinkRule(int Channel, const QString& Rule)
{
    if (validChannel(Channel)) LinkRules[size_t(Channel)] = Rule;
}

void TPrmDlg::SetLinkRules(const QStringList& Rules)
{
    // Rules[0] goes to channel 1; channels past the end of the list get an empty rule, and extra
    // rules are ignored.
    for (int n = 1; n <= ChannelCount; ++n) LinkRules[size_t(n)] = n <= Rules.size() ? Rules[n - 1] : QString();
}

int32_t TPrmDlg::PanelColor(int Index) const
{
    // Index 0 is the dialog's own background; an index with no panel gives clBtnFace.
    if (Index == 0) return plat::controlColor(this);
    const QFrame* panel = Panel(Index);
    return panel ? plat::controlColor(panel) : plat::clBtnFace;
}

// Index 0 colours the dialog only. Any panel's label gets a text colour that contrasts with the
// new colour; only a channel also keeps the colour in look_ and recolours its radios in every row.
void TPrmDlg::SetPanelColor(int Index, int32_t Color)
{
    if (Index == 0) {
        plat::setControlColor(this, Color);
        return;
    }
    QFrame* panel = Panel(Index);
    if (!panel) return;
    plat::setControlColor(panel, Color);
    const int32_t text = plat::ContrastTextColor(Color);
    plat::setFontColor(Labels[size_t(Index)], text);
    if (!validChannel(Index)) return;
    look_.SetColor(Index, Color);
    for (int row = 0; row < RadioRows; ++row) plat::setFontColor(CkBtns[size_t(Index + ChannelCount * row)], text);
    // The "SP"/"ST" label lies on the panel too and must stay readable.
    plat::setFontColor(SLBs[size_t(Index)], text);
}

// ============================================================ channel model

void TPrmDlg::SetChannelType(int Channel, TChannelKind Kind)
{
    // The kind is recorded even when it is outside kindNone..kindParameter; such a kind leaves the
    // controls as they were.
    if (!validChannel(Channel)) return;
    const size_t n = size_t(Channel);
    Kinds[n] = Kind;
    if (Kind < kindNone || Kind > kindParameter) return;
    // Servo shows edit and position bar; free preset shows the edit and radio rows 2 and up;
    // output shows rows 0 and 1 only; parameter shows edit, parameter bar and its label.
    Edits[n]->setVisible(Kind == kindServo || Kind == kindFreePreset || Kind == kindParameter);
    Scrolls[n]->setVisible(Kind == kindServo);
    SSLs[n]->setVisible(Kind == kindParameter);
    SLBs[n]->setVisible(Kind == kindParameter);
    for (int row = 0; row < RadioRows; ++row)
        CkBtns[n + size_t(ChannelCount * row)]->setVisible(row < 2 ? Kind == kindOutput : Kind == kindFreePreset);
    colourEdit(Channel);
}

// A servo or free-preset edit turns aqua when PlainRate says the rate is not plain, and white
// otherwise; a parameter edit is always white, and other kinds keep their colour.
void TPrmDlg::colourEdit(int n)
{
    const TChannelKind kind = Kinds[size_t(n)];
    if (kind == kindServo || kind == kindFreePreset)
        plat::setControlColor(Edits[size_t(n)], PlainRate(look_.Rate(n)) ? plat::clWhite : plat::clAqua);
    else if (kind == kindParameter)
        plat::setControlColor(Edits[size_t(n)], plat::clWhite);
}

void TPrmDlg::showDisplayValue(int n)
{
    // The edit shows the position bar's value converted with the channel's rate, not the raw
    // position.
    Edits[size_t(n)]->setText(plat::intToStr(DisplayValue(Scrolls[size_t(n)]->value(), look_.Rate(n))));
}

// Shows a word on the controls without changing the channel's kind; callers that need the kind
// follow with SetChannelType.
void TPrmDlg::ShowChannelValue(int Channel, TChannelWord Word)
{
    if (!validChannel(Channel)) return;
    const size_t n = size_t(Channel);
    QButtonGroup* group = RadioGroups[n];
    // Words are ranged: from cwJump up nothing is shown; from cwStretch a stretch parameter; from
    // cwSpeed a speed parameter; from cwLow a radio word; below cwLow a bar position. For example
    // cwStretch + 5 sets the parameter bar to 5, the caption to StretchCaption and the edit to
    // "5".
    if (Word >= cwSpeed) {
        plat::uncheckAll(group);
        if (Word >= cwJump) return;
        const bool stretch = Word >= cwStretch;
        plat::setBarPosition(SSLs[n], Word - (stretch ? cwStretch : cwSpeed));
        SLBs[n]->setText(stretch ? StretchCaption : SpeedCaption);
        // The edit shows the bar's value after setBarPosition, not the computed offset.
        Edits[n]->setText(plat::intToStr(SSLs[n]->value()));
        return;
    }
    if (Word >= cwLow) {
        const int row = RadioRowOfWord(Word);
        // A radio word with no row leaves the group as it was.
        if (row >= 0) plat::checkButton(group, CkBtns[n + size_t(ChannelCount * row)]);
        return;
    }
    plat::uncheckAll(group);
    // cwNone unchecks the radios but leaves the position bar and edit untouched.
    if (Word == cwNone) return;
    plat::setBarPosition(Scrolls[n], Word);
    showDisplayValue(Channel);
}

// The caption on the channel's label, not a stored flag, tells a stretch parameter from a speed
// one.
bool TPrmDlg::parameterStretch(int n) const { return SLBs[size_t(n)]->text() == StretchCaption; }

TChannelWord TPrmDlg::GetChannelValue(int Channel) const
{
    if (!validChannel(Channel)) return cwNone;
    const size_t n = size_t(Channel);
    auto checked = [&](int row) { return CkBtns[n + size_t(ChannelCount * row)]->isChecked(); };
    switch (Kinds[n]) {
    case kindServo: return TChannelWord(Scrolls[n]->value());
    // An output channel reads as cwHigh only when row 0 is checked; row 1 or no checked radio
    // reads as cwLow.
    case kindOutput: return checked(0) ? cwHigh : cwLow;
    case kindFreePreset:
        // The first checked row from 2 up gives the word; none checked gives cwNone.
        for (int row = 2; row < RadioRows; ++row)
            if (checked(row)) return RadioWord(row);
        return cwNone;
    case kindParameter:
        if (SLBs[n]->text() == SpeedCaption) return ParameterWord(SSLs[n]->value(), false);
        if (SLBs[n]->text() == StretchCaption) return ParameterWord(SSLs[n]->value(), true);
        return cwNone;
    default: return cwNone;
    }
}

void TPrmDlg::GetPoseData(QByteArray& Line) const
{
    // One speed byte comes first; AppendWord then adds each channel's word in channel order.
    Line = QByteArray(1, char(SpeedBar->value()));
    for (int n = 1; n <= ChannelCount; ++n) cmd::AppendWord(Line, GetChannelValue(n));
}

void TPrmDlg::SetPoseData(const QByteArray& Line)
{
    // A line shorter than a full motion line is ignored whole.
    if (Line.size() < cmd::MotionLineLen) return;
    // setValue runs SpeedBarChange, which also stores the speed into the item.
    SpeedBar->setValue(uint8_t(Line[0]));
    for (int n = 1; n <= ChannelCount; ++n) {
        // Words follow the speed byte two bytes each, so channel n starts at byte 2n - 1: channel
        // 1 at 1, channel 2 at 3.
        const TChannelWord word = TChannelWord(cmd::WordAt(Line, 2 * n - 1));
        storeWord(n, word);
        ShowChannelValue(n, word);
        SetChannelType(n, ValueKind(word));
    }
}

void TPrmDlg::SetServoRanges(const QByteArray& Mask)
{
    // A mask that does not decode leaves every range as it was.
    const std::optional<cmd::TChannelMask> mask = cmd::TChannelMask::Decode(Mask);
    if (!mask) return;
    for (int n = 1; n <= ChannelCount; ++n) {
        plat::ScrollBar* bar = Scrolls[size_t(n)];
        const int position = bar->value();
        const TServoRange range = mask->Bit(n - 1) ? SerialServoRange : PwmServoRange;
        {
            // Blocked so the range change does not report a moved value while the bar is adjusted;
            // the position is then set explicitly.
            const QSignalBlocker block(bar);
            bar->setRange(range.Min, range.Max);
        }
        // The old position is kept when it fits the new range and clamped otherwise: a position
        // above the new maximum becomes the maximum.
        plat::setBarPosition(bar, std::clamp(position, range.Min, range.Max));
    }
}

// ============================================================ store and send

bool TPrmDlg::storeWord(int channel, TChannelWord word)
{
    // Channel n writes Prm[n - 1]. The result is Store's, which storeAndSend treats as false when
    // the word no longer reaches its item.
    return Context.Store([&](TChartItem& item) { item.Prm[size_t(channel - 1)] = word; });
}

void TPrmDlg::sendLive(int channel, bool measure)
{
    // Runs under the channel's own key, so this frame follows any exchange of the channel still
    // under way.
    changes_.Run(channel, [this, channel, measure] { liveChannel(channel, measure); });
}

void TPrmDlg::liveChannel(int channel, bool measure)
{
    // With SYNC off nothing is sent.
    if (!Context.Sync()) return;
    // The item's word when the frame goes, so a frame queued behind another
    // one carries the channel's last change.
    const TChartItem* item = Context.Item();
    if (!item) return;
    const size_t n = size_t(channel);
    const TChannelWord word = item->Prm[n - 1];
    // The board numbers channels from 0.
    cmd::SetServoLive(uint8_t(channel - 1), 1, word);
    // Only words from cwFree to cwSet3 are measured back.
    if (!measure || word < cwFree || word > cwSet3) return;
    QByteArray reply;
    if (!cmd::ReadServoPositions(reply)) return;
    // A change of the channel made while the read waited stands: the
    // measured position does not overwrite it (its own frame follows).
    item = Context.Item();
    if (!item || item->Prm[n - 1] != word) return;
    // The position reply has no speed byte, so channel n's word starts at 2 * (n - 1), unlike a
    // pose line.
    const int measured = cmd::WordAt(reply, 2 * (channel - 1));
    Edits[n]->setText(plat::intToStr(DisplayValue(measured, look_.Rate(channel))));
    plat::setBarPosition(Scrolls[n], measured);
}

void TPrmDlg::storeAndSend(int channel, TChannelWord word)
{
    // A word that no longer reaches its item (the chart was replaced or
    // the editor hidden meanwhile) is not sent either.
    if (storeWord(channel, word)) sendLive(channel);
}

bool TPrmDlg::storeSpeed(int speed)
{
    // The speed is stored as one byte.
    return Context.Store([&](TChartItem& item) { item.Speed = uint8_t(speed); });
}

// ============================================================ opening

void TPrmDlg::ShowPose(int32_t Index)
{
    // A failed OpenItem leaves the editor and its display as they were.
    if (!OpenItem(Index)) return;
    activateWindow();
    Panels[CommandPanel]->setFocus();
    // The link choice is cleared on every opening.
    LinkList->setCurrentIndex(-1);

    const TChartItem* item = Context.Item();
    // OpenItem succeeded, so the item exists here.
    setWindowTitle(titleText(item->Name));
    // setValue runs SpeedBarChange, which shows and stores this speed.
    SpeedBar->setValue(item->Speed);
    // The rest of the opening waits in the same queue as the channel exchanges, under its own key.
    changes_.Run(OpeningKey, [this] { showOpenedPose(); });
}

void TPrmDlg::showOpenedPose()
{
    // The ranges are read whatever SYNC is: the set, teach and home-write
    // actions send the positions of the bars, which a PWM range would clamp
    // on a serial servo.
    QByteArray mask;
    if (cmd::ReadSerialServoMask(mask)) SetServoRanges(mask);
    // The read pumps the event loop: the chart may have changed meanwhile.
    const TChartItem* item = Context.Item();
    if (!item) return;
    const TChannelWords words = item->Prm;
    // anyWord stays false only when every channel's word is cwNone.
    bool anyWord = false;
    for (int n = 1; n <= ChannelCount; ++n) {
        const TChannelWord w = words[size_t(n - 1)];
        ShowChannelValue(n, w);
        SetChannelType(n, ValueKind(w));
        anyWord = anyWord || w != cwNone;
    }
    if (!Context.Sync()) return;
    // A pose with no word at all takes its positions from the board first.
    if (!anyWord) GetBtnClick();
    // The fetch may have changed or closed the open item; nothing is written then.
    if (!Context.IsCurrent()) return;
    QByteArray line;
    GetPoseData(line);
    // The pose shown, speed byte included, goes to the board as one motion line.
    cmd::WriteMotionLine(true, false, 0, 0, line);
}

// ============================================================ edit paths

bool TPrmDlg::enterScroll(QAbstractSlider* bar, int& position)
{
    if (!ScrollBusy) return true;
    // Another bar handler runs: this event moves nothing.
    position = bar->value();
    QCoreApplication::processEvents();
    return false;
}

void TPrmDlg::barScroll(int channel, plat::ScrollBar* bar, int& position, bool end,
                        const std::function<TChannelWord(int shown)>& showWord)
{
    // The end-of-scroll notice changes nothing.
    if (end) return;
    if (!enterScroll(bar, position)) return;
    bool stored = false;
    {
        const BusyScope busy(ScrollBusy);
        // Pending events are processed while the flag is set, so any scroll they carry is refused
        // by enterScroll instead of nesting inside this one.
        QCoreApplication::processEvents();
        // The bar takes the proposed position; showWord then reads the bar's value, after
        // setBarPosition has applied the range.
        plat::setBarPosition(bar, position);
        stored = storeWord(channel, showWord(bar->value()));
    }
    // The guard ends before the frame: a scroll made while the frame waits
    // for the board stands, and its frame follows this one.
    if (stored) sendLive(channel);
}

void TPrmDlg::ScrollScroll(int Channel, int& Position, bool End)
{
    if (!validChannel(Channel)) return;
    barScroll(Channel, Scrolls[size_t(Channel)], Position, End, [&](int shown) {
        showDisplayValue(Channel);
        // A position bar's word is its raw position; only the edit shows the rate-converted value.
        return TChannelWord(shown);
    });
}

void TPrmDlg::SSLScroll(int Channel, int& Position, bool End)
{
    if (!validChannel(Channel)) return;
    barScroll(Channel, SSLs[size_t(Channel)], Position, End, [&](int shown) {
        Edits[size_t(Channel)]->setText(plat::intToStr(shown));
        // The edit shows the raw parameter; the word depends on the caption's table.
        return ParameterWord(shown, parameterStretch(Channel));
    });
}

// Applies a typed value on Return or Enter: the value goes through the visible bar, the edit is
// rewritten from the bar, and the word is stored and sent.
void TPrmDlg::EditKeyDown(int Channel)
{
    if (!validChannel(Channel)) return;
    const size_t n = size_t(Channel);
    QLineEdit* edit = Edits[n];
    const std::optional<int32_t> typed = plat::parseInt(edit->text());
    TChannelWord word = cwNone;
    // The parameter bar is used only when it is shown and the position bar is not; otherwise the
    // position bar is used.
    if (plat::visible(SSLs[n]) && !plat::visible(Scrolls[n])) {
        plat::ScrollBar* bar = SSLs[n];
        // A text that is no number keeps the bar where it is, and the edit is rewritten with the
        // bar's value, so "abc" is replaced by the current number.
        plat::setBarPosition(bar, typed.value_or(bar->value()));
        edit->setText(plat::intToStr(bar->value()));
        word = ParameterWord(bar->value(), parameterStretch(Channel));
    } else {
        plat::ScrollBar* bar = Scrolls[n];
        // A rate of 0 turns no typed value into a position: the key is
        // refused. A text that is no number keeps the bar where it is.
        int position = bar->value();
        const float rate = look_.Rate(Channel);
        if (rate == 0.0f) return;
        // The typed display value is converted back with the channel's rate within the bar's
        // current range.
        if (typed) position = *PositionFromDisplay(*typed, rate, {bar->minimum(), bar->maximum()});
        plat::setBarPosition(bar, position);
        showDisplayValue(Channel);
        word = TChannelWord(bar->value());
    }
    storeAndSend(Channel, word);
    // Selecting the text lets the next typed value replace it.
    edit->selectAll();
}

void TPrmDlg::CkBtnMouseUp(int Tag, const plat::MouseUp& Up)
{
    // Only the left button checks a radio; a right click opens the menu.
    if (Up.button != Qt::LeftButton || !Up.inside) return;
    // A tag outside 1..RadioCount is not a radio of this editor.
    if (Tag < 1 || Tag > RadioCount) return;
    const int n = RadioChannel(Tag);
    // Qt's own click leaves out the right and bottom edges: a release there
    // counts all the same, and the radio shows it.
    plat::checkButton(RadioGroups[size_t(n)], CkBtns[size_t(Tag)]);
    const TChannelWord word = RadioWord(RadioRow(Tag));
    if (!storeWord(n, word)) return;
    // A radio change is sent with measure on, so a free or set word reads the measured position
    // back into the edit and bar.
    sendLive(n, true);
}

void TPrmDlg::MenyTypeClick(int Tag)
{
    // The channel is the panel the menu was opened on; the background or another panel makes the
    // choice do nothing.
    const int n = PrmMenu->property("Tag").toInt();
    const std::optional<TKindEntry> entry = KindEntry(Tag);
    if (!validChannel(n) || !entry) return;
    // The kind is set before the word is taken, so the controls match the new kind.
    SetChannelType(n, entry->Kind);
    TChannelWord word = entry->Word;
    switch (entry->Source) {
    case TKindSource::Fixed: break;
    // A position-bar entry keeps the channel's current bar position as its word.
    case TKindSource::PositionBar: word = TChannelWord(Scrolls[size_t(n)]->value()); break;
    case TKindSource::SpeedTable:
    case TKindSource::StretchTable: {
        const bool stretch = entry->Source == TKindSource::StretchTable;
        // The caption first, so that the channel's later edits give codes
        // of the chosen table even when the read fails.
        SLBs[size_t(n)]->setText(stretch ? StretchCaption : SpeedCaption);
        // The read is the channel's exchange: after the one under way, and
        // not at all when a later change of the channel comes first.
        changes_.Run(n, [this, n, stretch] { takeTableWord(n, stretch); });
        return;
    }
    }
    const bool stored = storeWord(n, word);
    ShowChannelValue(n, word);
    if (stored) sendLive(n);
}

void TPrmDlg::takeTableWord(int channel, bool stretch)
{
    QByteArray reply;
    const bool read = stretch ? cmd::ReadStretchTable(reply) : cmd::ReadSpeedTable(reply);
    // A failed read gives cwNone. The reply holds one byte per channel, from index 0.
    const TChannelWord word = read ? TableWord(uint8_t(reply[channel - 1]), stretch) : cwNone;
    const bool stored = storeWord(channel, word);
    ShowChannelValue(channel, word);
    // Already inside the channel's queued run, so liveChannel is called directly instead of
    // queuing another frame.
    if (stored) liveChannel(channel, false);
}

void TPrmDlg::SpeedBarChange()
{
    // Called for every value change, including programmatic ones.
    SpeedEdit->setText(plat::intToStr(SpeedBar->value()));
    storeSpeed(SpeedBar->value());
}

void TPrmDlg::SpeedEditKeyDown()
{
    const std::optional<int32_t> typed = plat::parseInt(SpeedEdit->text());
    // A text that is no number, or a value outside SpeedRange, keeps the bar's value, and the edit
    // is rewritten with it.
    const int v = typed && *typed >= SpeedRange.Min && *typed <= SpeedRange.Max ? *typed : SpeedBar->value();
    SpeedBar->setValue(v);
    SpeedEdit->setText(plat::intToStr(v));
    storeSpeed(v);
    SpeedEdit->selectAll();
}

// ============================================================ popup menu

int TPrmDlg::panelOf(const QWidget* widget) const
{
    for (; widget && widget != this; widget = widget->parentWidget()) {
        const auto it = std::find(Panels.begin() + 1, Panels.end(), widget);
        if (it != Panels.end()) return int(it - Panels.begin());
    }
    return 0;
}

void TPrmDlg::PrmMenuPopup(int Target)
{
    // The check marks follow the panels' visibility and the captions follow the current names
    // before the menu shows.
    for (int i = 1; i <= PanelCount; ++i) VCHs[size_t(i)]->setChecked(plat::visible(Panels[size_t(i)]));
    for (int n = 1; n <= ChannelCount; ++n) VCHs[size_t(n)]->setText(menuText(ChannelName(n)));
    PrmMenu->setProperty("Tag", Target);

    const bool background = Target == 0;
    const bool channel = validChannel(Target);
    const bool serial = channel && IsSerialServo(Target);
    // Only the dialog background offers the picture entries. For the SPEED, COMMAND and LINK
    // panels neither the picture nor the channel entries show, and the entries never hidden here
    // appear for every target.
    for (QAction* a : {PmImage, Background, N3}) a->setVisible(background);
    for (QAction* a : {PmName, MenuType1, MenuType2, MenuType3, MenuType7, MenuType8, N2, N4, N6, N7})
        a->setVisible(channel);
    // A serial channel offers kinds 8 and 9; a PWM channel offers kinds 3 to 5 instead.
    for (QAction* a : {MenuType9, MenuType10}) a->setVisible(channel && serial);
    for (QAction* a : {MenuType4, MenuType5, MenuType6}) a->setVisible(channel && !serial);
}

void TPrmDlg::OpenPrmMenu(int Target, const QPoint& GlobalPos)
{
    PrmMenuPopup(Target);
    // execMenu gives null when the menu is dismissed; PrmMenuChosen then does nothing.
    PrmMenuChosen(plat::execMenu(PrmMenu, GlobalPos));
}

void TPrmDlg::PrmMenuChosen(QAction* Entry)
{
    if (!Entry) return;
    const int tag = Entry->property("Tag").toInt();
    // The choice is dispatched by which list or member the action belongs to; each action is in
    // only one of them.
    if (std::find(MenuTypes.begin(), MenuTypes.end(), Entry) != MenuTypes.end()) {
        MenyTypeClick(tag);
    } else if (std::find(VCHs.begin() + 1, VCHs.end(), Entry) != VCHs.end()) {
        VCHClick(tag);
    } else if (std::find(ColorEntries.begin(), ColorEntries.end(), Entry) != ColorEntries.end()) {
        N24Click(Entry);
    } else if (Entry == PmName) {
        PmNameClick();
    } else if (Entry == RateBtn) {
        RateBtnClick();
    } else if (Entry == N27) {
        N27Click();
    } else if (Entry == HoldSwitch) {
        HoldSwitchClick();
    } else if (Entry == PmImage) {
        PmImageClick();
    } else if (Entry == Background) {
        BackgroundClick();
    }
}

void TPrmDlg::VCHClick(int Index)
{
    QFrame* panel = Panel(Index);
    if (!panel) return;
    // The menu showed the panel's visibility; the choice turns it round
    // (whether or not the menu already toggled the check mark).
    const bool show = !plat::visible(panel);
    VCHs[size_t(Index)]->setChecked(show);
    panel->setVisible(show);
}

void TPrmDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // childAt may return null over the dialog's own area, and panelOf then gives 0, the background
    // menu.
    OpenPrmMenu(panelOf(childAt(event->pos())), event->globalPos());
    event->accept();
}

// ============================================================ colours

void TPrmDlg::N24Click(QAction* Entry)
{
    if (!Entry) return;
    // The target is the panel the menu was opened on; 0 colours the dialog.
    const int target = PrmMenu->property("Tag").toInt();
    int32_t color = Entry->property("Color").toInt();
    // The "other colours" entry, with its negative Tag, asks the colour dialog.
    if (Entry->property("Tag").toInt() < 0) {
        // Custom slot 0 is set to a fixed colour and every other slot to white before the dialog
        // opens.
        QColorDialog::setCustomColor(0, QColor(212, 208, 200));
        for (int k = 1; k < QColorDialog::customCount(); ++k) QColorDialog::setCustomColor(k, Qt::white);
        const QColor chosen = plat::getColor(this, plat::colorFromTColor(PanelColor(target)));
        // A cancelled dialog gives clBtnFace, not the panel's previous colour.
        color = chosen.isValid() ? plat::tColorFromColor(chosen) : plat::clBtnFace;
    }
    SetPanelColor(target, color);
}

// ============================================================ dragging

void TPrmDlg::PanelMouseDown(int Index, const QPoint& PanelPoint)
{
    QFrame* panel = Panel(Index);
    if (holdPanels_ || !panel) return;
    // The grab point in panel coordinates; PanelMouseMove moves the panel so this point stays
    // under the mouse.
    DragOrigin = PanelPoint;
    // The dragged panel is raised above the panels it crosses.
    panel->raise();
}

void TPrmDlg::PanelMouseMove(int Index, const QPoint& PanelPoint, Qt::MouseButtons Buttons,
                             Qt::KeyboardModifiers Modifiers)
{
    QFrame* panel = Panel(Index);
    if (holdPanels_ || !panel) return;
    // Only a plain left-button drag moves a panel.
    if (Buttons != Qt::LeftButton || Modifiers != Qt::NoModifier) return;
    // The new top-left is the old one plus the mouse's offset from the grab point, clamped at 0.
    // Panel at (100, 50) grabbed at (10, 5) with the mouse now at (4, 5) moves to (94, 50).
    const int top = std::max(0, panel->y() + PanelPoint.y() - DragOrigin.y());
    const int left = std::max(0, panel->x() + PanelPoint.x() - DragOrigin.x());
    panel->move(left, top);
}

void TPrmDlg::HoldSwitchClick()
{
    holdPanels_ = !holdPanels_;
    HoldSwitch->setChecked(holdPanels_);
}

bool TPrmDlg::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Only Return and Enter in the speed edit or a channel edit are consumed; every other key
    // passes on.
    if (type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        if (watched == SpeedEdit) {
            plat::guarded([this] { SpeedEditKeyDown(); });
            return true;
        }
        // Slot 0 is skipped: it is unused and holds no edit.
        const auto it = std::find(Edits.begin() + 1, Edits.end(), watched);
        if (it == Edits.end()) return false;
        const int n = int(it - Edits.begin());
        plat::guarded([this, n] { EditKeyDown(n); });
        return true;
    }
    // A double-click counts as a press. Mouse events are passed on, not consumed, so the panel's
    // own handling continues.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove) {
        const auto it = std::find(Panels.begin() + 1, Panels.end(), watched);
        if (it == Panels.end()) return false;
        const int index = int(it - Panels.begin());
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint point = mouse->position().toPoint();
        if (type == QEvent::MouseMove)
            PanelMouseMove(index, point, mouse->buttons(), mouse->modifiers());
        else
            PanelMouseDown(index, point);
    }
    return false;
}

// ============================================================ picture

void TPrmDlg::BackgroundClick()
{
    // Only the flag changes; the picture stays loaded and paintEvent decides whether to draw it.
    showBackground_ = !showBackground_;
    Background->setChecked(showBackground_);
    update();
}

void TPrmDlg::PmImageClick()
{
    // Four filters: JPG, JPEG and BMP matched in any letter case, and all files.
    const QString filter = plat::anyCaseFilter(QStringLiteral("*.jpg"), QStringLiteral("jpg")) +
                           QStringLiteral(";;") +
                           plat::anyCaseFilter(QStringLiteral("*.jpeg"), QStringLiteral("jpeg")) +
                           QStringLiteral(";;") + plat::anyCaseFilter(QStringLiteral("*.bmp"), QStringLiteral("bmp")) +
                           QStringLiteral(";;*.* (*)");
    const QString path = plat::getOpenFileName(this, OpenDialogCaption(), QString(), filter);
    // A cancelled dialog gives an empty path and changes nothing.
    if (path.isEmpty()) return;
    // The path is kept even when the picture fails to load, and is saved with the layout.
    BmpPath = path;
    // The picture shows only if this load succeeded.
    showBackground_ = LoadBackground(path);
    Background->setChecked(showBackground_);
    update();
    // The settings file keeps the place in CP932: a character it does not
    // hold is stored as "?", and the next start finds no picture there.
    QString lost;
    if (showBackground_ && !plat::toCp932(path, &lost))
        MsgBox(mkWarning, mbsOk, 0, 0, PicturePlaceNotKeptText(path, lost));
}

bool TPrmDlg::LoadBackground(const QString& Path)
{
    // An empty path or a missing file fails without a message; only an existing path that yields
    // no picture shows one.
    if (Path.isEmpty()) return false;
    const QFileInfo info(Path);
    if (!info.exists()) return false;
    // Only a regular file is read (a FIFO or a device would block), and only
    // up to the size of a sensible photograph: a huge file is refused
    // unread, with the message of a picture that cannot be read.
    bool loaded = false;
    if (info.isFile()) {
        const QString name = info.fileName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // A ".bmp" extension in any case is decoded as BMP; every other file is decoded as JPEG.
        const bool bitmap = dot >= 0 && name.mid(dot).toLower() == QLatin1String(".bmp");
        const std::optional<QByteArray> data = plat::readWholeFile(Path, nullptr, MaxPictureBytes);
        QImage picture;
        if (data && picture.loadFromData(*data, bitmap ? "BMP" : "JPEG")) {
            BackgroundPicture = picture;
            loaded = true;
        }
    }
    // On failure the previous picture stays in BackgroundPicture.
    if (!loaded) plat::messageBox(nullptr, ErrorCaption, MissingPicture, plat::mb::Ok | plat::mb::IconStop);
    update();
    // The window takes the picture's size, the previous picture's after a failed load.
    setClientSize(BackgroundPicture.size());
    return loaded;
}

void TPrmDlg::setClientSize(QSize size)
{
    // No picture yet (a failed first load): the window keeps its size.
    if (size.isEmpty()) return;
    // The size is bounded by the screen's available area, so a large picture does not make the
    // window larger than the screen.
    if (const QScreen* s = screen()) size = size.boundedTo(s->availableGeometry().size());
    resize(size);
}

void TPrmDlg::paintEvent(QPaintEvent* event)
{
    TItemEditor::paintEvent(event);
    // The picture is drawn at the origin after the base painting; the child panels are painted
    // over it.
    if (!showBackground_ || BackgroundPicture.isNull()) return;
    QPainter p(this);
    p.drawImage(0, 0, BackgroundPicture);
}

// ============================================================ layout

pose::TPoseLayout TPrmDlg::CurrentLayout() const
{
    // Channel panels go to Channels[n - 1]; the three panels from SpeedPanel on go to
    // Panels[0..2].
    TPoseLayout l;
    l.ClientWidth = width();
    l.ClientHeight = height();
    l.Color = PanelColor(0);
    l.BmpPath = BmpPath;
    l.Background = showBackground_;
    // Each panel's visibility, place and colour are recorded.
    auto panelOf = [this](int i) {
        const QFrame* p = Panels[size_t(i)];
        return TPanelLayout{plat::visible(p), p->x(), p->y(), plat::controlColor(p)};
    };
    for (int n = 1; n <= ChannelCount; ++n) {
        TChannelLayout& c = l.Channels[size_t(n - 1)];
        c.Panel = panelOf(n);
        c.Kind = Kinds[size_t(n)];
        c.Rate = look_.Rate(n);
        c.Name = ChannelName(n);
    }
    for (int k = 0; k < 3; ++k) l.Panels[size_t(k)] = panelOf(SpeedPanel + k);
    return l;
}

void TPrmDlg::ApplyLayout(const pose::TPoseLayout& Layout)
{
    BmpPath = Layout.BmpPath;
    // The background is loaded before the client size is set, so a stored size takes the place of
    // the picture's size. An unreadable stored path shows the picture message here, at start-up.
    LoadBackground(BmpPath);
    // The stored flag is taken even when the load failed; paintEvent draws nothing without a
    // picture.
    showBackground_ = Layout.Background;
    Background->setChecked(showBackground_);
    setClientSize(QSize(Layout.ClientWidth, Layout.ClientHeight));
    SetPanelColor(0, Layout.Color);
    auto place = [this](int i, const TPanelLayout& p) {
        QFrame* panel = Panels[size_t(i)];
        panel->setVisible(p.Visible);
        panel->move(p.Left, p.Top);
    };
    for (int n = 1; n <= ChannelCount; ++n) {
        const TChannelLayout& c = Layout.Channels[size_t(n - 1)];
        place(n, c.Panel);
        // The panels keep showing kind 0 until a pose is opened.
        Kinds[size_t(n)] = c.Kind;
        // A stored rate that is not finite becomes 1.0.
        look_.SetRate(n, std::isfinite(c.Rate) ? c.Rate : 1.0f);
        SetChannelName(n, c.Name);
        // The channel's colour is applied after its name is set.
        SetPanelColor(n, c.Panel.Color);
    }
    for (int k = 0; k < 3; ++k) {
        place(SpeedPanel + k, Layout.Panels[size_t(k)]);
        // The speed, command and link panels take their places and colours from Panels[0..2], in
        // that order.
        SetPanelColor(SpeedPanel + k, Layout.Panels[size_t(k)].Color);
    }
    update();
}

void TPrmDlg::LoadLayout()
{
    plat::IniFile ini(SettingsFilePath());
    ini.load();
    // A file that cannot be read is not written while the editor lives,
    // even once it can be (the main window reported it).
    layoutKept_ = ini.keepUnread();
    // Written back unchanged first (this creates it on the first run); a
    // file that cannot be written keeps the built-in layout.
    if (!ini.save()) return;
    // ReadLayout works on the file just loaded and written back.
    ApplyLayout(ReadLayout(ini));
}

void TPrmDlg::SaveLayout()
{
    plat::IniFile ini(SettingsFilePath());
    ini.load();
    // A file that cannot be written at all was reported by the main
    // window's save a moment before; one that takes the old content but
    // not the layout (a disk that fills up) is reported here.
    if (!ini.save()) return;
    // The layout is written to the content just reloaded, so the file's other entries are kept.
    WriteLayout(ini, CurrentLayout());
    QString error;
    if (!ini.save(&error)) ReportNotSaved(ini.path(), error);
}
