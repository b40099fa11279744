// Motion, pose and playback commands.
#include "protocol/MotionCommands.h"

#include "protocol/Cmd.h"

namespace cmd {

// WritePayload checks the length before it changes Data, so a call with the wrong length leaves
// the caller's bytes as they were. Example: WriteHomePosition passes a two-byte head (0xD3,
// selector) and needs 48 payload bytes, so 50 bytes go to RunWrite.
bool WritePayload(QByteArray Head, QByteArray& Data, int PayloadLen)
{
    if (Data.size() != PayloadLen) return false;
    Data.prepend(Head);
    return RunWrite(Data);
}

bool ReadSpeedTable(QByteArray& Reply) { return ReadInto(Reply, Opcode(0xCE), ChannelTableLen); }

bool ReadStretchTable(QByteArray& Reply) { return ReadInto(Reply, Opcode(0xCF), ChannelTableLen); }

bool ReadPortName(QByteArray& Data)
{
    // Data is the request itself and must be exactly the channel byte. Channel 3 becomes D0 03,
    // and RunRead then expects 32 name bytes plus the check byte.
    if (Data.size() != 1) return false;
    Data.prepend(char(0xD0));
    return RunRead(Data, ChannelNameLen);
}

bool WritePortName(bool WriteFlag, QByteArray& Data)
{
    // The channel byte stays at the front of Data, hence 1 + ChannelNameLen. A 33-byte Data goes
    // out as 35 bytes once the opcode and selector are in front.
    return WritePayload(Opcode(0xD1, SelectorByte(WriteFlag, false)), Data, 1 + ChannelNameLen);
}

bool ReadHomePosition(QByteArray& Reply) { return ReadInto(Reply, Opcode(0xD2), TChannelValues::Size); }

bool WriteHomePosition(bool WriteFlag, QByteArray& Data)
{
    return WritePayload(Opcode(0xD3, SelectorByte(WriteFlag, false)), Data, TChannelValues::Size);
}

bool SendLowSpeedSerial(bool WriteFlag, QByteArray& Data)
{
    return WritePayload(Opcode(0xDE, SelectorByte(WriteFlag, false)), Data, LowSpeedSerialLen);
}

bool ReadControlInput(QByteArray& Reply) { return ReadInto(Reply, Opcode(0xED), ControlInputLen); }

bool ReadServoPositions(QByteArray& Reply) { return ReadInto(Reply, Opcode(0xF0), TChannelValues::Size); }

bool StopMotion(bool WriteFlag, QByteArray& Data)
{
    return WritePayload(Opcode(0xF3, SelectorByte(WriteFlag, false)), Data, StopPatternLen);
}

bool PlayMotion(bool Bit0Flag, bool Bit2Flag, uint8_t Slot)
{
    // The flag byte is built here rather than through SelectorByte, from bit 0 and bit 2. With
    // both flags true it is 0x05, and the whole request is F4 05 slot.
    QByteArray r = Opcode(0xF4, uint8_t((Bit0Flag ? 0x01 : 0) | (Bit2Flag ? 0x04 : 0)));
    r.append(char(Slot));
    return RunWrite(r);
}

bool ReadScenarioItem(uint8_t Scenario, uint8_t Entry, QByteArray& Reply)
{
    QByteArray r = Opcode(0xF7, Scenario);
    r.append(char(Entry));
    // The reply carries one data byte, the motion number of that scenario entry, followed by the
    // check byte.
    return ReadInto(Reply, r, 1);
}

bool WriteScenarioItem(bool WriteFlag, uint8_t Scenario, uint8_t Entry, uint8_t Motion)
{
    QByteArray r = Opcode(0xF8, SelectorByte(WriteFlag, false));
    r.append(char(Scenario));
    r.append(char(Entry));
    r.append(char(Motion));
    return RunWrite(r);
}

bool ReadTrim(bool StoredFlag, QByteArray& Reply)
{
    return ReadInto(Reply, Opcode(0xF9, SelectorByte(false, StoredFlag)), TChannelValues::Size);
}

bool WriteTrim(bool WriteFlag, bool StoredFlag, QByteArray& Data)
{
    return WritePayload(Opcode(0xFA, SelectorByte(WriteFlag, StoredFlag)), Data, TChannelValues::Size);
}

void SetTrimLive(uint8_t Channel, int Value)
{
    QByteArray r = Opcode(0xFB, 0x00);
    r.append(char(Channel));
    // AppendWord puts the high byte first. Value 0x0123 on channel 2 gives FB 00 02 01 23.
    AppendWord(r, Value);
    RunLive(r);
}

bool ReadMotionLine(bool StoredFlag, uint8_t Slot, uint8_t Line, QByteArray& Reply)
{
    // A read's selector only ever carries the stored flag; the write bit is always clear here.
    QByteArray r = Opcode(0xFC, SelectorByte(false, StoredFlag));
    r.append(char(Slot));
    r.append(char(Line));
    return ReadInto(Reply, r, MotionLineLen);
}

bool WriteMotionLine(bool WriteFlag, bool StoredFlag, uint8_t Slot, uint8_t Line, QByteArray Data)
{
    // Data is taken by value, so the caller's line is never overwritten by the reply. The head is
    // four bytes (FD, selector, slot, line), and 49 payload bytes make a 53-byte request.
    QByteArray h = Opcode(0xFD, SelectorByte(WriteFlag, StoredFlag));
    h.append(char(Slot));
    h.append(char(Line));
    return WritePayload(h, Data, MotionLineLen);
}

bool SetServoLive(uint8_t Channel, uint8_t Mode, int Value)
{
    QByteArray r = Opcode(0xFE, 0x00);
    r.append(char(Channel));
    r.append(char(Mode));
    AppendWord(r, Value);
    RunLive(r);
    // The result is true whatever RunLive does, so callers cannot use it to detect a failed live
    // update.
    return true;
}

} // namespace cmd
