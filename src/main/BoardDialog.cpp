/*
 * Builds the flow steps that dialogs list in their descriptions, each a name, a Run function over
 * the shared block, a failure policy and, for switches, a role and a switch-off. Every builder
 * goes through step(); a builder given an empty function yields a step with an empty Run, which
 * the flow treats as a missing step.
 */
#include "main/BoardDialog.h"

#include "platform/DialogSeam.h"
#include "protocol/SystemWord.h"

#include <QDialog>
#include <utility>

namespace boardstep {

namespace {

TBoardStep step(const QString& name, std::function<bool(QByteArray&)> run, TStepFailure onFailure)
{
    TBoardStep s;
    s.Name = name;
    s.Run = std::move(run);
    s.OnFailure = onFailure;
    return s;
}

} // namespace

TBoardStep Sleep(TStepFailure onFailure)
{
    return step(
        QStringLiteral("Sleep"), [](QByteArray&) { return cmd::SetSleep(cmd::SleepMode::GoToSleep); }, onFailure);
}

TBoardStep Wake(TStepFailure onFailure)
{
    return step(QStringLiteral("Wake"), [](QByteArray&) { return cmd::SetSleep(cmd::SleepMode::WakeUp); }, onFailure);
}

TBoardStep Command(const QString& name, std::function<bool()> command, TStepFailure onFailure)
{
    if (!command) return step(name, {}, onFailure);
    // The command ignores the block, so a Command step neither reads nor changes what earlier
    // steps handed on.
    return step(name, [command = std::move(command)](QByteArray&) { return command(); }, onFailure);
}

TBoardStep Action(const QString& name, std::function<void()> action)
{
    if (!action) return step(name, {}, TStepFailure::Unchecked);
    return step(
        name,
        [action = std::move(action)](QByteArray&) {
            action();
            return true;
        },
        TStepFailure::Unchecked);
}

TBoardStep ShowModal(QDialog* dialog)
{
    return Action(QStringLiteral("ShowModal"), [dialog] { plat::execModal(dialog); });
}

TBoardStep Read(const QString& name, std::function<bool(QByteArray& reply)> read, TStepFailure onFailure)
{
    if (!read) return step(name, {}, onFailure);
    return step(
        name,
        [read = std::move(read)](QByteArray& block) {
            QByteArray reply;
            if (!read(reply)) return false;
            // Drops the last byte, the check byte; an empty reply stays empty, and the block is
            // replaced only when the read succeeded.
            if (!reply.isEmpty()) reply.chop(1);
            block = reply;
            return true;
        },
        onFailure);
}

TBoardStep Take(const QString& name, std::function<void(const QByteArray& block)> take)
{
    if (!take) return step(name, {}, TStepFailure::Unchecked);
    return step(
        name,
        [take = std::move(take)](QByteArray& block) {
            take(block);
            return true;
        },
        TStepFailure::Unchecked);
}

TBoardStep Give(const QString& name, std::function<QByteArray()> give)
{
    if (!give) return step(name, {}, TStepFailure::Unchecked);
    return step(
        name,
        [give = std::move(give)](QByteArray& block) {
            // Overwrites the block completely with the giver's result, even when that is empty.
            block = give();
            return true;
        },
        TStepFailure::Unchecked);
}

TBoardStep Write(const QString& name, std::function<bool(QByteArray& data)> write, TStepFailure onFailure)
{
    // The write function becomes Run itself and gets the block as its data argument.
    return step(name, std::move(write), onFailure);
}

TBoardStep SwitchOn(const QString& name, std::function<bool()> on, std::function<bool()> off,
                    TStepFailure onFailure)
{
    TBoardStep s = Command(name, std::move(on), onFailure);
    // on becomes Run through Command; the role and Off tell the flow which switch-off it owes.
    s.Role = TBoardStep::TRole::SwitchOn;
    s.Off = std::move(off);
    return s;
}

TBoardStep SwitchOff(const QString& name, TStepFailure onFailure)
{
    // Left without Run: the flow calls Off of the matching SwitchOn instead.
    TBoardStep s = step(name, {}, onFailure);
    s.Role = TBoardStep::TRole::SwitchOff;
    return s;
}

} // namespace boardstep
