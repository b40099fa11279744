// The analog input dialog against the board simulator: the stored records
// loaded and shown per tab, the gain items and trigger levels both ways, the
// live reference and AUTO, the trigger write on a release only, the stored
// writes of the close in their order, and a status packet inside a reply.
#include "CaseName.h"
#include "FormInput.h"
#include "ProtocolFixture.h"

#include "chart/MixWords.h"
#include "editors/SensorTriggers.h"
#include "platform/Adapters.h"
#include "protocol/SettingsCommands.h"
#include "serial/CommX.h"
#include "settings/AdDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using boardsim::Bytes;
using boardsim::Copy;
using boardsim::Fault;
using boardsim::Record;
using forminput::leftClick;
using forminput::thenCloseUp;

// A trigger record: six slot bytes, then six level words.
Bytes triggerRecord(const std::array<uint8_t, 6>& slotBytes, const std::array<uint16_t, 6>& words)
{
    // Big-endian words: 0x4064 becomes bytes 0x40, 0x64. The result has 6 + 12 = 18 bytes.
    Bytes r(slotBytes.begin(), slotBytes.end());
    for (uint16_t w : words) {
        r.push_back(uint8_t(w >> 8));
        r.push_back(uint8_t(w & 0xFF));
    }
    return r;
}
// Word t sits at byte 6 + 2t, high byte first. For t = 3 that is bytes 12 and 13.
uint16_t levelWord(const Bytes& record, int t) { return uint16_t(record[size_t(6 + 2 * t)] << 8 | record[size_t(7 + 2 * t)]); }

class AnalogDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test depends on the simulator-backed port being up. Nothing else in SetUp is useful
        // without it.
        ASSERT_TRUE(board.ready());
        // SensorTriggers is shared state outside the dialog. It is reset before the dialog is made
        // so that state from an earlier test cannot show through.
        SensorTriggers() = {};
        dlg = std::make_unique<TAdDlg>();
        // Clears the log just before the test body starts, so received() sees only the test's own
        // requests.
        board.sim().clearLog();
    }
    void TearDown() override
    {
        // The dialog goes first, and the shared triggers are reset after it.
        dlg.reset();
        SensorTriggers() = {};
    }

    // The opcodes the board received, as "E5 E3", once every command sent so
    // far has arrived: a read of the alarm setting marks the end and is left
    // out. The frames stay in `requests`.
    QString received()
    {
        QByteArray marker;
        // The board answers requests in order, so an answer to this read means every earlier
        // request has arrived.
        EXPECT_TRUE(cmd::ReadAlarmSetting(marker));
        requests = board.sim().entries(boardsim::LogKind::Request);
        // Drops the marker's own request, which is the last entry.
        if (!requests.empty()) requests.pop_back();
        // Each received() call therefore reports only what came after the previous one.
        board.sim().clearLog();
        QStringList ops;
        // Two uppercase hex digits per opcode: 0xE3 becomes "E3".
        for (const auto& e : requests) ops << QStringLiteral("%1").arg(e.opcode, 2, 16, QChar(u'0')).toUpper();
        return ops.join(u' ');
    }
    // The selector bytes of the requests of the last received(), as "02 02".
    QString selectors() const
    {
        QStringList s;
        // Byte 1 of each frame, the one after the opcode.
        for (const auto& e : requests) s << QStringLiteral("%1").arg(e.bytes[1], 2, 16, QChar(u'0')).toUpper();
        return s.join(u' ');
    }
    std::vector<Bytes> frames(int opcode) const
    {
        std::vector<Bytes> f;
        for (const auto& e : requests)
            if (e.opcode == opcode) f.push_back(e.bytes);
        return f;
    }
    // Tab index 0 is AD1, 1 is AD2 and 2 is AD3.
    void selectTab(int index) { dlg->AdChannel->setCurrentIndex(index); }
    static void scroll(plat::ScrollBar* bar, int position, bool end)
    {
        // `end` true is the slider's release. `end` false is a step of a drag.
        bar->onScroll(position, end);
    }

    ProtocolFixture board;
    std::unique_ptr<TAdDlg> dlg;
    std::vector<boardsim::LogEntry> requests;
};

// ---- loading and showing ---------------------------------------------------------

TEST_F(AnalogDialog, LoadReadsTheStoredRecordsAndTheTabsShowEachInputWithoutTraffic)
{
    // The stored and working copies differ. The 256 (0x0100) shown below shows that Load reads the
    // stored copy.
    board.sim().setRecord(Record::AdReference, {0x01, 0x00, 0x03, 0xFF, 0x00, 0x07}, Copy::Stored);
    board.sim().setRecord(Record::AdReference, {0x00, 0x01, 0x00, 0x02, 0x00, 0x03}, Copy::Working);
    Bytes row1(24, 0), row2(24, 0);
    row1[0] = 0x85;   // x 5
    row2[23] = 0xC2;  // x -2
    board.sim().setAdMixing(Copy::Stored, 1, row1);
    board.sim().setAdMixing(Copy::Stored, 2, row2);
    board.sim().setRecord(Record::SensorTriggers,
                          triggerRecord({3, 0, 84, 90, 7, 0}, {0x4064, 0, 0xC3FF, 0x4010, 0x0123, 0x8005}),
                          Copy::Stored);

    ASSERT_TRUE(dlg->LoadFromBoard());
    // The order is the references (E5), one E3 per input's mixing row, then the triggers (E1).
    // Every request uses selector 02.
    EXPECT_EQ(received(), "E5 E3 E3 E3 E1");
    EXPECT_EQ(selectors(), "02 02 02 02 02");
    EXPECT_EQ(frames(0xE3)[2][2], 2) << "the third row read is input 2";

    // The first reference word 0x0100 gives 256, for both the edit and the bar.
    EXPECT_EQ(dlg->CalEdit->text(), "256");
    EXPECT_EQ(dlg->ScrollBar1->value(), 256);
    // AD1's stored row is all zeros, so CH1 shows OFF.
    EXPECT_EQ(dlg->ComboBox(1)->currentText(), "OFF");
    // Word 0x4064: bit 14 set, magnitude 0x64 = 100.
    EXPECT_EQ(dlg->Edit1->text(), "100");
    // Slot byte 3 with bit 14 set gives entry 3 + 1 = 4.
    EXPECT_EQ(dlg->MotList(0)->currentIndex(), 4);
    // Trigger 1 has word 0, so bit 14 is clear and the entry is OFF.
    EXPECT_EQ(dlg->MotList(1)->currentText(), "OFF");

    selectTab(1);
    // The second reference word 0x03FF gives 1023.
    EXPECT_EQ(dlg->CalEdit->text(), "1023");
    // 0x85 gives x 5. Row 1 is AD2, and CH1 is cell 0.
    EXPECT_EQ(dlg->ComboBox(1)->currentText(), "x 5");
    // Word 0xC3FF: sign bit 15, enable bit 14, magnitude 0x3FF gives -1023.
    EXPECT_EQ(dlg->SensScroll(0)->value(), -1023);
    EXPECT_EQ(dlg->MotList(0)->currentIndex(), 85) << "slot 84 is the last entry";
    EXPECT_EQ(dlg->MotList(1)->currentText(), "OFF") << "a slot byte of 85 or more";
    // Trigger 3 has word 0x4010 with level 16, but its slot byte is 90, so its motion is OFF.
    EXPECT_EQ(dlg->Edit2->text(), "16");
    selectTab(2);
    EXPECT_EQ(dlg->CalEdit->text(), "7");
    EXPECT_EQ(dlg->ComboBox(24)->currentText(), "x -2");
    EXPECT_EQ(dlg->MotList(0)->currentText(), "OFF") << "the enabling bit is clear";
    EXPECT_EQ(dlg->Edit1->text(), "291") << "the level stays";
    EXPECT_EQ(dlg->Edit2->text(), "-5");
    // Switching tabs only shows what Load read, so no requests are sent.
    EXPECT_EQ(received(), "");

    // The shared trigger state the setting editor reads.
    EXPECT_EQ(SensorTriggers().Levels, (std::array<int32_t, 6>{100, 0, -1023, 16, 291, -5}));
    EXPECT_EQ(SensorTriggers().Motions, (std::array<int32_t, 6>{4, 0, 85, 0, 0, 0}));
}

TEST_F(AnalogDialog, FailedReadEndsTheLoadKeepingWhatWasRead)
{
    board.sim().setRecord(Record::AdReference, {0x00, 0x10, 0x00, 0x20, 0x00, 0x30}, Copy::Stored);
    // Every E3 reply fails its check for as long as the fault stays.
    board.sim().addFault(Fault::badCheck(0xE3, boardsim::kForever));
    EXPECT_FALSE(dlg->LoadFromBoard());
    board.sim().clearFaults();
    // The load stops at the first failed E3 and never reaches E1.
    EXPECT_EQ(received(), "E5 E3") << "a complete reply is not tried again";
    // The E5 read succeeded before the failure, so its references stay: 0x10, 0x20 and 0x30 give
    // 16, 32 and 48.
    EXPECT_EQ(dlg->Reference, (std::array<uint16_t, 3>{16, 32, 48}));
}

// ---- gains -------------------------------------------------------------------------

struct GainCase {
    const char* what;
    uint8_t stored;    // the gain byte on the board
    QString shown;     // the list's entry
    uint8_t written;   // the byte the close writes back
};

class GainItem : public AnalogDialog, public ::testing::WithParamInterface<GainCase> {};

TEST_P(GainItem, ShowsAndWritesBack)
{
    const GainCase& c = GetParam();
    // Every other cell holds x 1 (0x81), so a write that disturbs a neighbour shows up.
    Bytes row(24, 0x81);
    // Cell 4 is CH5, which is why ComboBox(5) is checked next.
    row[4] = c.stored;
    board.sim().setAdMixing(Copy::Stored, 0, row);
    ASSERT_TRUE(dlg->LoadFromBoard());
    EXPECT_EQ(dlg->ComboBox(5)->currentText(), c.shown);
    EXPECT_EQ(dlg->ComboBox(4)->currentText(), "x 1");
    ASSERT_TRUE(dlg->StoreToBoard());
    // The close writes the entry's canonical byte. Every OFF case comes back as 0x00, whatever was
    // stored.
    EXPECT_EQ(board.sim().adMixing(Copy::Stored, 0)[4], c.written);
    EXPECT_EQ(board.sim().adMixing(Copy::Stored, 0)[3], 0x81);
}

// A byte with bit 7 set shows a gain: bit 6 gives the sign and the low six bits give the
// magnitude. 0xBF = 0x80 | 0x3F gives x 63, and 0xC1 gives x -1.
const GainCase gainCases[] = {
    {"zero is OFF", 0x00, "OFF", 0x00},
    {"bit 7 clear is OFF whatever the rest", 0x7F, "OFF", 0x00},
    {"bit 7 clear with bit 6 is OFF", 0x45, "OFF", 0x00},
    {"bit 7 and no magnitude is OFF", 0x80, "OFF", 0x00},
    {"gain plus 1", 0x81, "x 1", 0x81},
    {"gain plus 63", 0xBF, "x 63", 0xBF},
    {"gain minus 1", 0xC1, "x -1", 0xC1},
    {"gain minus 63", 0xFF, "x -63", 0xFF},
};
INSTANTIATE_TEST_SUITE_P(Cases, GainItem, ::testing::ValuesIn(gainCases),
                         [](const auto& info) { return caseName(info.param.what); });

TEST_F(AnalogDialog, ClosedGainListWritesTheTabsRowToTheWorkingCopy)
{
    ASSERT_TRUE(dlg->LoadFromBoard());
    selectTab(2);
    // Clears the log of the load's requests.
    received();
    // MixGainCount entries. Index 0 is x -63, OFF is at 63, and x 63 is at 126.
    EXPECT_EQ(dlg->ComboBox(3)->count(), MixGainCount);
    dlg->ComboBox(3)->setCurrentIndex(0);  // x -63
    // The close-up handler writes AD3's whole row to the working copy in one E4 with selector 01.
    dlg->ComboBoxCloseUp(3);
    EXPECT_EQ(received(), "E4");
    EXPECT_EQ(selectors(), "01");
    Bytes expected(24, 0);
    // ComboBox(3) is cell 2, and x -63 is 0xFF.
    expected[2] = 0xFF;
    EXPECT_EQ(board.sim().adMixing(Copy::Working, 2), expected);
    // AD1's working row is untouched.
    EXPECT_EQ(board.sim().adMixing(Copy::Working, 0), Bytes(24, 0));
    // The other tabs keep their rows.
    selectTab(0);
    EXPECT_EQ(dlg->ComboBox(3)->currentText(), "OFF");
}

// ---- triggers ----------------------------------------------------------------------

struct DecodeCase {
    const char* what;
    uint8_t slot;
    uint16_t word;
    int level;
    int motion;
};

class TriggerDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(TriggerDecode, GivesLevelAndMotion)
{
    const DecodeCase& c = GetParam();
    std::array<uint8_t, 6> slotBytes{};
    std::array<uint16_t, 6> words{};
    slotBytes[3] = c.slot;
    words[3] = c.word;
    const Bytes r = triggerRecord(slotBytes, words);
    TSensorTriggerSet t;
    // Every motion starts at 9, so the decode must set every entry. Trigger 0, whose record is all
    // zero, must come out as 0.
    t.Motions.fill(9);
    analog::DecodeTriggers(QByteArray(reinterpret_cast<const char*>(r.data()), qsizetype(r.size())), t);
    EXPECT_EQ(t.Levels[3], c.level);
    EXPECT_EQ(t.Motions[3], c.motion);
    EXPECT_EQ(t.Motions[0], 0);
}

// Worked examples: 0x4200 is bit 14 plus 0x200, giving level 512 and motion 10 + 1 = 11. 0x7C07
// has bits 10 to 13 set, which are dropped, leaving 7. A slot byte of 85 or more gives motion 0
// even when enabled.
const DecodeCase decodeCases[] = {
    {"enabled positive", 10, 0x4200, 512, 11},
    {"enabled negative full", 0, 0xC3FF, -1023, 1},
    {"disabled keeps the level", 10, 0x0123, 291, 0},
    {"disabled negative keeps the level", 10, 0x8005, -5, 0},
    {"slot byte 85 is OFF", 85, 0x4001, 1, 0},
    {"slot byte 255 is OFF", 255, 0x4001, 1, 0},
    {"bits 10 to 13 are no part of the level", 2, 0x7C07, 7, 3},
};
INSTANTIATE_TEST_SUITE_P(Cases, TriggerDecode, ::testing::ValuesIn(decodeCases),
                         [](const auto& info) { return caseName(info.param.what); });

struct EncodeCase {
    const char* what;
    int level;
    int motion;
    uint8_t slotWritten;  // the record read had slot byte 40
    uint16_t word;
};

class TriggerEncode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(TriggerEncode, PatchesTheRecordRead)
{
    const EncodeCase& c = GetParam();
    std::array<uint8_t, 6> slotBytes;
    slotBytes.fill(40);
    std::array<uint16_t, 6> words;
    words.fill(0x3C00);  // bits 10..13, written as 0
    const Bytes read = triggerRecord(slotBytes, words);
    QByteArray record(reinterpret_cast<const char*>(read.data()), qsizetype(read.size()));
    // The record goes in with its check byte, as the reply had it, making 19 bytes.
    record.append(char(0x5A));  // the reply's check byte
    TSensorTriggerSet t;
    t.Levels[5] = c.level;
    t.Motions[5] = c.motion;
    analog::EncodeTriggers(record, t);
    // After the patch, the 19 bytes read (record plus check byte) come out as the 18-byte record.
    ASSERT_EQ(record.size(), 18);
    const Bytes r(record.begin(), record.end());
    EXPECT_EQ(r[5], c.slotWritten);
    EXPECT_EQ(levelWord(r, 5), c.word);
    EXPECT_EQ(r[0], 40) << "an OFF trigger keeps its slot byte";
    // Trigger 0 had 0x3C00. Its level 0 is written back as 0x0000, with bits 10 to 13 cleared.
    EXPECT_EQ(levelWord(r, 0), 0);
}

// Worked examples: -1023 OFF is 0x8000 | 0x3FF = 0x83FF, and the slot byte 40 stays. Motion 12
// becomes slot 11 with 0x4000. Motion 85 becomes slot 84.
const EncodeCase encodeCases[] = {
    {"level -1023 OFF", -1023, 0, 40, 0x83FF},
    {"level -1023 with a motion", -1023, 1, 0, 0xC3FF},
    {"level 0 with a motion", 0, 12, 11, 0x4000},
    {"level 1023 with the last scenario", 1023, 85, 84, 0x43FF},
    {"level 5 OFF", 5, 0, 40, 0x0005},
};
INSTANTIATE_TEST_SUITE_P(Cases, TriggerEncode, ::testing::ValuesIn(encodeCases),
                         [](const auto& info) { return caseName(info.param.what); });

TEST_F(AnalogDialog, LevelDragSendsNothingUntilItsRelease)
{
    // This working record has every trigger enabled. Load reads the stored copy instead, where
    // nothing is enabled.
    board.sim().setRecord(Record::SensorTriggers, triggerRecord({1, 2, 3, 4, 5, 6}, {0x4001, 0x4002, 0x4003, 0x4004, 0x4005, 0x4006}),
                          Copy::Working);
    ASSERT_TRUE(dlg->LoadFromBoard());
    selectTab(1);
    received();
    plat::ScrollBar* bar = dlg->SensScroll(1);
    for (int p : {-10, -200, -700}) {
        bar->setSliderPosition(p);  // a drag step
        EXPECT_EQ(dlg->Edit2->text(), QString::number(p));
    }
    // The drag steps only change the edit; the board receives nothing.
    EXPECT_EQ(received(), "");
    // The release reads the working triggers (E1, selector 00), then writes them back (E2,
    // selector 01).
    scroll(bar, -700, true);
    EXPECT_EQ(received(), "E1 E2");
    EXPECT_EQ(selectors(), "00 01");
    const Bytes working = board.sim().record(Record::SensorTriggers, Copy::Working);
    // Trigger 3 (tab 2, line 1) has the new level; the stored copy read
    // enabled nothing, so every trigger is OFF now and keeps its slot byte.
    EXPECT_EQ(levelWord(working, 3), 0x82BC);
    // The slot byte 4 comes from the working record that was read.
    EXPECT_EQ(working[3], 4);
    EXPECT_EQ(levelWord(working, 0), 0x0000);
    EXPECT_EQ(SensorTriggers().Levels[3], -700);
}

TEST_F(AnalogDialog, ChosenMotionEnablesTheTriggerAndOffKeepsLevelAndSlot)
{
    selectTab(2);
    scroll(dlg->SensScroll(0), 300, true);
    received();
    dlg->MotList(0)->setCurrentIndex(11);  // M11, slot 10
    dlg->MotListCloseUp(0);
    EXPECT_EQ(received(), "E1 E2");
    Bytes working = board.sim().record(Record::SensorTriggers, Copy::Working);
    EXPECT_EQ(working[4], 10);
    // Bit 14 | 300 (0x12C) gives 0x412C.
    EXPECT_EQ(levelWord(working, 4), 0x412C);
    // The caption is built from the shared trigger state, so it follows the change.
    EXPECT_EQ(SensorCaption(SensorTriggers(), 4), QStringLiteral("AD3 変化量が300を超えたらM11を再生する"));

    dlg->MotList(0)->setCurrentIndex(0);
    dlg->MotListCloseUp(0);
    EXPECT_EQ(received(), "E1 E2");
    working = board.sim().record(Record::SensorTriggers, Copy::Working);
    EXPECT_EQ(working[4], 10);
    // OFF clears bit 14 only. The level 300 and the slot byte 10 stay.
    EXPECT_EQ(levelWord(working, 4), 0x012C);
    EXPECT_EQ(SensorCaption(SensorTriggers(), 4), QStringLiteral("AD3 OFF"));
}

TEST_F(AnalogDialog, FailedTriggerReadSkipsTheWrite)
{
    // Every E1 reply fails its check for as long as the fault stays.
    board.sim().addFault(Fault::badCheck(0xE1, boardsim::kForever));
    scroll(dlg->SensScroll(0), 50, true);
    board.sim().clearFaults();
    // Without a good read there is no E2 write.
    EXPECT_EQ(received(), "E1");
    // The shared level follows the bar even though nothing reached the board.
    EXPECT_EQ(SensorTriggers().Levels[0], 50);
}

// A status packet that the board sends inside a reply spoils that reply
// (the read fails and its write is skipped); the next exchange works.
TEST_F(AnalogDialog, PacketInsideAReplyDoesNotBreakTheExchange)
{
    const Bytes adPacket{0xFE, 0x06, 0x0C, 0x04, 0x00, 0x7F, 0x7F, 0x00, 0x00, 0x00};
    // The packet is sent inside the board's reply to the next E1.
    board.sim().addFault(Fault::strayBytes(adPacket, 0xE1));
    dlg->MotList(1)->setCurrentIndex(3);
    dlg->MotListCloseUp(1);
    // The packet was injected exactly once.
    EXPECT_EQ(board.sim().count(boardsim::LogKind::Injected), 1u);
    // What the reply left unread is in the input once the line has
    // delivered it; the next command's purge drops it.
    EXPECT_TRUE(board.pumpUntil([&] { return board.port().ReceiveCount() >= int(adPacket.size()); }));
    // The spoiled E1 led to no E2.
    EXPECT_EQ(received(), "E1");
    dlg->MotListCloseUp(1);
    // With the fault used up, the same close-up now reads and writes.
    EXPECT_EQ(received(), "E1 E2");
    EXPECT_EQ(board.sim().record(Record::SensorTriggers, Copy::Working)[1], 2);
}

// ---- changes by the mouse, the keyboard and the wheel ---------------------------------

// One way of making a change: the mouse (a choice in the open list and its
// close-up, a click on a bar's right arrow or on AUTO), or the keyboard or
// the wheel on the real control.
struct AnalogWay {
    std::string what;
    std::function<void(TAdDlg&)> act;
};

using ListAt = plat::CloseUpComboBox* (*)(TAdDlg&);
using BarAt = plat::ScrollBar* (*)(TAdDlg&);

AnalogWay chooseInList(ListAt list, int index)
{
    return {"mouse", [list, index](TAdDlg& d) {
                list(d)->setCurrentIndex(index);
                // Emitting closeUp directly is what the dialog gets after a choice made with the
                // mouse in the open list.
                emit list(d)->closeUp();
            }};
}

AnalogWay keyOnList(const char* what, ListAt list, int key, const char* text = "")
{
    return {what, [list, key, text](TAdDlg& d) {
                ASSERT_TRUE(userinput::focus(list(d)));
                // The key is sent to the focused list, and the step waits until that list's
                // close-up handler has run.
                thenCloseUp(list(d), [&] { userinput::press(key, Qt::NoModifier, QString::fromLatin1(text)); });
            }};
}

AnalogWay wheelOnList(ListAt list)
{
    return {"wheel", [list](TAdDlg& d) {
                ASSERT_TRUE(userinput::focus(list(d)));
                // A wheel step of -1 on the focused list, again waiting for the close-up.
                thenCloseUp(list(d), [&] { userinput::wheel(list(d), -1); });
            }};
}

AnalogWay clickRightArrow(BarAt bar)
{
    // A point 4 pixels in from the right edge at mid-height, on the bar's right arrow.
    return {"mouse", [bar](TAdDlg& d) { leftClick(bar(d), QPoint(bar(d)->width() - 4, bar(d)->height() / 2)); }};
}

AnalogWay keyOnBar(const char* what, BarAt bar, int key)
{
    return {what, [bar, key](TAdDlg& d) {
                ASSERT_TRUE(userinput::focus(bar(d)));
                userinput::press(key);
            }};
}

AnalogWay wheelOnBar(BarAt bar)
{
    // The wheel goes straight to the bar, without focusing it first.
    return {"wheel", [bar](TAdDlg& d) { userinput::wheel(bar(d), -1); }};
}

// A change on the tab it is made on, each way it can be made, the working
// write a refusal hits (0: a live command, which has no answer to refuse),
// and the check that a copy of the board holds what the control shows.
struct AnalogChange {
    const char* what;
    int tab;
    std::vector<AnalogWay> ways;  // the mouse first
    int writeOpcode;
    void (*holds)(TAdDlg&, boardsim::BoardSim&, Copy);
};

// The trigger record of a copy holds trigger t with the dialog's level and
// motion (enabled), every other trigger disabled with level 0.
void expectTrigger(TAdDlg& d, boardsim::BoardSim& sim, Copy copy, int t)
{
    const Bytes r = sim.record(Record::SensorTriggers, copy);
    ASSERT_EQ(r.size(), 18u);
    const int level = d.Triggers.Levels[size_t(t)], motion = d.Triggers.Motions[size_t(t)];
    // The word is built by analog::LevelWord from the dialog's own level, with bit 14 set only
    // when a motion is chosen.
    EXPECT_EQ(levelWord(r, t), analog::LevelWord(level, motion != 0));
    if (motion != 0) {
        // The slot byte is motion - 1. S5 is motion 85, so slot 84.
        EXPECT_EQ(r[size_t(t)], motion - 1);
    }
    for (int other = 0; other < 6; ++other) {
        if (other != t) {
            EXPECT_EQ(levelWord(r, other), 0) << other;
        }
    }
}

// Gain list indices: 63 is OFF, 64 is x 1, 70 is x 7 and 126 is x 63. Motion lists: 0 is OFF, 1 is
// M1 and 85 is S5. Triggers are numbered tab × 2 + line.
const AnalogChange kAnalogChanges[] = {
    {"gain of CH3 on AD3 to x 1", 2,
     {chooseInList([](TAdDlg& d) { return d.ComboBox(3); }, 64),
      keyOnList("down", [](TAdDlg& d) { return d.ComboBox(3); }, Qt::Key_Down),
      wheelOnList([](TAdDlg& d) { return d.ComboBox(3); }),
      keyOnList("letter", [](TAdDlg& d) { return d.ComboBox(3); }, Qt::Key_X, "x")},
     0xE4,
     [](TAdDlg& d, boardsim::BoardSim& sim, Copy copy) {
         EXPECT_EQ(d.ComboBox(3)->currentText(), "x 1");
         Bytes row(24, 0);
         // CH3 is cell 2, and x 1 is 0x81.
         row[2] = 0x81;
         EXPECT_EQ(sim.adMixing(copy, 2), row);
     }},
    {"gain of CH1 on AD2 from x 5 to OFF", 1,
     {chooseInList([](TAdDlg& d) { return d.ComboBox(1); }, 63),
      keyOnList("letter", [](TAdDlg& d) { return d.ComboBox(1); }, Qt::Key_O, "o")},
     0xE4,
     [](TAdDlg& d, boardsim::BoardSim& sim, Copy copy) {
         EXPECT_EQ(d.ComboBox(1)->currentText(), "OFF");
         // CH1's x 5 was the only gain on AD2, so the row becomes all zero.
         EXPECT_EQ(sim.adMixing(copy, 1), Bytes(24, 0));
     }},
    {"gain of CH24 on AD1 to x 63", 0,
     {chooseInList([](TAdDlg& d) { return d.ComboBox(24); }, 126),
      keyOnList("end", [](TAdDlg& d) { return d.ComboBox(24); }, Qt::Key_End)},
     0xE4,
     [](TAdDlg& d, boardsim::BoardSim& sim, Copy copy) {
         EXPECT_EQ(d.ComboBox(24)->currentText(), "x 63");
         Bytes row(24, 0);
         // CH24 is cell 23, and x 63 is 0xBF.
         row[23] = 0xBF;
         EXPECT_EQ(sim.adMixing(copy, 0), row);
     }},
    {"motion of AD2 line 1 to M1", 1,
     {chooseInList([](TAdDlg& d) { return d.MotList(0); }, 1),
      keyOnList("down", [](TAdDlg& d) { return d.MotList(0); }, Qt::Key_Down),
      wheelOnList([](TAdDlg& d) { return d.MotList(0); }),
      keyOnList("letter", [](TAdDlg& d) { return d.MotList(0); }, Qt::Key_M, "m")},
     0xE2,
     [](TAdDlg& d, boardsim::BoardSim& sim, Copy copy) {
         EXPECT_EQ(d.MotList(0)->currentIndex(), 1);
         EXPECT_EQ(d.Triggers.Motions[2], 1);
         expectTrigger(d, sim, copy, 2);
     }},
    {"motion of AD1 line 2 to S5", 0,
     {chooseInList([](TAdDlg& d) { return d.MotList(1); }, 85),
      keyOnList("end", [](TAdDlg& d) { return d.MotList(1); }, Qt::Key_End)},
     0xE2,
     [](TAdDlg& d, boardsim::BoardSim& sim, Copy copy) {
         EXPECT_EQ(d.MotList(1)->currentText(), "S5");
         EXPECT_EQ(d.Triggers.Motions[1], 85);
         expectTrigger(d, sim, copy, 1);
     }},
    {"level of AD3 line 1", 2,
     {clickRightArrow([](TAdDlg& d) { return d.SensScroll(0); }),
      keyOnBar("right", [](TAdDlg& d) { return d.SensScroll(0); }, Qt::Key_Right),
      keyOnBar("end", [](TAdDlg& d) { return d.SensScroll(0); }, Qt::Key_End),
      wheelOnBar([](TAdDlg& d) { return d.SensScroll(0); })},
     0xE2,
     [](TAdDlg& d, boardsim::BoardSim& sim, Copy copy) {
         const int level = d.SensScroll(0)->value();
         // Every trigger starts at level 0, so a nonzero value means the way moved the bar.
         EXPECT_NE(level, 0);
         EXPECT_EQ(d.Edit1->text(), QString::number(level));
         EXPECT_EQ(d.Triggers.Levels[4], level);
         expectTrigger(d, sim, copy, 4);
     }},
    {"reference of AD2", 1,
     {clickRightArrow([](TAdDlg& d) { return d.ScrollBar1; }),
      keyOnBar("right", [](TAdDlg& d) { return d.ScrollBar1; }, Qt::Key_Right),
      keyOnBar("page down", [](TAdDlg& d) { return d.ScrollBar1; }, Qt::Key_PageDown),
      wheelOnBar([](TAdDlg& d) { return d.ScrollBar1; })},
     0,
     [](TAdDlg& d, boardsim::BoardSim& sim, Copy copy) {
         const int reference = d.ScrollBar1->value();
         EXPECT_NE(reference, 5);
         EXPECT_EQ(d.CalEdit->text(), QString::number(reference));
         EXPECT_EQ(d.Reference[1], reference);
         const Bytes r = sim.record(Record::AdReference, copy);
         // The live write changes only AD2's word, the second of the three in the record.
         EXPECT_EQ(r, (Bytes{0, 0, uint8_t(reference >> 8), uint8_t(reference & 0xFF), 0, 0}));
     }},
    {"AUTO on AD1", 0,
     {{"mouse", [](TAdDlg& d) { leftClick(d.AutoCalBtn, d.AutoCalBtn->rect().center()); }},
      {"space", [](TAdDlg& d) {
           ASSERT_TRUE(userinput::focus(d.AutoCalBtn));
           userinput::press(Qt::Key_Space);
       }}},
     0,
     [](TAdDlg& d, boardsim::BoardSim& sim, Copy copy) {
         // AUTO takes AD1's reading of 700 (0x02BC). Reading the working copy back keeps AD2's 5.
         EXPECT_EQ(d.Reference[0], 700);
         EXPECT_EQ(sim.record(Record::AdReference, copy), (Bytes{0x02, 0xBC, 0, 0x05, 0, 0}));
     }},
};

struct AnalogCase {
    std::string what;
    const AnalogChange* change;
    const AnalogWay* way;
    bool refused;  // the board refuses the working write
};

void PrintTo(const AnalogCase& c, std::ostream* os) { *os << c.what; }

// Each way of each change gives one row. Changes with a working write also get a "refused" row, so
// "gain of CH3 on AD3 to x 1 down" has a "... refused" twin. Live changes have no such twin.
std::vector<AnalogCase> analogCases()
{
    std::vector<AnalogCase> rows;
    for (const AnalogChange& c : kAnalogChanges)
        for (const AnalogWay& w : c.ways) {
            rows.push_back({std::string(c.what) + " " + w.what, &c, &w, false});
            if (c.writeOpcode) rows.push_back({std::string(c.what) + " " + w.what + " refused", &c, &w, true});
        }
    return rows;
}

// The board: on AD2 the gain x 5 for CH1, the references 0 but AD2's 5 in
// the working copy, AD1 reading 700; every trigger OFF at level 0.
class AnalogChanges : public AnalogDialog, public ::testing::WithParamInterface<AnalogCase> {
protected:
    void SetUp() override
    {
        AnalogDialog::SetUp();
        Bytes row(24, 0);
        row[0] = 0x85;
        board.sim().setAdMixing(Copy::Stored, 1, row);
        // The working copy differs from the stored one for AD2, which Load reads.
        board.sim().setRecord(Record::AdReference, {0, 0, 0, 0x05, 0, 0}, Copy::Working);
        boardsim::Inputs in;
        in.ad = {700, 0, 0};
        board.sim().setInputs(in);
        ASSERT_TRUE(dlg->LoadFromBoard());
        // The dialog is shown so that focus, key, wheel and click events reach its real controls.
        dlg->show();
    }
};

// Every way does what the mouse does: the working copy holds the change at
// once. A refused working write leaves the change shown and nothing said,
// as after the mouse: the close writes it to the stored copy.
TEST_P(AnalogChanges, ReachTheBoardAsByTheMouse)
{
    const AnalogCase& c = GetParam();
    selectTab(c.change->tab);
    // Drops the tab switch's traffic, so received() after the action sees only the action's own
    // requests.
    received();
    board.statusLines.clear();
    // Snapshots of the working copies, used to show that a refused write left them as they were.
    const Bytes triggersBefore = board.sim().record(Record::SensorTriggers, Copy::Working);
    const Bytes mixingBefore = board.sim().adMixing(Copy::Working, c.change->tab);
    if (c.refused) board.sim().addFault(Fault::refuseWrite(c.change->writeOpcode, boardsim::kForever));
    c.way->act(*dlg);
    // Waits until every request the action sent has reached the board.
    received();
    // Faults are cleared before StoreToBoard, so the close is not refused as well.
    board.sim().clearFaults();
    if (!c.refused) {
        c.change->holds(*dlg, board.sim(), Copy::Working);
    } else {
        EXPECT_EQ(board.sim().record(Record::SensorTriggers, Copy::Working), triggersBefore);
        EXPECT_EQ(board.sim().adMixing(Copy::Working, c.change->tab), mixingBefore);
        // The close writes what the controls show to the stored copy, so the refused change still
        // reaches the board.
        ASSERT_TRUE(dlg->StoreToBoard());
        c.change->holds(*dlg, board.sim(), Copy::Stored);
    }
    // A refusal is not reported in any status line, just as after a change made with the mouse.
    EXPECT_TRUE(board.statusLines.isEmpty()) << board.statusLines.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Changes, AnalogChanges, ::testing::ValuesIn(analogCases()),
                         [](const auto& info) { return caseName(info.param.what); });

// A change made while the write of another one waits for the board (a held
// key, a quick wheel: the exchange serves the event loop) is written after
// it: the working copy ends with what every control shows.
struct OverlapRow {
    const char* what;
    void (*first)(TAdDlg&);   // on AD3; its write is under way
    int opcode;               // the request of that write
    void (*second)(TAdDlg&);  // made while the board has not answered it
    int gain;                 // CH3's entry at the end
    int motion;               // line 1's entry at the end
    bool levelMoved;          // line 1's level is off 0 at the end
};

void PrintTo(const OverlapRow& r, std::ostream* os) { *os << r.what; }

class AnalogChangeDuringAWrite : public AnalogDialog, public ::testing::WithParamInterface<OverlapRow> {};

TEST_P(AnalogChangeDuringAWrite, IsWrittenAfterIt)
{
    const OverlapRow& row = GetParam();
    ASSERT_TRUE(dlg->LoadFromBoard());
    dlg->show();
    selectTab(2);
    board.statusLines.clear();
    // `first` runs and sends the request with `row.opcode`. `second` runs while that request still
    // has no answer.
    ASSERT_TRUE(board.whileRequestWaits(row.opcode, [&] { row.first(*dlg); }, [&] { row.second(*dlg); }));

    EXPECT_EQ(dlg->ComboBox(3)->currentIndex(), row.gain);
    EXPECT_EQ(dlg->MotList(0)->currentIndex(), row.motion);
    const int level = dlg->SensScroll(0)->value();
    EXPECT_EQ(level != 0, row.levelMoved);
    EXPECT_EQ(dlg->Edit1->text(), QString::number(level));
    Bytes mixing(24, 0);
    // MixGain turns the list index into the row byte, so index 64 gives 0x81 in cell 2.
    mixing[2] = char(MixGain(row.gain));
    EXPECT_EQ(board.sim().adMixing(Copy::Working, 2), mixing) << board.sim().dump();
    const Bytes triggers = board.sim().record(Record::SensorTriggers, Copy::Working);
    // The final word must match the final controls, whichever of the two writes reached the board
    // last.
    EXPECT_EQ(levelWord(triggers, 4), analog::LevelWord(level, row.motion != 0)) << board.sim().dump();
    if (row.motion) {
        EXPECT_EQ(triggers[4], row.motion - 1);
    }
    EXPECT_TRUE(board.statusLines.isEmpty()) << board.statusLines.join('\n').toStdString();
}

// CH3 starts at OFF (63). Two Down keys end at 65 (x 2), one wheel step ends at 64. The wheel on
// the motion list moves from OFF to M1. In the third row the gain is never touched, so it stays
// 63.
INSTANTIATE_TEST_SUITE_P(
    Rows, AnalogChangeDuringAWrite,
    ::testing::Values(
        OverlapRow{"a held down key on a gain list",
                   [](TAdDlg& d) {
                       ASSERT_TRUE(userinput::focus(d.ComboBox(3)));
                       thenCloseUp(d.ComboBox(3), [] { userinput::press(Qt::Key_Down); });
                   },
                   0xE4, [](TAdDlg&) { userinput::press(Qt::Key_Down); }, 65, 0, false},
        OverlapRow{"the wheel over a motion list while a gain is written",
                   [](TAdDlg& d) {
                       ASSERT_TRUE(userinput::focus(d.ComboBox(3)));
                       thenCloseUp(d.ComboBox(3), [&] { userinput::wheel(d.ComboBox(3), -1); });
                   },
                   0xE4, [](TAdDlg& d) {
                       ASSERT_TRUE(userinput::focus(d.MotList(0)));
                       userinput::wheel(d.MotList(0), -1);
                   }, 64, 1, false},
        OverlapRow{"the wheel over a level bar while a motion is written",
                   [](TAdDlg& d) {
                       ASSERT_TRUE(userinput::focus(d.MotList(0)));
                       thenCloseUp(d.MotList(0), [&] { userinput::wheel(d.MotList(0), -1); });
                   },
                   0xE2, [](TAdDlg& d) { userinput::wheel(d.SensScroll(0), 1); }, 63, 1, true}),
    [](const auto& info) { return caseName(info.param.what); });

// ---- references --------------------------------------------------------------------

TEST_F(AnalogDialog, ReferenceBarSendsEveryScrollEventLive)
{
    selectTab(1);
    plat::ScrollBar* bar = dlg->ScrollBar1;
    // Each drag step and the release send a live E7, four in all, each carrying the bar's position
    // at that moment.
    for (int p : {10, 11, 500}) bar->setSliderPosition(p);
    scroll(bar, 500, true);
    EXPECT_EQ(received(), "E7 E7 E7 E7");
    // Selector 00, input byte 01 for AD2, then the value high byte first: 10 is 0x000A.
    EXPECT_EQ(frames(0xE7).front(), boardsim::BoardSim::frame({0xE7, 0x00, 0x01, 0x00, 0x0A}));
    // 500 is 0x01F4.
    EXPECT_EQ(frames(0xE7).back(), boardsim::BoardSim::frame({0xE7, 0x00, 0x01, 0x01, 0xF4}));
    EXPECT_EQ(dlg->CalEdit->text(), "500");
    EXPECT_EQ(dlg->Reference[1], 500);
    // The live writes land in the working copy, in AD2's word only.
    EXPECT_EQ(board.sim().record(Record::AdReference, Copy::Working), (Bytes{0, 0, 0x01, 0xF4, 0, 0}));
}

TEST_F(AnalogDialog, AutoOnTabTwoTakesThatInputsReadingAndReadsTheReferencesBack)
{
    boardsim::Inputs in;
    in.ad = {111, 700, 333};
    board.sim().setInputs(in);
    board.sim().setRecord(Record::AdReference, {0x00, 0x05, 0x00, 0x06, 0x00, 0x07}, Copy::Working);
    selectTab(1);
    // AUTO sends E7 for input 1 with the value 0xFFFF, then reads the references back with E5
    // using selector 00 (working).
    dlg->AutoCalBtn->click();
    EXPECT_EQ(received(), "E7 E5");
    EXPECT_EQ(frames(0xE7).front(), boardsim::BoardSim::frame({0xE7, 0x00, 0x01, 0xFF, 0xFF}));
    EXPECT_EQ(selectors(), "00 00");
    // AD2 takes its reading of 700. AD1 and AD3 take the working copy's 5 and 7.
    EXPECT_EQ(dlg->Reference, (std::array<uint16_t, 3>{5, 700, 7}));
    dlg->Measured[1] = 720;
    dlg->ShowReference(1);
    EXPECT_EQ(dlg->CalEdit->text(), "700");
    EXPECT_EQ(dlg->AdcEdit->text(), "720");
    // The difference between the measured value and the reference: 720 - 700 = 20.
    EXPECT_EQ(dlg->RifEdit->text(), "20");
}

// The reference bar moved while AUTO of the same input waits for the board
// (its live write, or its reading back): the user's later value stands. The
// bar, the edit, the field and the board's working copy end on it; AUTO's
// reading back still gives the other inputs the board's references.
class AnalogScrollDuringAuto : public AnalogDialog, public ::testing::WithParamInterface<int> {};

TEST_P(AnalogScrollDuringAuto, LeavesTheUsersReference)
{
    boardsim::Inputs in;
    in.ad = {111, 222, 700};
    board.sim().setInputs(in);
    // 0x012C is 300, which Load shows for AD3.
    board.sim().setRecord(Record::AdReference, {0x00, 0x00, 0x00, 0x00, 0x01, 0x2C}, Copy::Stored);  // AD3 300
    ASSERT_TRUE(dlg->LoadFromBoard());
    // Set after Load, so only AUTO's reading back can bring these values into the dialog.
    board.sim().setRecord(Record::AdReference, {0x00, 0x05, 0x00, 0x06, 0x00, 0x07}, Copy::Working);
    dlg->show();
    selectTab(2);
    board.statusLines.clear();
    ASSERT_TRUE(userinput::focus(dlg->AutoCalBtn));
    // The parameter picks which of AUTO's two requests is still waiting when the wheel step comes.
    ASSERT_TRUE(board.whileRequestWaits(
        uint8_t(GetParam()), [] { userinput::press(Qt::Key_Space); },
        [&] { userinput::wheel(dlg->ScrollBar1, -1); }));
    const int value = dlg->ScrollBar1->value();
    EXPECT_NE(value, 300) << "the wheel moved nothing";
    EXPECT_EQ(dlg->ScrollBar1->sliderPosition(), value);
    EXPECT_EQ(dlg->CalEdit->text(), QString::number(value));
    // AD1 and AD2 take the working copy's 5 and 6 from AUTO's reading back. AD3 keeps the user's
    // value.
    EXPECT_EQ(dlg->Reference, (std::array<uint16_t, 3>{5, 6, uint16_t(value)}));
    received();  // the live write has no answer: a read marks its arrival
    EXPECT_EQ(board.sim().record(Record::AdReference, Copy::Working), (Bytes{0, 5, 0, 6, uint8_t(value >> 8), uint8_t(value & 0xFF)}))
        << board.sim().dump();
    EXPECT_TRUE(board.statusLines.isEmpty()) << board.statusLines.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(During, AnalogScrollDuringAuto, ::testing::Values(0xE7, 0xE5),
                         [](const auto& info) { return info.param == 0xE7 ? "TheLiveWrite" : "TheReadingBack"; });

// ---- the close ---------------------------------------------------------------------

TEST_F(AnalogDialog, CloseWritesReferencesRowsAndTriggersToTheStoredCopyInOrder)
{
    board.sim().setRecord(Record::AdReference, {0x00, 0x05, 0x00, 0x06, 0x00, 0x07}, Copy::Stored);
    // All slot bytes 9 and all words 0 in the working copy, which the close reads before writing
    // the triggers.
    board.sim().setRecord(Record::SensorTriggers, triggerRecord({9, 9, 9, 9, 9, 9}, {}), Copy::Working);
    ASSERT_TRUE(dlg->LoadFromBoard());
    selectTab(1);
    dlg->ComboBox(2)->setCurrentIndex(70);  // x 7
    dlg->ComboBoxCloseUp(2);
    // 900 is 0x0384, in AD2's word.
    scroll(dlg->ScrollBar1, 900, true);
    dlg->MotList(1)->setCurrentIndex(2);
    dlg->MotListCloseUp(1);
    // Drops the traffic of the three changes, so only the close's requests are reported below.
    received();

    ASSERT_TRUE(dlg->StoreToBoard());
    // The references go first (E6), then the three rows (E4), then a read and a write of the
    // triggers. Every write uses selector 03. The read uses 00, the working copy.
    EXPECT_EQ(received(), "E6 E4 E4 E4 E1 E2");
    EXPECT_EQ(selectors(), "03 03 03 03 00 03");
    EXPECT_EQ(board.sim().record(Record::AdReference, Copy::Stored), (Bytes{0, 5, 0x03, 0x84, 0, 7}));
    Bytes row(24, 0);
    row[1] = 0x87;
    EXPECT_EQ(board.sim().adMixing(Copy::Stored, 1), row);
    EXPECT_EQ(board.sim().adMixing(Copy::Stored, 0), Bytes(24, 0));
    const Bytes stored = board.sim().record(Record::SensorTriggers, Copy::Stored);
    EXPECT_EQ(stored[3], 1);
    // Level 0 with bit 14 set gives 0x4000.
    EXPECT_EQ(levelWord(stored, 3), 0x4000);
    // Trigger 0 is OFF and keeps the slot byte 9 from the working copy that was read.
    EXPECT_EQ(stored[0], 9);

    // Unchanged, the close writes them all again.
    ASSERT_TRUE(dlg->StoreToBoard());
    EXPECT_EQ(received(), "E6 E4 E4 E4 E1 E2");
}

TEST_F(AnalogDialog, CloseStopsAtTheFirstRefusedWrite)
{
    // Only the first E4 is refused.
    board.sim().addFault(Fault::refuseWrite(0xE4, 1));
    EXPECT_FALSE(dlg->StoreToBoard());
    // After the refused row the close sends nothing more: no further rows and no triggers.
    EXPECT_EQ(received(), "E6 E4");
}

TEST_F(AnalogDialog, ChannelLabelsAndMotionEntriesArePlainText)
{
    EXPECT_EQ(dlg->windowTitle(), "Analog");
    EXPECT_EQ(dlg->PortName(1)->textFormat(), Qt::PlainText);
    EXPECT_EQ(dlg->PortName(24)->text(), "CH24");
    // OFF plus 85 motions, M1 first and S5 last.
    EXPECT_EQ(dlg->MotList(0)->count(), 86);
    EXPECT_EQ(dlg->MotList(0)->itemText(1), "M1");
    EXPECT_EQ(dlg->MotList(0)->itemText(85), "S5");
    // The gain list starts at x -63 and shows OFF when there is no gain.
    EXPECT_EQ(dlg->ComboBox(1)->itemText(0), "x -63");
    EXPECT_EQ(dlg->ComboBox(1)->currentText(), "OFF");
    EXPECT_EQ(dlg->ComboBox(1)->maxVisibleItems(), 30);
}

} // namespace
