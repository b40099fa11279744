/*
 * Keeps the one trigger state as a function-local static, zeroed on first call, and builds one
 * trigger's caption from its level and motion choice.
 */
#include "editors/SensorTriggers.h"

#include "protocol/BoardRecords.h"

TSensorTriggerSet& SensorTriggers()
{
    static TSensorTriggerSet triggers;
    return triggers;
}

QString SensorCaption(const TSensorTriggerSet& triggers, int trigger)
{
    if (trigger < 0 || trigger >= SensorTriggerCount) return QString();
    // Two triggers share an input: trigger 3 gives 3 / 2 + 1 = 2, so AD2.
    QString caption = QStringLiteral("AD%1").arg(trigger / 2 + 1);
    const auto slot = cmd::MotionChoiceSlot(triggers.Motions[size_t(trigger)]);
    if (!slot) return caption + QStringLiteral(" OFF");
    return caption + QStringLiteral(" 変化量が%1を超えたら%2を再生する")
                         .arg(triggers.Levels[size_t(trigger)])
                         .arg(cmd::SlotLabel(*slot));
}
