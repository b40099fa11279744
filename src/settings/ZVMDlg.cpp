/*
 * Lists the board's serial-servo channels, reads their parameter blocks, lets one be edited and
 * copies a block from one servo to another. TZvmListView handles no board work itself: it passes
 * double-clicks, drag moves and drops to the std::function members that the TZVMDlg constructor
 * sets to the dialog's handlers. The channel flags that ReadChannelMasks fills are the state that
 * hasZvm and isSerial consult, and row index n - 1 stands for channel n throughout. Board
 * exchanges go through readServo and writeServo, which put the zero-based channel byte in front.
 * showRow then picks the serial or PWM rendering of the block.
 */
#include "ZVMDlg.h"

#include "chart/FailureText.h"
#include "chart/MessageDialog.h"
#include "editors/ChannelLook.h"
#include "main/BoardDialog.h"
#include "main/Icons.h"
#include "platform/Colors.h"
#include "platform/DialogSeam.h"
#include "platform/Guard.h"
#include "protocol/BoardRecords.h"
#include "protocol/Cmd.h"
#include "protocol/SettingsCommands.h"
#include "protocol/SystemWord.h"
#include "settings/ZVMPrm.h"
#include "settings/ZvmParams.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// Shown by CheckZvmMode when the working system word lacks swZvmMode, that is, before the board
// has been power-cycled into the mode.
const QString TZVMDlg::ZvmModeWarning = QStringLiteral("電源を再投入してＺＶＭモードに切り替えてください");

namespace {

// Texts of the Servo column and of the flag columns, shared by showChannel, showBlockRow and the
// row renderers.
const QString kSio = QStringLiteral("SIO");
const QString kPwm = QStringLiteral("PWM");
const QString kOn = QStringLiteral("ON");
const QString kOff = QStringLiteral("OFF");

// Bytes past a block's end read as 0.
using cmd::byteAt;
using cmd::WordAt;
QString number(int v) { return QString::number(v); }
// Takes a masked flag, so any nonzero bit result reads ON.
QString onOff(bool on) { return on ? kOn : kOff; }

// The dialog disabled for the length of a scope, also when it is left by an
// exception.
class Busy {
public:
    // Pairs BeginBusy with EndBusy on every way out of a handler, including the early "return
    // commFailed()" paths.
    explicit Busy(TZVMDlg& dlg) : dlg_(dlg) { dlg_.BeginBusy(); }
    ~Busy() { dlg_.EndBusy(); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    // Held by reference: a Busy lives only inside one handler of the dialog it disables.
    TZVMDlg& dlg_;
};

} // namespace

// ------------------------------------------------------------ the list view

TZvmListView::TZvmListView(QWidget* parent) : QTreeWidget(parent) {}

void TZvmListView::mousePressEvent(QMouseEvent* event)
{
    // As a report list does: a press beside the rows leaves none selected.
    if (!itemAt(event->position().toPoint())) {
        // Clearing both the selection and the current item makes selectedChannel return 0, so a
        // following double-click or drag finds no channel.
        clearSelection();
        setCurrentItem(nullptr);
    }
    QTreeWidget::mousePressEvent(event);
}

void TZvmListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base handler runs first so the row under the pointer is selected before onDblClick reads
    // the selection.
    QTreeWidget::mouseDoubleClickEvent(event);
    if (onDblClick) onDblClick();
}

void TZvmListView::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags that started in this list are ever accepted.
    if (event->source() != this) {
        event->ignore();
        return;
    }
    // Accepted for the drag moves that follow; each of them decides.
    QTreeWidget::dragEnterEvent(event);
    // Copy is the only drop action the view supports (supportedDropActions), so the enter is
    // accepted with it.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TZvmListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    QTreeWidget::dragMoveEvent(event);  // scrolls near the edges
    const QPoint pos = event->position().toPoint();
    // With onDragOver unset every move is refused, so no drop can happen.
    if (onDragOver && onDragOver(event->source(), pos.x(), pos.y())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TZvmListView::dropEvent(QDropEvent* event)
{
    // The base dropEvent is never called, so the view's auto-scroll and drag state are reset here
    // by hand.
    stopAutoScroll();
    setState(NoState);
    if (event->source() != this) {
        event->ignore();
        return;
    }
    // A copy: the drag ends without moving or adding a row. The dialog's
    // work (board traffic) runs once the drag has finished.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    const QPoint pos = event->position().toPoint();
    // A QPointer: if the source is destroyed before the timer fires, data() gives null and
    // ZVMListDragDrop returns, because null is not ZVMList.
    QPointer<QObject> source = event->source();
    // Queued with the view as context, so the call is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, [this, source, pos] {
        if (onDragDrop) onDragDrop(source.data(), pos.x(), pos.y());
    });
}

Qt::DropActions TZvmListView::supportedDropActions() const { return Qt::CopyAction; }

// ------------------------------------------------------------ the dialog

TZVMDlg::TZVMDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ZVMDlg"));
    setWindowTitle(QStringLiteral("ZVM"));
    setSizeGripEnabled(true);

    Panel7 = new QToolBar(this);
    Panel7->setObjectName(QStringLiteral("Panel7"));
    SioReadBtn = new QToolButton(Panel7);
    SioReadBtn->setObjectName(QStringLiteral("SioReadBtn"));
    SioReadBtn->setAutoRaise(true);
    SioReadBtn->setIcon(toolIcon(QStringLiteral("MotReadBtn")));
    SioReadBtn->setToolTip(QStringLiteral("読込"));
    Panel7->addWidget(SioReadBtn);

    ZVMList = new TZvmListView(this);
    ZVMList->setObjectName(QStringLiteral("ZVMList"));
    ZVMList->setColumnCount(ColumnCount);
    // The order must match the Column enum: 19 captions for ColumnCount 19, and captions[c] is
    // indexed by column below.
    const QStringList captions{
        QStringLiteral("No"),       QStringLiteral("Name"),       QStringLiteral("Servo"),
        QStringLiteral("Stretch1"), QStringLiteral("Speed1"),     QStringLiteral("Stretch2"),
        QStringLiteral("Speed2"),   QStringLiteral("Stretch3"),   QStringLiteral("Speed3"),
        QStringLiteral("Punch"),    QStringLiteral("DeadBand"),   QStringLiteral("Damping"),
        QStringLiteral("Reverse"),  QStringLiteral("Protection"), QStringLiteral("PowerFree"),
        QStringLiteral("Limit(L)"), QStringLiteral("Limit(R)"),   QStringLiteral("OffSet"),
        QStringLiteral("SIO")};
    ZVMList->setHeaderLabels(captions);
    ZVMList->setRootIsDecorated(false);
    ZVMList->setItemsExpandable(false);
    ZVMList->setUniformRowHeights(true);
    ZVMList->setAllColumnsShowFocus(true);
    ZVMList->setSelectionMode(QAbstractItemView::SingleSelection);
    ZVMList->setSelectionBehavior(QAbstractItemView::SelectRows);
    ZVMList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are dragged onto other rows; the drop copies a block and never
    // moves a row.
    ZVMList->setDragEnabled(true);
    ZVMList->setAcceptDrops(true);
    ZVMList->setDragDropMode(QAbstractItemView::DragDrop);
    ZVMList->setDefaultDropAction(Qt::CopyAction);
    // No indicator is shown, because a drop never inserts a row.
    ZVMList->setDropIndicatorShown(false);
    QHeaderView* header = ZVMList->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    ZVMList->setColumnWidth(colNo, 30);
    ZVMList->setColumnWidth(colName, 200);
    for (int c = colServo; c < ColumnCount; ++c) {
        // The caption width plus 16, and at least 50: a 40-px caption gives 56, a 20-px caption
        // gives 50.
        const int text = ZVMList->fontMetrics().horizontalAdvance(captions[c]) + 16;
        ZVMList->setColumnWidth(c, std::max(50, text));
    }
    // Centred from Servo to OffSet; the SIO column keeps the default alignment.
    for (int c = colServo; c <= colOffSet; ++c) ZVMList->headerItem()->setTextAlignment(c, Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel7);
    layout->addWidget(ZVMList);
    // Wide enough for every column where the screen allows it.
    int width = 2 * ZVMList->frameWidth() + ZVMList->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < ColumnCount; ++c) width += ZVMList->columnWidth(c);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // A 1400-px sum on a screen 1280 px wide gives 1240; the 600-px floor below still wins on a
    // smaller screen.
    if (screen) width = std::min(width, screen->availableGeometry().width() - 40);
    resize(std::max(width, 600), 560);

    connect(SioReadBtn, &QToolButton::clicked, this, plat::guard([this] { SioReadBtnClick(); }));
    ZVMList->onDblClick = plat::guard([this] { ZVMListDblClick(); });
    // A bool result can't pass through plat::guard, so accept starts false and becomes true only
    // when ZVMListDragOver returns true.
    ZVMList->onDragOver = [this](QObject* source, int x, int y) {
        bool accept = false;
        plat::guarded([&] { accept = ZVMListDragOver(ZVMList, source, x, y); });
        return accept;
    };
    // ZVMList is passed as Sender, which ZVMListDragDrop requires.
    ZVMList->onDragDrop = plat::guard([this](QObject* source, int x, int y) { ZVMListDragDrop(ZVMList, source, x, y); });
}

// look_ is a QPointer, so a destroyed look becomes null and showChannel falls back to "CH<n>"
// names.
void TZVMDlg::SetChannelLook(const TChannelLook* look) { look_ = look; }

void TZVMDlg::Connect(const TChannelLook* look) { SetChannelLook(look); }

namespace {

// The tool button's picture: a servo with its horn.
void drawSerialServoButton(QPainter& p)
{
    using namespace glyph;
    p.setPen(Pen(Ink));
    p.setBrush(QColor(0x40, 0x40, 0x40));
    p.drawRect(QRectF(1.5, 6.5, 13, 7));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(5, 6.5), 2.2, 2.2);
    p.drawRoundedRect(QRectF(3.5, 2, 9, 2.5), 1.2, 1.2);
}

} // namespace

// The masks are read before the switch-on, so a failed mask read stops the flow before the mode
// changes; FillList needs those masks for the Servo column.
TBoardDialog TZVMDlg::BoardDialog()
{
    using namespace boardstep;
    using F = TStepFailure;
    // The serial-servo mode of the stored system word is on while the
    // dialog is open. The flow owes its switch-off from the attempt on
    // (the board may have switched although its answer was lost): it runs
    // however the dialog was closed and however the flow ends, so the
    // board does not come up in serial-servo mode at its next power-on.
    return {.ButtonName = QStringLiteral("ZVMBtn"),
            .Hint = QStringLiteral("ＺＶＭ"),
            .Glyph = drawSerialServoButton,
            .HoldsMessages = true,
            .Owner = this,
            .Steps = {
                Command(QStringLiteral("ReadChannelMasks"), [this] { return ReadChannelMasks(); }, F::Stop),
                SwitchOn(QStringLiteral("ZvmModeOn"), [] { return cmd::SetZvmMode(cmd::ZvmMode::On); },
                         [] { return cmd::SetZvmMode(cmd::ZvmMode::Off); }, F::Stop),
                Action(QStringLiteral("FillList"), [this] { FillList(); }),
                ShowModal(this),
                SwitchOff(QStringLiteral("ZvmModeOff"), F::GoOn),
            }};
}

// ------------------------------------------------------------ channels

bool TZVMDlg::hasZvm(int channel) const
{
    // Channels are 1-based: 0 (no selection) or one past ChannelCount gives false, so callers can
    // pass selectedChannel unchecked.
    return channel >= 1 && channel <= cmd::ChannelCount && ZvmChannels[size_t(channel - 1)] == 1;
}

bool TZVMDlg::isSerial(int channel) const
{
    return channel >= 1 && channel <= cmd::ChannelCount && SerialChannels[size_t(channel - 1)] == 1;
}

int TZVMDlg::channelOf(const QTreeWidgetItem* row) const
{
    if (!row) return 0;
    // indexOfTopLevelItem takes a non-const pointer; the row is only looked up. An index outside
    // 0..23 maps to 0.
    const int index = ZVMList->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(row));
    return index >= 0 && index < cmd::ChannelCount ? index + 1 : 0;
}

int TZVMDlg::selectedChannel() const
{
    const QList<QTreeWidgetItem*> selected = ZVMList->selectedItems();
    // The selection is single, so the front item is the only one.
    return selected.isEmpty() ? 0 : channelOf(selected.front());
}

bool TZVMDlg::ReadChannelMasks()
{
    QByteArray zvm, serial;
    // Both masks are read and decoded before any flag is written: a failure leaves the flags of
    // the last opening unchanged.
    if (!cmd::ReadZvmChannelMask(zvm)) return false;
    if (!cmd::ReadSerialServoMask(serial)) return false;
    const auto zvmMask = cmd::TChannelMask::Decode(zvm);
    const auto serialMask = cmd::TChannelMask::Decode(serial);
    if (!zvmMask || !serialMask) return false;
    for (int c = 0; c < cmd::ChannelCount; ++c) {
        // Stored as 1 or 0 because hasZvm and isSerial test for exactly 1.
        ZvmChannels[size_t(c)] = zvmMask->Bit(c) ? 1 : 0;
        SerialChannels[size_t(c)] = serialMask->Bit(c) ? 1 : 0;
    }
    return true;
}

void TZVMDlg::showChannel(QTreeWidgetItem* row, int channel)
{
    row->setText(colNo, number(channel));
    if (look_) {
        row->setText(colName, look_->Name(channel));
        const QBrush fill(plat::colorFromTColor(look_->Color(channel), ZVMList->palette()));
        const QBrush ink(plat::colorFromTColor(look_->FontColor(channel), ZVMList->palette()));
        // The channel colours apply only to the No and Name columns; the parameter columns keep
        // the list's palette.
        for (int c : {int(colNo), int(colName)}) {
            row->setBackground(c, fill);
            row->setForeground(c, ink);
        }
    } else {
        row->setText(colName, QStringLiteral("CH%1").arg(channel));
    }
    // Channels without the ZVM function leave Servo blank; the kind follows the serial-servo mask.
    row->setText(colServo, hasZvm(channel) ? (isSerial(channel) ? kSio : kPwm) : QString());
    for (int c = colServo; c <= colOffSet; ++c) row->setTextAlignment(c, Qt::AlignCenter);
}

void TZVMDlg::FillList()
{
    // Clearing drops any shown parameters; rows 0..23 are recreated in channel order, as channelOf
    // expects.
    ZVMList->clear();
    for (int n = 1; n <= cmd::ChannelCount; ++n) showChannel(new QTreeWidgetItem(ZVMList), n);
}

// ------------------------------------------------------------ rows

void TZVMDlg::showBlockRow(QTreeWidgetItem* row, const QByteArray& Block, bool serial)
{
    using namespace zvm;
    // The Servo text set by showChannel from the mask is then overwritten with the kind of the
    // block actually shown.
    if (const int channel = channelOf(row)) showChannel(row, channel);
    row->setText(colServo, serial ? kSio : kPwm);
    // Pairs of list column and byte offset in the block, for the columns both servo kinds read as
    // plain bytes.
    const int byteColumns[][2] = {
        {colStretch1, StretchByte[0]}, {colSpeed1, SpeedByte[0]}, {colStretch2, StretchByte[1]},
        {colSpeed2, SpeedByte[1]},     {colStretch3, StretchByte[2]}, {colSpeed3, SpeedByte[2]},
        {colPunch, PunchByte},         {colDeadBand, DeadBandByte}, {colDamping, DampingByte},
        {colProtection, ProtectionByte}};
    // byteAt yields 0 past the block's end, so a short block shows zeros rather than failing.
    for (const auto& [column, byte] : byteColumns) row->setText(column, number(byteAt(Block, byte)));
    row->setText(colReverse, onOff(byteAt(Block, FlagsByte) & ReverseBit));
}

void TZVMDlg::ShowSerialRow(QTreeWidgetItem* Item, const QByteArray& Block)
{
    if (!Item) return;
    using namespace zvm;
    showBlockRow(Item, Block, true);
    // Serial blocks are shown as raw values, without the scaling of the PWM row.
    Item->setText(colPowerFree, number(byteAt(Block, PowerFreeByte)));
    Item->setText(colLimitL, number(WordAt(Block, LimitLByte)));
    Item->setText(colLimitR, number(WordAt(Block, LimitRByte)));
    Item->setText(colOffSet, number(byteAt(Block, OffSetByte)));
    // The SIO column shows the flag byte's DontPwmBit.
    Item->setText(colSio, onOff(byteAt(Block, FlagsByte) & DontPwmBit));
}

void TZVMDlg::ShowPwmRow(QTreeWidgetItem* Item, const QByteArray& Block)
{
    if (!Item) return;
    using namespace zvm;
    showBlockRow(Item, Block, false);
    // Shown in units of 50: 150 gives 3, 49 gives 0.
    Item->setText(colPowerFree, number(byteAt(Block, PowerFreeByte) / 50));
    // Integer division truncates toward zero, as the list shows the limits.
    Item->setText(colLimitL, number((WordAt(Block, LimitLByte) - 1700) / 10));
    // 1200 gives (1300 - 1200) / 10 = 10.
    Item->setText(colLimitR, number((1300 - WordAt(Block, LimitRByte)) / 10));
    // Blanked so a row that showed a serial block before keeps no stale serial-only values.
    Item->setText(colOffSet, QString());
    Item->setText(colSio, QString());
}

void TZVMDlg::showRow(int channel, bool serial, const QByteArray& Block)
{
    // topLevelItem returns null for a missing row, and both renderers return on null.
    QTreeWidgetItem* row = ZVMList->topLevelItem(channel - 1);
    if (serial)
        ShowSerialRow(row, Block);
    else
        ShowPwmRow(row, Block);
}

// ------------------------------------------------------------ board traffic

void TZVMDlg::commFailed() const { cmd::hooks().showStatus(flowtext::CommFailed); }

bool TZVMDlg::CheckZvmMode()
{
    uint16_t word = 0;
    // Reads the working word, not the stored one that BoardDialog switched: only the working word
    // shows whether the mode is active.
    if (!cmd::ReadSystemWord(false, word)) {
        commFailed();
        return false;
    }
    if (word & cmd::swZvmMode) return true;
    MsgBox(mkWarning, mbsOk, 0, 0, ZvmModeWarning);
    return false;
}

void TZVMDlg::BeginBusy() { setEnabled(false); }

void TZVMDlg::EndBusy() { setEnabled(true); }

bool TZVMDlg::readServo(int channel, bool serial, QByteArray& Block) const
{
    // The request is a single byte, the zero-based channel (channel 3 sends 2); on success the
    // reply replaces it.
    Block = QByteArray(1, char(channel - 1));
    return serial ? cmd::ReadZvmSioParams(Block) : cmd::ReadZvmPwmParams(Block);
}

bool TZVMDlg::writeServo(int channel, bool serial, const QByteArray& Block) const
{
    // Trims a trailing check byte: a 29-byte serial block read with its check byte goes out as 29
    // bytes behind the channel byte, 30 in all.
    QByteArray data = Block.left(serial ? zvm::SioBlockLen : zvm::PwmBlockLen);
    data.prepend(char(channel - 1));
    return serial ? cmd::WriteZvmSioParams(data) : cmd::WriteZvmPwmParams(data);
}

void TZVMDlg::SioReadBtnClick()
{
    // The mode check runs before Busy, so its warning appears while the dialog is still enabled.
    if (!CheckZvmMode()) return;
    Busy busy(*this);
    ZVMList->clear();
    bool failed = false;
    for (int n = 1; n <= cmd::ChannelCount; ++n) {
        auto* row = new QTreeWidgetItem(ZVMList);
        showChannel(row, n);
        // Channels without the ZVM function keep only No and Name; no read is attempted for them.
        if (!hasZvm(n)) continue;
        const bool serial = isSerial(n);
        QByteArray block;
        if (readServo(n, serial, block))
            showRow(n, serial, block);
        else
            failed = true;
    }
    // A row without parameters is an unread servo, not an empty one.
    if (failed) commFailed();
}

void TZVMDlg::ZVMListDblClick()
{
    if (!CheckZvmMode()) return;
    const int channel = selectedChannel();
    // The editor is the program-wide ZVMPrm; with none set, a double-click does nothing.
    TZVMPrm* editor = ZVMPrm;
    if (!hasZvm(channel) || !editor) return;
    Busy busy(*this);
    const bool serial = isSerial(channel);
    QByteArray read;
    // The function returns void, so "return commFailed()" reports the failure and leaves.
    if (!readServo(channel, serial, read)) return commFailed();
    const QTreeWidgetItem* row = ZVMList->topLevelItem(channel - 1);
    // Titled "No:Name" from the row's texts.
    editor->setWindowTitle(row->text(colNo) + QLatin1Char(':') + row->text(colName));
    editor->LoadBlock(serial, read);
    // Busy keeps this dialog disabled until the editor closes and the block has been written.
    plat::execModal(editor);
    // However the editor was closed: its controls over the block as read,
    // so the bytes it does not show go back unchanged.
    QByteArray block = read;
    if (serial)
        editor->ControlsToSerialBlock(block);
    else
        editor->ControlsToPwmBlock(block);
    // The row shows what the servo holds: the edited block once it took it,
    // else the block read before the edit.
    const bool written = writeServo(channel, serial, block);
    showRow(channel, serial, written ? block : read);
    if (!written) commFailed();
}

bool TZVMDlg::ZVMListDragOver(QObject*, QObject* Source, int X, int Y) const
{
    // Drags from other widgets are refused.
    if (Source != ZVMList) return false;
    const int from = selectedChannel();
    const int to = channelOf(ZVMList->itemAt(X, Y));
    // The same kind means the same block layout and commands; dropping a row on itself is allowed
    // and rewrites its own block.
    return hasZvm(from) && hasZvm(to) && isSerial(from) == isSerial(to);
}

void TZVMDlg::ZVMListDragDrop(QObject* Sender, QObject* Source, int X, int Y)
{
    // Busy is taken before the early returns so the dialog is re-enabled on every path.
    Busy busy(*this);
    if (Sender != ZVMList || Source != ZVMList) return;
    const int to = channelOf(ZVMList->itemAt(X, Y));
    // A drop beside the rows has no target channel.
    if (!to) return;
    // The drag-over that accepted this drop may be stale: the drop point or
    // the selection can differ from the last point it was asked about, and
    // a block read with the other kind's command must never be written.
    if (!ZVMListDragOver(Sender, Source, X, Y)) return;
    const int from = selectedChannel();
    // The target's kind, which equals the source's after the check above, selects both the read
    // and the write command.
    const bool serial = isSerial(to);
    QByteArray block;
    if (!readServo(from, serial, block)) return commFailed();
    // Drops the check byte, so the shown row and the written data match the block length of that
    // kind.
    block.truncate(serial ? zvm::SioBlockLen : zvm::PwmBlockLen);
    // The target row changes only once its servo took the block.
    if (!writeServo(to, serial, block)) return commFailed();
    // Only the target row changes; the source row keeps what it showed.
    showRow(to, serial, block);
}
