#include "HomeDlg.h"

#include "chart/ChartFile.h"
#include "chart/FailureText.h"
#include "chart/MessageDialog.h"
#include "editors/PoseLayout.h"
#include "editors/PrmDlg.h"
#include "main/BoardDialog.h"
#include "platform/Adapters.h"
#include "platform/Colors.h"
#include "platform/DialogSeam.h"
#include "platform/Guard.h"
#include "platform/IniFile.h"
#include "platform/Numbers.h"
#include "protocol/Cmd.h"
#include "protocol/MotionCommands.h"
#include "protocol/SettingsCommands.h"
#include "protocol/SystemWord.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

using namespace trim;

namespace {

// Places inside a channel panel, from its left edge: those of the pose
// editor's label, edit and position bar.
constexpr int LabelLeft = 3, EditLeft = 56, EditWidth = 37;
constexpr int BarLeft = 96, BarWidth = 153;
constexpr int ControlTop = 3, ControlHeight = 18, EditTop = 2, EditHeight = 20;
constexpr int ButtonWidth = 30;

const QString UnusableFile = QStringLiteral("指定のファイルは使用できません");
const QString CannotSave = QStringLiteral("指定の場所には保存できません");

bool validChannel(int n) { return n >= 1 && n <= cmd::ChannelCount; }

template <class T> T* at(const auto& array, int index)
{
    return index >= 1 && index < int(array.size()) ? array[size_t(index)] : nullptr;
}

// A row control: named by its stem and channel, which is also its Tag.
template <class T> T* collected(T* control, const char* stem, int index, const QRect& place)
{
    control->setObjectName(QString::fromLatin1(stem) + QString::number(index));
    control->setProperty("Tag", index);
    control->setGeometry(place);
    return control;
}

// The file's bytes when it is a regular file of at most MaxTrimFileSize
// bytes; nothing otherwise. Never reads more than one byte past the limit.
std::optional<QByteArray> readTrimFileBytes(const QString& path)
{
    if (!QFileInfo(path).isFile()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.read(MaxTrimFileSize + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > MaxTrimFileSize) return std::nullopt;
    return bytes;
}

} // namespace

// ============================================================ trim file

QString trim::TrimKey(int Channel) { return QStringLiteral("CH%1").arg(Channel); }

std::optional<cmd::TChannelValues> trim::ReadTrims(const plat::IniFile& Ini)
{
    if (!Ini.sectionExists(TrimSection)) return std::nullopt;
    cmd::TChannelValues trims;
    for (int n = 1; n <= cmd::ChannelCount; ++n) {
        const std::optional<QByteArray> raw = Ini.rawValue(TrimSection, TrimKey(n));
        if (!raw) return std::nullopt;
        const std::optional<int32_t> v = plat::parseInt(std::string_view(raw->constData(), size_t(raw->size())));
        if (!v || *v < 0 || *v > 0xFFFF) return std::nullopt;
        trims.Values[size_t(n - 1)] = uint16_t(*v);
    }
    return trims;
}

void trim::WriteTrims(plat::IniFile& Ini, const cmd::TChannelValues& Trims)
{
    Ini.clear();
    for (int n = 1; n <= cmd::ChannelCount; ++n) Ini.writeInteger(TrimSection, TrimKey(n), Trims.Values[size_t(n - 1)]);
}

// ============================================================ creation

THomeDlg::THomeDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HomeDlg"));
    setWindowTitle(QStringLiteral("TrimDlg"));
    setSizeGripEnabled(false);
    FormCreate();
}

void THomeDlg::FormCreate()
{
    for (int n = 1; n <= cmd::ChannelCount; ++n) buildChannelPanel(n);
    buildButtonPanel();

    // Until the first filling the rows stand where the pose editor puts them
    // on its first run.
    const pose::TPoseLayout layout = pose::DefaultLayout();
    resize(layout.ClientWidth, layout.ClientHeight);
    for (int n = 1; n <= cmd::ChannelCount; ++n) {
        const pose::TPanelLayout& p = layout.Channels[size_t(n - 1)].Panel;
        Panels[size_t(n)]->move(p.Left, p.Top);
    }
    const pose::TPanelLayout& command = layout.Panels[size_t(pose::CommandPanel - pose::SpeedPanel)];
    Panels[ButtonPanel]->move(command.Left, command.Top);
}

void THomeDlg::buildChannelPanel(int n)
{
    QFrame* panel = collected(new QFrame(this), "Panel", n, {0, 0, pose::PanelWidth, pose::PanelHeight});
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    plat::setControlColor(panel, plat::clBtnFace);
    Panels[size_t(n)] = panel;

    QLabel* label = collected(new QLabel(pose::DefaultChannelName(n), panel), "Label", n,
                              {LabelLeft, ControlTop, EditLeft - LabelLeft - 1, ControlHeight});
    label->setTextFormat(Qt::PlainText);
    Labels[size_t(n)] = label;

    QLineEdit* edit = collected(new QLineEdit(QStringLiteral("0"), panel), "Edit", n,
                                {EditLeft, EditTop, EditWidth, EditHeight});
    edit->installEventFilter(this);
    Edits[size_t(n)] = edit;

    plat::ScrollBar* scroll = collected(new plat::ScrollBar(Qt::Horizontal, panel), "Scroll", n,
                                        {BarLeft, ControlTop, BarWidth, ControlHeight});
    scroll->setRange(PwmTrimRange.Min, PwmTrimRange.Max);
    plat::setBarPosition(scroll, ZeroTrim);
    scroll->onScroll = plat::guard([this, n](int& position, bool end) { ScrollScroll(n, position, end); });
    Scrolls[size_t(n)] = scroll;
}

void THomeDlg::buildButtonPanel()
{
    QFrame* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel26"));
    panel->setGeometry(0, 0, pose::PanelWidth, pose::PanelHeight);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    plat::setControlColor(panel, plat::clBtnFace);
    Panels[ButtonPanel] = panel;

    auto button = [&](const char* name, const QString& hint, QStyle::StandardPixmap icon, int left) {
        auto* b = new QToolButton(panel);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        b->setIcon(style()->standardIcon(icon));
        b->setAutoRaise(true);
        b->setGeometry(left, 1, ButtonWidth, pose::PanelHeight - 2);
        return b;
    };
    OpenBtn = button("OpenBtn", QStringLiteral("ロードボタン"), QStyle::SP_DialogOpenButton, 3);
    SaveBtn = button("SaveBtn", QStringLiteral("セーブボタン"), QStyle::SP_DialogSaveButton, 3 + ButtonWidth + 1);
    connect(OpenBtn, &QToolButton::clicked, this, plat::guard([this] { OpenBtnClick(); }));
    connect(SaveBtn, &QToolButton::clicked, this, plat::guard([this] { SaveBtnClick(); }));
}

void THomeDlg::Connect(const TPrmDlg& pose)
{
    setFont(pose.Look().Font());
    CopyLayoutOf(&pose);
}

namespace {

// The tool button's picture: three sliders.
void drawTrimButton(QPainter& p)
{
    using namespace glyph;
    p.setPen(Pen(Ink));
    for (double x : {4.0, 8.0, 12.0}) p.drawLine(QPointF(x, 2), QPointF(x, 14));
    p.setBrush(Amber);
    p.drawRect(QRectF(2.5, 8, 3, 3));
    p.drawRect(QRectF(6.5, 4, 3, 3));
    p.drawRect(QRectF(10.5, 10, 3, 3));
}

} // namespace

TBoardDialog THomeDlg::BoardDialog()
{
    using namespace boardstep;
    using F = TStepFailure;
    // The dialog runs with the board awake. It has no OK or Cancel: the
    // trims go back after every closing, and the write and the wake after
    // it run whatever the other gives.
    return {.ButtonName = QStringLiteral("HomeBtn"),
            .Hint = QStringLiteral("トリム調整"),
            .Glyph = drawTrimButton,
            .HoldsMessages = false,
            .Owner = this,
            .Steps = {
                Sleep(F::Stop),
                Read(QStringLiteral("ReadSerialServoMask"), cmd::ReadSerialServoMask, F::Stop),
                Take(QStringLiteral("SetTrimRanges"), [this](const QByteArray& mask) { SetTrimRanges(mask); }),
                Read(QStringLiteral("ReadTrim"), [](QByteArray& reply) { return cmd::ReadTrim(true, reply); }, F::Stop),
                Take(QStringLiteral("SetTrimData"), [this](const QByteArray& trims) { SetTrimData(trims); }),
                Wake(F::Stop),
                ShowModal(this),
                Sleep(F::Stop),
                Give(QStringLiteral("GetTrimData"),
                     [this] {
                         QByteArray block;
                         GetTrimData(block);
                         return block;
                     }),
                Write(QStringLiteral("WriteTrim"), [](QByteArray& trims) { return cmd::WriteTrim(true, true, trims); },
                      F::GoOn),
                Wake(F::GoOn),
            }};
}

// ============================================================ controls

QFrame* THomeDlg::Panel(int Index) const { return at<QFrame>(Panels, Index); }
QLabel* THomeDlg::Label(int Channel) const { return at<QLabel>(Labels, Channel); }
QLineEdit* THomeDlg::Edit(int Channel) const { return at<QLineEdit>(Edits, Channel); }
plat::ScrollBar* THomeDlg::Scroll(int Channel) const { return at<plat::ScrollBar>(Scrolls, Channel); }

// ============================================================ the trims

void THomeDlg::SetTrimRanges(const QByteArray& Mask)
{
    const std::optional<cmd::TChannelMask> mask = cmd::TChannelMask::Decode(Mask);
    if (!mask) return;
    for (int n = 1; n <= cmd::ChannelCount; ++n) {
        plat::ScrollBar* bar = Scrolls[size_t(n)];
        const int position = bar->value();
        const pose::TServoRange range = mask->Bit(n - 1) ? SerialTrimRange : PwmTrimRange;
        {
            const QSignalBlocker block(bar);
            bar->setRange(range.Min, range.Max);
        }
        plat::setBarPosition(bar, std::clamp(position, range.Min, range.Max));
    }
}

void THomeDlg::SetTrimData(const QByteArray& Block)
{
    const std::optional<cmd::TChannelValues> trims = cmd::TChannelValues::Decode(Block);
    if (!trims) return;
    for (int n = 1; n <= cmd::ChannelCount; ++n) {
        const int v = trims->Values[size_t(n - 1)];
        plat::setBarPosition(Scrolls[size_t(n)], v);
        // From the trim itself: a trim beyond the range shows as it is.
        Edits[size_t(n)]->setText(plat::intToStr(v - ZeroTrim));
    }
    copyPoseLayout();
}

void THomeDlg::CopyLayoutOf(const TPrmDlg* pose) { pose_ = pose; }

void THomeDlg::copyPoseLayout()
{
    if (!pose_) return;
    const TChannelLook& look = pose_->Look();
    resize(pose_->size());
    for (int n = 1; n <= cmd::ChannelCount; ++n) {
        const QFrame* from = pose_->Panel(n);
        QFrame* panel = Panels[size_t(n)];
        plat::setControlColor(panel, look.Color(n));
        panel->move(from->pos());
        panel->setVisible(plat::visible(from));
        Labels[size_t(n)]->setText(look.Name(n));
        plat::setFontColor(Labels[size_t(n)], look.FontColor(n));
    }
    const QFrame* commands = pose_->Panel(pose::CommandPanel);
    plat::setControlColor(Panels[ButtonPanel], plat::controlColor(commands));
    Panels[ButtonPanel]->move(commands->pos());
}

cmd::TChannelValues THomeDlg::barTrims() const
{
    cmd::TChannelValues trims;
    for (int n = 1; n <= cmd::ChannelCount; ++n) trims.Values[size_t(n - 1)] = uint16_t(Scrolls[size_t(n)]->value());
    return trims;
}

cmd::TChannelValues THomeDlg::withinBars(cmd::TChannelValues trims) const
{
    for (int n = 1; n <= cmd::ChannelCount; ++n) {
        const plat::ScrollBar* bar = Scrolls[size_t(n)];
        uint16_t& v = trims.Values[size_t(n - 1)];
        v = uint16_t(std::clamp(int(v), bar->minimum(), bar->maximum()));
    }
    return trims;
}

void THomeDlg::GetTrimData(QByteArray& Block) const { Block = barTrims().Encode(); }

void THomeDlg::showAndSend(int n)
{
    const int position = Scrolls[size_t(n)]->value();
    Edits[size_t(n)]->setText(plat::intToStr(position - ZeroTrim));
    cmd::SetTrimLive(uint8_t(n - 1), position);
}

void THomeDlg::ScrollScroll(int Channel, int& Position, bool End)
{
    (void)End;  // the end of a scroll sends the final position once more
    if (!validChannel(Channel)) return;
    plat::setBarPosition(Scrolls[size_t(Channel)], Position);
    Position = Scrolls[size_t(Channel)]->value();
    showAndSend(Channel);
}

void THomeDlg::EditKeyDown(int Channel)
{
    if (!validChannel(Channel)) return;
    plat::ScrollBar* bar = Scrolls[size_t(Channel)];
    const int64_t offset = plat::parseInt(Edits[size_t(Channel)]->text()).value_or(bar->value() - ZeroTrim);
    plat::setBarPosition(bar, int(std::clamp<int64_t>(offset + ZeroTrim, bar->minimum(), bar->maximum())));
    showAndSend(Channel);
}

bool THomeDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    const auto it = std::find(Edits.begin() + 1, Edits.end(), watched);
    if (it == Edits.end()) return false;
    const int n = int(it - Edits.begin());
    plat::guarded([this, n] { EditKeyDown(n); });
    // Used up: the dialog must not take Enter for itself.
    return true;
}

// ============================================================ files

void THomeDlg::LoadTrimFile()
{
    const QString name = plat::getOpenFileName(this, OpenDialogCaption(), QString(), ChartFileFilter());
    if (name.isEmpty()) return;
    std::optional<cmd::TChannelValues> trims;
    if (const std::optional<QByteArray> bytes = readTrimFileBytes(name)) {
        plat::IniFile ini(name);
        ini.loadFromBytes(*bytes);
        trims = ReadTrims(ini);
    }
    if (!trims) {
        MsgBox(mkWarning, mbsOk, 0, 0, UnusableFile);
        return;
    }
    // The board holds what the bars show: a value beyond its channel's
    // range (a file cut inside its last number gives CH24=1) would
    // otherwise drive the servo far past its trim.
    const QByteArray block = withinBars(*trims).Encode();
    SetTrimData(block);
    // The write goes only to a board that went to sleep; the wake follows
    // the sleep whatever the sleep and the write gave, since a sleep that
    // failed part way may still have left the board asleep, and the dialog
    // runs with the board awake. The bars keep the file's values either way:
    // closing the dialog writes them to the stored copy.
    const bool asleep = cmd::SetSleep(cmd::SleepMode::GoToSleep);
    QByteArray data = block;
    const bool written = asleep && cmd::WriteTrim(true, false, data);
    const bool woken = cmd::SetSleep(cmd::SleepMode::WakeUp);
    if (!written || !woken) cmd::hooks().showStatus(flowtext::CommFailed);
}

void THomeDlg::SaveTrimFile()
{
    int filter = 1;
    const QString chosen =
        plat::getSaveFileName(this, SaveDialogCaption(), QString(), ChartFileFilter(), &filter);
    if (chosen.isEmpty()) return;
    // The chart file filter gives the ".QVD" extension (asking before that
    // name is overwritten); the other keeps the name as typed.
    const std::optional<QString> name = ConfirmSaveName(chosen, filter);
    if (!name) return;
    plat::IniFile ini;
    if (!PrepareSaveFile(ini, *name)) return;
    WriteTrims(ini, barTrims());
    if (!ini.save()) MsgBox(mkError, mbsOk, 0, 0, CannotSave);
}
