// The board's command table and what each command does to the board state.
#include "BoardImpl.h"

#include <algorithm>
#include <cstring>

namespace boardsim {

namespace {

using K = CommandKind;
using S = SelectorRule;

// opcode, name, kind, request length (opcode .. check byte), reply length, selector
const std::vector<CommandSpec> kTable = {
    {{0xCE, "ReadSpeedTable", K::Read, 2, 25}, S::None},
    {{0xCF, "ReadStretchTable", K::Read, 2, 25}, S::None},
    {{0xD0, "ReadPortName", K::Read, 3, 33}, S::None},
    {{0xD1, "WritePortName", K::Write, 36, 1}, S::WriteOnce},
    {{0xD2, "ReadHomePosition", K::Read, 2, 49}, S::None},
    {{0xD3, "WriteHomePosition", K::Write, 51, 1}, S::WriteOnce},
    {{0xD8, "ReadZvmSioParams", K::Read, 3, 30}, S::None},
    {{0xD9, "WriteZvmSioParams", K::Write, 32, 1}, S::None},
    {{0xDA, "ReadZvmPwmParams", K::Read, 3, 18}, S::None},
    {{0xDB, "WriteZvmPwmParams", K::Write, 20, 1}, S::None},
    {{0xDC, "ReadZvmChannelMask", K::Read, 2, 4}, S::None},
    {{0xDD, "WriteZvmChannelMask", K::Write, 6, 1}, S::WriteOnce},
    {{0xDE, "SendLowSpeedSerial", K::Write, 10, 1}, S::WriteOnce},
    {{0xDF, "ReadPropoReference", K::Read, 3, 5}, S::ReadCopy},
    {{0xE0, "WritePropoReference", K::Write, 7, 1}, S::WriteCopy},
    {{0xE1, "ReadSensorTriggers", K::Read, 3, 19}, S::ReadCopy},
    {{0xE2, "WriteSensorTriggers", K::Write, 21, 1}, S::WriteCopy},
    {{0xE3, "ReadAdMixing", K::Read, 4, 25}, S::ReadCopy},
    {{0xE4, "WriteAdMixing", K::Write, 28, 1}, S::WriteCopy},
    {{0xE5, "ReadAdReference", K::Read, 3, 7}, S::ReadCopy},
    {{0xE6, "WriteAdReference", K::Write, 9, 1}, S::WriteCopy},
    {{0xE7, "SetAdReferenceLive", K::Live, 6, 0}, S::Zero},
    {{0xE9, "ReadSerialServoMask", K::Read, 2, 4}, S::None},
    {{0xEA, "WriteSerialServoMask", K::Write, 6, 1}, S::WriteOnce},
    {{0xEB, "ReadAlarmSetting", K::Read, 2, 4}, S::None},
    {{0xEC, "WriteAlarmSetting", K::Write, 6, 1}, S::WriteOnce},
    {{0xED, "ReadControlInput", K::Read, 2, 8}, S::None},
    {{0xEE, "ReadStartMotions", K::Read, 2, 3}, S::None},
    {{0xEF, "WriteStartMotions", K::Write, 5, 1}, S::WriteOnce},
    {{0xF0, "ReadServoPositions", K::Read, 2, 49}, S::None},
    {{0xF1, "ReadSystemWord", K::Read, 3, 3}, S::ReadCopy},
    {{0xF2, "WriteSystemWord", K::Write, 5, 1}, S::WriteCopy},
    {{0xF3, "StopMotion", K::Write, 6, 1}, S::WriteOnce},
    {{0xF4, "PlayMotion", K::Write, 4, 1}, S::None},
    {{0xF5, "ReadSlotHeader", K::Read, 3, 43}, S::None},
    {{0xF6, "WriteSlotHeader", K::Write, 46, 1}, S::WriteOnce},
    {{0xF7, "ReadScenarioItem", K::Read, 4, 2}, S::None},
    {{0xF8, "WriteScenarioItem", K::Write, 6, 1}, S::WriteOnce},
    {{0xF9, "ReadTrim", K::Read, 3, 49}, S::ReadCopy},
    {{0xFA, "WriteTrim", K::Write, 51, 1}, S::WriteCopy},
    {{0xFB, "SetTrimLive", K::Live, 6, 0}, S::Zero},
    {{0xFC, "ReadMotionLine", K::Read, 5, 50}, S::ReadCopy},
    {{0xFD, "WriteMotionLine", K::Write, 54, 1}, S::WriteCopy},
    {{0xFE, "SetServoLive", K::Live, 7, 0}, S::Zero},
    {{0xFF, "ReadBoardInfo", K::Read, 2, 65}, S::None},
};

// Two bytes per channel, high byte first, for kChannels channels; for example 16384 (0x4000) gives
// the pair 0x40, 0x00 repeated.
Bytes values48(std::uint16_t v)
{
    Bytes b;
    for (int i = 0; i < kChannels; ++i) {
        b.push_back(static_cast<std::uint8_t>(v >> 8));
        b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    }
    return b;
}

// The check byte is computed over the data and appended, so a reply is one byte longer than its
// record. ReadSpeedTable's 24-byte record gives the 25 bytes its table row declares.
Outcome answer(Bytes data)
{
    data.push_back(BoardSim::checkByte(data));
    return {Outcome::Answer, std::move(data), {}};
}

// Write commands answer with the one ack byte (reply length 1 in the table). Live commands answer
// with nothing (reply length 0).
Outcome ack() { return {Outcome::Answer, Bytes{kAckByte}, {}}; }
Outcome live() { return {Outcome::Answer, Bytes{}, {}}; }
// Reject and Ignore carry no reply bytes, only text for the caller to report.
Outcome reject(std::string text) { return {Outcome::Reject, {}, std::move(text)}; }
Outcome ignore(std::string text) { return {Outcome::Ignore, {}, std::move(text)}; }

// The payload of a request: bytes [from, size - 1) (the check byte excluded).
Bytes payload(const Bytes& req, std::size_t from)
{
    // This needs req.size() >= from + 1. For example, WriteHomePosition's 51-byte request with
    // from = 2 yields bytes 2..49, the 48 bytes of the record.
    return Bytes(req.begin() + static_cast<long>(from), req.end() - 1);
}

// Builds text such as "channel 30 out of range".
std::string outOfRange(const char* what, int v)
{
    return std::string(what) + " " + std::to_string(v) + " out of range";
}

// Bit 1 of the selector byte picks the copy: 0x00 or 0x01 give 0 (working), and 0x02 or 0x03 give
// 1 (stored), as SelectorRule lists.
int copyOf(const Bytes& req) { return (req[1] & 0x02) ? 1 : 0; }

// Copy defaults to 0, the only copy of a record kept once.
Outcome readRecord(BoardState& s, Record r, int copy = 0) { return answer(s.records[static_cast<int>(r)][copy]); }

// The whole record is replaced, and its size becomes the payload's. It therefore equals recordSize
// only as far as the request length does.
Outcome writeRecord(BoardState& s, Record r, const Bytes& req, std::size_t from, int copy = 0)
{
    s.records[static_cast<int>(r)][copy] = payload(req, from);
    return ack();
}

// Lines of the motion starting at `slot`: line i lies in slot + i / 30.
Outcome lineIndex(int slot, int line, std::size_t& index)
{
    if (slot >= kMotionSlots) return reject(outOfRange("motion slot", slot));
    const int flat = slot * kLinesPerSlot + line;
    if (flat >= kMotionSlots * kLinesPerSlot)
        return reject("line " + std::to_string(line) + " of slot " + std::to_string(slot) + " lies past the motion slots");
    index = static_cast<std::size_t>(flat);
    // An empty Outcome has kind Answer. The caller checks only for Reject, so this means success.
    return {};
}

// The mode is read from the working copy (index 0) only.
bool zvmMode(const BoardState& s) { return (s.systemWord[0] & kSwZvmMode) != 0; }

} // namespace

const std::vector<CommandSpec>& commandTable() { return kTable; }

// This is a linear search of the table. An opcode not listed, such as 0xD4, gives nullptr.
const CommandSpec* findCommand(std::uint8_t opcode)
{
    for (const auto& c : kTable)
        if (c.info.opcode == opcode) return &c;
    return nullptr;
}

std::optional<CommandInfo> commandInfo(std::uint8_t opcode)
{
    if (const CommandSpec* c = findCommand(opcode)) return c->info;
    return std::nullopt;
}

// The entries come out in table order, not sorted by opcode.
std::vector<CommandInfo> allCommands()
{
    std::vector<CommandInfo> out;
    for (const auto& c : kTable) out.push_back(c.info);
    return out;
}

// These records keep a working and a stored copy; every other record uses copy 0 only, which
// copyIndex relies on.
bool hasTwoCopies(Record r)
{
    switch (r) {
    case Record::Trim:
    case Record::PropoReference:
    case Record::SensorTriggers:
    case Record::AdReference:
        return true;
    default:
        return false;
    }
}

// Sizes match the table's reply lengths minus the check byte, for example 24 for the 25-byte
// speed-table reply. The final return 0 covers values outside the enum.
std::size_t recordSize(Record r)
{
    switch (r) {
    case Record::SpeedTable:
    case Record::StretchTable:
        return 24;
    case Record::HomePosition:
    case Record::ServoPositions:
    case Record::Trim:
        return 48;
    case Record::ZvmChannelMask:
    case Record::SerialServoMask:
    case Record::AlarmSetting:
    case Record::StopPattern:
        return 3;
    case Record::PropoReference:
        return 4;
    case Record::SensorTriggers:
        return 18;
    case Record::AdReference:
        return 6;
    case Record::StartMotions:
        return 2;
    case Record::BoardInfo:
        return 64;
    case Record::LowSpeedSerial:
        return 7;
    }
    return 0;
}

BoardState::BoardState()
{
    // Headers are zeroed first, so any bytes past the cleared header's length stay 0. The copy
    // assumes clearedHeader is no longer than kHeaderSize.
    headers.fill({});
    for (auto& h : headers) {
        const Bytes c = BoardSim::clearedHeader();
        std::copy(c.begin(), c.end(), h.begin());
    }
    // Both copies hold every line of every motion slot, indexed slot * 30 + row.
    for (auto& copy : lines) copy.assign(kMotionSlots * kLinesPerSlot, Line{});
    for (auto& sc : scenarios) sc.fill(0xFF);
    // Each copy of each record starts zeroed at its recordSize, including the unused stored copy
    // of records kept once.
    for (int r = 0; r < kRecordCount; ++r)
        for (auto& c : records[r]) c.assign(recordSize(static_cast<Record>(r)), 0);
    // These three 48-byte records start with every channel at 16384 rather than 0.
    for (Record r : {Record::HomePosition, Record::ServoPositions, Record::Trim})
        for (auto& c : records[static_cast<int>(r)]) c = values48(16384);
    const char* info = "QVD BOARD SIM   FIRMWARE 1.00   SERIAL 00000001 24 CHANNELS     ";
    // Exactly 64 bytes are read, recordSize(BoardInfo), so ReadBoardInfo's 65-byte reply is this
    // text plus the check byte.
    records[static_cast<int>(Record::BoardInfo)][0].assign(info, info + 64);
    records[static_cast<int>(Record::StopPattern)][0].assign(3, 0xFF);
    // Sizes match their replies minus the check byte: names 32 (reply 33), mixing 24 (reply 25),
    // sio 29 (reply 30), pwm 17 (reply 18).
    for (auto& n : names) n.assign(32, 0);
    for (auto& copy : mixing)
        for (auto& in : copy) in.assign(24, 0);
    for (auto& b : sio) b.assign(29, 0);
    for (auto& b : pwm) b.assign(17, 0);
}

Outcome execute(BoardState& s, const CommandSpec& spec, const Bytes& req)
{
    // Each parameter is read only if the request still has the check byte after it, otherwise it
    // is 0. The 2-byte ReadSpeedTable therefore gets p1 = p2 = p3 = 0. Values are bytes, 0..255,
    // so handlers check only upper bounds.
    const int p1 = req.size() > 2 ? req[1] : 0;
    const int p2 = req.size() > 3 ? req[2] : 0;
    const int p3 = req.size() > 4 ? req[3] : 0;
    switch (spec.info.opcode) {
    case 0xCE: return readRecord(s, Record::SpeedTable);
    case 0xCF: return readRecord(s, Record::StretchTable);
    // Reads take the channel in byte 1; writes take it in byte 2, after their 0x01 selector.
    case 0xD0:
        if (p1 >= kChannels) return reject(outOfRange("channel", p1));
        return answer(s.names[p1]);
    case 0xD1:
        if (p2 >= kChannels) return reject(outOfRange("channel", p2));
        s.names[p2] = payload(req, 3);
        return ack();
    case 0xD2: return readRecord(s, Record::HomePosition);
    case 0xD3: return writeRecord(s, Record::HomePosition, req, 2);
    case 0xD8:
    case 0xDA:
    case 0xD9:
    case 0xDB: {
        // Outside the mode bit these get no reply at all. The opcode picks the block array:
        // 0xD8/0xD9 use sio and 0xDA/0xDB use pwm. A 32-byte write gives a 29-byte payload, the
        // size of one sio block.
        if (!zvmMode(s)) return ignore("serial-servo command outside serial-servo mode: not answered");
        if (p1 >= kChannels) return reject(outOfRange("channel", p1));
        auto& blocks = (spec.info.opcode <= 0xD9) ? s.sio : s.pwm;
        if (spec.info.kind == CommandKind::Read) return answer(blocks[p1]);
        blocks[p1] = payload(req, 2);
        return ack();
    }
    case 0xDC: return readRecord(s, Record::ZvmChannelMask);
    case 0xDD: return writeRecord(s, Record::ZvmChannelMask, req, 2);
    case 0xDE: return writeRecord(s, Record::LowSpeedSerial, req, 2);
    case 0xDF: return readRecord(s, Record::PropoReference, copyOf(req));
    case 0xE0: {
        // The 7-byte request gives a 4-byte payload, one reference per proportional input.
        Bytes ref = payload(req, 2);
        // 0xFF: take the input's present reading as its reference.
        for (std::size_t i = 0; i < ref.size(); ++i)
            if (ref[i] == 0xFF) ref[i] = s.inputs.propo[i];
        s.records[static_cast<int>(Record::PropoReference)][copyOf(req)] = ref;
        return ack();
    }
    case 0xE1: return readRecord(s, Record::SensorTriggers, copyOf(req));
    case 0xE2: return writeRecord(s, Record::SensorTriggers, req, 2, copyOf(req));
    case 0xE3:
        // p2 picks one of the three mixing blocks per copy. The 28-byte write request gives a
        // 24-byte payload from byte 3.
        if (p2 >= 3) return reject(outOfRange("analog input", p2));
        return answer(s.mixing[copyOf(req)][p2]);
    case 0xE4:
        if (p2 >= 3) return reject(outOfRange("analog input", p2));
        s.mixing[copyOf(req)][p2] = payload(req, 3);
        return ack();
    case 0xE5: return readRecord(s, Record::AdReference, copyOf(req));
    case 0xE6: return writeRecord(s, Record::AdReference, req, 2, copyOf(req));
    case 0xE7: {
        if (p2 >= 3) return reject(outOfRange("analog input", p2));
        // The value is byte 3 (high) and byte 4 (low). Only the working copy changes: input 1, for
        // example, writes ref[2] and ref[3].
        std::uint16_t v = static_cast<std::uint16_t>(p3 << 8 | req[4]);
        if (v == 0xFFFF) v = s.inputs.ad[p2]; // take the present reading
        Bytes& ref = s.records[static_cast<int>(Record::AdReference)][0];
        ref[2 * p2] = static_cast<std::uint8_t>(v >> 8);
        ref[2 * p2 + 1] = static_cast<std::uint8_t>(v & 0xFF);
        return live();
    }
    case 0xE9: return readRecord(s, Record::SerialServoMask);
    case 0xEA: return writeRecord(s, Record::SerialServoMask, req, 2);
    case 0xEB: return readRecord(s, Record::AlarmSetting);
    case 0xEC: return writeRecord(s, Record::AlarmSetting, req, 2);
    case 0xED: {
        const Inputs& in = s.inputs;
        // Seven bytes plus the check byte make the table's 8: a 0, the buttons high then low, and
        // four proportional readings.
        return answer({0, static_cast<std::uint8_t>(in.buttons >> 8), static_cast<std::uint8_t>(in.buttons & 0xFF),
                       in.propo[0], in.propo[1], in.propo[2], in.propo[3]});
    }
    case 0xEE: return readRecord(s, Record::StartMotions);
    case 0xEF: return writeRecord(s, Record::StartMotions, req, 2);
    case 0xF0: return readRecord(s, Record::ServoPositions);
    case 0xF1: {
        const std::uint16_t w = s.systemWord[copyOf(req)];
        return answer({static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w & 0xFF)});
    }
    case 0xF2:
        // zvmMode reads copy 0, so only a write to the working word changes how the serial-servo
        // commands are handled.
        s.systemWord[copyOf(req)] = static_cast<std::uint16_t>(p2 << 8 | p3);
        return ack();
    case 0xF3:
        // Clearing playStarted too keeps the board thread from acting on a start that had not yet
        // been taken.
        s.records[static_cast<int>(Record::StopPattern)][0] = payload(req, 2);
        s.play.playing = false;
        s.playStarted = false;
        return ack();
    case 0xF4:
        if (p2 >= kSlots) return reject(outOfRange("slot", p2));
        // Byte 1 holds the flags and byte 2 the slot. The board thread takes playStarted later;
        // nothing plays here.
        s.play.playing = true;
        s.play.slot = static_cast<std::uint8_t>(p2);
        s.play.flags = static_cast<std::uint8_t>(p1);
        s.playStarted = true;
        return ack();
    case 0xF5:
        if (p1 >= kSlots) return reject(outOfRange("slot", p1));
        return answer(Bytes(s.headers[p1].begin(), s.headers[p1].end()));
    case 0xF6: {
        if (p2 >= kSlots) return reject(outOfRange("slot", p2));
        // The 46-byte request gives a 42-byte payload from byte 3, copied over the start of the
        // fixed-size header.
        const Bytes h = payload(req, 3);
        std::copy(h.begin(), h.end(), s.headers[p2].begin());
        return ack();
    }
    case 0xF7:
        // The read takes scenario and entry from bytes 1 and 2; the write takes them from bytes 2
        // and 3, with the value in byte 4.
        if (p1 >= kScenarios) return reject(outOfRange("scenario", p1));
        if (p2 >= kScenarioEntries) return reject(outOfRange("scenario entry", p2));
        return answer({s.scenarios[p1][p2]});
    case 0xF8:
        if (p2 >= kScenarios) return reject(outOfRange("scenario", p2));
        if (p3 >= kScenarioEntries) return reject(outOfRange("scenario entry", p3));
        s.scenarios[p2][p3] = req[4];
        return ack();
    case 0xF9: return readRecord(s, Record::Trim, copyOf(req));
    case 0xFA: return writeRecord(s, Record::Trim, req, 2, copyOf(req));
    case 0xFB: {
        // Like 0xE7, this changes only the working copy: channel p2 gets byte 3 high and byte 4
        // low.
        if (p2 >= kChannels) return reject(outOfRange("channel", p2));
        Bytes& trim = s.records[static_cast<int>(Record::Trim)][0];
        trim[2 * p2] = static_cast<std::uint8_t>(p3);
        trim[2 * p2 + 1] = req[4];
        return live();
    }
    case 0xFC:
    case 0xFD: {
        std::size_t index = 0;
        // Both opcodes share the bounds check and the copy chosen by the selector. A read answers
        // 49 line bytes plus the check byte; a write's 54-byte request yields a 49-byte payload
        // from byte 4.
        Outcome bad = lineIndex(p2, p3, index);
        if (bad.kind == Outcome::Reject) return bad;
        Line& line = s.lines[copyOf(req)][index];
        if (spec.info.opcode == 0xFC) return answer(Bytes(line.begin(), line.end()));
        const Bytes data = payload(req, 4);
        std::copy(data.begin(), data.end(), line.begin());
        return ack();
    }
    case 0xFE: {
        if (p2 >= kChannels) return reject(outOfRange("channel", p2));
        LiveServo& l = s.live[p2];
        // The count grows on each command, even with an unchanged value, so repeated commands stay
        // visible.
        ++l.count;
        l.mode = static_cast<std::uint8_t>(p3);
        l.value = static_cast<std::uint16_t>(req[4] << 8 | req[5]);
        return live();
    }
    case 0xFF: return readRecord(s, Record::BoardInfo);
    }
    // Reached only by a table entry whose opcode has no case above.
    return reject("no handler");
}

} // namespace boardsim
