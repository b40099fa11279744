#include "PropoDlg.h"

#include "main/BoardDialog.h"
#include "platform/Colors.h"
#include "platform/DialogSeam.h"
#include "platform/Guard.h"
#include "protocol/Cmd.h"
#include "protocol/SettingsCommands.h"
#include "protocol/SystemWord.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The byte that asks the board to take an input's present value as its
// reference.
constexpr uint8_t kTakePresent = 0xFF;

// The board work of the changes (TBoardChanges): the references, AUTO of
// each input.
constexpr int kReferences = 0, kAutoOf = 1;

QLineEdit* newEdit(QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setFixedWidth(56);
    return edit;
}

QLabel* newLabel(QWidget* parent, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QByteArray bytesOf(const std::array<uint8_t, TPropoDlg::InputCount>& refs)
{
    return QByteArray(reinterpret_cast<const char*>(refs.data()), qsizetype(refs.size()));
}

} // namespace

TPropoDlg::TPropoDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PropoDlg"));
    setWindowTitle(QStringLiteral("PropoDlg"));
    setSizeGripEnabled(true);

    auto* top = new QVBoxLayout(this);
    for (int t = 0; t < InputCount; ++t) {
        const int n = t + 1;
        auto* group = new QGroupBox(QStringLiteral("PA%1").arg(n), this);
        group->setObjectName(QStringLiteral("GroupBox%1").arg(n));
        auto* grid = new QGridLayout(group);
        PScrBar[size_t(t)] = new plat::ScrollBar(Qt::Horizontal, group);
        PScrBar[size_t(t)]->setObjectName(QStringLiteral("PScrBar%1").arg(n));
        PScrBar[size_t(t)]->setRange(0, BarMax);
        PScrBar[size_t(t)]->setProperty("Tag", t);
        PScrBar[size_t(t)]->setMinimumWidth(180);
        PScrBar[size_t(t)]->onScroll = plat::guard([this, t](int& position, bool end) { PScrBarScroll(t, position, end); });
        PCal[size_t(t)] = newEdit(group, QStringLiteral("PCal%1").arg(n));
        PAdc[size_t(t)] = newEdit(group, QStringLiteral("PAdc%1").arg(n));
        PRif[size_t(t)] = newEdit(group, QStringLiteral("PRif%1").arg(n));
        plat::setControlColor(PRif[size_t(t)], plat::clYellow);
        ACBtn[size_t(t)] = new QPushButton(QStringLiteral("AUTO"), group);
        ACBtn[size_t(t)]->setObjectName(QStringLiteral("ACBtn%1").arg(n));
        ACBtn[size_t(t)]->setProperty("Tag", t);
        connect(ACBtn[size_t(t)], &QPushButton::clicked, this, plat::guard([this, t] { ACBtnClick(t); }));

        grid->addWidget(PScrBar[size_t(t)], 0, 0, 1, 6);
        grid->addWidget(newLabel(group, QStringLiteral("基準値")), 1, 0);
        grid->addWidget(PCal[size_t(t)], 1, 1);
        grid->addWidget(newLabel(group, QStringLiteral("測定値")), 1, 2);
        grid->addWidget(PAdc[size_t(t)], 1, 3);
        grid->addWidget(newLabel(group, QStringLiteral("変化量")), 1, 4);
        grid->addWidget(PRif[size_t(t)], 1, 5);
        grid->addWidget(ACBtn[size_t(t)], 0, 6, 2, 1);
        top->addWidget(group);
    }
    auto* buttons = new QGroupBox(QStringLiteral("ボタン入力"), this);
    buttons->setObjectName(QStringLiteral("GroupBox5"));
    auto* row = new QHBoxLayout(buttons);
    BEdit = newEdit(buttons, QStringLiteral("BEdit"));
    row->addWidget(newLabel(buttons, QStringLiteral("基準値")));
    row->addWidget(BEdit);
    row->addStretch();
    top->addWidget(buttons);
    top->addStretch();
    ShowValues();
}

void TPropoDlg::Connect(cmd::CmdHooks& packets)
{
    packets.propoValues.set(this, [this](int buttons, const std::array<int, 4>& inputs) {
        plat::guarded([&] { TakePacket(buttons, inputs); });
    });
}

namespace {

// The tool button's picture: a receiver with its antenna.
void drawTransmitterButton(QPainter& p)
{
    using namespace glyph;
    p.setPen(Pen(Ink));
    p.drawLine(QPointF(11, 8), QPointF(14, 1.5));
    p.setBrush(Green);
    p.drawRect(QRectF(2.5, 8, 11, 6.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(6, 11.2), 1.3, 1.3);
}

} // namespace

TBoardDialog TPropoDlg::BoardDialog()
{
    using namespace boardstep;
    using F = TStepFailure;
    // The stream is switched off again however the flow ends, also after a
    // switch-on that failed (its answer may be what was lost). After a
    // failed switch-on, load or store the flow has failed already: that
    // switch-off is tried once and its result not counted.
    return {.ButtonName = QStringLiteral("OptionMenu3"),
            .Hint = QStringLiteral("受信機"),
            .Glyph = drawTransmitterButton,
            .HoldsMessages = true,
            .Owner = this,
            .Steps = {
                SwitchOn(QStringLiteral("PropoStreamOn"), [] { return cmd::SetPropoStream(cmd::PropoStreamMode::On); },
                         [] { return cmd::SetPropoStream(cmd::PropoStreamMode::Off); }, F::Stop),
                Command(QStringLiteral("LoadFromBoard"), [this] { return LoadFromBoard(); }, F::Stop),
                Action(QStringLiteral("ShowValues"), [this] { ShowValues(); }),
                ShowModal(this),
                Command(QStringLiteral("StoreToBoard"), [this] { return StoreToBoard(); }, F::Stop),
                SwitchOff(QStringLiteral("PropoStreamOff"), F::GoOn),
            }};
}

bool TPropoDlg::LoadFromBoard()
{
    QByteArray reply;
    if (!cmd::ReadPropoReference(true, reply)) return false;
    for (int t = 0; t < InputCount; ++t) Reference[size_t(t)] = cmd::byteAt(reply, t);
    return true;
}

void TPropoDlg::ShowValues()
{
    BEdit->setText(QString::number(ButtonValue));
    for (int t = 0; t < InputCount; ++t) {
        const int reference = Reference[size_t(t)];
        const int present = Measured[size_t(t)];
        // A reference beyond the bar stands at its end; the edit shows it as it is.
        plat::setBarPosition(PScrBar[size_t(t)], std::min(reference, BarMax));
        PCal[size_t(t)]->setText(QString::number(reference));
        PAdc[size_t(t)]->setText(QString::number(present));
        PRif[size_t(t)]->setText(QString::number(present - reference));
    }
}

bool TPropoDlg::StoreToBoard()
{
    QByteArray data = bytesOf(Reference);
    return cmd::WritePropoReference(true, true, data);
}

void TPropoDlg::TakePacket(int buttons, const std::array<int, InputCount>& inputs)
{
    ButtonValue = uint16_t(buttons);
    for (int t = 0; t < InputCount; ++t) Measured[size_t(t)] = uint8_t(inputs[size_t(t)]);
    ShowValues();
}

bool TPropoDlg::writeWorking(const std::array<uint8_t, InputCount>& refs)
{
    QByteArray data = bytesOf(refs);
    return cmd::WritePropoReference(true, false, data);
}

bool TPropoDlg::readWorking()
{
    QByteArray reply;
    if (!cmd::ReadPropoReference(false, reply)) return false;
    for (int t = 0; t < InputCount; ++t)
        if (!changes_.Changed(kReferences, t)) Reference[size_t(t)] = cmd::byteAt(reply, t);
    return true;
}

// A write runs one change at a time (changes_); one that waited sends the
// references as they are when its turn comes. Every move of a bar is noted
// under the references' write (changes_.Touch, the input as the part), so
// that the result of an AUTO under way leaves that input as the user set
// it.

void TPropoDlg::PScrBarScroll(int input, int& position, bool end)
{
    if (input < 0 || input >= InputCount) return;
    Reference[size_t(input)] = uint8_t(std::clamp(position, 0, BarMax));
    PCal[size_t(input)]->setText(QString::number(Reference[size_t(input)]));
    changes_.Touch(kReferences, input);
    // Dragging sends nothing: the references go once, when the bar is let go.
    if (end) changes_.Run(kReferences, [this] { writeWorking(Reference); });
}

void TPropoDlg::ACBtnClick(int input)
{
    if (input < 0 || input >= InputCount) return;
    changes_.Run(kAutoOf + input, [this, input] {
        std::array<uint8_t, InputCount> refs = Reference;
        refs[size_t(input)] = kTakePresent;
        // The display follows with the next status packet.
        if (writeWorking(refs)) readWorking();
    });
}
