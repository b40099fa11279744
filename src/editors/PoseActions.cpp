// The pose editor's board actions: get and set the live pose, sleep, the
// home and trim poses, teach, the link move, the home-position write, the
// channel names and the display rates. None of them looks at SYNC but the
// link move; none shows a message: a failed board command ends its action
// silently, leaving what the earlier steps did.
#include "PoseActions.h"

#include "PrmDlg.h"

#include "platform/Cp932.h"
#include "platform/Guard.h"
#include "protocol/Cmd.h"
#include "protocol/MotionCommands.h"
#include "protocol/SettingsCommands.h"
#include "protocol/SystemWord.h"

#include <QCoreApplication>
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

namespace {

// Sets a flag for the time of an action and clears it on every way out.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

} // namespace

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

void TPrmDlg::SleepBtnClick() { cmd::SetSleep(2); }

void TPrmDlg::StopBtnClick(QObject* Sender) { homePose(Sender == StopBtn, false); }

void TPrmDlg::SpeedButton1Click(QObject* Sender) { homePose(Sender == SpeedButton1, true); }

void TPrmDlg::homePose(bool ownButton, bool trim)
{
    if (!cmd::SetSleep(0)) return;
    QByteArray stop(cmd::StopPatternLen, char(0xFF));
    if (!cmd::StopMotion(true, stop)) return;
    QByteArray home;
    if (!cmd::ReadHomePosition(home)) return;
    const std::optional<QByteArray> line = HomePoseLine(home, trim);
    if (!line) return;
    cmd::WriteMotionLine(true, false, 0, 0, *line);
    // The main window's buttons move the robot and leave the editor alone.
    if (ownButton) SetPoseData(*line);
    if (cmd::SetPause(1)) cmd::SetSleep(1);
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
        // First press: the teach channels go limp, to be moved by hand.
        const QByteArray line = lineWith(uint8_t(SpeedBar->value()), cwFree);
        SetPoseData(line);
        cmd::WriteMotionLine(true, false, 0, 0, line);
        return;
    }
    // Second press: the board holds the teach channels where they stand,
    // and every free channel takes its measured position.
    if (!cmd::WriteMotionLine(true, false, 0, 0, lineWith(1, cwTeach))) return;
    QByteArray measured;
    if (!cmd::ReadServoPositions(measured)) return;
    QByteArray pose(1, char(SpeedBar->value()));
    for (int n = 1; n <= ChannelCount; ++n) {
        const TChannelWord shown = GetChannelValue(n);
        cmd::AppendWord(pose, shown == cwFree ? cmd::WordAt(measured, 2 * (n - 1)) : shown);
    }
    SetPoseData(pose);
}

// ============================================================ menu entries

void TPrmDlg::N27Click()
{
    QByteArray home;
    GetPoseData(home);
    home.remove(0, 1);
    cmd::WriteHomePosition(true, home);
}

void TPrmDlg::PmNameClick()
{
    if (tableBusy_) return;
    const FlagScope busy(tableBusy_);
    // The dialog reads the 24 names from the board before it shows them.
    const TChannelTableFields fields = ChannelTable(TChannelTableMode::Names);
    if (!fields.Accepted) return;
    for (int n = 1; n <= ChannelCount; ++n) {
        const QString& typed = fields.Text[size_t(n)];
        // A channel whose name could not be read and that got no new one
        // keeps the board's name: the editor's own name must not replace it.
        if (typed.isEmpty() && !fields.Shown[size_t(n)]) continue;
        if (!typed.isEmpty()) SetChannelName(n, typed);
        QByteArray data = PortNameData(n - 1, ChannelName(n));
        if (!cmd::WritePortName(true, data)) return;
    }
}

void TPrmDlg::RateBtnClick()
{
    if (tableBusy_) return;
    const FlagScope busy(tableBusy_);
    const TChannelTableFields fields = ChannelTable(TChannelTableMode::Rates);
    if (!fields.Accepted) return;
    for (int n = 1; n <= ChannelCount; ++n) {
        const QString& text = fields.Text[size_t(n)];
        // A field left as it was shown keeps the rate it shows rounded.
        const std::optional<QString>& shown = fields.Shown[size_t(n)];
        const std::optional<float> rate = shown && *shown == text ? std::nullopt : ParseRate(text);
        if (!rate || !SetRate(n, *rate)) SetChannelType(n, Kinds[size_t(n)]);
    }
}
