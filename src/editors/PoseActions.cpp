// The pose editor's board actions: get and set the live pose, sleep, the
// home and trim poses, teach, the link move, the home-position write, the
// channel names and the display rates. None of them looks at SYNC but the
// link move. A failed board command ends its action, leaving what the
// earlier steps did; nothing reaches the item or a channel name before the
// board took it. The home and trim poses, teach and the names then say
// "通信失敗" on the status line, as the main window's flows do; the others
// end silently.
#include "PoseActions.h"

#include "PrmDlg.h"

#include "chart/FailureText.h"
#include "editors/LinkRules.h"

#include "platform/Cp932.h"
#include "platform/Guard.h"
#include "protocol/Cmd.h"
#include "protocol/MotionCommands.h"
#include "protocol/SettingsCommands.h"
#include "protocol/SystemWord.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QToolButton>

using namespace pose;

namespace pose {

std::optional<QByteArray> HomePoseLine(const QByteArray& homeReply, bool trim)
{
    const std::optional<cmd::TChannelValues> home = cmd::TChannelValues::Decode(homeReply);
    if (!home) return std::nullopt;
    cmd::TChannelValues words = *home;
    if (trim)
        for (uint16_t& w : words.Values)
            if (int16_t(w) > 0) w = cwPosCenter;
    return QByteArray(1, char(HomePoseSpeed)) + words.Encode();
}

bool IsPoseWord(TChannelWord word) { return ClassItemType(WordClass(word)) == itPose; }

std::optional<QByteArray> LivePoseForItem(const QByteArray& line, uint8_t speed)
{
    std::optional<cmd::TChannelValues> words = cmd::TChannelValues::Decode(line, 1);
    if (!words) return std::nullopt;
    for (uint16_t& w : words->Values)
        if (!IsPoseWord(w)) w = cwNone;
    return QByteArray(1, char(speed)) + words->Encode();
}

QByteArray PortNameData(int channel, const QString& name)
{
    QByteArray bytes = plat::toCp932Lossy(name);
    cmd::PadName32(bytes);
    return QByteArray(1, char(channel)) + bytes;
}

} // namespace pose

// ============================================================ buttons

void TPrmDlg::connectActions()
{
    auto click = [this](QToolButton* button, auto handler) {
        connect(button, &QToolButton::clicked, this, plat::guard(handler));
    };
    click(GetBtn, [this] { GetBtnClick(); });
    click(SetBtn, [this] { SetBtnClick(); });
    click(SleepBtn, [this] { SleepBtnClick(); });
    click(StopBtn, [this] { StopBtnClick(StopBtn); });
    click(SpeedButton1, [this] { SpeedButton1Click(SpeedButton1); });
    click(TchBtn, [this] { TchBtnClick(); });
    click(LinkSubBtn, [this] { LinkBtnClick(LinkSubBtn); });
    click(LinkAddBtn, [this] { LinkBtnClick(LinkAddBtn); });
}

void TPrmDlg::GetBtnClick()
{
    QByteArray mask;
    if (!cmd::ReadSerialServoMask(mask)) return;
    SetServoRanges(mask);
    QByteArray line;
    if (!cmd::ReadMotionLine(false, 0, 0, line)) return;
    // The editor keeps its speed; only pose words go into the pose.
    const std::optional<QByteArray> pose = LivePoseForItem(line, uint8_t(SpeedBar->value()));
    if (pose) SetPoseData(*pose);
}

void TPrmDlg::SetBtnClick()
{
    QByteArray line;
    GetPoseData(line);
    cmd::WriteMotionLine(true, false, 0, 0, line);
}

void TPrmDlg::SleepBtnClick() { cmd::SetSleep(cmd::SleepMode::Toggle); }

bool TPrmDlg::StopBtnClick(QObject* Sender) { return homePose(Sender == StopBtn, false); }

bool TPrmDlg::SpeedButton1Click(QObject* Sender) { return homePose(Sender == SpeedButton1, true); }

void TPrmDlg::reportFailure() const
{
    if (const TChartDocument* chart = Context.Chart()) chart->Hooks.ShowStatus(flowtext::CommFailed);
}

bool TPrmDlg::homePose(bool ownButton, bool trim)
{
    const bool done = [&] {
        if (!cmd::SetSleep(cmd::SleepMode::GoToSleep)) return false;
        QByteArray stop(cmd::StopPatternLen, char(0xFF));
        if (!cmd::StopMotion(true, stop)) return false;
        QByteArray home;
        if (!cmd::ReadHomePosition(home)) return false;
        const std::optional<QByteArray> line = HomePoseLine(home, trim);
        if (!line) return false;
        // The item takes the pose only when the board took it; the main
        // window's buttons move the robot and leave the editor alone. Pause
        // off and wake follow either way, so that a lost pose does not
        // leave the robot asleep.
        const bool sent = cmd::WriteMotionLine(true, false, 0, 0, *line);
        if (sent && ownButton) SetPoseData(*line);
        const bool woken = cmd::SetPause(cmd::PauseMode::Resume) && cmd::SetSleep(cmd::SleepMode::WakeUp);
        return sent && woken;
    }();
    if (!done && ownButton) reportFailure();
    return done;
}

void TPrmDlg::TchBtnClick()
{
    if (LinkList->currentIndex() < 0) return;
    std::array<bool, ChannelCount + 1> teach{};
    bool anyFree = false;
    for (int n = 1; n <= ChannelCount; ++n) {
        teach[size_t(n)] = IsTeachRule(LinkRules[size_t(n)]);
        anyFree = anyFree || (teach[size_t(n)] && GetChannelValue(n) == cwFree);
    }
    auto lineWith = [&](uint8_t speed, TChannelWord teachWord) {
        QByteArray line(1, char(speed));
        for (int n = 1; n <= ChannelCount; ++n) cmd::AppendWord(line, teach[size_t(n)] ? teachWord : GetChannelValue(n));
        return line;
    };
    if (!anyFree) {
        // First press: the teach channels go limp, to be moved by hand. The
        // editor shows them free only once the board has them free.
        const QByteArray line = lineWith(uint8_t(SpeedBar->value()), cwFree);
        if (!cmd::WriteMotionLine(true, false, 0, 0, line)) {
            reportFailure();
            return;
        }
        SetPoseData(line);
        return;
    }
    // Second press: the board holds the teach channels where they stand,
    // and every free channel takes its measured position.
    QByteArray measured;
    if (!cmd::WriteMotionLine(true, false, 0, 0, lineWith(1, cwTeach)) || !cmd::ReadServoPositions(measured)) {
        reportFailure();
        return;
    }
    QByteArray pose(1, char(SpeedBar->value()));
    for (int n = 1; n <= ChannelCount; ++n) {
        const TChannelWord shown = GetChannelValue(n);
        cmd::AppendWord(pose, shown == cwFree ? cmd::WordAt(measured, 2 * (n - 1)) : shown);
    }
    SetPoseData(pose);
}

std::optional<TChannelWord> TPrmDlg::ApplyLinkCommand(int Channel, int Direction) const
{
    const TChartItem* item = Context.Item();
    if (!item || Channel < 1 || Channel > ChannelCount) return std::nullopt;
    const plat::ScrollBar* bar = Scroll(Channel);
    return links::ApplyLinkCommand(LinkRules[size_t(Channel)], item->Prm[size_t(Channel - 1)],
                                   {bar->minimum(), bar->maximum()}, Direction);
}

void TPrmDlg::LinkBtnClick(QToolButton* Sender)
{
    if (!Sender || LinkList->currentIndex() < 0) return;
    // The pressed button stays disabled until the move is over, whatever
    // its outcome, so that it cannot start a second move meanwhile.
    Sender->setEnabled(false);
    const auto enable = qScopeGuard([button = QPointer<QToolButton>(Sender)] {
        if (button) button->setEnabled(true);
    });
    QCoreApplication::processEvents();
    const int direction = Sender->property("Tag").toInt();
    TChannelWords words{};
    QByteArray line(1, char(1));
    for (int n = 1; n <= ChannelCount; ++n) {
        const std::optional<TChannelWord> word = ApplyLinkCommand(n, direction);
        if (!word) return;
        words[size_t(n - 1)] = *word;
        cmd::AppendWord(line, *word);
    }
    if (Context.Sync() && !cmd::WriteMotionLine(true, false, 0, 0, line)) return;
    // The write pumps the event loop: the item may be gone meanwhile.
    if (!Context.IsCurrent()) return;
    for (int n = 1; n <= ChannelCount; ++n) {
        const TChannelWord word = words[size_t(n - 1)];
        SetChannelType(n, ValueKind(word));
        ShowChannelValue(n, word);
        storeWord(n, word);
    }
}

// ============================================================ menu entries

void TPrmDlg::N27Click()
{
    QByteArray home;
    GetPoseData(home);
    home.remove(0, 1);
    cmd::WriteHomePosition(true, home);
}

void TPrmDlg::withChannelTable(TChannelTableMode mode, const std::function<void(const TChannelTableFields&)>& take)
{
    // The dialog's name reads, and the name writes after it, pump the event
    // loop for up to seconds: the menu must not start a second run meanwhile.
    if (tableBusy_) return;
    tableBusy_ = true;
    const auto release = qScopeGuard([this] { tableBusy_ = false; });
    const TChannelTableFields fields = ChannelTable(mode);
    if (fields.Shown) take(fields);
}

void TPrmDlg::PmNameClick()
{
    withChannelTable(TChannelTableMode::Names, [this](const TChannelTableFields& fields) {
        // Names the board did not give opened empty: the user is told
        // however the dialog was closed, after OK once the writes are over.
        bool failed = false;
        for (int n = 1; n <= ChannelCount; ++n) failed = failed || !fields.NameRead[size_t(n)];
        for (int n = 1; fields.Accepted && n <= ChannelCount; ++n) {
            const QString& typed = fields.Text[size_t(n)];
            // A channel whose name could not be read and that got no new one
            // keeps the board's name: the editor's own must not replace it.
            if (typed.isEmpty() && !fields.NameRead[size_t(n)]) continue;
            // The editor takes a new name only once the board has it.
            const QString name = typed.isEmpty() ? ChannelName(n) : CleanChannelName(typed);
            QByteArray data = PortNameData(n - 1, name);
            if (!cmd::WritePortName(true, data)) {
                failed = true;
                break;
            }
            if (!typed.isEmpty()) SetChannelName(n, typed);
        }
        if (failed) reportFailure();
    });
}

void TPrmDlg::RateBtnClick()
{
    withChannelTable(TChannelTableMode::Rates, [this](const TChannelTableFields& fields) {
        if (!fields.Accepted) return;
        for (int n = 1; n <= ChannelCount; ++n) {
            const std::optional<float>& rate = fields.Rate[size_t(n)];
            if (!rate || !SetRate(n, *rate)) SetChannelType(n, Kinds[size_t(n)]);
        }
    });
}
