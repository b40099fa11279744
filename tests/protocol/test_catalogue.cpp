// The command catalogue against the simulator: one table of cases, each the
// routine call, the request frame the board must receive (empty: no exchange
// at all), what the routine hands back and its result.
#include "CaseName.h"
#include "ProtocolFixture.h"
#include "TestBytes.h"

#include "protocol/Cmd.h"
#include "protocol/MotionCommands.h"
#include "protocol/SettingsCommands.h"
#include "protocol/SlotHeaders.h"
#include "protocol/SystemWord.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace cmd;
using boardsim::BoardSim;
using boardsim::Copy;
using boardsim::Fault;
using boardsim::LogKind;
using boardsim::Record;
using namespace std::chrono_literals;

namespace {

// Turns simulator byte vectors into QByteArray so they compare with the routines' output.
QByteArray Q(const boardsim::Bytes& b) { return ProtocolFixture::toQ(b); }


// Request bytes given in hex, then a payload, then the check byte.
QByteArray frame(const char* head, const QByteArray& payload = {})
{
    // The hand-written frames in the table end in the low byte of the sum of the bytes before
    // them, e.g. f1 02 ends in f3 and f3 01 ff ff ff ends in f1.
    return ProtocolFixture::withCheck(hex(head) + payload);
}

QByteArray withCheck(const QByteArray& data) { return ProtocolFixture::withCheck(data); }

// n bytes counting up from first.
QByteArray pattern(int n, int first)
{
    QByteArray b(n, '\0');
    // Masked with 0x7F, so the count wraps from 0x7F back to 0. pattern(49, 0x01) runs 01 to 31.
    for (int i = 0; i < n; ++i) b[i] = char((first + i) & 0x7F);
    return b;
}

using Call = std::function<bool(QByteArray& out)>;
using SimCheck = std::function<QByteArray(BoardSim&)>;

struct Case {
    const char* name;
    // out works both ways: some rows put the bytes to send into it before the call, and reads
    // leave the reply in it.
    Call call;
    QByteArray request;       // as the board receives it; empty: nothing sent
    bool result;
    SimCheck reply = nullptr;  // what `out` holds afterwards (default: the reply as sent)
    std::function<bool(BoardSim&)> effect = nullptr;  // the board's state afterwards
    // Prepares the simulator before the call, e.g. a port name or stored system word for a read to
    // hand back.
    std::function<void(BoardSim&)> setup = nullptr;
};

// Routines with no byte-string parameter to hand the reply back in.
bool noByteString(uint8_t opcode) { return opcode == 0xF2 || opcode == 0xF4 || opcode == 0xF8; }

// The setup of the ZvmSio and ZvmPwm rows, so those exchanges run with this working system word in
// the simulator.
void zvmMode(BoardSim& s) { s.setSystemWord(Copy::Working, 0x4000); }

// 32 bytes: a ten-character name and 22 NULs. The 31-byte name row below is refused before
// sending.
const QByteArray kName = QByteArray("SHOULDER-R") + QByteArray(22, '\0');
const QByteArray kPay48 = pattern(48, 0x10);
// kLine is 49 bytes, the accepted motion-line length; 50 is refused. kHeader is 42 bytes, the slot
// header; 41 is refused.
const QByteArray kLine = pattern(49, 0x01);
const QByteArray kHeader = pattern(42, 0x20);

// The fields are positional: name, call, request, result, then reply, effect and setup. A row
// needing only setup passes nullptr for reply and effect. Masked values are visible here, e.g.
// SetServoLive with 0x12345 must send only 23 45.
std::vector<Case> catalogue()
{
    return {
        // ---- reads
        {"ReadSpeedTable", [](QByteArray& o) { return ReadSpeedTable(o); }, hex("cece"), true,
         [](BoardSim& s) { return withCheck(Q(s.record(Record::SpeedTable))); }},
        {"ReadStretchTable", [](QByteArray& o) { return ReadStretchTable(o); }, hex("cfcf"), true,
         [](BoardSim& s) { return withCheck(Q(s.record(Record::StretchTable))); }},
        {"ReadPortName", [](QByteArray& o) { o = hex("05"); return ReadPortName(o); }, hex("d005d5"), true,
         [](BoardSim& s) { return withCheck(Q(s.portName(5))); }, nullptr,
         [](BoardSim& s) { s.setPortName(5, "ARM"); }},
        {"ReadHomePosition", [](QByteArray& o) { return ReadHomePosition(o); }, hex("d2d2"), true,
         [](BoardSim& s) { return withCheck(Q(s.record(Record::HomePosition))); }},
        {"ReadControlInput", [](QByteArray& o) { return ReadControlInput(o); }, hex("eded"), true},
        {"ReadServoPositions", [](QByteArray& o) { return ReadServoPositions(o); }, hex("f0f0"), true,
         [](BoardSim& s) { return withCheck(Q(s.record(Record::ServoPositions))); }},
        {"ReadScenarioItem", [](QByteArray& o) { return ReadScenarioItem(0, 3, o); }, hex("f70003fa"), true,
         [](BoardSim&) { return withCheck(hex("11")); }, nullptr,
         [](BoardSim& s) { s.setScenarioEntry(0, 3, 0x11); }},
        {"ReadTrim stored", [](QByteArray& o) { return ReadTrim(true, o); }, hex("f902fb"), true,
         [](BoardSim& s) { return withCheck(Q(s.record(Record::Trim, Copy::Stored))); }},
        {"ReadMotionLine live pose", [](QByteArray& o) { return ReadMotionLine(false, 0, 0, o); },
         hex("fc000000fc"), true, [](BoardSim& s) { return withCheck(Q(s.motionLine(Copy::Working, 0, 0))); }},
        {"ReadMotionLine stored", [](QByteArray& o) { return ReadMotionLine(true, 2, 31, o); },
         frame("fc02021f"), true, [](BoardSim& s) { return withCheck(Q(s.motionLine(Copy::Stored, 2, 31))); }},
        {"ReadSystemWord stored",
         [](QByteArray& o) {
             uint16_t w = 0;
             const bool ok = ReadSystemWord(true, w);
             // The word comes back as lowercase hex text without leading zeros, so the stored
             // 0x00A5 compares as "a5".
             o = QByteArray::number(w, 16);
             return ok;
         },
         hex("f102f3"), true, [](BoardSim&) { return QByteArray("a5"); }, nullptr,
         [](BoardSim& s) { s.setSystemWord(Copy::Stored, 0x00A5); }},
        {"ReadSlotHeader", [](QByteArray& o) { return ReadSlotHeader(5, o); }, hex("f505fa"), true,
         [](BoardSim& s) { return withCheck(Q(s.slotHeader(5))); }},
        {"ReadBoardInfo", [](QByteArray& o) { return ReadBoardInfo(o); }, hex("ffff"), true,
         [](BoardSim& s) { return Q(s.record(Record::BoardInfo)); }},
        {"ReadZvmSioParams", [](QByteArray& o) { o = hex("05"); return ReadZvmSioParams(o); }, hex("d805dd"),
         true, [](BoardSim& s) { return withCheck(Q(s.zvmSioParams(5))); }, nullptr, zvmMode},
        {"ReadZvmPwmParams", [](QByteArray& o) { o = hex("05"); return ReadZvmPwmParams(o); }, hex("da05df"),
         true, [](BoardSim& s) { return withCheck(Q(s.zvmPwmParams(5))); }, nullptr, zvmMode},
        {"ReadZvmChannelMask", [](QByteArray& o) { return ReadZvmChannelMask(o); }, hex("dcdc"), true,
         [](BoardSim& s) { return withCheck(Q(s.record(Record::ZvmChannelMask))); }},
        {"ReadPropoReference stored", [](QByteArray& o) { return ReadPropoReference(true, o); }, hex("df02e1"),
         true, [](BoardSim& s) { return withCheck(Q(s.record(Record::PropoReference, Copy::Stored))); }},
        {"ReadSensorTriggers working", [](QByteArray& o) { return ReadSensorTriggers(false, o); },
         hex("e100e1"), true,
         [](BoardSim& s) { return withCheck(Q(s.record(Record::SensorTriggers, Copy::Working))); }},
        {"ReadAdMixing", [](QByteArray& o) { return ReadAdMixing(true, 2, o); }, hex("e30202e7"), true,
         [](BoardSim& s) { return withCheck(Q(s.adMixing(Copy::Stored, 2))); }},
        {"ReadAdReference", [](QByteArray& o) { return ReadAdReference(true, o); }, hex("e502e7"), true,
         [](BoardSim& s) { return withCheck(Q(s.record(Record::AdReference, Copy::Stored))); }},
        {"ReadSerialServoMask", [](QByteArray& o) { return ReadSerialServoMask(o); }, hex("e9e9"), true,
         [](BoardSim& s) { return withCheck(Q(s.record(Record::SerialServoMask))); }},
        {"ReadAlarmSetting", [](QByteArray& o) { return ReadAlarmSetting(o); }, hex("ebeb"), true,
         [](BoardSim& s) { return withCheck(Q(s.record(Record::AlarmSetting))); }},
        {"ReadStartMotions", [](QByteArray& o) { return ReadStartMotions(o); }, hex("eeee"), true,
         [](BoardSim& s) { return withCheck(Q(s.record(Record::StartMotions))); }},

        // ---- writes: the reply is the single byte 06
        {"WritePortName", [](QByteArray& o) { o = hex("05") + kName; return WritePortName(true, o); },
         frame("d10105", kName), true, nullptr, [](BoardSim& s) { return Q(s.portName(5)) == kName; }},
        {"WriteHomePosition", [](QByteArray& o) { o = kPay48; return WriteHomePosition(true, o); },
         frame("d301", kPay48), true, nullptr,
         [](BoardSim& s) { return Q(s.record(Record::HomePosition)) == kPay48; }},
        {"SendLowSpeedSerial", [](QByteArray& o) { o = pattern(7, 1); return SendLowSpeedSerial(true, o); },
         frame("de01", pattern(7, 1)), true, nullptr,
         [](BoardSim& s) { return Q(s.record(Record::LowSpeedSerial)) == pattern(7, 1); }},
        {"StopMotion", [](QByteArray& o) { o = hex("ffffff"); return StopMotion(true, o); },
         hex("f301fffffff1"), true},
        {"PlayMotion", [](QByteArray&) { return PlayMotion(true, true, 3); }, hex("f40503fc"), true, nullptr,
         [](BoardSim& s) { return s.playback().slot == 3 && s.playback().flags == 0x05; }},
        {"WriteScenarioItem end mark", [](QByteArray&) { return WriteScenarioItem(true, 0, 5, ScenarioEnd); },
         hex("f8010005fffd"), true, nullptr, [](BoardSim& s) { return s.scenarioEntry(0, 5) == 255; }},
        {"WriteTrim working", [](QByteArray& o) { o = kPay48; return WriteTrim(true, false, o); },
         frame("fa01", kPay48), true, nullptr,
         [](BoardSim& s) { return Q(s.record(Record::Trim, Copy::Working)) == kPay48; }},
        {"WriteTrim stored", [](QByteArray& o) { o = kPay48; return WriteTrim(true, true, o); },
         frame("fa03", kPay48), true, nullptr,
         [](BoardSim& s) { return Q(s.record(Record::Trim, Copy::Stored)) == kPay48; }},
        {"WriteMotionLine keeps the caller's line",
         [](QByteArray& o) {
             const QByteArray line = kLine;
             const bool ok = WriteMotionLine(true, true, 1, 2, line);
             // out becomes 06, the write reply, only if the caller's line is unchanged, so the
             // default reply comparison fails with "changed" otherwise.
             o = line == kLine ? hex("06") : QByteArray("changed");
             return ok;
         },
         frame("fd030102", kLine), true, nullptr,
         [](BoardSim& s) { return Q(s.motionLine(Copy::Stored, 1, 2)) == kLine; }},
        {"WriteSystemWord", [](QByteArray&) { return WriteSystemWord(true, false, 0x0101); },
         hex("f2010101f5"), true, nullptr, [](BoardSim& s) { return s.systemWord(Copy::Working) == 0x0101; }},
        {"WriteSlotHeader", [](QByteArray& o) { o = kHeader; return WriteSlotHeader(true, 5, o); },
         frame("f60105", kHeader), true, nullptr, [](BoardSim& s) { return Q(s.slotHeader(5)) == kHeader; }},
        {"WriteZvmSioParams",
         [](QByteArray& o) { o = hex("05") + pattern(29, 3); return WriteZvmSioParams(o); },
         frame("d905", pattern(29, 3)), true, nullptr,
         [](BoardSim& s) { return Q(s.zvmSioParams(5)) == pattern(29, 3); }, zvmMode},
        {"WriteZvmPwmParams",
         [](QByteArray& o) { o = hex("05") + pattern(17, 4); return WriteZvmPwmParams(o); },
         frame("db05", pattern(17, 4)), true, nullptr,
         [](BoardSim& s) { return Q(s.zvmPwmParams(5)) == pattern(17, 4); }, zvmMode},
        {"WriteZvmChannelMask", [](QByteArray& o) { o = hex("0f0000"); return WriteZvmChannelMask(true, o); },
         frame("dd010f0000"), true, nullptr,
         [](BoardSim& s) { return Q(s.record(Record::ZvmChannelMask)) == hex("0f0000"); }},
        {"WritePropoReference stored",
         [](QByteArray& o) { o = hex("10203040"); return WritePropoReference(true, true, o); },
         frame("e00310203040"), true, nullptr,
         [](BoardSim& s) { return Q(s.record(Record::PropoReference, Copy::Stored)) == hex("10203040"); }},
        {"WriteSensorTriggers working",
         [](QByteArray& o) { o = pattern(18, 5); return WriteSensorTriggers(false, o); },
         frame("e201", pattern(18, 5)), true, nullptr,
         [](BoardSim& s) { return Q(s.record(Record::SensorTriggers, Copy::Working)) == pattern(18, 5); }},
        {"WriteSensorTriggers stored",
         [](QByteArray& o) { o = pattern(18, 6); return WriteSensorTriggers(true, o); },
         frame("e203", pattern(18, 6)), true, nullptr,
         [](BoardSim& s) { return Q(s.record(Record::SensorTriggers, Copy::Stored)) == pattern(18, 6); }},
        {"WriteAdMixing", [](QByteArray& o) { o = pattern(24, 7); return WriteAdMixing(true, false, 1, o); },
         frame("e40101", pattern(24, 7)), true, nullptr,
         [](BoardSim& s) { return Q(s.adMixing(Copy::Working, 1)) == pattern(24, 7); }},
        {"WriteAdReference stored",
         [](QByteArray& o) { o = pattern(6, 8); return WriteAdReference(true, true, o); },
         frame("e603", pattern(6, 8)), true, nullptr,
         [](BoardSim& s) { return Q(s.record(Record::AdReference, Copy::Stored)) == pattern(6, 8); }},
        {"WriteSerialServoMask", [](QByteArray& o) { o = hex("000f00"); return WriteSerialServoMask(true, o); },
         frame("ea01000f00"), true, nullptr,
         [](BoardSim& s) { return Q(s.record(Record::SerialServoMask)) == hex("000f00"); }},
        {"WriteAlarmSetting", [](QByteArray& o) { o = hex("070123"); return WriteAlarmSetting(true, o); },
         frame("ec01070123"), true, nullptr,
         [](BoardSim& s) { return Q(s.record(Record::AlarmSetting)) == hex("070123"); }},
        {"WriteStartMotions", [](QByteArray& o) { o = hex("0203"); return WriteStartMotions(true, o); },
         frame("ef010203"), true, nullptr,
         [](BoardSim& s) { return Q(s.record(Record::StartMotions)) == hex("0203"); }},
        {"write refused by the board", [](QByteArray& o) { o = kPay48; return WriteTrim(true, false, o); },
         frame("fa01", kPay48), false, nullptr, nullptr,
         [](BoardSim& s) { s.addFault(Fault::refuseWrite(0xFA)); }},

        // ---- live commands: nothing is read back
        {"SetServoLive", [](QByteArray&) { return SetServoLive(0, 1, 16384); }, hex("fe00000140003f"), true,
         nullptr, [](BoardSim& s) { return s.liveServo(0).value == 16384 && s.liveServo(0).mode == 1; }},
        {"SetServoLive low 16 bits", [](QByteArray&) { return SetServoLive(2, 1, 0x12345); },
         frame("fe0002012345"), true},
        {"SetAdReferenceLive", [](QByteArray&) { return SetAdReferenceLive(1, 65535); }, hex("e70001ffffe6"),
         true},
        {"SetTrimLive", [](QByteArray&) { SetTrimLive(3, 0x0123); return true; }, frame("fb00030123"), true},

        // ---- refused before any exchange
        {"home position of 47 bytes", [](QByteArray& o) { o = pattern(47, 0); return WriteHomePosition(true, o); },
         {}, false},
        {"motion line of 50 bytes", [](QByteArray&) { return WriteMotionLine(true, false, 0, 0, pattern(50, 0)); },
         {}, false},
        {"slot header of 41 bytes", [](QByteArray& o) { o = pattern(41, 0); return WriteSlotHeader(true, 1, o); },
         {}, false},
        {"port name without channel", [](QByteArray& o) { o.clear(); return ReadPortName(o); }, {}, false},
        {"port name of 31 bytes", [](QByteArray& o) { o = hex("01") + pattern(31, 0); return WritePortName(true, o); },
         {}, false},
        {"serial-servo block without channel", [](QByteArray& o) { o = pattern(29, 0); return WriteZvmSioParams(o); },
         {}, false},
        {"stop pattern of 2 bytes", [](QByteArray& o) { o = hex("ffff"); return StopMotion(true, o); }, {}, false},
        {"SetSleep mode 3", [](QByteArray&) { return SetSleep(static_cast<SleepMode>(3)); }, {}, false},
        {"SetPause mode 3", [](QByteArray&) { return SetPause(static_cast<PauseMode>(3)); }, {}, false},
        {"SetPropoStream mode 7", [](QByteArray&) { return SetPropoStream(static_cast<PropoStreamMode>(7)); }, {},
         false},
        {"SetAdStream mode 255", [](QByteArray&) { return SetAdStream(static_cast<AdStreamMode>(255)); }, {}, false},
        {"SetZvmMode mode 2", [](QByteArray&) { return SetZvmMode(static_cast<ZvmMode>(2)); }, {}, false},
        {"SetSystemBit20 mode 2", [](QByteArray&) { return SetSystemBit20(static_cast<Bit20Mode>(2)); }, {}, false},
        {"UpdateSlotHeader count 256", [](QByteArray&) { return UpdateSlotHeader(1, 256, 0, 0, {}, "x"); }, {},
         false},
        {"UpdateSlotHeader count -2", [](QByteArray&) { return UpdateSlotHeader(1, -2, 0, 0, {}, "x"); }, {},
         false},
        {"UpdateSlotHeader word 65536", [](QByteArray&) { return UpdateSlotHeader(1, 1, 0, 65536, {}, "x"); },
         {}, false},
        {"UpdateSlotHeader word -2", [](QByteArray&) { return UpdateSlotHeader(1, 1, 0, -2, {}, "x"); }, {},
         false},
        {"UpdateSlotHeader slot 85", [](QByteArray&) { return UpdateSlotHeader(85, 1, 0, 0, {}, "x"); }, {},
         false},
        {"ClearSlotHeader slot -1", [](QByteArray&) { return ClearSlotHeader(-1); }, {}, false},
    };
}

// gtest prints a failing parameter with this, so the row name appears instead of a byte dump of
// the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// gtest builds a new fixture, and so a new simulator, for each row, which keeps one row's board
// state out of the next.
class CatalogueTest : public ::testing::TestWithParam<Case> {
protected:
    // Rows that switch a status stream on send no packet into later replies.
    ProtocolFixture f{boardsim::Options{.streams = false}};
};

} // namespace

TEST_P(CatalogueTest, SendsItsFrameAndHandsBackWhatCame)
{
    const Case& c = GetParam();
    ASSERT_TRUE(f.ready()) << f.statusLines.join('\n').toStdString();
    BoardSim& sim = f.sim();
    // Clearing the log drops the fixture's start-up traffic, so requests, wakes and replies count
    // only this row's call.
    sim.clearLog();
    if (c.setup) c.setup(sim);
    QByteArray out;
    EXPECT_EQ(c.call(out), c.result);
    // A row with no request must have been refused before sending. Proof: a later ReadSystemWord
    // is the first and only request the board logs, with opcode F1, under one wake.
    if (c.request.isEmpty()) {
        // Nothing went out: an exchange made afterwards is the first the
        // board sees (the line keeps the order of what is sent).
        uint16_t word = 0;
        ASSERT_TRUE(ReadSystemWord(false, word));
        ASSERT_EQ(sim.requests().size(), 1u) << sim.dump();
        EXPECT_EQ(sim.requests()[0][0], 0xF1);
        EXPECT_EQ(sim.count(LogKind::Wake), 1u);
        return;
    }
    // Live commands do not wait for the board; it logs a request once it
    // has acted on it.
    ASSERT_TRUE(sim.waitForCount(LogKind::Request, 1, ProtocolFixture::Generous));
    ASSERT_EQ(sim.requests().size(), 1u) << sim.dump();
    EXPECT_EQ(Q(sim.requests()[0]).toHex(), c.request.toHex());
    EXPECT_EQ(sim.count(LogKind::Wake), 1u);
    EXPECT_TRUE(sim.errors().empty()) << sim.dump();
    const auto replies = sim.entries(LogKind::Reply);
    // FE, FB and E7 are the first bytes of the SetServoLive, SetTrimLive and SetAdReferenceLive
    // frames, the rows the board answers with no reply.
    const bool live = c.request[0] == char(0xFE) || c.request[0] == char(0xFB) || c.request[0] == char(0xE7);
    if (live) {
        EXPECT_TRUE(replies.empty());
    } else if (c.result && !noByteString(uint8_t(c.request[0]))) {
        ASSERT_FALSE(replies.empty());
        // Without a reply function, out must equal the last reply logged, e.g. the single 06 of a
        // write.
        const QByteArray expected = c.reply ? c.reply(sim) : Q(replies.back().bytes);
        EXPECT_EQ(out.toHex(), expected.toHex());
    }
    if (c.effect) {
        EXPECT_TRUE(c.effect(sim)) << sim.dump();
    }
}

// Row names contain spaces and other characters; each goes through caseName to build the gtest
// name, and the rows must give distinct names.
INSTANTIATE_TEST_SUITE_P(Commands, CatalogueTest, ::testing::ValuesIn(catalogue()),
                         [](const auto& info) { return caseName(info.param.name); });
