#pragma once
// The board flows behind the main window's command and tool buttons: read a
// board slot into the editor, write the chart into a slot, erase, play,
// pause and stop, the home and trim poses, and the trim, options, analog,
// serial-servo and transmitter dialogs with the board switches each needs
// around it; plus the compile and slot-table buttons, which send nothing.
//
// Each flow is a fixed chain of protocol and chart-core routines that stops
// at its first failure and reports progress on the status line (the
// document's showStatus hook, which the main window points at ShowStatus).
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
// forwards each button's click to the handler of the same name. What the
// flows need of the slot table, the pose editor and the board settings
// dialogs comes through BoardFlowHooks; every hook is safe while unset.

#include "chart/Compiler.h"
#include "chart/ChartDocument.h"
#include "chart/Scenario.h"
#include "chart/SlotTransfer.h"

#include <QByteArray>
#include <QString>
#include <functional>

class QObject;
class QWidget;

// Status texts of the flows.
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
inline const QString CommFailed = QStringLiteral("通信失敗");
inline const QString EraseQuestion = QStringLiteral("しつこいようですが、本当に消して構いませんね？");
} // namespace flowtext

// What the flows need beyond the document, the compiler and the protocol.
// Unset members behave as follows: a list appends nothing; a "Load", "Read"
// or "Store" step succeeds without doing anything; a modal dialog returns at
// once; GetTrimData gives back the trims that SetTrimData was given; every
// other call does nothing.
struct BoardFlowHooks {
    // Slot table: its motion rows (0..79) and scenario rows (80..84) as
    // comma text appended to the list; the table window shown or hidden by
    // the table button.
    std::function<void(QString& list)> GetMotionList;
    std::function<void(QString& list)> GetScenarioList;
    std::function<QWidget*()> TableWindow;

    // Trim dialog: the serial-servo mask (3 bytes), the stored trims
    // (48 bytes), the trims to write back (48 bytes), shown modally.
    std::function<void(const QByteArray& mask)> HomeSetTrimRanges;
    std::function<void(const QByteArray& trims)> HomeSetTrimData;
    std::function<QByteArray()> HomeGetTrimData;
    std::function<void()> HomeShowModal;

    // Options dialog: reads its fields from the board; shown modally (it
    // writes each change itself).
    std::function<bool()> OptLoadFromBoard;
    std::function<void()> OptShowModal;

    // Analog input dialog.
    std::function<bool()> AdLoadFromBoard;
    std::function<void()> AdShowModal;
    std::function<bool()> AdStoreToBoard;

    // Serial-servo list.
    std::function<bool()> ZvmReadChannelMasks;
    std::function<void()> ZvmFillList;
    std::function<void()> ZvmShowModal;

    // Transmitter input dialog.
    std::function<bool()> PropoLoadFromBoard;
    std::function<void()> PropoShowValues;
    std::function<void()> PropoShowModal;
    std::function<bool()> PropoStoreToBoard;

    // The pose editor's home action and trim-position action, run with the
    // main window's button as the sender.
    std::function<void(QObject* sender)> PrmHomeAction;
    std::function<void(QObject* sender)> PrmTrimAction;

    // Told true when a flow begins and false when it has ended (the main
    // window keeps its closing waiting meanwhile).
    std::function<void(bool running)> BusyChanged;
};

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
    // Trim, options, analog-input, serial-servo and transmitter dialogs with
    // their board brackets.
    void HomeBtnClick();
    void OptionBtnClick();
    void AdBtnClick();
    void ZVMBtnClick();
    void OptionMenu3Click();
    // Compiles the chart (motion assembly or scenario conversion) without
    // writing it.
    void CompileBtnClick();
    // Home pose and trim pose through the pose editor.
    void HomePosBtnClick(QObject* sender = nullptr);
    void SpeedButton2Click(QObject* sender = nullptr);
    // Shows the slot table when hidden, hides it when shown.
    void TableBtnClick();

private:
    // Runs one flow unless another one runs; no exception leaves it.
    void runFlow(const std::function<void()>& flow);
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
    void trimFlow();
    void optionsFlow();
    void analogFlow();
    void serialServoFlow();
    void transmitterFlow();
    void compileFlow();

    void status(const QString& text) const { Doc.Hooks.ShowStatus(text); }

    TChartDocument& Doc;
    TCompiler& Comp;
    bool busy_ = false;
};
