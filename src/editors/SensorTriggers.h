#pragma once
// The six sensor triggers of the analog inputs as the analog input dialog
// last held them (read from the board or set by the user there): for each
// trigger the level of the change that fires it and the motion it plays.
// The analog input dialog writes them; the setting editor builds its sensor
// captions from them. All zero until the analog input dialog fills them.
//
// Trigger t = input x 2 + line: input 0..2 is AD1..AD3, line 0..1 the
// trigger line of that input. User-interface thread only.

#include <QString>

#include <array>
#include <cstdint>

inline constexpr int SensorInputCount = 3;
inline constexpr int SensorTriggerCount = 6;

constexpr int SensorTriggerIndex(int input, int line) { return input * 2 + line; }

struct TSensorTriggerSet {
    // Levels -1023..1023.
    std::array<int32_t, SensorTriggerCount> Levels{};
    // The motion choice: 0 "OFF", k plays slot k - 1 (cmd::MotionChoiceIndex).
    std::array<int32_t, SensorTriggerCount> Motions{};
};

// The program's one trigger state.
TSensorTriggerSet& SensorTriggers();

// The caption of sensor switch t (0..5): "AD" and the input's number, then
// " 変化量が" level "を超えたら" slot label "を再生する" while the trigger
// plays a motion, else " OFF".
QString SensorCaption(const TSensorTriggerSet& triggers, int trigger);
