#include "main/BoardFlows.h"

#include "chart/MessageDialog.h"
#include "platform/DialogSeam.h"
#include "protocol/Cmd.h"
#include "protocol/MotionCommands.h"
#include "protocol/SettingsCommands.h"
#include "protocol/SlotHeaders.h"
#include "protocol/SystemWord.h"

#include <QWidget>

namespace {

// SetSleep modes around board work.
constexpr uint8_t kSleep = 0;
constexpr uint8_t kWake = 1;

// A read reply without its check byte.
QByteArray dataOf(QByteArray reply)
{
    if (!reply.isEmpty()) reply.chop(1);
    return reply;
}

// Marks a flow as running for its lifetime, on every way out.
class FlowScope {
public:
    FlowScope(bool& busy, const plat::Hook<void(bool)>& changed) : busy_(busy), changed_(changed)
    {
        busy_ = true;
        changed_(true);
    }
    ~FlowScope()
    {
        busy_ = false;
        changed_(false);
    }
    FlowScope(const FlowScope&) = delete;
    FlowScope& operator=(const FlowScope&) = delete;

private:
    bool& busy_;
    const plat::Hook<void(bool)>& changed_;
};

// Counts the board commands begun while it lives (the protocol tells the
// outermost one of each nesting through its busy hook, which is passed on).
class CommandCounter {
public:
    CommandCounter() : saved_(cmd::hooks().busyChanged)
    {
        cmd::hooks().busyChanged = [this](bool busy) {
            if (busy) ++count_;
            saved_(busy);
        };
    }
    ~CommandCounter() { cmd::hooks().busyChanged = saved_; }
    CommandCounter(const CommandCounter&) = delete;
    CommandCounter& operator=(const CommandCounter&) = delete;

    int count() const { return count_; }

private:
    plat::Hook<void(bool)> saved_;
    int count_ = 0;
};

// Holds the messages from other programs for a scope.
class MessagesHeld {
public:
    explicit MessagesHeld(const plat::Hook<void(bool)>& hook) : hook_(hook) { hook_(true); }
    ~MessagesHeld() { hook_(false); }
    MessagesHeld(const MessagesHeld&) = delete;
    MessagesHeld& operator=(const MessagesHeld&) = delete;

private:
    const plat::Hook<void(bool)>& hook_;
};

// A status stream that a flow switched on, or tried to: the write may have
// reached the board although its answer was lost. The flow's own switch-off
// (call()) is a checked board command; when it fails, one more attempt
// follows at once, unchecked. A flow that ends before its switch-off (a
// failed step, an exception) gets that one unchecked attempt from the
// destructor. Either way the stream does not stay on to spoil the replies
// of later commands.
class StreamOff {
public:
    explicit StreamOff(bool (*off)()) : off_(off) {}
    ~StreamOff()
    {
        if (!pending_) return;
        try {
            off_();
        } catch (...) {
            // The flow's own failure is reported already.
        }
    }
    StreamOff(const StreamOff&) = delete;
    StreamOff& operator=(const StreamOff&) = delete;

    bool call()
    {
        pending_ = false;
        if (off_()) return true;
        off_();
        return false;
    }

private:
    bool (*off_)();
    bool pending_ = true;
};

} // namespace

TBoardFlows::TBoardFlows(TChartDocument& doc, TCompiler& compiler)
    : Transfer(compiler, doc), Scenario(compiler, doc), Doc(doc), Comp(compiler)
{
}

void TBoardFlows::runFlow(const std::function<void()>& flow)
{
    if (busy_) return;
    const FlowScope scope(busy_, Hooks.BusyChanged);
    boardFailed_ = false;
    slot::guarded(flow);
    // A flow that ended on a failed board command says so, also where the
    // flow itself goes on past the failure: the status line would otherwise
    // keep the last success text.
    if (boardFailed_) status(flowtext::CommFailed);
}

bool TBoardFlows::board(bool ok)
{
    if (!ok) boardFailed_ = true;
    return ok;
}

bool TBoardFlows::boardStep(const plat::Hook<bool()>& hook, const char* name)
{
    if (!hook.isSet()) {
        qCritical("Board flow stopped: the hook %s is not set", name);
        return board(false);
    }
    return board(hook());
}

bool TBoardFlows::chooseSlot(const QString& caption, const QString& prompt, bool motions,
                             bool scenarios, int preset)
{
    ChooserCaption = caption;
    ChooserPrompt = prompt;
    ChooserList.clear();
    if (motions) Hooks.GetMotionList(ChooserList);
    if (scenarios) Hooks.GetScenarioList(ChooserList);
    ChooserIndex = preset;
    return SelectNumberDialog() && ChooserIndex != -1;
}

// ---- handlers ----------------------------------------------------------------

void TBoardFlows::MotReadBtnClick() { runFlow([this] { readFlow(); }); }
void TBoardFlows::MotWriteBtnClick() { runFlow([this] { writeFlow(); }); }
void TBoardFlows::MotDelBtnClick() { runFlow([this] { eraseFlow(); }); }
void TBoardFlows::MotRunBtnClick() { runFlow([this] { playFlow(); }); }
void TBoardFlows::MotStpBtnClick() { runFlow([this] { stopFlow(); }); }
void TBoardFlows::SpeedButton1Click() { runFlow([this] { pauseFlow(); }); }
void TBoardFlows::HomeBtnClick() { runFlow([this] { trimFlow(); }); }
void TBoardFlows::OptionBtnClick() { runFlow([this] { optionsFlow(); }); }
void TBoardFlows::AdBtnClick() { runFlow([this] { analogFlow(); }); }
void TBoardFlows::ZVMBtnClick() { runFlow([this] { serialServoFlow(); }); }
void TBoardFlows::OptionMenu3Click() { runFlow([this] { transmitterFlow(); }); }
void TBoardFlows::CompileBtnClick() { runFlow([this] { compileFlow(); }); }

void TBoardFlows::HomePosBtnClick(QObject* sender)
{
    runFlow([this, sender] { poseAction(Hooks.PrmHomeAction, sender, "PrmHomeAction"); });
}

void TBoardFlows::SpeedButton2Click(QObject* sender)
{
    runFlow([this, sender] { poseAction(Hooks.PrmTrimAction, sender, "PrmTrimAction"); });
}

bool TBoardFlows::poseAction(const plat::Hook<bool(QObject*)>& hook, QObject* sender, const char* name)
{
    if (!hook.isSet()) {
        qCritical("Board flow stopped: the hook %s is not set", name);
        return board(false);
    }
    return board(hook(sender));
}

void TBoardFlows::TableBtnClick()
{
    // Sends nothing and changes no data: allowed while a flow runs.
    if (QWidget* table = Hooks.TableWindow()) table->setVisible(!table->isVisible());
}

// ---- slot flows ----------------------------------------------------------------

void TBoardFlows::readFlow()
{
    if (!chooseSlot(QStringLiteral("データ読込"), QStringLiteral("読み出すデータを選択してください"), true, true,
                    -1))
        return;
    const int slotNo = ChooserIndex;
    if (!board(cmd::SetSleep(kSleep))) return;
    status(flowtext::SleepOn);
    Comp.Hooks.qvdClear();
    Comp.Hooks.listClear();
    const bool scenario = slotNo >= cmd::FirstScenarioSlot;
    const bool read = scenario ? Scenario.ReadScenario(slotNo) : Transfer.ReadMotion(slotNo);
    if (!read) {
        // An empty slot or a failed read: the chart stays as it was.
        status(flowtext::NoData);
        cmd::SetSleep(kWake);
        Doc.Changed();
        return;
    }
    status(flowtext::ReadDone);
    Doc.ClearChart();
    if (scenario) {
        Doc.Kind = ckScenario;
        Scenario.BuildScenarioChart();
    } else {
        Doc.Kind = ckMotion;
        Transfer.BuildMotionChart();
    }
    if (!board(cmd::SetSleep(kWake))) return;
    status(flowtext::SleepOff);
    status(flowtext::ReadDone);
    Doc.Changed();
}

void TBoardFlows::writeFlow()
{
    const bool motion = Doc.Kind == ckMotion;
    if (!chooseSlot(QStringLiteral("データ書込"), QStringLiteral("書き込む場所を選択してください"), motion, !motion,
                    -1))
        return;
    if (!motion) ChooserIndex += cmd::FirstScenarioSlot;
    const int slotNo = ChooserIndex;
    if (motion) {
        if (!Comp.AssembleMotion()) return;
        status(flowtext::Assembled);
    } else {
        if (!Scenario.ConvertScenario()) return;
        status(flowtext::Converted);
    }
    if (!board(cmd::SetSleep(kSleep))) return;
    status(flowtext::SleepOn);
    // A failure here (the transfer's own questions included) leaves the
    // board asleep until a later flow wakes it. The transfers ask and check
    // before their first board command, so a failure after one was sent is
    // the board's.
    const CommandCounter commands;
    if (!(motion ? Transfer.WriteMotion(slotNo) : Scenario.WriteScenario(slotNo))) {
        if (commands.count() > 0) board(false);
        return;
    }
    if (!board(cmd::SetSleep(kWake))) return;
    status(flowtext::SleepOff);
    status(flowtext::WriteDone);
}

void TBoardFlows::eraseFlow()
{
    if (!chooseSlot(QStringLiteral("データ削除"), QStringLiteral("削除するデータを選択してください"), true, true,
                    -1))
        return;
    if (MsgBox(mkQuestion, mbsYesNo, 0, 0, flowtext::EraseQuestion) != plat::mb::IdYes) return;
    if (board(cmd::ClearSlotHeader(ChooserIndex))) status(flowtext::Erased);
}

void TBoardFlows::playFlow()
{
    // The list opens on the slot the previous read, write, erase or play
    // chose; a cancelled choice keeps it.
    const int previous = ChooserIndex;
    if (!chooseSlot(QStringLiteral("再生番号"), QStringLiteral("再生する番号を選択してください"), true, true,
                    previous))
        return;
    if (board(cmd::PlayMotion(true, true, uint8_t(ChooserIndex)))) status(flowtext::PlaySent);
}

void TBoardFlows::stopFlow()
{
    QByteArray pattern(cmd::StopPatternLen, char(0xFF));
    board(cmd::StopMotion(true, pattern));
}

void TBoardFlows::pauseFlow() { board(cmd::SetPause(2)); }

void TBoardFlows::compileFlow()
{
    if (Doc.Kind != ckMotion)
        Scenario.ConvertScenario();
    else
        Comp.AssembleMotion();
}

// ---- dialog flows ----------------------------------------------------------------

void TBoardFlows::trimFlow()
{
    if (!board(cmd::SetSleep(kSleep))) return;
    QByteArray reply;
    if (!board(cmd::ReadSerialServoMask(reply))) return;
    Hooks.HomeSetTrimRanges(dataOf(reply));
    if (!board(cmd::ReadTrim(true, reply))) return;
    const QByteArray trims = dataOf(reply);
    Hooks.HomeSetTrimData(trims);
    if (!board(cmd::SetSleep(kWake))) return;

    // The dialog has no OK or Cancel: the trims go back after every closing.
    Hooks.HomeShowModal();

    if (!board(cmd::SetSleep(kSleep))) return;
    QByteArray data = Hooks.HomeGetTrimData.callOr(trims);
    // Both run whatever the other gives.
    board(cmd::WriteTrim(true, true, data));
    board(cmd::SetSleep(kWake));
}

void TBoardFlows::optionsFlow()
{
    const MessagesHeld held(Hooks.HoldWindowMessages);
    if (!board(cmd::SetSleep(kSleep))) return;
    if (!boardStep(Hooks.OptLoadFromBoard, "OptLoadFromBoard")) return;
    if (!board(cmd::SetSleep(kWake))) return;
    Hooks.OptShowModal();
}

void TBoardFlows::analogFlow()
{
    const MessagesHeld held(Hooks.HoldWindowMessages);
    if (!boardStep(Hooks.AdLoadFromBoard, "AdLoadFromBoard")) return;
    cmd::hooks().clearRecvBuffer();
    // The dialog opens and the store runs whatever the switches give; the
    // switch-off (and its retry) comes before the store.
    StreamOff streamOff([] { return cmd::SetAdStream(1); });
    board(cmd::SetAdStream(0));
    Hooks.AdShowModal();
    board(streamOff.call());
    boardStep(Hooks.AdStoreToBoard, "AdStoreToBoard");
}

void TBoardFlows::serialServoFlow()
{
    const MessagesHeld held(Hooks.HoldWindowMessages);
    if (!boardStep(Hooks.ZvmReadChannelMasks, "ZvmReadChannelMasks")) return;
    if (!board(cmd::SetZvmMode(0))) return;
    Hooks.ZvmFillList();
    Hooks.ZvmShowModal();
    board(cmd::SetZvmMode(1));
}

void TBoardFlows::transmitterFlow()
{
    const MessagesHeld held(Hooks.HoldWindowMessages);
    // Switched off again however the flow ends, also after a switch-on that
    // failed (its answer may be what was lost). After a failed switch-on,
    // load or store the flow has failed already: that switch-off is tried
    // once and its result not counted.
    StreamOff streamOff([] { return cmd::SetPropoStream(0); });
    if (!board(cmd::SetPropoStream(1))) return;
    if (!boardStep(Hooks.PropoLoadFromBoard, "PropoLoadFromBoard")) return;
    Hooks.PropoShowValues();
    Hooks.PropoShowModal();
    if (!boardStep(Hooks.PropoStoreToBoard, "PropoStoreToBoard")) return;
    board(streamOff.call());
}
