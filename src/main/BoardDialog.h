#pragma once
// A board settings dialog as the board flows and the main window know it:
// the tool button that opens it, and the steps its flow runs in order, the
// board switches around the dialog (sleep, status streams, modes) and the
// dialog's own reads, load, show and store. Each dialog describes itself in
// its own files (its BoardDialog()); the program registers the descriptions
// with TBoardFlows (main/BoardFlows.h), which runs them and has the main
// window add their buttons. The main window's library knows no dialog.
//
//   TBoardDialog TMyDlg::BoardDialog()
//   {
//       using namespace boardstep;
//       return {.ButtonName = "MyBtn", .Hint = "...", .Glyph = drawMyButton, .HoldsMessages = true,
//               .Owner = this,
//               .Steps = {Sleep(TStepFailure::Stop),
//                         Command("LoadFromBoard", [this] { return LoadFromBoard(); }, TStepFailure::Stop),
//                         Wake(TStepFailure::Stop), ShowModal(this)}};
//   }

#include "main/Icons.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

class QDialog;
class QObject;

// What a failed step does to its flow.
enum class TStepFailure {
    // Counts as a failed board command (the flow ends with "通信失敗") and
    // ends the flow.
    Stop,
    // Counts as a failed board command; the flow goes on.
    GoOn,
    // Nobody looks at it: the dialog's own work without a result (showing,
    // filling), or a command whose result does not matter.
    Unchecked,
};

struct TBoardStep {
    enum class TRole {
        Plain,
        // Switches something on that must not stay on after the flow: a
        // status stream, a board mode. From the attempt on (its write may
        // have reached the board although the answer was lost), the flow
        // owes the switch-off (Off): a flow that ends before a SwitchOff
        // step (a failed step, an exception) sends it once, unchecked.
        SwitchOn,
        // The flow's own switch-off of the last switch on and not yet off:
        // Off of that step, checked by OnFailure; when it fails, one more
        // attempt follows at once, unchecked. Run is not used; without a
        // switch to switch off the step is missing.
        SwitchOff,
    };

    // Names the step in the message about a missing step (and in tests).
    QString Name;
    // The step; true when it succeeded. block is what the steps of one flow
    // hand on: a read leaves the data it read there, the dialog takes it or
    // replaces it, a write sends it. An empty Run is a missing step: a
    // checked one fails as a failed board command does (with a qCritical
    // naming it), an unchecked one is passed over.
    std::function<bool(QByteArray& block)> Run;
    TStepFailure OnFailure = TStepFailure::Unchecked;
    TRole Role = TRole::Plain;
    // SwitchOn: the switch-off.
    std::function<bool()> Off;
};

struct TBoardDialog {
    // The tool button: its object name, hint and picture.
    QString ButtonName;
    QString Hint;
    glyph::TGlyph Glyph;
    // Messages from other programs wait while the flow runs, so none of
    // them plays a motion or changes the port between the dialog's writes.
    bool HoldsMessages = false;
    // The form whose steps these are: once it is destroyed, its button does
    // nothing.
    const QObject* Owner = nullptr;
    std::vector<TBoardStep> Steps;
};

// The steps a dialog's flow is made of.
namespace boardstep {

// Puts the board to sleep (SetSleep GoToSleep) and wakes it (SetSleep WakeUp).
TBoardStep Sleep(TStepFailure onFailure);
TBoardStep Wake(TStepFailure onFailure);
// A board command, or a step of the dialog that runs board commands (a
// load, a store): true when the board took it.
TBoardStep Command(const QString& name, std::function<bool()> command, TStepFailure onFailure);
// The dialog's own work, unchecked.
TBoardStep Action(const QString& name, std::function<void()> action);
// The dialog shown modally (through the dialog seam), unchecked.
TBoardStep ShowModal(QDialog* dialog);
// A board read whose reply (its check byte dropped) becomes the block.
TBoardStep Read(const QString& name, std::function<bool(QByteArray& reply)> read, TStepFailure onFailure);
// Hands the block to the dialog, unchecked.
TBoardStep Take(const QString& name, std::function<void(const QByteArray& block)> take);
// The block := what the dialog gives, unchecked. Without a giver the block
// stays as the steps before left it.
TBoardStep Give(const QString& name, std::function<QByteArray()> give);
// A board write of the block.
TBoardStep Write(const QString& name, std::function<bool(QByteArray& data)> write, TStepFailure onFailure);
// A switch the flow owes (a status stream, a board mode) switched on, and
// the flow's own switch-off of it.
TBoardStep SwitchOn(const QString& name, std::function<bool()> on, std::function<bool()> off,
                    TStepFailure onFailure);
TBoardStep SwitchOff(const QString& name, TStepFailure onFailure);

} // namespace boardstep
