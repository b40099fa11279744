#include "OptDlg.h"

#include "chart/FailureText.h"
#include "editors/PrmDlg.h"
#include "main/BoardDialog.h"
#include "main/FormHooks.h"
#include "platform/Colors.h"
#include "platform/DialogSeam.h"
#include "platform/Guard.h"
#include "platform/Numbers.h"
#include "protocol/BoardRecords.h"
#include "protocol/Cmd.h"
#include "protocol/SettingsCommands.h"
#include "protocol/SystemWord.h"
#include "settings/MotionChoice.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The option bits this dialog takes from its controls at every write; the
// analog stream bit and bit 0x0010 are always written as 0.
constexpr uint16_t kOptionBits = cmd::swPropoPlay | cmd::swStartSwitchMotion | cmd::swPowerOnMotion |
                                 cmd::swLowVoltageMotion | cmd::swPlayEndReport | cmd::swAdStream |
                                 cmd::swPropoControl | cmd::swBit10 | cmd::swOutputCycle;
constexpr int kCycleShift = 5;

// The board writes of the dialog's changes, one at a time (TBoardChanges),
// and the controls each one writes (the parts of a mask are its channels).
enum ChangeKey { kOptionWord, kStartMotions, kAlarm, kSerialServoMask, kZvmMask };
enum OptionPart { kCheck1, kCheck5, kCheck7, kCycle };
enum StartPart { kBtnList, kStartList };
enum AlarmPart { kAlarmList, kThreshold };

// The board's raw threshold unit is 0.01539 V: one tenth of a volt is
// 1 / 0.1539 raw units.
constexpr double kTenthsPerRaw = 0.1539;

void select(QComboBox* box, int index)
{
    const QSignalBlocker block(box);
    box->setCurrentIndex(index);
}

// The index a list shows; a list without a choice counts as "OFF" (0).
int indexOf(const QComboBox* box) { return std::max(0, box->currentIndex()); }

// A slot list's choice as the slot byte, or the byte read when the list is
// on "OFF" (which keeps the board's byte).
char slotByte(const QComboBox* box, char read)
{
    const std::optional<uint8_t> slot = cmd::MotionChoiceSlot(indexOf(box));
    return slot ? char(*slot) : read;
}

// A board text as the caption of a button: an "&" is shown, not taken as a
// mnemonic.
QByteArray bytes(std::initializer_list<char> list) { return QByteArray(list.begin(), qsizetype(list.size())); }

QString plainCaption(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

plat::CloseUpComboBox* newList(QWidget* parent, const char* name)
{
    auto* box = new plat::CloseUpComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(28);
    return box;
}

plat::CheckBox* newCheck(QWidget* parent, const QString& name, const QString& caption)
{
    auto* box = new plat::CheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

QLabel* newLabel(QWidget* parent, const char* name, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The keyboard of an up-down: it is a tab stop and takes the focus when an
// arrow is clicked, and shows a focus frame then. Up and Down click the
// arrow (one step, with the up-down's own click event); letting the key go
// is the release the mouse gives, also when the focus leaves while the key
// is held (the release then goes elsewhere).
class UpDownKeys : public QObject {
public:
    UpDownKeys(plat::UpDown* upDown, std::function<void()> released)
        : QObject(upDown), upDown_(upDown), frame_(new FocusFrame(upDown)), released_(std::move(released))
    {
        upDown->setFocusPolicy(Qt::StrongFocus);
        upDown->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != upDown_) return false;
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down) return false;
            heldKey_ = key->key();
            upDown_->button(heldKey_ == Qt::Key_Up ? plat::UpDown::Next : plat::UpDown::Prev)->click();
            return true;
        }
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->isAutoRepeat() || heldKey_ == 0 || key->key() != heldKey_) return false;
            release();
            return true;
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            frame_->setVisible(event->type() == QEvent::FocusIn);
            frame_->setGeometry(upDown_->rect());
            frame_->raise();
            if (event->type() == QEvent::FocusOut) release();
            return false;
        case QEvent::Resize:
            frame_->setGeometry(upDown_->rect());
            return false;
        default:
            return false;
        }
    }

private:
    // Drawn over the arrows, which take no focus themselves; the mouse goes
    // through it.
    class FocusFrame : public QWidget {
    public:
        explicit FocusFrame(QWidget* parent) : QWidget(parent)
        {
            setAttribute(Qt::WA_TransparentForMouseEvents);
            hide();
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QStylePainter p(this);
            QStyleOptionFocusRect option;
            option.initFrom(this);
            option.rect = rect().adjusted(2, 2, -2, -2);
            p.drawPrimitive(QStyle::PE_FrameFocusRect, option);
        }
    };

    void release()
    {
        if (heldKey_ == 0) return;
        heldKey_ = 0;
        plat::guarded(released_);
    }

    plat::UpDown* upDown_;
    FocusFrame* frame_;
    std::function<void()> released_;
    int heldKey_ = 0;  // the key whose press stepped, until it is let go
};

} // namespace

int AlarmTenthsFromRaw(int raw) { return plat::roundHalfEven(raw * kTenthsPerRaw); }
int AlarmRawFromTenths(int tenths) { return plat::roundHalfEven(tenths / kTenthsPerRaw); }

QString AlarmVoltageText(int tenths)
{
    const int t = std::max(0, tenths);
    return QStringLiteral("%1.%2V").arg(t / 10, 2, 10, QLatin1Char('0')).arg(t % 10);
}

TOptDlg::TOptDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OptDlg"));
    setWindowTitle(QStringLiteral("Option"));
    // A fixed dialog border with the close box only: the dialog has no
    // buttons, closing it writes nothing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    auto* top = new QVBoxLayout(this);
    top->setSizeConstraint(QLayout::SetFixedSize);

    Check5 = newCheck(this, QStringLiteral("Check5"), QStringLiteral("モーション再生終了時に返事をもらう"));
    Check1 = newCheck(this, QStringLiteral("Check1"), QStringLiteral("送信機でのモーション・シナリオ再生を有効にする"));
    Check7 = newCheck(this, QStringLiteral("Check7"), QStringLiteral("DWX1から制御する"));
    for (plat::CheckBox* box : {Check5, Check1, Check7}) {
        top->addWidget(box);
        box->onMouseUp = plat::guard([this, box](const plat::MouseUp&) { CheckMouseUp(box); });
    }

    auto* lists = new QGridLayout;
    top->addLayout(lists);
    BtnList = newList(this, "BtnList");
    StartList = newList(this, "StartList");
    AlarmList = newList(this, "AlarmList");
    for (QComboBox* list : {BtnList, StartList, AlarmList}) plat::setDropDownRows(list, MotionChoiceRows);
    lists->addWidget(newLabel(this, "Label2", QStringLiteral("スタートスイッチでモーション・シナリオを再生する")), 0, 0, 1, 2);
    lists->addWidget(BtnList, 1, 0, 1, 2);
    lists->addWidget(newLabel(this, "Label3", QStringLiteral("電源投入時にモーション・シナリオを再生する")), 2, 0, 1, 2);
    lists->addWidget(StartList, 3, 0, 1, 2);
    lists->addWidget(newLabel(this, "Label4", QStringLiteral("電源電圧低下時にモーション・シナリオを再生する")), 4, 0, 1, 2);
    lists->addWidget(AlarmList, 5, 0);

    auto* volt = new QHBoxLayout;
    volt->setSpacing(0);
    AlmVoltEdit = new QLineEdit(this);
    AlmVoltEdit->setObjectName(QStringLiteral("AlmVoltEdit"));
    AlmVoltEdit->setReadOnly(true);
    AlmVoltEdit->setFixedWidth(64);
    AlmVoltBtn = new plat::UpDown(this);
    AlmVoltBtn->setObjectName(QStringLiteral("AlmVoltBtn"));
    AlmVoltBtn->setRange(AlarmMin, AlarmMax);
    AlmVoltBtn->setPosition(AlarmStart);
    AlmVoltBtn->setFixedWidth(18);
    volt->addWidget(AlmVoltEdit);
    volt->addWidget(AlmVoltBtn);
    lists->addLayout(volt, 5, 1);
    AlmVoltEdit->setText(AlarmVoltageText(AlarmStart));

    CycleList = newList(this, "CycleList");
    CycleList->setMinimumContentsLength(8);
    CycleList->addItems({QStringLiteral("15ms"), QStringLiteral("17.5ms"), QStringLiteral("20ms"),
                         QStringLiteral("22.5ms"), QStringLiteral("25ms"), QStringLiteral("27.5ms"),
                         QStringLiteral("30ms"), QStringLiteral("32.5ms")});
    CycleList->setCurrentIndex(0);
    lists->addWidget(newLabel(this, "Label5", QStringLiteral("出力周期")), 6, 0, 1, 2);
    lists->addWidget(CycleList, 7, 0, Qt::AlignLeft);

    const auto group = [this, top](const char* name, const QString& caption, const QString& prefix,
                                   std::array<plat::CheckBox*, 25>& boxes, void (TOptDlg::*handler)(int)) {
        auto* box = new QGroupBox(caption, this);
        box->setObjectName(QLatin1String(name));
        auto* grid = new QGridLayout(box);
        grid->setSpacing(2);
        for (int n = 1; n <= cmd::ChannelCount; ++n) {
            plat::CheckBox* c = newCheck(box, prefix + QString::number(n), QStringLiteral("CH%1").arg(n));
            c->setProperty("Tag", n);
            c->onMouseUp = plat::guard([this, handler, n](const plat::MouseUp&) { (this->*handler)(n); });
            grid->addWidget(c, (n - 1) / 8, (n - 1) % 8);
            boxes[size_t(n)] = c;
        }
        top->addWidget(box);
        return box;
    };
    GroupBox4 = group("GroupBox4", QStringLiteral("シリアルサーボ"), QStringLiteral("SSV_C"), SSV_C,
                      &TOptDlg::SSV_CMouseUp);
    Label1 = newLabel(this, "Label1", QStringLiteral("設定を切り替えたときは電源を入れ直してください"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    plat::setFontColor(Label1, plat::clRed);
    top->addWidget(Label1);
    GroupBox6 = group("GroupBox6", QStringLiteral("ZVM機能"), QStringLiteral("ZVM_C"), ZVM_C, &TOptDlg::ZVM_CMouseUp);

    connect(CycleList, &plat::CloseUpComboBox::closeUp, this, plat::guard([this] { CycleListCloseUp(); }));
    connect(BtnList, &plat::CloseUpComboBox::closeUp, this, plat::guard([this] { BtnListCloseUp(BtnList); }));
    connect(StartList, &plat::CloseUpComboBox::closeUp, this, plat::guard([this] { BtnListCloseUp(StartList); }));
    connect(AlarmList, &plat::CloseUpComboBox::closeUp, this, plat::guard([this] { AlarmListCloseUp(); }));
    connect(AlmVoltBtn, &plat::UpDown::clicked, this, plat::guard([this] { AlmVoltBtnClick(); }));
    connect(AlmVoltBtn, &plat::UpDown::released, this, plat::guard([this] { AlmVoltBtnMouseUp(); }));
    new UpDownKeys(AlmVoltBtn, [this] { AlmVoltBtnMouseUp(); });
    fillSlotLists();
}

void TOptDlg::Connect(const TMainForms& forms, TPrmDlg* pose)
{
    // The slot table is connected to the main window after this dialog:
    // it is looked up there whenever the lists are filled.
    forms_ = &forms;
    SetSources(nullptr, pose);
}

namespace {

// The tool button's picture: a gear.
void drawOptionsButton(QPainter& p)
{
    using namespace glyph;
    p.setPen(Pen(Ink, 2.6));
    for (int a = 0; a < 8; ++a) {
        p.save();
        p.translate(8, 8);
        p.rotate(a * 45.0);
        p.drawLine(QPointF(0, -4.5), QPointF(0, -6.5));
        p.restore();
    }
    p.setPen(Pen(Ink));
    p.setBrush(QColor(0xa0, 0xa0, 0xa0));
    p.drawEllipse(QPointF(8, 8), 4.5, 4.5);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 8), 1.6, 1.6);
}

} // namespace

TBoardDialog TOptDlg::BoardDialog()
{
    using namespace boardstep;
    using F = TStepFailure;
    // Only the load is bracketed by sleep (a failed load leaves the board
    // asleep); nothing follows the dialog: it writes each change itself.
    return {.ButtonName = QStringLiteral("OptionBtn"),
            .Hint = QStringLiteral("オプション"),
            .Glyph = drawOptionsButton,
            .HoldsMessages = true,
            .Owner = this,
            .Steps = {
                Sleep(F::Stop),
                Command(QStringLiteral("LoadFromBoard"), [this] { return LoadFromBoard(); }, F::Stop),
                Wake(F::Stop),
                ShowModal(this),
            }};
}

void TOptDlg::SetSources(const TTableDlg* table, TPrmDlg* pose)
{
    table_ = table;
    pose_ = pose;
}

// ------------------------------------------------------------------ load

const TTableDlg* TOptDlg::slotTable() const
{
    if (table_) return table_;
    return forms_ ? forms_->TableDlg : nullptr;
}

void TOptDlg::fillSlotLists()
{
    const QStringList items = MotionChoiceItems(slotTable());
    for (QComboBox* box : {BtnList, StartList, AlarmList}) {
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(items);
        box->setCurrentIndex(0);
    }
}

bool TOptDlg::LoadFromBoard()
{
    uint16_t word = 0;
    if (!cmd::ReadSystemWord(true, word)) return false;
    heldWord_ = word;
    showOptions();

    fillSlotLists();

    QByteArray reply;
    if (!cmd::ReadStartMotions(reply)) return false;
    heldStart_ = reply.left(cmd::StartMotionsLen);
    showStartMotions();

    if (!cmd::ReadAlarmSetting(reply)) return false;
    heldAlarm_ = reply.left(cmd::AlarmSettingLen);
    showAlarm();

    if (!cmd::ReadSerialServoMask(reply)) return false;
    ShowSerialServoMask(reply);
    if (!cmd::ReadZvmChannelMask(reply)) return false;
    ShowZvmMask(reply);
    return true;
}

bool TOptDlg::shows(Show which, int key, int part) const { return which == Show::All || !changes_.Changed(key, part); }

void TOptDlg::showOptions(Show which)
{
    for (auto [box, bit, part] : {std::tuple{Check1, cmd::swPropoPlay, kCheck1},
                                  std::tuple{Check5, cmd::swPlayEndReport, kCheck5},
                                  std::tuple{Check7, cmd::swPropoControl, kCheck7}}) {
        if (!shows(which, kOptionWord, part)) continue;
        const QSignalBlocker block(box);
        box->setChecked((heldWord_ & bit) != 0);
    }
    if (shows(which, kOptionWord, kCycle)) select(CycleList, (heldWord_ >> kCycleShift) & 7);
}

void TOptDlg::showStartMotions(Show which)
{
    if (shows(which, kStartMotions, kBtnList))
        select(BtnList, cmd::MotionChoiceIndex(cmd::byteAt(heldStart_, 0), (heldWord_ & cmd::swStartSwitchMotion) != 0));
    if (shows(which, kStartMotions, kStartList))
        select(StartList, cmd::MotionChoiceIndex(cmd::byteAt(heldStart_, 1), (heldWord_ & cmd::swPowerOnMotion) != 0));
}

void TOptDlg::showAlarm(Show which)
{
    if (shows(which, kAlarm, kAlarmList))
        select(AlarmList, cmd::MotionChoiceIndex(cmd::byteAt(heldAlarm_, 0), (heldWord_ & cmd::swLowVoltageMotion) != 0));
    if (shows(which, kAlarm, kThreshold)) ShowAlarmVoltage(cmd::WordAt(heldAlarm_, 1));
}

void TOptDlg::showHeldAfterFailure()
{
    showOptions(Show::Untouched);
    showStartMotions(Show::Untouched);
    showAlarm(Show::Untouched);
    cmd::hooks().showStatus(flowtext::CommFailed);
}

void TOptDlg::ShowAlarmVoltage(int Raw)
{
    const int tenths = AlarmTenthsFromRaw(Raw);
    AlmVoltBtn->setPosition(tenths);
    AlmVoltEdit->setText(AlarmVoltageText(tenths));
}

void TOptDlg::checkMask(const std::array<plat::CheckBox*, 25>& boxes, const QByteArray& Mask, int untouchedOf)
{
    const cmd::TChannelMask mask = cmd::TChannelMask::Decode(Mask).value_or(cmd::TChannelMask{});
    for (int n = 1; n <= cmd::ChannelCount; ++n) {
        if (untouchedOf >= 0 && changes_.Changed(untouchedOf, n)) continue;
        plat::CheckBox* box = boxes[size_t(n)];
        const QSignalBlocker block(box);
        box->setChecked(mask.Bit(n - 1));
    }
}

void TOptDlg::showMask(const std::array<plat::CheckBox*, 25>& boxes, const QByteArray& Mask)
{
    checkMask(boxes, Mask);
    for (int n = 1; n <= cmd::ChannelCount; ++n) {
        plat::CheckBox* box = boxes[size_t(n)];
        if (!pose_) continue;
        const TChannelLook& look = pose_->Look();
        box->setText(plainCaption(look.Name(n)));
        look.Paint(box, n);
    }
}

void TOptDlg::ShowSerialServoMask(const QByteArray& Mask)
{
    showMask(SSV_C, Mask);
    serialServoMask_ = GetSerialServoMask();
}

void TOptDlg::ShowZvmMask(const QByteArray& Mask)
{
    showMask(ZVM_C, Mask);
    zvmMask_ = GetZvmMask();
}

QByteArray TOptDlg::maskOf(const std::array<plat::CheckBox*, 25>& boxes)
{
    cmd::TChannelMask mask;
    for (int n = 1; n <= cmd::ChannelCount; ++n) mask.SetBit(n - 1, boxes[size_t(n)]->isChecked());
    return mask.Encode();
}

QByteArray TOptDlg::GetSerialServoMask() const { return maskOf(SSV_C); }
QByteArray TOptDlg::GetZvmMask() const { return maskOf(ZVM_C); }

// ---------------------------------------------------------------- writes

bool TOptDlg::WriteOptions()
{
    uint16_t word = 0;
    if (!cmd::ReadSystemWord(true, word)) return false;
    heldWord_ = word;
    word &= uint16_t(~kOptionBits);
    if (Check1->isChecked()) word |= cmd::swPropoPlay;
    if (indexOf(BtnList) != 0) word |= cmd::swStartSwitchMotion;
    if (indexOf(StartList) != 0) word |= cmd::swPowerOnMotion;
    if (indexOf(AlarmList) != 0) word |= cmd::swLowVoltageMotion;
    if (Check5->isChecked()) word |= cmd::swPlayEndReport;
    if (Check7->isChecked()) word |= cmd::swPropoControl;
    word |= uint16_t(std::clamp(indexOf(CycleList), 0, CycleCount - 1) << kCycleShift);
    // The working copy only follows a stored copy that took the word. The
    // controls show the stored copy, so once it took the word they keep it
    // even when the working write fails.
    if (!cmd::WriteSystemWord(true, true, word)) return false;
    heldWord_ = word;
    return cmd::WriteSystemWord(true, false, word);
}

void TOptDlg::writeOptionWord()
{
    changes_.Run(kOptionWord, [this] {
        if (!WriteOptions()) showHeldAfterFailure();
    });
}

// Each handler notes the control it changed (changes_.Touch), so that the
// put-back of a write that is under way leaves it as the user set it: the
// write queued by the handler then sends it.

void TOptDlg::CheckMouseUp(plat::CheckBox* Box)
{
    changes_.Touch(kOptionWord, Box == Check1 ? kCheck1 : Box == Check5 ? kCheck5 : kCheck7);
    writeOptionWord();
}

void TOptDlg::CycleListCloseUp()
{
    changes_.Touch(kOptionWord, kCycle);
    writeOptionWord();
}

void TOptDlg::BtnListCloseUp(QComboBox* List)
{
    changes_.Touch(kStartMotions, List == BtnList ? kBtnList : kStartList);
    changes_.Run(kStartMotions, [this] { writeStartMotions(); });
}

void TOptDlg::writeStartMotions()
{
    QByteArray reply;
    if (!cmd::ReadStartMotions(reply)) {
        showHeldAfterFailure();
        return;
    }
    heldStart_ = reply.left(cmd::StartMotionsLen);
    bool ok = WriteOptions();
    // Both bytes go together, whichever list was closed; a list on "OFF"
    // keeps the byte the board has.
    const QByteArray start = bytes({slotByte(BtnList, reply[0]), slotByte(StartList, reply[1])});
    QByteArray data = start;
    if (cmd::WriteStartMotions(true, data))
        heldStart_ = start;
    else
        ok = false;
    // A list shows a slot only while the board holds both its bit and its
    // byte: after a failure of either write it shows what the board has.
    if (!ok) showHeldAfterFailure();
}

void TOptDlg::StoreAlarm() { changes_.Run(kAlarm, [this] { storeAlarm(); }); }

void TOptDlg::storeAlarm()
{
    bool ok = WriteOptions();
    QByteArray reply;
    if (!cmd::ReadAlarmSetting(reply)) {
        showHeldAfterFailure();
        return;
    }
    heldAlarm_ = reply.left(cmd::AlarmSettingLen);
    const int raw = AlarmRawFromTenths(AlmVoltBtn->position());
    QByteArray alarm = bytes({slotByte(AlarmList, reply[0])});
    cmd::AppendWord(alarm, raw);
    QByteArray data = alarm;
    if (cmd::WriteAlarmSetting(true, data)) {
        heldAlarm_ = alarm;
        // The display then shows what the board holds, not a threshold read
        // before that the up-down could not take; unless the user has moved
        // the up-down again meanwhile.
        if (!changes_.Changed(kAlarm, kThreshold)) ShowAlarmVoltage(raw);
    } else {
        ok = false;
    }
    if (!ok) showHeldAfterFailure();
}

void TOptDlg::AlarmListCloseUp()
{
    changes_.Touch(kAlarm, kAlarmList);
    StoreAlarm();
}

// A step of the up-down is a change already, the release writes it: a step
// made while a write waits for the board is not put back by that write.
void TOptDlg::AlmVoltBtnClick()
{
    changes_.Touch(kAlarm, kThreshold);
    AlmVoltEdit->setText(AlarmVoltageText(AlmVoltBtn->position()));
}

void TOptDlg::AlmVoltBtnMouseUp() { StoreAlarm(); }

// A mask write: the boxes keep the user's change only once the board took
// it; after a failure they show the board's mask again.
void TOptDlg::SSV_CMouseUp(int Channel)
{
    changes_.Touch(kSerialServoMask, Channel);
    changes_.Run(kSerialServoMask, [this] { writeSerialServoMask(); });
}

void TOptDlg::writeSerialServoMask()
{
    const QByteArray mask = GetSerialServoMask();
    QByteArray data = mask;
    if (!cmd::WriteSerialServoMask(true, data)) {
        checkMask(SSV_C, serialServoMask_, kSerialServoMask);
        cmd::hooks().showStatus(flowtext::CommFailed);
        return;
    }
    serialServoMask_ = mask;
    if (pose_) pose_->SetServoRanges(mask);
}

void TOptDlg::ZVM_CMouseUp(int Channel)
{
    changes_.Touch(kZvmMask, Channel);
    changes_.Run(kZvmMask, [this] { writeZvmMask(); });
}

void TOptDlg::writeZvmMask()
{
    const QByteArray mask = GetZvmMask();
    QByteArray data = mask;
    if (!cmd::WriteZvmChannelMask(true, data)) {
        checkMask(ZVM_C, zvmMask_, kZvmMask);
        cmd::hooks().showStatus(flowtext::CommFailed);
        return;
    }
    zvmMask_ = mask;
}
