/*
 * Builds the servo parameter form out of fixed-height rows, each a raised frame holding a caption
 * and either a read-only edit with a scroll bar or a level list, and shows the rows of the serial
 * or the PWM layout. Loading goes from the block through the zvm codec into the controls, with
 * bars and lists set while their signals are blocked, and then every edit is refreshed from its
 * bar. Reading goes from the controls through the codec's struct back into the block. Bars are
 * tracked by a Tag of 1..11 in the Bars and Edits arrays, which every bar's valueChanged handler
 * uses to write its edit.
 */
#include "ZVMPrm.h"

#include "platform/Adapters.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>

namespace {

// Places inside a row: caption at the left, then the edit and the bar, or
// the list.
constexpr int CaptionLeft = 4, CaptionWidth = 88;
constexpr int EditLeft = 94, EditWidth = 48;  // room for "11500"
constexpr int BarLeft = 146, BarWidth = 104, BarHeight = 18;
constexpr int ListLeft = 94, ListWidth = 156, ControlHeight = 20;
// The stretch and speed lists of the PWM layout: a header row, then the rows
// SET1..SET3.
constexpr int GainRowHeight = 21, GainCaptionWidth = 44, GainListWidth = 98;
// The speed column starts 4 past the stretch column's end (50 + 98 + 4 = 152), so it ends at 250,
// inside the 254-wide panel.
constexpr int GainStretchLeft = 50, GainSpeedLeft = GainStretchLeft + GainListWidth + 4;

void place(QWidget* w, int left, int rowHeight, int width, int height)
{
    // Centres the control vertically in its row: a 20-high control in a 24-high row sits at y = 2,
    // and an 18-high bar at y = 3.
    w->setGeometry(left, (rowHeight - height) / 2, width, height);
}

QComboBox* newList(QWidget* parent, const char* name, const QStringList& items)
{
    auto* box = new plat::CloseUpComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    return box;
}

// Lays the rows top to bottom at x = 0, each starting where the previous one ended. The serial
// layout's sixteen 24-high rows end at 384, inside the 387-high form, and the PWM layout's 84-high
// gain panel plus eight rows ends at 276, inside 303.
void stackRows(const std::initializer_list<QWidget*>& rows, int top)
{
    for (QWidget* row : rows) {
        row->move(0, top);
        row->show();
        top += row->height();
    }
}

// Hidden rows keep their last position; the next layout that shows them moves them again.
void hideRows(const std::initializer_list<QWidget*>& rows)
{
    for (QWidget* row : rows) row->hide();
}

// Sets the item with the list's signals blocked, so a load emits no change notifications for the
// list.
void select(QComboBox* box, int item)
{
    const QSignalBlocker block(box);
    box->setCurrentIndex(item);
}

// The item a list shows; a list without a choice counts as its first item.
int itemOf(const QComboBox* box)
{
    return box->currentIndex() < 0 ? 0 : box->currentIndex();
}

} // namespace

TZVMPrm::TZVMPrm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ZVMPrm"));
    // A fixed dialog border with the close box only: closing it is the
    // commit, and the form has no buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    using namespace zvm;
    // Each bar call records the bar and its edit under its Tag. Tags 1..6 go to the stretch and
    // speed bars here, and the later calls give 9, 10, 7, 8 and 11.
    StrPanel1 = panel("StrPanel1", QStringLiteral("ストレッチ1"));
    StrScr1 = bar(StrPanel1, "Edit1", "StrScr1", 1, SioStretchRange);
    SpdPanel1 = panel("SpdPanel1", QStringLiteral("スピード1"));
    SpdrScr1 = bar(SpdPanel1, "Edit2", "SpdrScr1", 2, SioStretchRange);
    StrPanel2 = panel("StrPanel2", QStringLiteral("ストレッチ2"));
    StrScr2 = bar(StrPanel2, "Edit3", "StrScr2", 3, SioStretchRange);
    SpdPanel2 = panel("SpdPanel2", QStringLiteral("スピード2"));
    SpdrScr2 = bar(SpdPanel2, "Edit4", "SpdrScr2", 4, SioStretchRange);
    StrPanel3 = panel("StrPanel3", QStringLiteral("ストレッチ3"));
    StrScr3 = bar(StrPanel3, "Edit5", "StrScr3", 5, SioStretchRange);
    SpdPanel3 = panel("SpdPanel3", QStringLiteral("スピード3"));
    SpdrScr3 = bar(SpdPanel3, "Edit6", "SpdrScr3", 6, SioStretchRange);

    // In the PWM layout, the stretch and speed lists share one 84-high panel instead of six rows:
    // a header line at the top and three list rows under it.
    GainPanel = new QFrame(this);
    GainPanel->setObjectName(QStringLiteral("GainPanel"));
    GainPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    GainPanel->resize(PanelWidth, GainPanelHeight);
    auto* strHeader = new QLabel(QStringLiteral("ストレッチ"), GainPanel);
    strHeader->setGeometry(GainStretchLeft, 1, GainListWidth, GainRowHeight - 2);
    auto* spdHeader = new QLabel(QStringLiteral("スピード"), GainPanel);
    spdHeader->setGeometry(GainSpeedLeft, 1, GainListWidth, GainRowHeight - 2);
    const std::array<const char*, 3> stretchNames{"Stretch1", "Stretch2", "Stretch3"};
    const std::array<const char*, 3> speedNames{"Speed1", "Speed2", "Speed3"};
    std::array<QComboBox*, 3> stretch{}, speed{};
    for (int k = 0; k < 3; ++k) {
        // The rows sit at y = 21, 42 and 63, below the header at y = 1..19. The last row ends at
        // 84, the panel's height.
        const int top = GainRowHeight * (k + 1);
        auto* caption = new QLabel(QStringLiteral("SET%1").arg(k + 1), GainPanel);
        caption->setGeometry(CaptionLeft, top, GainCaptionWidth, ControlHeight);
        stretch[k] = newList(GainPanel, stretchNames[k], StretchLevels());
        stretch[k]->setGeometry(GainStretchLeft, top, GainListWidth, ControlHeight);
        speed[k] = newList(GainPanel, speedNames[k], SpeedLevels());
        speed[k]->setGeometry(GainSpeedLeft, top, GainListWidth, ControlHeight);
    }
    // The lists are built through local arrays for the loop and then copied to the named members
    // that the loaders and PwmControls use.
    Stretch1 = stretch[0], Stretch2 = stretch[1], Stretch3 = stretch[2];
    Speed1 = speed[0], Speed2 = speed[1], Speed3 = speed[2];

    PunchPn = panel("PunchPn", QStringLiteral("パンチ"));
    Punch = list(PunchPn, "Punch", PunchLevels());
    DeadBandPn = panel("DeadBandPn", QStringLiteral("デッドバンド"));
    DeadBand = list(DeadBandPn, "DeadBand", DeadBandLevels());
    DampingPn = panel("DampingPn", QStringLiteral("ダンピング"));
    Damping = list(DampingPn, "Damping", DampingLevels());
    ReversePn = panel("ReversePn", QStringLiteral("リバース"));
    Reverse = list(ReversePn, "Reverse", OffOnItems());
    DontPWMPn = panel("DontPWMPn", QStringLiteral("PWM禁止"));
    DontPWM = list(DontPWMPn, "DontPWM", OffOnItems());
    ProtecPnS = panel("ProtecPnS", QStringLiteral("プロテクション"));
    ProtecScr = bar(ProtecPnS, "Edit9", "ProtecScr", 9, SioProtecRange);
    ProtecPnP = panel("ProtecPnP", QStringLiteral("プロテクション"));
    ProtecP = list(ProtecPnP, "ProtecP", ProtecLevels());
    PowFreePnS = panel("PowFreePnS", QStringLiteral("脱力タイマー"));
    PowFreeScr = bar(PowFreePnS, "Edit10", "PowFreeScr", 10, SioPowFreeRange);
    PowFreePnP = panel("PowFreePnP", QStringLiteral("脱力タイマー"));
    PowFreeP = list(PowFreePnP, "PowFreeP", PowFreeLevels());
    LimitLPn = panel("LimitLPn", QStringLiteral("リミッタL"));
    LimitL = bar(LimitLPn, "Edit7", "LimitL", LimitLTag, SioLimitLRange);
    LimitRPn = panel("LimitRPn", QStringLiteral("リミッタR"));
    LimitR = bar(LimitRPn, "Edit8", "LimitR", LimitRTag, SioLimitRRange);
    OffSetPn = panel("OffSetPn", QStringLiteral("オフセット"));
    OffSet = bar(OffSetPn, "Edit11", "OffSet", 11, SioOffSetRange);

    // These copies must follow every bar call, because Edits is filled as each bar is built. Edit7
    // and Edit8 belong to LimitL and LimitR by their Tags.
    Edit1 = Edits[0], Edit2 = Edits[1], Edit3 = Edits[2], Edit4 = Edits[3], Edit5 = Edits[4];
    Edit6 = Edits[5], Edit7 = Edits[6], Edit8 = Edits[7], Edit9 = Edits[8], Edit10 = Edits[9];
    Edit11 = Edits[10];

    // The form starts in the serial layout; each load lays it out again.
    ArrangeLayout(true);
    // Each bar's signal is connected after its range is set, so no edit has text yet; every edit
    // has to be filled once here.
    showAllBarValues();
}

QFrame* TZVMPrm::panel(const char* name, const QString& caption, int height)
{
    auto* row = new QFrame(this);
    row->setObjectName(QString::fromLatin1(name));
    row->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // The row's height is set before the caption is placed, because place centres the caption
    // within that height.
    row->resize(PanelWidth, height);
    auto* label = new QLabel(caption, row);
    place(label, CaptionLeft, height, CaptionWidth, ControlHeight);
    return row;
}

QScrollBar* TZVMPrm::bar(QFrame* row, const char* editName, const char* barName, int tag,
                         const zvm::TBarRange& range)
{
    auto* edit = new QLineEdit(row);
    edit->setObjectName(QString::fromLatin1(editName));
    // The edit is read-only; its text comes from the bar through ScrollBarChange.
    edit->setReadOnly(true);
    place(edit, EditLeft, row->height(), EditWidth, ControlHeight);
    // The program's scroll bar: a tab stop that takes the focus when
    // clicked, whose arrow keys move the thumb their way.
    auto* scroll = new plat::ScrollBar(Qt::Horizontal, row);
    scroll->setObjectName(QString::fromLatin1(barName));
    scroll->setRange(range.Min, range.Max);
    place(scroll, BarLeft, row->height(), BarWidth, BarHeight);
    // tag must be 1..11. It picks the slot in Bars and Edits that ScrollBarChange and
    // showAllBarValues read.
    Bars[tag - 1] = scroll;
    Edits[tag - 1] = edit;
    // The edit follows every change of the bar (VCL OnChange); loads move the
    // bars silently and then refresh every edit.
    connect(scroll, &QScrollBar::valueChanged, this, [this, tag] { ScrollBarChange(tag); });
    return scroll;
}

QComboBox* TZVMPrm::list(QFrame* row, const char* name, const QStringList& items)
{
    QComboBox* box = newList(row, name, items);
    place(box, ListLeft, row->height(), ListWidth, ControlHeight);
    return box;
}

void TZVMPrm::ArrangeLayout(bool Serial)
{
    if (Serial) {
        hideRows({GainPanel, ProtecPnP, PowFreePnP});
        stackRows({StrPanel1, SpdPanel1, StrPanel2, SpdPanel2, StrPanel3, SpdPanel3, PunchPn, DeadBandPn, DampingPn,
               ReversePn, DontPWMPn, ProtecPnS, PowFreePnS, LimitLPn, LimitRPn, OffSetPn},
              0);
    } else {
        hideRows({StrPanel1, SpdPanel1, StrPanel2, SpdPanel2, StrPanel3, SpdPanel3, DontPWMPn, ProtecPnS, PowFreePnS,
              OffSetPn});
        stackRows({GainPanel, PunchPn, DeadBandPn, DampingPn, ReversePn, ProtecPnP, PowFreePnP, LimitLPn, LimitRPn}, 0);
    }
    // The form cannot be resized: it is 387 high in the serial layout, 303 in the PWM layout, and
    // 254 wide in both.
    setFixedSize(PanelWidth, Serial ? SerialHeight : PwmHeight);
}

void TZVMPrm::LoadBlock(bool Serial, const QByteArray& Block)
{
    // The rows are switched before the load. Controls of the other layout keep whatever they last
    // showed.
    ArrangeLayout(Serial);
    if (Serial)
        SerialBlockToControls(Block);
    else
        PwmBlockToControls(Block);
}

void TZVMPrm::setBar(QScrollBar* bar, const zvm::TBarRange& range, int position)
{
    {
        const QSignalBlocker block(bar);
        bar->setRange(range.Min, range.Max);
    }
    plat::setBarPosition(bar, range.Hold(position));
}

void TZVMPrm::SerialBlockToControls(const QByteArray& Block)
{
    using namespace zvm;
    // The codec has already held each bar value in its range, and setBar holds it again against
    // the range passed here.
    const TSioControls c = zvm::SerialBlockToControls(Block);
    const std::array<QScrollBar*, 3> stretch{StrScr1, StrScr2, StrScr3}, speed{SpdrScr1, SpdrScr2, SpdrScr3};
    for (int k = 0; k < 3; ++k) {
        setBar(stretch[k], SioStretchRange, c.Stretch[k]);
        setBar(speed[k], SioStretchRange, c.Speed[k]);
    }
    setBar(ProtecScr, SioProtecRange, c.Protection);
    setBar(LimitL, SioLimitLRange, c.LimitL);
    setBar(LimitR, SioLimitRRange, c.LimitR);
    setBar(PowFreeScr, SioPowFreeRange, c.PowerFree);
    setBar(OffSet, SioOffSetRange, c.OffSet);
    // The codec gives each list item within the list's count, and item 0 for a byte the list
    // cannot show.
    select(Punch, c.Punch);
    select(DeadBand, c.DeadBand);
    select(Damping, c.Damping);
    select(Reverse, c.Reverse);
    select(DontPWM, c.DontPWM);
    // Every edit, also those whose bar kept its position.
    showAllBarValues();
}

void TZVMPrm::PwmBlockToControls(const QByteArray& Block)
{
    using namespace zvm;
    const TPwmControls c = zvm::PwmBlockToControls(Block);
    // The serial-only bars (stretch, speed, protection, power-free, offset) and the DontPWM list
    // are not touched here and keep their last values.
    const std::array<QComboBox*, 3> stretch{Stretch1, Stretch2, Stretch3}, speed{Speed1, Speed2, Speed3};
    for (int k = 0; k < 3; ++k) {
        select(stretch[k], c.Stretch[k]);
        select(speed[k], c.Speed[k]);
    }
    select(Punch, c.Punch);
    select(DeadBand, c.DeadBand);
    select(Damping, c.Damping);
    select(ProtecP, c.Protection);
    select(Reverse, c.Reverse);
    select(PowFreeP, c.PowerFree);
    // The two limit bars are shared with the serial layout and get the 0..60 range here.
    setBar(LimitL, PwmLimitRange, c.LimitL);
    setBar(LimitR, PwmLimitRange, c.LimitR);
    // Refreshes all eleven edits, including those of the hidden serial bars.
    showAllBarValues();
}

zvm::TSioControls TZVMPrm::SerialControls() const
{
    zvm::TSioControls c;
    // Bars are read by value() and lists by itemOf, so a list with no current item contributes
    // item 0.
    c.Stretch = {StrScr1->value(), StrScr2->value(), StrScr3->value()};
    c.Speed = {SpdrScr1->value(), SpdrScr2->value(), SpdrScr3->value()};
    c.Punch = itemOf(Punch);
    c.DeadBand = itemOf(DeadBand);
    c.Damping = itemOf(Damping);
    c.Reverse = itemOf(Reverse);
    c.DontPWM = itemOf(DontPWM);
    c.Protection = ProtecScr->value();
    c.LimitL = LimitL->value();
    c.LimitR = LimitR->value();
    c.PowerFree = PowFreeScr->value();
    c.OffSet = OffSet->value();
    return c;
}

zvm::TPwmControls TZVMPrm::PwmControls() const
{
    zvm::TPwmControls c;
    c.Stretch = {itemOf(Stretch1), itemOf(Stretch2), itemOf(Stretch3)};
    c.Speed = {itemOf(Speed1), itemOf(Speed2), itemOf(Speed3)};
    c.Punch = itemOf(Punch);
    c.DeadBand = itemOf(DeadBand);
    c.Damping = itemOf(Damping);
    c.Protection = itemOf(ProtecP);
    c.Reverse = itemOf(Reverse);
    c.PowerFree = itemOf(PowFreeP);
    c.LimitL = LimitL->value();
    c.LimitR = LimitR->value();
    return c;
}

void TZVMPrm::ControlsToSerialBlock(QByteArray& Block) const
{
    // Builds the codec's struct from the current controls and lets the codec write it into Block.
    zvm::ControlsToSerialBlock(SerialControls(), Block);
}

void TZVMPrm::ControlsToPwmBlock(QByteArray& Block) const
{
    zvm::ControlsToPwmBlock(PwmControls(), Block);
}

void TZVMPrm::ScrollBarChange(int Tag)
{
    // Tags outside 1..11 are ignored, so a stray call cannot index past the arrays.
    if (Tag < 1 || Tag > BarCount) return;
    const int position = Bars[Tag - 1]->sliderPosition();
    const bool limit = Tag == LimitLTag || Tag == LimitRTag;
    // For example, a LimitL position of 1000 shows "10000", a PWM limit of 15 shows "150", and a
    // stretch position of 64 shows "64".
    Edits[Tag - 1]->setText(QString::number(limit ? position * 10 : position));
}

void TZVMPrm::showAllBarValues()
{
    // Calls the handler for each Tag in turn, whether or not the bar's row is shown.
    for (int tag = 1; tag <= BarCount; ++tag) ScrollBarChange(tag);
}
