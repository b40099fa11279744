#pragma once
// The board flows behind the main window's command and tool buttons: read a
// board slot into the editor, write the chart into a slot, erase, play,
// pause and stop, the home and trim poses, and the board settings dialogs
// registered with Register, each with the board switches it needs around
// it (main/BoardDialog.h); plus the compile and slot-table buttons, which
// send nothing.
//
// Each flow is a fixed chain of protocol and chart-core routines that stops
// at its first failure and reports progress on the status line (the
// document's showStatus hook, which the main window points at ShowStatus).
// A flow that ends after a failed board command (or a failed checked step
// of its dialog) writes "通信失敗" last, so the status line never keeps
// a success text after a failure; the read flow's "データがありません" is its
// own report of a failed or empty read. The user's No, a cancelled chooser
// and the compiler's errors end a flow without it.
// The chains run blocking exchanges on the user-interface thread; their
// waits pump the event loop, so the user can press another button meanwhile.
// One flow at a time: while a flow runs (its chooser, its questions, its
// dialog and its exchanges included), every other flow handler returns at
// once without doing anything. The main window and the chart popup test
// FlowBusy() for the commands of their own that must not run meanwhile
// (opening a file, the popup's chart commands): a second flow would swap the
// compiled lines or the chart under the first.
//
// The main window owns one TBoardFlows beside its chart and compiler and
// forwards each button's click to the handler of the same name, and each
// board dialog's button to DialogBtnClick. What the flows need of the slot
// table and the pose editor comes through BoardFlowHooks.

#include "chart/Compiler.h"
#include "chart/ChartDocument.h"
#include "chart/FailureText.h"
#include "chart/Scenario.h"
#include "chart/SlotTransfer.h"
#include "main/BoardDialog.h"
#include "main/BoardFlowHooks.h"
#include "platform/Hook.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <deque>
#include <functional>

class QObject;

// Status texts of the flows; a failed board command's "通信失敗"
// (flowtext::CommFailed) is in chart/FailureText.h.
namespace flowtext {
inline const QString SleepOn = QStringLiteral("スリープON");
inline const QString SleepOff = QStringLiteral("スリープOFF");
inline const QString ReadDone = QStringLiteral("読込成功");
inline const QString NoData = QStringLiteral("データがありません");
inline const QString Assembled = QStringLiteral("アセンブル成功");
inline const QString Converted = QStringLiteral("シナリオ変換成功");
inline const QString WriteDone = QStringLiteral("書込成功");
inline const QString Erased = QStringLiteral("データ削除完了");
inline const QString PlaySent = QStringLiteral("再生コマンド送信");
inline const QString EraseQuestion = QStringLiteral("しつこいようですが、本当に消して構いませんね？");
} // namespace flowtext

class TBoardFlows {
public:
    TBoardFlows(TChartDocument& doc, TCompiler& compiler);

    BoardFlowHooks Hooks;
    // The slot transfers the read and write flows use; the main window sets
    // Scenario.TextWidth to its font's measure.
    TSlotTransfer Transfer;
    TScenario Scenario;

    // True while a flow runs.
    bool FlowBusy() const { return busy_; }

    // Read a slot into the editor; write the chart into a slot; erase a slot
    // (also the slot table's erase button); play a slot; stop playback;
    // toggle pause.
    void MotReadBtnClick();
    void MotWriteBtnClick();
    void MotDelBtnClick();
    void MotRunBtnClick();
    void MotStpBtnClick();
    void SpeedButton1Click();
    // The flow of the registered dialog with that button; nothing for a
    // name nobody registered or a dialog whose owner is gone.
    void DialogBtnClick(const QString& buttonName);
    // Compiles the chart (motion assembly or scenario conversion) without
    // writing it.
    void CompileBtnClick();
    // Home pose and trim pose through the pose editor.
    void HomePosBtnClick(QObject* sender = nullptr);
    void SpeedButton2Click(QObject* sender = nullptr);
    // Shows the slot table when hidden, hides it when shown.
    void TableBtnClick();

    // Adds a board dialog: its button name must be new and not empty (else
    // a qCritical and false). DialogRegistered is told of it.
    bool Register(TBoardDialog dialog);
    // The registered dialogs, in the order of registration.
    const std::deque<TBoardDialog>& Dialogs() const { return dialogs_; }
    // The registered dialog with that button, or null.
    const TBoardDialog* FindDialog(const QString& buttonName) const;

private:
    // Runs one flow unless another one runs; no exception leaves it.
    void runFlow(const std::function<void()>& flow);
    // A board command's result, remembered when it failed: the flow then
    // ends with "通信失敗".
    bool board(bool ok);
    // The pose editor's home or trim action with sender, counted as a board
    // command: its result, or false (with a qCritical naming it) when the
    // hook is missing.
    bool poseAction(const plat::Hook<bool(QObject*)>& hook, QObject* sender, const char* name);
    // Fills the chooser from the slot table and runs it; true when a slot
    // was chosen (ChooserIndex then holds its position in the list).
    bool chooseSlot(const QString& caption, const QString& prompt, bool motions, bool scenarios,
                    int preset);

    void readFlow();
    void writeFlow();
    void eraseFlow();
    void playFlow();
    void stopFlow();
    void pauseFlow();
    void compileFlow();
    // The steps of a registered dialog in order, each with its failure
    // behaviour.
    void dialogFlow(const TBoardDialog& dialog);

    void status(const QString& text) const { Doc.Hooks.ShowStatus(text); }

    TChartDocument& Doc;
    TCompiler& Comp;
    bool busy_ = false;
    // A board command of the running flow failed.
    bool boardFailed_ = false;
    // Stable places: a running flow keeps its dialog while others register.
    std::deque<TBoardDialog> dialogs_;
    std::deque<QPointer<const QObject>> owners_;
};
