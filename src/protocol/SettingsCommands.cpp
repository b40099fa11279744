// Board settings commands.
#include "protocol/SettingsCommands.h"

#include "protocol/Cmd.h"
#include "protocol/MotionCommands.h"

#include "serial/CommX.h"

namespace cmd {

namespace {

void setReceiveTimeOut(int ms)
{
    // When no port object is set in the hooks, the time-out change is skipped and the command
    // still runs.
    if (TCommX* p = hooks().CommX1) p->SetTimeOutReceive(ms);
}

// The serial-servo parameter commands wait 500 ms for the board; the usual
// time-out (and, for the single-attempt read, the retry count) come back on
// every way out.
class ZvmSettings {
public:
    explicit ZvmSettings(bool singleAttempt) : singleAttempt_(singleAttempt)
    {
        // The time-out is switched before any request is built, so the whole exchange, retries
        // included, waits ZvmTimeOut.
        setReceiveTimeOut(ZvmTimeOut);
    }
    ~ZvmSettings()
    {
        // Only single-attempt reads lower RetryCount, so only they put it back. This runs before
        // the port call, so a throwing port cannot skip it.
        if (singleAttempt_) RetryCount = DefaultRetryCount;
        // An exception leaving a destructor would end the program, so a refusal from the port is
        // swallowed here.
        try {
            setReceiveTimeOut(BoardTimeOut);
        } catch (...) {
            // The port refused the setting; the next opening sets it again.
        }
    }
    // Copying is deleted so that exactly one object restores the settings, exactly once.
    ZvmSettings(const ZvmSettings&) = delete;
    ZvmSettings& operator=(const ZvmSettings&) = delete;

private:
    bool singleAttempt_;
};

bool zvmRead(int opcode, QByteArray& Data, int dataLen, bool singleAttempt)
{
    // Started inside another command's wait: fail before touching the
    // settings that command runs with.
    if (Data.size() != 1 || TransactBusy()) return false;
    // The guard is built only after the checks pass, so a refused call never changes the time-out.
    // Its destructor runs on every return and on an exception from RunRead.
    ZvmSettings settings(singleAttempt);
    // RetryCount is lowered after the guard exists, so the guard's destructor restores it to
    // DefaultRetryCount.
    if (singleAttempt) RetryCount = 1;
    // Channel 4 for the serial-servo read becomes D8 04, expecting 29 bytes plus the check byte.
    Data.prepend(char(opcode));
    return RunRead(Data, dataLen);
}

bool zvmWrite(int opcode, QByteArray& Data, int blockLen)
{
    // Data is the channel byte plus the block: 30 bytes for D9 (sent as 31) and 18 for DB (sent as
    // 19).
    if (Data.size() != 1 + blockLen || TransactBusy()) return false;
    // Writes never make a single attempt, so RetryCount is left as it is.
    ZvmSettings settings(false);
    Data.prepend(char(opcode));
    return RunWrite(Data);
}

} // namespace

bool ReadZvmSioParams(QByteArray& Data) { return zvmRead(0xD8, Data, ZvmSioParamsLen, false); }

bool WriteZvmSioParams(QByteArray& Data) { return zvmWrite(0xD9, Data, ZvmSioParamsLen); }

// This is the only command here that reads with a single attempt.
bool ReadZvmPwmParams(QByteArray& Data) { return zvmRead(0xDA, Data, ZvmPwmParamsLen, true); }

bool WriteZvmPwmParams(QByteArray& Data) { return zvmWrite(0xDB, Data, ZvmPwmParamsLen); }

bool ReadZvmChannelMask(QByteArray& Reply) { return ReadInto(Reply, Opcode(0xDC), TChannelMask::Size); }

bool WriteZvmChannelMask(bool WriteFlag, QByteArray& Data)
{
    return WritePayload(Opcode(0xDD, SelectorByte(WriteFlag, false)), Data, TChannelMask::Size);
}

bool ReadPropoReference(bool StoredFlag, QByteArray& Reply)
{
    return ReadInto(Reply, Opcode(0xDF, SelectorByte(false, StoredFlag)), PropoReferenceLen);
}

bool WritePropoReference(bool WriteFlag, bool StoredFlag, QByteArray& Data)
{
    return WritePayload(Opcode(0xE0, SelectorByte(WriteFlag, StoredFlag)), Data, PropoReferenceLen);
}

bool ReadSensorTriggers(bool StoredFlag, QByteArray& Reply)
{
    return ReadInto(Reply, Opcode(0xE1, SelectorByte(false, StoredFlag)), SensorTriggersLen);
}

bool WriteSensorTriggers(bool StoredFlag, QByteArray& Data)
{
    // There is no WriteFlag parameter, so the selector always has its write bit set.
    return WritePayload(Opcode(0xE2, SelectorByte(true, StoredFlag)), Data, SensorTriggersLen);
}

bool ReadAdMixing(bool StoredFlag, uint8_t Input, QByteArray& Reply)
{
    // The analog input number follows the selector. The reply holds one mixing byte per channel,
    // 24 in all, plus the check byte.
    QByteArray r = Opcode(0xE3, SelectorByte(false, StoredFlag));
    r.append(char(Input));
    return ReadInto(Reply, r, AdMixingLen);
}

bool WriteAdMixing(bool WriteFlag, bool StoredFlag, uint8_t Input, QByteArray& Data)
{
    QByteArray h = Opcode(0xE4, SelectorByte(WriteFlag, StoredFlag));
    h.append(char(Input));
    return WritePayload(h, Data, AdMixingLen);
}

bool ReadAdReference(bool StoredFlag, QByteArray& Reply)
{
    return ReadInto(Reply, Opcode(0xE5, SelectorByte(false, StoredFlag)), AdReferenceLen);
}

bool WriteAdReference(bool WriteFlag, bool StoredFlag, QByteArray& Data)
{
    return WritePayload(Opcode(0xE6, SelectorByte(WriteFlag, StoredFlag)), Data, AdReferenceLen);
}

bool SetAdReferenceLive(uint8_t Input, int Value)
{
    QByteArray r = Opcode(0xE7, 0x00);
    r.append(char(Input));
    AppendWord(r, Value);
    RunLive(r);
    // This always returns true; the result of RunLive is not looked at.
    return true;
}

bool ReadSerialServoMask(QByteArray& Reply) { return ReadInto(Reply, Opcode(0xE9), TChannelMask::Size); }

bool WriteSerialServoMask(bool WriteFlag, QByteArray& Data)
{
    return WritePayload(Opcode(0xEA, SelectorByte(WriteFlag, false)), Data, TChannelMask::Size);
}

bool ReadAlarmSetting(QByteArray& Reply) { return ReadInto(Reply, Opcode(0xEB), AlarmSettingLen); }

bool WriteAlarmSetting(bool WriteFlag, QByteArray& Data)
{
    return WritePayload(Opcode(0xEC, SelectorByte(WriteFlag, false)), Data, AlarmSettingLen);
}

bool ReadStartMotions(QByteArray& Reply) { return ReadInto(Reply, Opcode(0xEE), StartMotionsLen); }

bool WriteStartMotions(bool WriteFlag, QByteArray& Data)
{
    return WritePayload(Opcode(0xEF, SelectorByte(WriteFlag, false)), Data, StartMotionsLen);
}

} // namespace cmd

