#pragma once
// Board settings commands: serial-servo parameter blocks, the two channel
// masks, transmitter and analog references (also live), analog mixing rows,
// sensor triggers, the low-voltage alarm and the start motions. Same rules
// as the motion commands (MotionCommands.h).
//
// The four serial-servo parameter commands run with a receive time-out of
// 500 ms and set it back to 300 ms afterwards; ReadZvmPwmParams makes a
// single attempt and sets RetryCount back to 5 afterwards. Both are restored
// on every way out, failure included.

#include "protocol/BoardRecords.h"

#include <QByteArray>

#include <cstdint>

namespace cmd {

inline constexpr int ZvmSioParamsLen = 29;
inline constexpr int ZvmPwmParamsLen = 17;
inline constexpr int PropoReferenceLen = 4;
inline constexpr int SensorTriggersLen = 18;
inline constexpr int AdMixingLen = ChannelCount;  // one MixGain byte per channel
inline constexpr int AdReferenceLen = 6;
inline constexpr int AlarmSettingLen = 3;
inline constexpr int StartMotionsLen = 2;

bool ReadZvmSioParams(QByteArray& Data);    // D8 channel -> 29 + check
bool WriteZvmSioParams(QByteArray& Data);   // D9 channel, 29 bytes
bool ReadZvmPwmParams(QByteArray& Data);    // DA channel -> 17 + check
bool WriteZvmPwmParams(QByteArray& Data);   // DB channel, 17 bytes
bool ReadZvmChannelMask(QByteArray& Reply);                  // DC -> 3 + check
bool WriteZvmChannelMask(bool WriteFlag, QByteArray& Data);  // DD sel, 3 bytes
bool ReadPropoReference(bool StoredFlag, QByteArray& Reply);                 // DF sel -> 4 + check
bool WritePropoReference(bool WriteFlag, bool StoredFlag, QByteArray& Data); // E0 sel, 4 bytes
bool ReadSensorTriggers(bool StoredFlag, QByteArray& Reply);  // E1 sel -> 18 + check
bool WriteSensorTriggers(bool StoredFlag, QByteArray& Data);  // E2 0x01|stored, 18 bytes
bool ReadAdMixing(bool StoredFlag, uint8_t Input, QByteArray& Reply);  // E3 sel, input -> 24 + check
bool WriteAdMixing(bool WriteFlag, bool StoredFlag, uint8_t Input, QByteArray& Data);  // E4
bool ReadAdReference(bool StoredFlag, QByteArray& Reply);                  // E5 sel -> 6 + check
bool WriteAdReference(bool WriteFlag, bool StoredFlag, QByteArray& Data);  // E6 sel, 6 bytes
bool SetAdReferenceLive(uint8_t Input, int Value);           // E7 00 input value (live, true)
bool ReadSerialServoMask(QByteArray& Reply);                 // E9 -> 3 + check
bool WriteSerialServoMask(bool WriteFlag, QByteArray& Data); // EA sel, 3 bytes
bool ReadAlarmSetting(QByteArray& Reply);                    // EB -> 3 + check
bool WriteAlarmSetting(bool WriteFlag, QByteArray& Data);    // EC sel, 3 bytes
bool ReadStartMotions(QByteArray& Reply);                    // EE -> 2 + check
bool WriteStartMotions(bool WriteFlag, QByteArray& Data);    // EF sel, 2 bytes

} // namespace cmd
