/*
 * Builds the analog input dialog and keeps three views of the same settings in step: the board
 * records (the reference block, one mixing row per input, the trigger record), the dialog's fields
 * (Reference, Measured, MixIndex and the shared Triggers), and the one set of controls that shows
 * the selected tab. LoadFromBoard reads the records into the fields, and the Show functions copy
 * the selected input's fields into the controls. The handlers go the other way: they change a
 * field and the display at once and queue the board write through changes_, keyed by the kind of
 * change and the input. StoreToBoard writes the fields back after the modal run that BoardDialog
 * sets up, and status packets reach the dialog only through the hooks Connect installs.
 */
#include "AdDlg.h"

#include "chart/MixWords.h"
#include "editors/ChannelLook.h"
#include "editors/PoseChannels.h"
#include "editors/PoseLayout.h"
#include "main/BoardDialog.h"
#include "main/FormHooks.h"
#include "platform/Adapters.h"
#include "platform/Colors.h"
#include "platform/DialogSeam.h"
#include "platform/Guard.h"
#include "platform/Numbers.h"
#include "protocol/Cmd.h"
#include "protocol/SettingsCommands.h"
#include "protocol/SystemWord.h"
#include "settings/MotionChoice.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

using namespace analog;

namespace {

// The level words start right after the slot bytes, so trigger t's word is at byte
// TriggerSlotBytes + 2t; with six triggers that is bytes 6..17.
constexpr int TriggerSlotBytes = SensorTriggerCount;  // bytes 0..5
constexpr int MixRows = 8;                             // gain lists per column
constexpr int GainListRows = 30;

// The board work of the changes, by what it writes (TBoardChanges): the
// mixing row, the live reference and AUTO of each input, the triggers.
constexpr int kMixingOf = 0, kReferenceOf = 3, kAutoOf = 6, kTriggers = 9;

// A right-aligned, fixed-width field that only the code writes; yellow marks the fields that show
// a change or a level.
QLineEdit* readOnlyEdit(QWidget* parent, const char* name, int width, bool yellow = false)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setFixedWidth(width);
    e->setAlignment(Qt::AlignRight);
    if (yellow) plat::setControlColor(e, plat::clYellow);
    return e;
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A list's entry, limited to its entries (an empty list gets none).
void showEntry(QComboBox* list, int entry)
{
    // An index of -1 clears the selection, so an empty list shows nothing rather than a stale
    // entry.
    list->setCurrentIndex(list->count() ? std::clamp(entry, 0, list->count() - 1) : -1);
}

} // namespace

// ============================================================ trigger record

uint16_t analog::LevelWord(int Level, bool Enabled)
{
    // The level is clamped first, so the magnitude always fits the 10-bit mask. For example, Level
    // -2000 becomes -1023, which is 0x03FF with 0x8000 set, giving 0x83FF; if Enabled, the result
    // is 0xC3FF. Level 5 disabled gives 0x0005.
    const int level = std::clamp(Level, -LevelMax, LevelMax);
    uint16_t w = uint16_t(std::abs(level)) & LevelMagnitude;
    if (level < 0) w |= LevelNegative;
    if (Enabled) w |= LevelEnabled;
    return w;
}

void analog::DecodeTriggers(const QByteArray& Record, TSensorTriggerSet& Triggers)
{
    // A short record leaves every level and motion as it was.
    if (Record.size() < cmd::SensorTriggersLen) return;
    for (int t = 0; t < SensorTriggerCount; ++t) {
        const uint16_t w = uint16_t(cmd::WordAt(Record, TriggerSlotBytes + 2 * t));
        const int magnitude = w & LevelMagnitude;
        // The sign bit is applied to the magnitude only, so a word with the sign bit and a zero
        // magnitude decodes to 0.
        Triggers.Levels[size_t(t)] = (w & LevelNegative) ? -magnitude : magnitude;
        // The motion choice depends on both the slot byte at byte t and the enabling bit of the
        // same trigger's word.
        Triggers.Motions[size_t(t)] = cmd::MotionChoiceIndex(uint8_t(Record[t]), (w & LevelEnabled) != 0);
    }
}

void analog::EncodeTriggers(QByteArray& Record, const TSensorTriggerSet& Triggers)
{
    // Cutting the record to its length drops anything after it, such as a reply's check byte;
    // padding a short one with zeros keeps the replace below inside the record.
    Record = Record.left(cmd::SensorTriggersLen);
    if (Record.size() < cmd::SensorTriggersLen) Record.append(cmd::SensorTriggersLen - Record.size(), '\0');
    QByteArray levels;
    for (int t = 0; t < SensorTriggerCount; ++t) {
        // No slot means "OFF": the slot byte read from the board stays, and the level word goes
        // out with the enabling bit clear.
        const std::optional<uint8_t> slot = cmd::MotionChoiceSlot(Triggers.Motions[size_t(t)]);
        if (slot) Record[t] = char(*slot);
        cmd::AppendWord(levels, LevelWord(Triggers.Levels[size_t(t)], slot.has_value()));
    }
    // The new words overwrite the old ones in place from the first level byte, so the slot bytes
    // and the record's length stay as they are.
    Record.replace(TriggerSlotBytes, levels.size(), levels);
}

// ============================================================ creation

TAdDlg::TAdDlg(QWidget* parent) : QDialog(parent), Triggers(SensorTriggers())
{
    setObjectName(QStringLiteral("AdDlg"));
    setWindowTitle(QStringLiteral("Analog"));
    // MixIndex has no initialiser in its declaration, so every entry starts at "OFF" here until a
    // load fills it.
    for (auto& row : MixIndex) row.fill(uint8_t(MixGainOff));
    FormCreate();
}

void TAdDlg::FormCreate()
{
    auto* top = new QVBoxLayout(this);
    // A fixed dialog border: the window takes the size its controls need.
    top->setSizeConstraint(QLayout::SetFixedSize);

    AdChannel = new QTabBar(this);
    AdChannel->setObjectName(QStringLiteral("AdChannel"));
    // The tab index is the input index 0..2 that Input() and the Show functions use.
    for (const char* tab : {"入力１", "入力２", "入力３"}) AdChannel->addTab(QString::fromUtf8(tab));
    AdChannel->setExpanding(false);
    connect(AdChannel, &QTabBar::currentChanged, this, plat::guard([this](int index) { AdChannelChange(index); }));
    top->addWidget(AdChannel);

    auto* page = new QFrame(this);
    page->setObjectName(QStringLiteral("AdPage"));
    page->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(buildReferenceGroup());
    pageLayout->addWidget(buildMixingGroup());
    pageLayout->addWidget(buildTriggerGroup());
    top->addWidget(page);
    // The measured values sit below the framed page, outside the controls that change with the
    // tab.
    top->addWidget(buildMeasuredPanel());
}

QGroupBox* TAdDlg::buildReferenceGroup()
{
    GroupBox2 = new QGroupBox(QStringLiteral("基準設定"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* row = new QHBoxLayout(GroupBox2);

    row->addWidget(plainLabel(QStringLiteral("基準値"), GroupBox2));
    CalEdit = readOnlyEdit(GroupBox2, "CalEdit", 48);
    CalEdit->setText(QStringLiteral("0"));
    row->addWidget(CalEdit);
    ScrollBar1 = new plat::ScrollBar(Qt::Horizontal, GroupBox2);
    ScrollBar1->setObjectName(QStringLiteral("ScrollBar1"));
    ScrollBar1->setRange(0, ReferenceMax);
    ScrollBar1->setPageStep(16);
    ScrollBar1->setMinimumWidth(260);
    // The position comes by reference, so the handler's clamp also changes where the bar ends up.
    ScrollBar1->onScroll = plat::guard([this](int& position, bool end) { ScrollBar1Scroll(position, end); });
    row->addWidget(ScrollBar1, 1);
    AutoCalBtn = new QPushButton(QStringLiteral("AUTO"), GroupBox2);
    AutoCalBtn->setObjectName(QStringLiteral("AutoCalBtn"));
    connect(AutoCalBtn, &QPushButton::clicked, this, plat::guard([this] { AutoCalBtnClick(); }));
    row->addWidget(AutoCalBtn);
    row->addSpacing(12);
    row->addWidget(plainLabel(QStringLiteral("測定値"), GroupBox2));
    AdcEdit = readOnlyEdit(GroupBox2, "AdcEdit", 48);
    row->addWidget(AdcEdit);
    row->addWidget(plainLabel(QStringLiteral("変化量"), GroupBox2));
    RifEdit = readOnlyEdit(GroupBox2, "RifEdit", 48, true);
    row->addWidget(RifEdit);
    return GroupBox2;
}

QGroupBox* TAdDlg::buildMixingGroup()
{
    GroupBox1 = new QGroupBox(QStringLiteral("リアルタイムミキシング"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(GroupBox1);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    const QStringList gains = MixGainList();
    for (int n = 1; n <= cmd::ChannelCount; ++n) {
        // Channels fill the grid column by column, eight to a column pair. For example, channel 10
        // gives row 9 % 8 = 1 and column 2 * (9 / 8) = 2, with its list in column 3.
        const int row = (n - 1) % MixRows, column = 2 * ((n - 1) / MixRows);
        QLabel* name = plainLabel(pose::DefaultChannelName(n), GroupBox1);
        name->setObjectName(QStringLiteral("PortName%1").arg(n));
        name->setProperty("Tag", n);
        name->setAutoFillBackground(true);
        name->setMinimumWidth(64);
        name->setContentsMargins(3, 0, 3, 0);
        // The arrays are indexed by channel number 1..ChannelCount; slot 0 stays null.
        PortNames[size_t(n)] = name;
        grid->addWidget(name, row, column);

        auto* list = new plat::CloseUpComboBox(GroupBox1);
        list->setObjectName(QStringLiteral("ComboBox%1").arg(n));
        list->setProperty("Tag", n);
        list->addItems(gains);
        plat::setDropDownRows(list, GainListRows);
        list->setCurrentIndex(MixGainOff);
        // Capturing n by value makes each list report its own channel to the handler.
        connect(list, &plat::CloseUpComboBox::closeUp, this, plat::guard([this, n] { ComboBoxCloseUp(n); }));
        ComboBoxes[size_t(n)] = list;
        grid->addWidget(list, row, column + 1);
    }
    return GroupBox1;
}

QGroupBox* TAdDlg::buildTriggerGroup()
{
    GroupBox3 = new QGroupBox(QStringLiteral("センサー割込でのモーション再生"), this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    auto* grid = new QGridLayout(GroupBox3);
    // These two lines of controls are shared by all three inputs; ShowTriggers refills them for
    // whichever tab is selected.
    for (int line = 0; line < LinesPerInput; ++line) {
        grid->addWidget(plainLabel(QStringLiteral("変化量が"), GroupBox3), line, 0);
        QLineEdit* level = readOnlyEdit(GroupBox3, line == 0 ? "Edit1" : "Edit2", 48, true);
        level->setText(QStringLiteral("0"));
        LevelEdits[size_t(line)] = level;
        grid->addWidget(level, line, 1);

        auto* bar = new plat::ScrollBar(Qt::Horizontal, GroupBox3);
        bar->setObjectName(QStringLiteral("SensScroll%1").arg(line + 1));
        bar->setProperty("Tag", line);
        bar->setRange(-LevelMax, LevelMax);
        bar->setPageStep(32);
        bar->setMinimumWidth(200);
        bar->onScroll = plat::guard([this, line](int& position, bool end) { SensScrollScroll(line, position, end); });
        SensScrolls[size_t(line)] = bar;
        grid->addWidget(bar, line, 2);

        grid->addWidget(plainLabel(QStringLiteral("を超えたら"), GroupBox3), line, 3);
        auto* motions = new plat::CloseUpComboBox(GroupBox3);
        motions->setObjectName(QStringLiteral("MotList%1").arg(line + 1));
        motions->setProperty("Tag", line);
        motions->setMinimumWidth(200);
        plat::setDropDownRows(motions, MotionChoiceRows);
        // These items are only the first fill: ShowTriggers clears and refills every list with the
        // current choices each time it runs.
        motions->addItems(motionChoices());
        motions->setCurrentIndex(0);
        connect(motions, &plat::CloseUpComboBox::closeUp, this, plat::guard([this, line] { MotListCloseUp(line); }));
        MotLists[size_t(line)] = motions;
        grid->addWidget(motions, line, 4);
        grid->addWidget(plainLabel(QStringLiteral("を再生する"), GroupBox3), line, 5);
    }
    grid->setColumnStretch(2, 1);
    // Edit1 and Edit2 are the same widgets as LevelEdits[0] and [1], kept under their own names.
    Edit1 = LevelEdits[0];
    Edit2 = LevelEdits[1];
    return GroupBox3;
}

QWidget* TAdDlg::buildMeasuredPanel()
{
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel2"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* grid = new QGridLayout(panel);
    const char* captions[] = {"BATT", "AD1", "AD2", "AD3"};
    const char* names[] = {"Edit3", "Edit4", "Edit5", "Edit6"};
    // The pointers to the member pointers let one loop create Edit3..Edit6 and store each in its
    // own member.
    QLineEdit** edits[] = {&Edit3, &Edit4, &Edit5, &Edit6};
    for (int i = 0; i < 4; ++i) {
        QLabel* caption = plainLabel(QString::fromLatin1(captions[i]), panel);
        caption->setAlignment(Qt::AlignCenter);
        grid->addWidget(caption, 0, i);
        *edits[i] = readOnlyEdit(panel, names[i], 72);
        grid->addWidget(*edits[i], 1, i);
    }
    return panel;
}

void TAdDlg::Connect(cmd::CmdHooks& packets, const TMainForms& forms, const TChannelLook* look)
{
    // forms_ is a plain pointer, so the forms must outlive every later motionChoices call. look_
    // is a QPointer, so it reads null once the look object is destroyed, and copyChannelNames then
    // does nothing.
    forms_ = &forms;
    look_ = look;
    if (look) setFont(look->Font());

    // The analog packets: they only show what the board measured.
    packets.adSupplyText.set(this, [this](const QString& text) { Edit3->setText(text); });
    // An input outside 0..2 is dropped. The raw value is kept in Measured for the change shown by
    // ShowReference, while the packet's own text goes to the matching field among Edit4..Edit6.
    packets.adInputValue.set(this, [this](int input, int raw, const QString& text) {
        if (input < 0 || input >= InputCount) return;
        Measured[size_t(input)] = uint16_t(raw);
        QLineEdit* edits[] = {Edit4, Edit5, Edit6};
        edits[input]->setText(text);
    });
    // The refresh uses the selected tab and skips a hidden dialog; it is also how the reference
    // group picks up the values an AUTO reads back.
    packets.adShowReference.set(this, [this] {
        if (isVisible()) ShowReference(Input());
    });
}

namespace {

// The tool button's picture: a wave.
void drawAnalogButton(QPainter& p)
{
    using namespace glyph;
    // A thin axis at y 8 across the 16-unit glyph, then one wave period drawn as two cubic arcs,
    // one above the axis and one below.
    p.setPen(Pen(Ink, 0.8));
    p.drawLine(QPointF(1, 8), QPointF(15, 8));
    QPainterPath w;
    w.moveTo(1, 8);
    w.cubicTo(3, 1, 6, 1, 8, 8);
    w.cubicTo(10, 15, 13, 15, 15, 8);
    p.setPen(Pen(Blue, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(w);
}

} // namespace

// Only LoadFromBoard carries F::Stop; every later step either uses F::GoOn or has no failure mode,
// so a failed stream switch or store never keeps the dialog closed.
TBoardDialog TAdDlg::BoardDialog()
{
    using namespace boardstep;
    using F = TStepFailure;
    // Only a failed load stops the flow: the dialog opens and the store
    // runs whatever the stream switches give; the switch-off (and its
    // retry) comes before the store.
    return {.ButtonName = QStringLiteral("AdBtn"),
            .Hint = QStringLiteral("アナログ"),
            .Glyph = drawAnalogButton,
            .HoldsMessages = true,
            .Owner = this,
            .Steps = {
                Command(QStringLiteral("LoadFromBoard"), [this] { return LoadFromBoard(); }, F::Stop),
                Action(QStringLiteral("ClearRecvBuffer"), [] { cmd::hooks().clearRecvBuffer(); }),
                SwitchOn(QStringLiteral("AdStreamOn"), [] { return cmd::SetAdStream(cmd::AdStreamMode::On); },
                         [] { return cmd::SetAdStream(cmd::AdStreamMode::Off); }, F::GoOn),
                ShowModal(this),
                SwitchOff(QStringLiteral("AdStreamOff"), F::GoOn),
                Command(QStringLiteral("StoreToBoard"), [this] { return StoreToBoard(); }, F::GoOn),
            }};
}

// ============================================================ controls

int TAdDlg::Input() const { return std::clamp(AdChannel->currentIndex(), 0, InputCount - 1); }

// Each accessor returns null for an out-of-range index, so the handlers check for null instead of
// checking the range.
QLabel* TAdDlg::PortName(int Channel) const
{
    return Channel >= 1 && Channel <= cmd::ChannelCount ? PortNames[size_t(Channel)] : nullptr;
}
plat::CloseUpComboBox* TAdDlg::ComboBox(int Channel) const
{
    return Channel >= 1 && Channel <= cmd::ChannelCount ? ComboBoxes[size_t(Channel)] : nullptr;
}
plat::ScrollBar* TAdDlg::SensScroll(int Line) const
{
    return Line >= 0 && Line < LinesPerInput ? SensScrolls[size_t(Line)] : nullptr;
}
plat::CloseUpComboBox* TAdDlg::MotList(int Line) const
{
    return Line >= 0 && Line < LinesPerInput ? MotLists[size_t(Line)] : nullptr;
}
QLineEdit* TAdDlg::LevelEdit(int Line) const
{
    return Line >= 0 && Line < LinesPerInput ? LevelEdits[size_t(Line)] : nullptr;
}

// Without forms, MotionChoiceItems gets nullptr in place of the slot table.
QStringList TAdDlg::motionChoices() const { return MotionChoiceItems(forms_ ? forms_->TableDlg : nullptr); }

void TAdDlg::copyChannelNames()
{
    // Without a look, the labels keep the default channel names set when they were created.
    if (!look_) return;
    for (int n = 1; n <= cmd::ChannelCount; ++n) {
        QLabel* name = PortNames[size_t(n)];
        name->setText(look_->Name(n));
        // Paint gives the label that channel's look after its name is set.
        look_->Paint(name, n);
    }
}

// ============================================================ fields

void TAdDlg::SetReferences(const QByteArray& Reply)
{
    // A reply shorter than the reference block leaves all three references unchanged.
    if (Reply.size() < cmd::AdReferenceLen) return;
    // A reference the user scrolled while the reading was under way keeps
    // the user's value: its write follows.
    for (int i = 0; i < InputCount; ++i)
        if (!changes_.Changed(kReferenceOf + i)) Reference[size_t(i)] = uint16_t(cmd::WordAt(Reply, 2 * i));
}

QByteArray TAdDlg::GetReferenceBlock() const
{
    QByteArray block;
    // One word per input, in input order, using the same word layout that SetReferences reads.
    for (uint16_t r : Reference) cmd::AppendWord(block, r);
    return block;
}

void TAdDlg::DecodeMixing(int Input, const QByteArray& Row)
{
    // Each of the first ChannelCount bytes is turned into a gain-list entry; EncodeMixing maps the
    // entries back to bytes with MixGain.
    if (Input < 0 || Input >= InputCount || Row.size() < cmd::AdMixingLen) return;
    for (int n = 0; n < cmd::ChannelCount; ++n) MixIndex[size_t(Input)][size_t(n)] = uint8_t(MixGainByteIndex(uint8_t(Row[n])));
}

QByteArray TAdDlg::EncodeMixing(int Input) const
{
    QByteArray row;
    if (Input < 0 || Input >= InputCount) return row;
    // The row gets one byte per channel, in channel order.
    for (uint8_t gain : MixIndex[size_t(Input)]) row.append(char(MixGain(gain)));
    return row;
}

void TAdDlg::ShowReference(int Input)
{
    if (Input < 0 || Input >= InputCount) return;
    // The change is measured minus reference. For example, reference 512 and measured 600 show 88,
    // while measured 400 shows -112. Before the first packet, Measured is 0, so the change shows
    // as -reference.
    const int reference = Reference[size_t(Input)], measured = Measured[size_t(Input)];
    CalEdit->setText(plat::intToStr(reference));
    plat::setBarPosition(ScrollBar1, reference);
    AdcEdit->setText(plat::intToStr(measured));
    RifEdit->setText(plat::intToStr(measured - reference));
}

void TAdDlg::ShowMixing(int Input)
{
    if (Input < 0 || Input >= InputCount) return;
    for (int n = 1; n <= cmd::ChannelCount; ++n)
        showEntry(ComboBoxes[size_t(n)], MixIndex[size_t(Input)][size_t(n - 1)]);
}

void TAdDlg::ShowTriggers(int Input)
{
    if (Input < 0 || Input >= InputCount) return;
    const QStringList choices = motionChoices();
    for (int line = 0; line < LinesPerInput; ++line) {
        const int t = TriggerIndex(Input, line);
        // The clamp limits only what is shown; the stored level keeps its value.
        const int level = std::clamp(Triggers.Levels[size_t(t)], -LevelMax, LevelMax);
        plat::setBarPosition(SensScrolls[size_t(line)], level);
        LevelEdits[size_t(line)]->setText(plat::intToStr(level));
        plat::CloseUpComboBox* list = MotLists[size_t(line)];
        // The list is cleared and refilled every time, so it follows the current slot table;
        // showEntry then clamps the stored choice to the new count.
        list->clear();
        list->addItems(choices);
        showEntry(list, Triggers.Motions[size_t(t)]);
    }
}

// ============================================================ board

bool TAdDlg::LoadFromBoard()
{
    // The names are copied before any read, so they show even when a read fails.
    copyChannelNames();
    QByteArray reply;
    if (!cmd::ReadAdReference(true, reply)) return false;
    SetReferences(reply);
    // Each part is shown as soon as it is read, so a later failed read leaves the earlier parts on
    // screen.
    ShowReference(Input());
    for (int i = 0; i < InputCount; ++i) {
        // The same reply buffer is reused for every read; DecodeMixing ignores a reply too short
        // for a row.
        if (!cmd::ReadAdMixing(true, uint8_t(i), reply)) return false;
        DecodeMixing(i, reply);
    }
    ShowMixing(Input());
    if (!cmd::ReadSensorTriggers(true, reply)) return false;
    DecodeTriggers(reply, Triggers);
    ShowTriggers(Input());
    return true;
}

bool TAdDlg::writeTriggers(bool Stored)
{
    QByteArray record;
    // The record comes from the working copy so that "OFF" triggers keep the slot bytes the board
    // holds.
    if (!cmd::ReadSensorTriggers(false, record)) return false;
    EncodeTriggers(record, Triggers);
    return cmd::WriteSensorTriggers(Stored, record);
}

bool TAdDlg::StoreToBoard()
{
    QByteArray block = GetReferenceBlock();
    if (!cmd::WriteAdReference(true, true, block)) return false;
    for (int i = 0; i < InputCount; ++i) {
        QByteArray row = EncodeMixing(i);
        if (!cmd::WriteAdMixing(true, true, uint8_t(i), row)) return false;
    }
    // The triggers go last, and an earlier failure returns before they are written.
    return writeTriggers(true);
}

// ============================================================ handlers

void TAdDlg::AdChannelChange(int Index)
{
    // Out-of-range indexes, such as the -1 a tab bar reports with no tabs, change nothing.
    if (Index < 0 || Index >= InputCount) return;
    ShowReference(Index);
    ShowMixing(Index);
    ShowTriggers(Index);
}

// The fields and the display change at once; what goes to the board runs
// one change at a time (changes_), and a write that waited sends the fields
// as they are when its turn comes. A reference scrolled meanwhile is noted
// (changes_.Touch), so that the result of an AUTO under way leaves it as
// the user set it.

void TAdDlg::ScrollBar1Scroll(int& Position, bool End)
{
    (void)End;  // the end of a scroll sends the final reference once more
    const int input = Input();
    // Clamping the reference position keeps the value within the board's 0..ReferenceMax range,
    // and writing it back makes the bar stop there.
    Position = std::clamp(Position, 0, ReferenceMax);
    Reference[size_t(input)] = uint16_t(Position);
    CalEdit->setText(plat::intToStr(Position));
    // Touch comes before Run, so an AUTO read-back still pending sees this input as changed and
    // SetReferences leaves the user's value.
    changes_.Touch(kReferenceOf + input);
    // The lambda reads Reference when it runs, so a queued write sends the latest position, not
    // the one from this event.
    changes_.Run(kReferenceOf + input,
                 [this, input] { cmd::SetAdReferenceLive(uint8_t(input), Reference[size_t(input)]); });
}

void TAdDlg::AutoCalBtnClick()
{
    const int input = Input();
    changes_.Run(kAutoOf + input, [this, input] {
        // Reading the working references back updates the fields; they appear on screen with the
        // next adShowReference packet, not here.
        cmd::SetAdReferenceLive(uint8_t(input), AutoReference);
        // The reference group follows with the next status packet.
        QByteArray reply;
        if (cmd::ReadAdReference(false, reply)) SetReferences(reply);
    });
}

void TAdDlg::ComboBoxCloseUp(int Channel)
{
    plat::CloseUpComboBox* list = ComboBox(Channel);
    // A list with no current entry is ignored.
    if (!list || list->currentIndex() < 0) return;
    const int input = Input();
    // The entry goes to the selected input's row; channel n is stored at index n - 1.
    MixIndex[size_t(input)][size_t(Channel - 1)] = uint8_t(std::clamp(list->currentIndex(), 0, MixGainCount - 1));
    // Each input has its own key, and the row is encoded when the write runs, so all closes queued
    // for one input send that row as it then stands.
    changes_.Run(kMixingOf + input, [this, input] {
        QByteArray row = EncodeMixing(input);
        cmd::WriteAdMixing(true, false, uint8_t(input), row);
    });
}

void TAdDlg::MotListCloseUp(int Line)
{
    plat::CloseUpComboBox* list = MotList(Line);
    if (!list || list->currentIndex() < 0) return;
    // The choice is written into the shared trigger state, where other editors see it at once.
    Triggers.Motions[size_t(TriggerIndex(Input(), Line))] = std::clamp(list->currentIndex(), 0, cmd::MotionChoiceCount - 1);
    // All triggers share one key, because each write sends the whole record with all six triggers.
    changes_.Run(kTriggers, [this] { writeTriggers(false); });
}

void TAdDlg::SensScrollScroll(int Line, int& Position, bool End)
{
    QLineEdit* edit = LevelEdit(Line);
    if (!edit) return;
    Position = std::clamp(Position, -LevelMax, LevelMax);
    // Every scroll event updates the field and the display; only the board write waits for the
    // release.
    Triggers.Levels[size_t(TriggerIndex(Input(), Line))] = Position;
    edit->setText(plat::intToStr(Position));
    // Only the release writes: a drag would send a record per step.
    if (End) changes_.Run(kTriggers, [this] { writeTriggers(false); });
}
