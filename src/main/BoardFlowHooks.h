#pragma once
// The hooks through which the board flows (main/BoardFlows.h) reach the slot
// table and the pose editor, and tell the main window what they do. Here on
// their own, so that the pose editor fills them without the flows' compiler
// and transfers.

#include "main/BoardDialog.h"
#include "platform/Hook.h"

#include <QString>

class QObject;
class QWidget;

// What the flows need beyond the document, the compiler, the protocol and
// the registered dialogs: the slot table and the pose editor, filled by the
// main window (the slot table) and by the pose editor's Connect. An unset
// hook gives these defaults: a list appends nothing; every other call does
// nothing, except the pose editor's home and trim actions: a flow whose
// action is missing fails as on a failed board command and names the hook
// with qCritical.
struct BoardFlowHooks {
    // Slot table: its motion rows (0..79) and scenario rows (80..84) as
    // comma text appended to the list; the table window shown or hidden by
    // the table button.
    plat::Hook<void(QString& list)> GetMotionList;
    plat::Hook<void(QString& list)> GetScenarioList;
    plat::Hook<QWidget*()> TableWindow;

    // The pose editor's home action and trim-position action, run with the
    // main window's button as the sender: true when the board took every
    // step (the flow counts them as board commands).
    plat::Hook<bool(QObject* sender)> PrmHomeAction;
    plat::Hook<bool(QObject* sender)> PrmTrimAction;

    // Told true when a flow begins and false when it has ended (the main
    // window keeps its closing waiting meanwhile).
    plat::Hook<void(bool running)> BusyChanged;

    // Told true before the flow of a dialog that holds the messages
    // (TBoardDialog::HoldsMessages) begins and false when it has ended:
    // messages from other programs wait meanwhile (the main window holds its
    // message server).
    plat::Hook<void(bool held)> HoldWindowMessages;

    // Told of each dialog registered, in the order of registration (the
    // main window adds its button).
    plat::Hook<void(const TBoardDialog& dialog)> DialogRegistered;
};
