#include "main/BoardFlows.h"

#include "chart/MessageDialog.h"
#include "platform/DialogSeam.h"
#include "protocol/Cmd.h"
#include "protocol/MotionCommands.h"
#include "protocol/SlotHeaders.h"
#include "protocol/SystemWord.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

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

// A switch that a flow switched on, or tried to: the write may have reached
// the board although its answer was lost. The flow's own switch-off
// (call()) is a checked board command; when it fails, one more attempt
// follows at once, unchecked. A flow that ends before its switch-off (a
// failed step, an exception) gets that one unchecked attempt from the
// destructor. Either way a status stream does not stay on to spoil the
// replies of later commands, nor a board mode to hold past the flow.
class OwedSwitch {
public:
    explicit OwedSwitch(std::function<bool()> off) : off_(std::move(off)) {}
    ~OwedSwitch()
    {
        if (!pending_ || !off_) return;
        try {
            off_();
        } catch (...) {
            // The flow's own failure is reported already.
        }
    }
    OwedSwitch(const OwedSwitch&) = delete;
    OwedSwitch& operator=(const OwedSwitch&) = delete;

    bool pending() const { return pending_; }
    bool call()
    {
        pending_ = false;
        if (!off_) return false;
        if (off_()) return true;
        off_();
        return false;
    }

private:
    std::function<bool()> off_;
    bool pending_ = true;
};

// The switches a flow owes: switched off the last one first.
class OwedSwitches {
public:
    OwedSwitches() = default;
    ~OwedSwitches()
    {
        while (!list_.empty()) list_.pop_back();
    }
    OwedSwitches(const OwedSwitches&) = delete;
    OwedSwitches& operator=(const OwedSwitches&) = delete;

    void add(std::function<bool()> off) { list_.push_back(std::make_unique<OwedSwitch>(std::move(off))); }
    // The last switch on whose switch-off is still owed, or null.
    OwedSwitch* lastPending() const
    {
        for (auto it = list_.rbegin(); it != list_.rend(); ++it)
            if ((*it)->pending()) return it->get();
        return nullptr;
    }

private:
    std::vector<std::unique_ptr<OwedSwitch>> list_;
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
    if (!board(cmd::SetSleep(cmd::SleepMode::GoToSleep))) return;
    status(flowtext::SleepOn);
    Comp.Hooks.qvdClear();
    Comp.Hooks.listClear();
    const bool scenario = slotNo >= cmd::FirstScenarioSlot;
    const bool read = scenario ? Scenario.ReadScenario(slotNo) : Transfer.ReadMotion(slotNo);
    if (!read) {
        // An empty slot or a failed read: the chart stays as it was.
        status(flowtext::NoData);
        cmd::SetSleep(cmd::SleepMode::WakeUp);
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
    if (!board(cmd::SetSleep(cmd::SleepMode::WakeUp))) return;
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
    if (!board(cmd::SetSleep(cmd::SleepMode::GoToSleep))) return;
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
    if (!board(cmd::SetSleep(cmd::SleepMode::WakeUp))) return;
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

void TBoardFlows::pauseFlow() { board(cmd::SetPause(cmd::PauseMode::Toggle)); }

void TBoardFlows::compileFlow()
{
    if (Doc.Kind != ckMotion)
        Scenario.ConvertScenario();
    else
        Comp.AssembleMotion();
}

// ---- dialog flows ----------------------------------------------------------------

bool TBoardFlows::Register(TBoardDialog dialog)
{
    if (dialog.ButtonName.isEmpty() || FindDialog(dialog.ButtonName)) {
        qCritical("Board dialog not registered: the button name \"%s\" is empty or taken",
                  qUtf8Printable(dialog.ButtonName));
        return false;
    }
    owners_.emplace_back(dialog.Owner);
    dialogs_.push_back(std::move(dialog));
    Hooks.DialogRegistered(dialogs_.back());
    return true;
}

const TBoardDialog* TBoardFlows::FindDialog(const QString& buttonName) const
{
    for (const TBoardDialog& d : dialogs_)
        if (d.ButtonName == buttonName) return &d;
    return nullptr;
}

void TBoardFlows::DialogBtnClick(const QString& buttonName)
{
    for (size_t i = 0; i < dialogs_.size(); ++i) {
        const TBoardDialog& dialog = dialogs_[i];
        if (dialog.ButtonName != buttonName) continue;
        // The steps of a destroyed form would call into it.
        if (dialog.Owner && owners_[i].isNull()) return;
        runFlow([this, &dialog] { dialogFlow(dialog); });
        return;
    }
}

void TBoardFlows::dialogFlow(const TBoardDialog& dialog)
{
    std::optional<MessagesHeld> held;
    if (dialog.HoldsMessages) held.emplace(Hooks.HoldWindowMessages);
    // Switched off before the messages are released, the last one first.
    OwedSwitches owed;
    QByteArray block;
    for (const TBoardStep& step : dialog.Steps) {
        const bool checked = step.OnFailure != TStepFailure::Unchecked;
        bool ok = true;
        if (step.Role == TBoardStep::TRole::SwitchOff) {
            OwedSwitch* owing = owed.lastPending();
            if (!owing) {
                qCritical("Board flow of %s: the step %s has nothing switched on to switch off",
                          qUtf8Printable(dialog.ButtonName), qUtf8Printable(step.Name));
                ok = false;
            } else {
                ok = owing->call();
            }
        } else {
            if (step.Role == TBoardStep::TRole::SwitchOn) owed.add(step.Off);
            if (step.Run) {
                ok = step.Run(block);
            } else if (checked) {
                qCritical("Board flow of %s: the step %s is not set", qUtf8Printable(dialog.ButtonName),
                          qUtf8Printable(step.Name));
                ok = false;
            }
        }
        if (!checked) continue;
        board(ok);
        if (!ok && step.OnFailure == TStepFailure::Stop) return;
    }
}
