// The board options dialog against the board simulator: the option word and
// its two writes, the start motions, the low-voltage alarm, the channel
// masks and the slot lists (also as the main window's options button opens
// the dialog, with the forms connected in the program's order).
#include "CaseName.h"
#include "DialogScript.h"
#include "FormInput.h"
#include "ProtocolFixture.h"
#include "TempDir.h"

#include "chart/MessageDialog.h"
#include "chart/TableDlg.h"
#include "editors/PrmDlg.h"
#include "main/BoardFlows.h"
#include "main/MainWindow.h"
#include "protocol/SystemWord.h"
#include "serial/CommX.h"
#include "settings/MotionChoice.h"
#include "settings/OptDlg.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using boardsim::BoardSim;
using boardsim::Copy;
using boardsim::Fault;
using boardsim::Record;
using forminput::thenCloseUp;

void clickOn(QWidget* w)
{
    // On the indicator: a box may be wider than its caption.
    const QPoint at(8, w->height() / 2);
    for (auto [type, held] : {std::pair{QEvent::MouseButtonPress, Qt::LeftButton},
                              std::pair{QEvent::MouseButtonRelease, Qt::NoButton}}) {
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
}

// Space on the focused box, as a user ticks it with the keyboard.
void spaceOn(QWidget* w)
{
    ASSERT_TRUE(userinput::focus(w));
    userinput::press(Qt::Key_Space);
}

class OptionsDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(board.ready()) << board.statusLines.join('\n').toStdString();
        pose = std::make_unique<TPrmDlg>();
        table = std::make_unique<TTableDlg>();
        dlg = std::make_unique<TOptDlg>();
        dlg->SetSources(table.get(), pose.get());
    }
    void TearDown() override
    {
        dlg.reset();
        pose.reset();
    }
    BoardSim& sim() { return board.sim(); }
    bool load()
    {
        const bool ok = dlg->LoadFromBoard();
        sim().clearLog();
        return ok;
    }
    static boardsim::Bytes sysWrite(uint8_t selector, uint16_t word)
    {
        return BoardSim::frame({0xF2, selector, uint8_t(word >> 8), uint8_t(word & 0xFF)});
    }
    // Every control of the options, the slot lists and the threshold shows
    // what the board holds: the stored word, the start motions and the alarm
    // setting as the simulator has them.
    void expectControlsShowTheBoard()
    {
        const uint16_t word = sim().systemWord(Copy::Stored);
        const boardsim::Bytes start = sim().record(Record::StartMotions);
        const boardsim::Bytes alarm = sim().record(Record::AlarmSetting);
        ASSERT_EQ(start.size(), 2u);
        ASSERT_EQ(alarm.size(), 3u);
        EXPECT_EQ(dlg->Check1->isChecked(), (word & cmd::swPropoPlay) != 0);
        EXPECT_EQ(dlg->Check5->isChecked(), (word & cmd::swPlayEndReport) != 0);
        EXPECT_EQ(dlg->Check7->isChecked(), (word & cmd::swPropoControl) != 0);
        EXPECT_EQ(dlg->CycleList->currentIndex(), (word >> 5) & 7);
        EXPECT_EQ(dlg->BtnList->currentIndex(),
                  cmd::MotionChoiceIndex(start[0], (word & cmd::swStartSwitchMotion) != 0));
        EXPECT_EQ(dlg->StartList->currentIndex(),
                  cmd::MotionChoiceIndex(start[1], (word & cmd::swPowerOnMotion) != 0));
        EXPECT_EQ(dlg->AlarmList->currentIndex(),
                  cmd::MotionChoiceIndex(alarm[0], (word & cmd::swLowVoltageMotion) != 0));
        const int tenths = AlarmTenthsFromRaw(alarm[1] * 256 + alarm[2]);
        EXPECT_EQ(dlg->AlmVoltBtn->position(), std::clamp(tenths, int(TOptDlg::AlarmMin), int(TOptDlg::AlarmMax)));
        EXPECT_EQ(dlg->AlmVoltEdit->text(), AlarmVoltageText(tenths));
    }

    TempHome home;
    ProtocolFixture board;
    DialogScript script;
    std::unique_ptr<TPrmDlg> pose;
    std::unique_ptr<TTableDlg> table;
    std::unique_ptr<TOptDlg> dlg;
};

// ---------------------------------------------------------------- options

struct OptionRow {
    const char* what;
    uint16_t stored;    // the stored word on the board
    const char* box;    // the one box checked, or null
    int cycle;          // CycleList index
    uint16_t written;   // what both copies get
};

class OptionWord : public OptionsDialog, public ::testing::WithParamInterface<OptionRow> {};

TEST_P(OptionWord, GoesToTheStoredThenTheWorkingCopy)
{
    const OptionRow& row = GetParam();
    sim().setSystemWord(Copy::Stored, row.stored);
    sim().setSystemWord(Copy::Working, 0x0000);
    ASSERT_TRUE(load());
    for (plat::CheckBox* b : {dlg->Check1, dlg->Check5, dlg->Check7}) b->setChecked(b->objectName() == row.box);
    dlg->CycleList->setCurrentIndex(row.cycle);
    for (QComboBox* list : {dlg->BtnList, dlg->StartList, dlg->AlarmList}) list->setCurrentIndex(0);
    EXPECT_TRUE(dlg->WriteOptions());
    const auto writes = sim().requests(0xF2);
    ASSERT_EQ(writes.size(), 2u) << sim().dump();
    EXPECT_EQ(writes[0], sysWrite(0x03, row.written));
    EXPECT_EQ(writes[1], sysWrite(0x01, row.written));
    EXPECT_EQ(sim().systemWord(Copy::Working), row.written);
}

// Bits outside the option set (sleep, pause, transmitter stream, bit 0x20,
// ZVM mode) are written back as read; the analog stream bit and bit 0x10
// always go as 0; a slot list on "OFF" clears its bit.
INSTANTIATE_TEST_SUITE_P(
    Rows, OptionWord,
    ::testing::Values(OptionRow{"report box and cycle 3 over every other bit", 0x7FFF, "Check5", 3, 0x4267},
                      OptionRow{"transmitter play box on an empty word", 0x0000, "Check1", 0, 0x2000},
                      OptionRow{"DWX1 box with the last cycle", 0x0100, "Check7", 7, 0x00E8},
                      OptionRow{"no box keeps sleep and pause", 0x1C13, nullptr, 1, 0x0023}),
    [](const auto& info) { return caseName(info.param.what); });

TEST_F(OptionsDialog, ARefusedStoredWriteSendsNoWorkingWrite)
{
    sim().setSystemWord(Copy::Working, 0x0001);
    ASSERT_TRUE(load());
    dlg->Check1->setChecked(true);
    board.faultAt(2, Fault::refuseWrite(0xF2));
    EXPECT_FALSE(dlg->WriteOptions());
    const auto writes = sim().requests(0xF2);
    ASSERT_EQ(writes.size(), 1u) << sim().dump();
    EXPECT_EQ(writes[0][1], 0x03);
    EXPECT_EQ(sim().systemWord(Copy::Working), 0x0001);
}

TEST_F(OptionsDialog, ABoxWritesTheOptionsOnItsMouseRelease)
{
    ASSERT_TRUE(load());
    dlg->show();
    clickOn(dlg->Check7);
    ASSERT_EQ(sim().requests(0xF2).size(), 2u) << sim().dump();
    EXPECT_EQ(sim().systemWord(Copy::Stored) & cmd::swPropoControl, cmd::swPropoControl);
}

// ---------------------------------------------------------- start motions

TEST_F(OptionsDialog, LoadShowsASlotOnlyWhileItsBitIsSetAndTheByteIsASlot)
{
    sim().setSystemWord(Copy::Stored, cmd::swStartSwitchMotion | cmd::swLowVoltageMotion | (5 << 5) |
                                          cmd::swPropoPlay);
    sim().setRecord(Record::StartMotions, {84, 3});
    sim().setRecord(Record::AlarmSetting, {85, 0x01, 0x86});
    ASSERT_TRUE(load());
    EXPECT_EQ(dlg->BtnList->count(), 86);
    EXPECT_EQ(dlg->BtnList->currentIndex(), 85);   // S5
    EXPECT_EQ(dlg->StartList->currentIndex(), 0);  // bit clear
    EXPECT_EQ(dlg->AlarmList->currentIndex(), 0);  // byte 85 is no slot
    EXPECT_EQ(dlg->CycleList->currentIndex(), 5);
    EXPECT_TRUE(dlg->Check1->isChecked());
    EXPECT_FALSE(dlg->Check5->isChecked());
}

TEST_F(OptionsDialog, ClosingAListWritesBothSlotBytesAndTheOptions)
{
    sim().setRecord(Record::StartMotions, {0x11, 0x22});
    ASSERT_TRUE(load());
    dlg->BtnList->setCurrentIndex(5);  // slot 4
    emit dlg->StartList->closeUp();    // StartList on "OFF": its byte stays
    EXPECT_EQ(sim().record(Record::StartMotions), (boardsim::Bytes{4, 0x22}));
    const uint16_t word = sim().systemWord(Copy::Stored);
    EXPECT_EQ(word & cmd::swStartSwitchMotion, cmd::swStartSwitchMotion);
    EXPECT_EQ(word & cmd::swPowerOnMotion, 0);
    EXPECT_EQ(sim().systemWord(Copy::Working), word);
}

TEST_F(OptionsDialog, AFailedStartMotionReadWritesNothing)
{
    ASSERT_TRUE(load());
    board.statusLines.clear();
    dlg->BtnList->setCurrentIndex(2);
    board.faultAt(1, Fault::badCheck(0xEE));
    emit dlg->BtnList->closeUp();
    EXPECT_TRUE(sim().requests(0xF2).empty());
    EXPECT_TRUE(sim().requests(0xEF).empty());
    EXPECT_EQ(dlg->BtnList->currentIndex(), 0);
    expectControlsShowTheBoard();
    EXPECT_EQ(board.statusLines, QStringList{flowtext::CommFailed});
}

// ------------------------------------------------------------------ alarm

struct AlarmRow {
    const char* what;
    int tenths;
    int raw;
    const char* text;
};

class AlarmThreshold : public OptionsDialog, public ::testing::WithParamInterface<AlarmRow> {};

TEST_P(AlarmThreshold, IsWrittenAsRawAndReadBackAsShown)
{
    const AlarmRow& row = GetParam();
    EXPECT_EQ(AlarmRawFromTenths(row.tenths), row.raw);
    EXPECT_EQ(AlarmTenthsFromRaw(row.raw), row.tenths);
    sim().setRecord(Record::AlarmSetting, {7, uint8_t(row.raw >> 8), uint8_t(row.raw & 0xFF)});
    ASSERT_TRUE(load());
    EXPECT_EQ(dlg->AlmVoltBtn->position(), row.tenths);
    EXPECT_EQ(dlg->AlmVoltEdit->text(), QString::fromUtf8(row.text));

    // Back to the board unchanged through the up-down's release.
    sim().setRecord(Record::AlarmSetting, {7, 0, 0});
    emit dlg->AlmVoltBtn->released();
    EXPECT_EQ(sim().record(Record::AlarmSetting), (boardsim::Bytes{7, uint8_t(row.raw >> 8), uint8_t(row.raw & 0xFF)}));
    EXPECT_EQ(dlg->AlmVoltEdit->text(), QString::fromUtf8(row.text));
}

INSTANTIATE_TEST_SUITE_P(Rows, AlarmThreshold,
                         ::testing::Values(AlarmRow{"lowest 5 5 V", 55, 357, "05.5V"},
                                           AlarmRow{"start 6 0 V", 60, 390, "06.0V"},
                                           AlarmRow{"highest 15 0 V", 150, 975, "15.0V"}),
                         [](const auto& info) { return caseName(info.param.what); });

TEST_F(OptionsDialog, AnArrowClickChangesTheDisplayAndTheReleaseWrites)
{
    sim().setRecord(Record::AlarmSetting, {3, 0x01, 0x86});  // 390: 6.0 V
    ASSERT_TRUE(load());
    dlg->show();
    QWidget* up = dlg->AlmVoltBtn->button(plat::UpDown::Next);
    const QPoint at(3, 3);
    QMouseEvent press(QEvent::MouseButtonPress, at, up->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(up, &press);
    EXPECT_EQ(dlg->AlmVoltEdit->text(), QStringLiteral("06.1V"));
    EXPECT_TRUE(sim().requests().empty());
    QMouseEvent release(QEvent::MouseButtonRelease, at, up->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(up, &release);
    // The options first, then the alarm record: 6.1 V is 396.
    const int raw = AlarmRawFromTenths(61);
    EXPECT_EQ(raw, 396);
    EXPECT_EQ(sim().requests(0xF2).size(), 2u);
    EXPECT_EQ(sim().record(Record::AlarmSetting), (boardsim::Bytes{3, uint8_t(raw >> 8), uint8_t(raw & 0xFF)}));
}

// A threshold read outside the up-down's range shows as read; once the
// alarm is written, the display shows what was written.
TEST_F(OptionsDialog, AnAlarmWriteShowsTheValueWritten)
{
    sim().setRecord(Record::AlarmSetting, {9, 0x00, 200});  // 3.1 V
    ASSERT_TRUE(load());
    EXPECT_EQ(dlg->AlmVoltEdit->text(), QStringLiteral("03.1V"));
    EXPECT_EQ(dlg->AlmVoltBtn->position(), TOptDlg::AlarmMin);
    dlg->AlarmList->setCurrentIndex(11);  // slot 10
    emit dlg->AlarmList->closeUp();
    EXPECT_EQ(sim().record(Record::AlarmSetting), (boardsim::Bytes{10, 0x01, 0x65}));  // 357
    EXPECT_EQ(dlg->AlmVoltEdit->text(), QStringLiteral("05.5V"));
    EXPECT_EQ(sim().systemWord(Copy::Stored) & cmd::swLowVoltageMotion, cmd::swLowVoltageMotion);
}

// The options go to the board (the alarm list's bit with them), the alarm
// record does not: the list then shows the slot byte the board already had.
TEST_F(OptionsDialog, AFailedAlarmReadSkipsTheAlarmWriteAfterTheOptions)
{
    sim().setRecord(Record::AlarmSetting, {7, 0x01, 0x86});
    ASSERT_TRUE(load());
    board.statusLines.clear();
    dlg->AlarmList->setCurrentIndex(3);
    board.faultAt(4, Fault::badCheck(0xEB));  // after the read and two writes of the options
    dlg->StoreAlarm();
    EXPECT_EQ(sim().requests(0xF2).size(), 2u);
    EXPECT_TRUE(sim().requests(0xEC).empty()) << sim().dump();
    EXPECT_EQ(dlg->AlarmList->currentIndex(), 8);  // slot 7
    expectControlsShowTheBoard();
    EXPECT_EQ(board.statusLines, QStringList{flowtext::CommFailed});
}

// ------------------------------------------------- changes and failed writes

void pressUpArrow(TOptDlg& d, QEvent::Type type)
{
    QWidget* up = d.AlmVoltBtn->button(plat::UpDown::Next);
    const QPoint at(3, 3);
    QMouseEvent e(type, at, up->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(up, &e);
}

// One way of making a change: the mouse (a click on a box, a choice in the
// open list and its close-up, a click on an arrow of the up-down), or the
// keyboard or the wheel on the real control, as the user works it. Every way
// of one change leaves the board and the controls alike.
struct Way {
    std::string what;
    std::function<void(TOptDlg&)> act;
    bool mouse = false;
};

using BoxOf = plat::CheckBox* TOptDlg::*;
using ListOf = plat::CloseUpComboBox* TOptDlg::*;

struct Key {
    int key;
    const char* text = "";
};

Way clickBox(BoxOf box)
{
    return {"mouse", [box](TOptDlg& d) { clickOn(d.*box); }, true};
}

Way spaceOnBox(BoxOf box)
{
    return {"space", [box](TOptDlg& d) { spaceOn(d.*box); }};
}

Way chooseInList(ListOf list, int index)
{
    return {"mouse",
            [list, index](TOptDlg& d) {
                (d.*list)->setCurrentIndex(index);
                emit (d.*list)->closeUp();
            },
            true};
}

// Keys pressed on the focused closed list, one after the other as a quick
// typist or a held key gives them.
Way keysOnList(const char* what, ListOf list, std::vector<Key> keys)
{
    return {what, [list, keys](TOptDlg& d) {
                plat::CloseUpComboBox* box = d.*list;
                ASSERT_TRUE(userinput::focus(box));
                thenCloseUp(box, [&] {
                    for (const Key& k : keys) userinput::press(k.key, Qt::NoModifier, QString::fromLatin1(k.text));
                });
            }};
}

// Notches of the wheel over the closed list (away from the user when
// positive), which has the focus.
Way wheelOnList(ListOf list, int notches)
{
    return {"wheel", [list, notches](TOptDlg& d) {
                plat::CloseUpComboBox* box = d.*list;
                ASSERT_TRUE(userinput::focus(box));
                thenCloseUp(box, [&] {
                    for (int i = 0; i < std::abs(notches); ++i) userinput::wheel(box, notches > 0 ? 1 : -1);
                });
            }};
}

std::vector<Key> times(int n, int key) { return std::vector<Key>(size_t(n), Key{key}); }

// One change the user makes, from the board state the fixture sets, each way
// it can be made, and the exchange of the write the fault hits, counted from
// the change's first.
struct OptionChange {
    const char* what;
    std::vector<Way> ways;          // the mouse first
    bool (*shown)(const TOptDlg&);  // the control shows the choice
    int exchange;
    int opcode;
};

// The options are read, written to the stored copy (2), then the working
// copy (3); a slot list first reads the start motions, writes the options
// (3, 4) and then the start motions (5); the alarm writes the options (2, 3),
// reads the alarm setting and writes it (5). The lists start on "OFF" (the
// slot lists: M1..M80 are entries 1..80, S1..S5 81..85) and on 20 ms.
const OptionChange kChanges[] = {
    {"transmitter play box on", {clickBox(&TOptDlg::Check1), spaceOnBox(&TOptDlg::Check1)},
     [](const TOptDlg& d) { return d.Check1->isChecked(); }, 2, 0xF2},
    {"report box off", {clickBox(&TOptDlg::Check5), spaceOnBox(&TOptDlg::Check5)},
     [](const TOptDlg& d) { return !d.Check5->isChecked(); }, 2, 0xF2},
    {"DWX1 box on", {clickBox(&TOptDlg::Check7), spaceOnBox(&TOptDlg::Check7)},
     [](const TOptDlg& d) { return d.Check7->isChecked(); }, 2, 0xF2},
    {"cycle 32 5 ms",
     {chooseInList(&TOptDlg::CycleList, 7), keysOnList("end", &TOptDlg::CycleList, {{Qt::Key_End}}),
      wheelOnList(&TOptDlg::CycleList, -5)},
     [](const TOptDlg& d) { return d.CycleList->currentIndex() == 7; }, 2, 0xF2},
    {"start switch slot 4",
     {chooseInList(&TOptDlg::BtnList, 5), keysOnList("down", &TOptDlg::BtnList, times(5, Qt::Key_Down)),
      wheelOnList(&TOptDlg::BtnList, -5)},
     [](const TOptDlg& d) { return d.BtnList->currentIndex() == 5; }, 5, 0xEF},
    {"power on slot 5",
     {chooseInList(&TOptDlg::StartList, 6), keysOnList("down", &TOptDlg::StartList, times(6, Qt::Key_Down)),
      wheelOnList(&TOptDlg::StartList, -6)},
     [](const TOptDlg& d) { return d.StartList->currentIndex() == 6; }, 5, 0xEF},
    {"low voltage slot 10",
     {chooseInList(&TOptDlg::AlarmList, 11), keysOnList("down", &TOptDlg::AlarmList, times(11, Qt::Key_Down)),
      wheelOnList(&TOptDlg::AlarmList, -11)},
     [](const TOptDlg& d) { return d.AlarmList->currentIndex() == 11; }, 5, 0xEC},
    {"threshold one step up",
     {{"mouse",
       [](TOptDlg& d) {
           pressUpArrow(d, QEvent::MouseButtonPress);
           pressUpArrow(d, QEvent::MouseButtonRelease);
       },
       true},
      {"up", [](TOptDlg& d) {
           ASSERT_TRUE(forminput::tabFrom(d.AlmVoltEdit, d.AlmVoltBtn));
           userinput::press(Qt::Key_Up);
       }}},
     [](const TOptDlg& d) {
         return d.AlmVoltBtn->position() == 61 && d.AlmVoltEdit->text() == QStringLiteral("06.1V");
     },
     5, 0xEC},
    {"cycle 22 5 ms",
     {chooseInList(&TOptDlg::CycleList, 3), keysOnList("down", &TOptDlg::CycleList, {{Qt::Key_Down}}),
      wheelOnList(&TOptDlg::CycleList, -1)},
     [](const TOptDlg& d) { return d.CycleList->currentIndex() == 3; }, 2, 0xF2},
    {"cycle 17 5 ms",
     {chooseInList(&TOptDlg::CycleList, 1), keysOnList("up", &TOptDlg::CycleList, {{Qt::Key_Up}}),
      wheelOnList(&TOptDlg::CycleList, 1)},
     [](const TOptDlg& d) { return d.CycleList->currentIndex() == 1; }, 2, 0xF2},
    {"power on M1",
     {chooseInList(&TOptDlg::StartList, 1), keysOnList("letter", &TOptDlg::StartList, {{Qt::Key_M, "m"}})},
     [](const TOptDlg& d) { return d.StartList->currentIndex() == 1; }, 5, 0xEF},
    {"low voltage S1",
     {chooseInList(&TOptDlg::AlarmList, 81), keysOnList("letter", &TOptDlg::AlarmList, {{Qt::Key_S, "s"}}),
      keysOnList("end up", &TOptDlg::AlarmList,
                 {{Qt::Key_End}, {Qt::Key_Up}, {Qt::Key_Up}, {Qt::Key_Up}, {Qt::Key_Up}})},
     [](const TOptDlg& d) { return d.AlarmList->currentIndex() == 81; }, 5, 0xEC},
};

// The same changes with the fault on the other write that carries them: the
// working copy of the word (the stored copy took it, so the box keeps it),
// and the options written before the slot bytes (the list's bit).
const OptionChange kOtherWrites[] = {
    {"DWX1 box on working copy", kChanges[2].ways, kChanges[2].shown, 3, 0xF2},
    {"start switch slot 4 options", kChanges[4].ways, kChanges[4].shown, 3, 0xF2},
    {"low voltage slot 10 options", kChanges[6].ways, kChanges[6].shown, 2, 0xF2},
};

struct WriteFault {
    const char* what;
    Fault (*make)(int opcode);
};

const WriteFault kWriteFaults[] = {
    {"refused", [](int op) { return Fault::refuseWrite(op); }},
    {"unanswered", [](int op) { return Fault::mute(op); }},
    {"hung up", [](int op) { return Fault::hangUp(op); }},
};

// One way of one change, with the fault on its write (none for a success).
struct OptionCase {
    std::string what;
    const OptionChange* change;
    const Way* way;
    const WriteFault* fault;
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.what; }

std::vector<OptionCase> successes()
{
    std::vector<OptionCase> rows;
    for (const OptionChange& c : kChanges)
        for (const Way& w : c.ways) rows.push_back({std::string(c.what) + " " + w.what, &c, &w, nullptr});
    return rows;
}

// The mouse with every fault; the keyboard and the wheel with a refused
// write (the failure takes the same path, whatever made the change).
std::vector<OptionCase> failures()
{
    std::vector<OptionCase> rows;
    std::vector<const OptionChange*> changes;
    for (const OptionChange& c : kChanges) changes.push_back(&c);
    for (const OptionChange& c : kOtherWrites) changes.push_back(&c);
    for (const OptionChange* change : changes)
        for (const Way& w : change->ways)
                for (const WriteFault& f : kWriteFaults) {
                    if (!w.mouse && &f != &kWriteFaults[0]) continue;
                    rows.push_back({std::string(change->what) + " " + w.what + " " + f.what, change, &w, &f});
                }
    return rows;
}

class OptionBoard : public OptionsDialog {
protected:
    // Cycle 2 and the report box on; slot bytes on the board whose bits are
    // clear, so every list shows "OFF" and a list's bit written without its
    // byte shows the board's old byte; the threshold 6.0 V.
    bool loadBoard()
    {
        sim().setSystemWord(Copy::Stored, cmd::swPlayEndReport | (2 << 5));
        sim().setRecord(Record::StartMotions, {0x11, 0x22});
        sim().setRecord(Record::AlarmSetting, {7, 0x01, 0x86});
        if (!load()) return false;
        dlg->show();
        board.statusLines.clear();
        return true;
    }
};

class OptionChanges : public OptionBoard, public ::testing::WithParamInterface<OptionCase> {};

class OptionWriteSuccess : public OptionChanges {};

TEST_P(OptionWriteSuccess, ShowsTheNewValue)
{
    const OptionCase& c = GetParam();
    ASSERT_TRUE(loadBoard());
    c.way->act(*dlg);
    EXPECT_TRUE(c.change->shown(*dlg));
    expectControlsShowTheBoard();
    EXPECT_FALSE(board.statusLines.contains(flowtext::CommFailed)) << board.statusLines.join('\n').toStdString();
    // One change, one write of the options (a burst of keys or notches is
    // written once, with the last choice).
    EXPECT_EQ(sim().requests(0xF2).size(), 2u) << sim().dump();
}

INSTANTIATE_TEST_SUITE_P(Changes, OptionWriteSuccess, ::testing::ValuesIn(successes()),
                         [](const auto& info) { return caseName(info.param.what); });

// The wheel over a list without the keyboard focus (the pointer passing on
// its way) chooses nothing, sends the board nothing and leaves the focus
// where it is; with the focus, the same notch chooses and writes as the
// mouse does.
TEST_F(OptionBoard, TheWheelOverAListWithoutTheFocusChangesAndWritesNothing)
{
    ASSERT_TRUE(loadBoard());
    ASSERT_TRUE(userinput::focus(dlg->Check7));
    const uint16_t word = sim().systemWord(Copy::Stored);
    const boardsim::Bytes start = sim().record(Record::StartMotions);
    const boardsim::Bytes alarm = sim().record(Record::AlarmSetting);
    for (plat::CloseUpComboBox* list : {dlg->CycleList, dlg->BtnList, dlg->StartList, dlg->AlarmList}) {
        SCOPED_TRACE(list->objectName().toStdString());
        const int before = list->currentIndex();
        for (const int notches : {-1, 1, -3}) ASSERT_TRUE(userinput::wheel(list, notches));
        QApplication::processEvents(); // a close-up would have been queued
        EXPECT_EQ(list->currentIndex(), before);
        EXPECT_TRUE(dlg->Check7->hasFocus());
    }
    EXPECT_TRUE(sim().requests().empty()) << sim().dump();
    EXPECT_EQ(sim().systemWord(Copy::Stored), word);
    EXPECT_EQ(sim().record(Record::StartMotions), start);
    EXPECT_EQ(sim().record(Record::AlarmSetting), alarm);
    expectControlsShowTheBoard();

    ASSERT_TRUE(userinput::focus(dlg->CycleList));
    thenCloseUp(dlg->CycleList, [&] { userinput::wheel(dlg->CycleList, -1); });
    EXPECT_EQ(dlg->CycleList->currentIndex(), 3);
    EXPECT_EQ(sim().requests(0xF2).size(), 2u) << sim().dump();
    expectControlsShowTheBoard();
}

// After a failed write the control shows what the board holds, not the
// user's choice, and the status line says so once.
class OptionWriteFailure : public OptionChanges {};

TEST_P(OptionWriteFailure, ShowsWhatTheBoardHolds)
{
    const OptionCase& c = GetParam();
    ASSERT_TRUE(loadBoard());
    board.faultAt(c.change->exchange, c.fault->make(c.change->opcode));
    c.way->act(*dlg);
    expectControlsShowTheBoard();
    EXPECT_EQ(board.statusLines.count(flowtext::CommFailed), 1) << board.statusLines.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Changes, OptionWriteFailure, ::testing::ValuesIn(failures()),
                         [](const auto& info) { return caseName(info.param.what); });

// A change made while another change's write waits for the board (the
// exchange serves the event loop meanwhile: a held key, a quick wheel or a
// second click come through) is written after that one: in the end the
// board holds both and the controls show it, with no failure to report.
// When the board refuses the first write, the controls it wrote show the
// board's setting again; those the second change touched keep the user's
// choice, and its write sends them.
struct OverlapRow {
    const char* what;
    QWidget* (*focused)(TOptDlg&);  // has the focus before the first change
    void (*first)(TOptDlg&);        // the change whose write is under way
    void (*second)(TOptDlg&);       // made during its stored word write
    bool refused;                   // the board refuses that write
    uint16_t word;                  // the options then in the stored word
    int alarmList;                  // AlarmList's entry at the end
};

void PrintTo(const OverlapRow& r, std::ostream* os) { *os << r.what; }

class OptionChangeDuringAWrite : public OptionBoard, public ::testing::WithParamInterface<OverlapRow> {};

TEST_P(OptionChangeDuringAWrite, IsWrittenAfterIt)
{
    const OverlapRow& row = GetParam();
    ASSERT_TRUE(loadBoard());
    ASSERT_TRUE(userinput::focus(row.focused(*dlg)));
    if (row.refused) board.faultAt(2, Fault::refuseWrite(0xF2));
    // A close-up queued by the second change comes while the first write
    // still waits.
    ASSERT_TRUE(board.whileRequestWaits(0xF2, [&] { row.first(*dlg); }, [&] { row.second(*dlg); }));
    constexpr uint16_t options = cmd::swPlayEndReport | cmd::swPropoControl | cmd::swOutputCycle |
                                 cmd::swPropoPlay | cmd::swLowVoltageMotion;
    EXPECT_EQ(sim().systemWord(Copy::Stored) & options, row.word) << sim().dump();
    EXPECT_EQ(sim().systemWord(Copy::Working), sim().systemWord(Copy::Stored));
    EXPECT_EQ(dlg->AlarmList->currentIndex(), row.alarmList);
    expectControlsShowTheBoard();
    EXPECT_EQ(board.statusLines.count(flowtext::CommFailed), row.refused ? 1 : 0)
        << board.statusLines.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OptionChangeDuringAWrite,
    ::testing::Values(
        OverlapRow{"space on a box while the cycle the wheel chose is written",
                   [](TOptDlg& d) -> QWidget* { return d.CycleList; },
                   [](TOptDlg& d) { thenCloseUp(d.CycleList, [&] { userinput::wheel(d.CycleList, -1); }); },
                   [](TOptDlg& d) {
                       ASSERT_TRUE(userinput::focus(d.Check7));
                       userinput::press(Qt::Key_Space);
                   }, false,
                   cmd::swPlayEndReport | cmd::swPropoControl | (3 << 5), 0},
        // The refused cycle goes back to the board's, the box ticked meanwhile stays and is written.
        OverlapRow{"space on a box while a refused cycle write waits",
                   [](TOptDlg& d) -> QWidget* { return d.CycleList; },
                   [](TOptDlg& d) { thenCloseUp(d.CycleList, [&] { userinput::wheel(d.CycleList, -1); }); },
                   [](TOptDlg& d) {
                       ASSERT_TRUE(userinput::focus(d.Check7));
                       userinput::press(Qt::Key_Space);
                   }, true, cmd::swPlayEndReport | cmd::swPropoControl | (2 << 5), 0},
        OverlapRow{"a held down key on the cycle list",
                   [](TOptDlg& d) -> QWidget* { return d.CycleList; },
                   [](TOptDlg& d) { thenCloseUp(d.CycleList, [] { userinput::press(Qt::Key_Down); }); },
                   [](TOptDlg&) { userinput::press(Qt::Key_Down); }, false, cmd::swPlayEndReport | (4 << 5), 0},
        OverlapRow{"the wheel over the alarm list while a box is written",
                   [](TOptDlg& d) -> QWidget* { return d.Check1; },
                   [](TOptDlg&) { userinput::press(Qt::Key_Space); },
                   [](TOptDlg& d) {
                       ASSERT_TRUE(userinput::focus(d.AlarmList));
                       userinput::wheel(d.AlarmList, -1);
                   }, false,
                   cmd::swPlayEndReport | cmd::swPropoPlay | cmd::swLowVoltageMotion | (2 << 5), 1}),
    [](const auto& info) { return caseName(info.param.what); });

// A second step of the threshold made while the first one's alarm write
// waits for the board: the second stands, the first write's put-back (of the
// value written, or of the board's after a refusal) does not undo it. The
// mouse, the keyboard (also a press during the write let go after it).
struct ThresholdOverlap {
    const char* what;
    bool keys;         // Up on the up-down reached by Tab, else the up arrow clicked
    bool releaseLate;  // the second step's release comes after the first write
    bool refused;      // the board refuses the first alarm write
};

void PrintTo(const ThresholdOverlap& r, std::ostream* os) { *os << r.what; }

class ThresholdStepDuringAWrite : public OptionBoard, public ::testing::WithParamInterface<ThresholdOverlap> {};

TEST_P(ThresholdStepDuringAWrite, Stands)
{
    const ThresholdOverlap& row = GetParam();
    ASSERT_TRUE(loadBoard());
    if (row.keys) {
        ASSERT_TRUE(forminput::tabFrom(dlg->AlmVoltEdit, dlg->AlmVoltBtn));
    }
    const auto down = [&] {
        if (row.keys) {
            QKeyEvent e(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
            QApplication::sendEvent(dlg->AlmVoltBtn, &e);
        } else {
            pressUpArrow(*dlg, QEvent::MouseButtonPress);
        }
    };
    const auto up = [&] {
        if (row.keys) {
            QKeyEvent e(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
            QApplication::sendEvent(dlg->AlmVoltBtn, &e);
        } else {
            pressUpArrow(*dlg, QEvent::MouseButtonRelease);
        }
    };
    // The exchanges of the first step: the options read and two writes, the
    // alarm read, then the alarm write (the fifth).
    if (row.refused) board.faultAt(5, Fault::refuseWrite(0xEC));
    ASSERT_TRUE(board.whileRequestWaits(
        0xEC,
        [&] {
            down();
            up();
        },
        [&] {
            down();
            if (!row.releaseLate) up();
        }));
    if (row.releaseLate) {
        EXPECT_EQ(dlg->AlmVoltBtn->position(), 62) << "the first write put the up-down back";
        up();
    }
    const int raw = AlarmRawFromTenths(62);
    EXPECT_EQ(sim().record(Record::AlarmSetting), (boardsim::Bytes{7, uint8_t(raw >> 8), uint8_t(raw & 0xFF)}))
        << sim().dump();
    EXPECT_EQ(dlg->AlmVoltBtn->position(), 62);
    EXPECT_EQ(dlg->AlmVoltEdit->text(), QStringLiteral("06.2V"));
    expectControlsShowTheBoard();
    EXPECT_EQ(board.statusLines.count(flowtext::CommFailed), row.refused ? 1 : 0)
        << board.statusLines.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rows, ThresholdStepDuringAWrite,
                         ::testing::Values(ThresholdOverlap{"second click", false, false, false},
                                           ThresholdOverlap{"second click on a refused write", false, false, true},
                                           ThresholdOverlap{"second press let go after the write", false, true, false},
                                           ThresholdOverlap{"second up key", true, false, false},
                                           ThresholdOverlap{"second up key on a refused write", true, false, true},
                                           ThresholdOverlap{"second up key let go after the write", true, true, false}),
                         [](const auto& info) { return caseName(info.param.what); });

// The up-down with the keyboard: a held Up steps on every repeat and shows
// each step, and only letting it go writes, once, as the mouse's release
// does; Down steps back.
TEST_F(OptionBoard, AHeldUpKeyOnTheThresholdWritesOnceWhenLetGo)
{
    ASSERT_TRUE(loadBoard());
    ASSERT_TRUE(forminput::tabFrom(dlg->AlmVoltEdit, dlg->AlmVoltBtn));
    for (bool repeat : {false, true, true}) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(dlg->AlmVoltBtn, &e);
        if (repeat) {
            QKeyEvent r(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(dlg->AlmVoltBtn, &r);
        }
    }
    EXPECT_EQ(dlg->AlmVoltEdit->text(), QStringLiteral("06.3V"));
    EXPECT_TRUE(sim().requests().empty()) << sim().dump();
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(dlg->AlmVoltBtn, &release);
    EXPECT_EQ(sim().requests(0xEC).size(), 1u) << sim().dump();
    int raw = AlarmRawFromTenths(63);
    EXPECT_EQ(sim().record(Record::AlarmSetting), (boardsim::Bytes{7, uint8_t(raw >> 8), uint8_t(raw & 0xFF)}));

    userinput::press(Qt::Key_Down);
    raw = AlarmRawFromTenths(62);
    EXPECT_EQ(sim().record(Record::AlarmSetting), (boardsim::Bytes{7, uint8_t(raw >> 8), uint8_t(raw & 0xFF)}));
    expectControlsShowTheBoard();

    // A click on an arrow, which takes no focus, gives it to the up-down (Qt
    // does so for the window system's clicks only, so the policy is checked).
    EXPECT_TRUE(dlg->AlmVoltBtn->focusPolicy() & Qt::ClickFocus);
}

// ------------------------------------------------------------------ masks

TEST_F(OptionsDialog, ASerialServoBoxWritesTheMaskAndSetsThePoseRanges)
{
    sim().setRecord(Record::SerialServoMask, {0x01, 0x00, 0x80});
    ASSERT_TRUE(load());
    EXPECT_TRUE(dlg->SSV_C[1]->isChecked());
    EXPECT_TRUE(dlg->SSV_C[24]->isChecked());
    EXPECT_FALSE(dlg->SSV_C[3]->isChecked());
    EXPECT_FALSE(pose->IsSerialServo(3));
    dlg->show();
    clickOn(dlg->SSV_C[3]);
    EXPECT_EQ(sim().record(Record::SerialServoMask), (boardsim::Bytes{0x05, 0x00, 0x80}));
    EXPECT_TRUE(pose->IsSerialServo(1));
    EXPECT_TRUE(pose->IsSerialServo(3));
    EXPECT_TRUE(pose->IsSerialServo(24));
    EXPECT_FALSE(pose->IsSerialServo(2));
}

TEST_F(OptionsDialog, ARefusedSerialServoMaskLeavesThePoseRanges)
{
    ASSERT_TRUE(load());
    dlg->show();
    board.faultAt(1, Fault::refuseWrite(0xEA));
    clickOn(dlg->SSV_C[5]);
    EXPECT_FALSE(dlg->SSV_C[5]->isChecked());  // back to what the board holds
    EXPECT_EQ(sim().record(Record::SerialServoMask), (boardsim::Bytes{0, 0, 0}));
    EXPECT_FALSE(pose->IsSerialServo(5));
}

// A mask write that fails puts the boxes back to the mask the board holds
// and says so; the next box ticked then writes the board's mask with only
// its own change. After a hang-up every tick fails and is put back. The
// mouse and Space on the focused box alike.
struct MaskFailure {
    const char* what;
    bool serial;      // the serial-servo group, else the ZVM group
    Fault fault;      // on the first mask write
    bool lineGone;    // the second write fails too
};

void PrintTo(const MaskFailure& c, std::ostream* os) { *os << c.what; }

// A box ticked by the mouse or by Space on the focused box.
struct Tick {
    const char* what;
    void (*tick)(QWidget*);
};

void PrintTo(const Tick& t, std::ostream* os) { *os << t.what; }

class MaskWriteFailure : public OptionsDialog, public ::testing::WithParamInterface<std::tuple<MaskFailure, Tick>> {};

TEST_P(MaskWriteFailure, PutsTheBoxesBackToTheBoardsMask)
{
    const auto& [c, t] = GetParam();
    const Record record = c.serial ? Record::SerialServoMask : Record::ZvmChannelMask;
    const auto& boxes = c.serial ? dlg->SSV_C : dlg->ZVM_C;
    sim().setRecord(record, {0x01, 0x00, 0x80});  // channels 1 and 24
    ASSERT_TRUE(load());
    dlg->show();
    board.statusLines.clear();

    board.faultAt(1, c.fault);
    t.tick(boxes[3]);
    EXPECT_FALSE(boxes[3]->isChecked());
    EXPECT_TRUE(boxes[1]->isChecked());
    EXPECT_TRUE(boxes[24]->isChecked());
    EXPECT_EQ(board.statusLines, QStringList{flowtext::CommFailed});
    EXPECT_FALSE(pose->IsSerialServo(3));

    board.statusLines.clear();
    t.tick(boxes[9]);
    EXPECT_EQ(boxes[9]->isChecked(), !c.lineGone);
    EXPECT_FALSE(boxes[3]->isChecked());
    EXPECT_EQ(board.statusLines.contains(flowtext::CommFailed), c.lineGone);
    if (!c.lineGone) {
        EXPECT_EQ(sim().record(record), (boardsim::Bytes{0x01, 0x01, 0x80})) << sim().dump();
        EXPECT_EQ(pose->IsSerialServo(9), c.serial);
    } else {
        EXPECT_EQ(sim().record(record), (boardsim::Bytes{0x01, 0x00, 0x80}));
    }
    EXPECT_FALSE(pose->IsSerialServo(3));
}

INSTANTIATE_TEST_SUITE_P(
    Masks, MaskWriteFailure,
    ::testing::Combine(
        ::testing::Values(MaskFailure{"serial servo write refused", true, Fault::refuseWrite(0xEA), false},
                          MaskFailure{"serial servo write unanswered", true, Fault::mute(0xEA), false},
                          MaskFailure{"serial servo line hung up", true, Fault::hangUp(0xEA), true},
                          MaskFailure{"zvm write refused", false, Fault::refuseWrite(0xDD), false},
                          MaskFailure{"zvm line hung up", false, Fault::hangUp(0xDD), true}),
        ::testing::Values(Tick{"mouse", clickOn}, Tick{"space", spaceOn})),
    [](const auto& info) {
        return caseName(std::string(std::get<0>(info.param).what) + " " + std::get<1>(info.param).what);
    });

// A box ticked while the write of another box of its mask waits: when the
// board refuses that write, only the box it wrote goes back; the box ticked
// meanwhile stays ticked and its write sends it.
TEST_F(OptionsDialog, ABoxTickedDuringARefusedMaskWriteStands)
{
    sim().setRecord(Record::SerialServoMask, {0x01, 0x00, 0x80});  // channels 1 and 24
    ASSERT_TRUE(load());
    dlg->show();
    board.statusLines.clear();
    board.faultAt(1, Fault::refuseWrite(0xEA));
    ASSERT_TRUE(board.whileRequestWaits(0xEA, [&] { clickOn(dlg->SSV_C[3]); }, [&] { clickOn(dlg->SSV_C[9]); }));
    EXPECT_FALSE(dlg->SSV_C[3]->isChecked());
    EXPECT_TRUE(dlg->SSV_C[9]->isChecked());
    EXPECT_EQ(sim().record(Record::SerialServoMask), (boardsim::Bytes{0x01, 0x01, 0x80})) << sim().dump();
    EXPECT_TRUE(pose->IsSerialServo(9));
    EXPECT_FALSE(pose->IsSerialServo(3));
    EXPECT_EQ(board.statusLines, QStringList{flowtext::CommFailed});
}

TEST_F(OptionsDialog, AZvmBoxWritesItsMask)
{
    ASSERT_TRUE(load());
    dlg->show();
    clickOn(dlg->ZVM_C[9]);
    clickOn(dlg->ZVM_C[16]);
    EXPECT_EQ(sim().record(Record::ZvmChannelMask), (boardsim::Bytes{0x00, 0x81, 0x00}));
}

// ------------------------------------------------------ names and slot lists

TEST_F(OptionsDialog, BoxesShowTheChannelNamesAsPlainText)
{
    pose->SetChannelName(2, QStringLiteral("R&D"));
    ASSERT_TRUE(load());
    EXPECT_EQ(dlg->SSV_C[2]->text(), QStringLiteral("R&&D"));  // shown as "R&D", no mnemonic
    EXPECT_EQ(dlg->ZVM_C[2]->text(), QStringLiteral("R&&D"));
    EXPECT_EQ(plat::controlColor(dlg->SSV_C[2]), pose->ChannelColor(2));
    EXPECT_EQ(plat::fontColor(dlg->ZVM_C[2]), pose->ChannelFontColor(2));
}

// Slot names are taken row by row: a name with commas, quotes and blanks is
// one entry, and every slot stays at its own entry.
TEST_F(OptionsDialog, SlotListsHoldOneEntryPerSlotRow)
{
    cmd::TSlotHeader h;
    h.Count = 3;
    h.Name = QByteArray("walk, \"fast\" now");
    table->SetRow(h.Encode(), 6, false);
    ASSERT_TRUE(load());
    const QStringList items = MotionChoiceItems(table.get());
    ASSERT_EQ(items.size(), cmd::MotionChoiceCount);
    EXPECT_EQ(items[0], QStringLiteral("OFF"));
    EXPECT_TRUE(items[7].startsWith(QStringLiteral("M7 walk, \"fast\" now"))) << items[7].toStdString();
    EXPECT_TRUE(items[8].startsWith(QStringLiteral("M8 "))) << items[8].toStdString();
    EXPECT_TRUE(items[85].startsWith(QStringLiteral("S5"))) << items[85].toStdString();
    for (QComboBox* box : {dlg->BtnList, dlg->StartList, dlg->AlarmList})
        EXPECT_EQ(box->itemText(7), items[7]);
}

TEST_F(OptionsDialog, AFailedReadEndsTheLoad)
{
    sim().setRecord(Record::SerialServoMask, {0xFF, 0xFF, 0xFF});
    board.faultAt(4, Fault::badCheck(0xE9));
    EXPECT_FALSE(dlg->LoadFromBoard());
    EXPECT_TRUE(sim().requests(0xDC).empty());
    EXPECT_FALSE(dlg->SSV_C[1]->isChecked());
}

// ---------------------------------------- opened by the main window's button

// The main window, its slot table and the options dialog connected in the
// program's order (the dialog before the table), on the main window's own
// port to the simulator.
class OptionsFromTheMainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        boardsim::Options o;
        o.streams = false;
        sim = std::make_unique<BoardSim>(o);
        sim->start();
        home.writeBoardPort(QByteArray(sim->slavePath().c_str()));
        main = std::make_unique<TVelmora3>(QStringList{});
        dlg = std::make_unique<TOptDlg>();
        table = std::make_unique<TTableDlg>();
        dlg->Connect(main->Forms, nullptr);
        main->Connect(*table);
        ASSERT_TRUE(main->Flows->Register(dlg->BoardDialog()));
        ASSERT_TRUE(main->CommX1->IsOpen());
    }
    void TearDown() override
    {
        dlg.reset();
        table.reset();
        main.reset();
    }
    static boardsim::Bytes header(const char* name, uint8_t count)
    {
        boardsim::Bytes h(42, 0);
        h[0] = count;
        h[4] = 3, h[5] = 14, h[6] = 9, h[7] = 5;  // 03/14 09:05
        h[8] = 0xFF, h[9] = 0xFF;
        for (size_t i = 0; name[i] && i < 32; ++i) h[10 + i] = uint8_t(name[i]);
        return h;
    }

    TempHome home;
    std::unique_ptr<BoardSim> sim;
    DialogScript script;
    std::unique_ptr<TVelmora3> main;
    std::unique_ptr<TOptDlg> dlg;
    std::unique_ptr<TTableDlg> table;
};

// Entry k of each slot list is the slot table's entry for slot k - 1, as the
// slot choosers list it: its No, Name and Date.
TEST_F(OptionsFromTheMainWindow, SlotListsShowTheSlotTablesNamesAndDates)
{
    sim->setSlotHeader(2, header("walk", 4));
    sim->setSlotHeader(81, header("dance", 1));
    table->MotReadBtnClick();  // all 85 headers into the table
    ASSERT_EQ(table->RowText(2, TTableDlg::colName), QStringLiteral("walk"));

    QString list;
    table->GetMotionList(list);
    table->GetScenarioList(list);
    const QStringList entries = CommaTextSplit(list);
    ASSERT_EQ(entries.size(), cmd::SlotCount);
    ASSERT_TRUE(entries[2].startsWith(QStringLiteral("M3 walk "))) << entries[2].toStdString();

    script.expectModal([&](QDialog* d) {
        EXPECT_EQ(d, dlg.get());
        for (QComboBox* box : {dlg->BtnList, dlg->StartList, dlg->AlarmList}) {
            SCOPED_TRACE(box->objectName().toStdString());
            EXPECT_EQ(box->count(), cmd::MotionChoiceCount);
            EXPECT_EQ(box->itemText(0), QStringLiteral("OFF"));
            for (int k = 1; k < box->count(); ++k) {
                EXPECT_EQ(box->itemText(k), entries[k - 1]) << k;
                if (box->itemText(k) != entries[k - 1]) break;
            }
        }
        EXPECT_EQ(dlg->BtnList->itemText(3), entries[2]);
        EXPECT_TRUE(dlg->AlarmList->itemText(82).startsWith(QStringLiteral("S2 dance ")));
        return int(QDialog::Rejected);
    });
    main->findChild<QToolButton*>("OptionBtn")->click();
    EXPECT_TRUE(script.done());
}

// What the user changed with the keys and the wheel is on the board: the
// next opening shows it again, as after the same changes by the mouse.
TEST_F(OptionsFromTheMainWindow, KeyAndWheelChangesAreThereAtTheNextOpening)
{
    sim->setSystemWord(Copy::Stored, 0x0000);
    script.expectModal([&](QDialog*) {
        dlg->show();
        spaceOn(dlg->Check5);
        EXPECT_TRUE(userinput::focus(dlg->CycleList));
        thenCloseUp(dlg->CycleList, [] { userinput::press(Qt::Key_Down); });
        EXPECT_TRUE(userinput::focus(dlg->BtnList));
        thenCloseUp(dlg->BtnList, [&] { userinput::wheel(dlg->BtnList, -1); });
        spaceOn(dlg->SSV_C[7]);
        spaceOn(dlg->ZVM_C[2]);
        dlg->hide();
        return int(QDialog::Rejected);
    });
    main->findChild<QToolButton*>("OptionBtn")->click();
    ASSERT_TRUE(script.done());
    const uint16_t word = sim->systemWord(Copy::Stored);
    EXPECT_EQ(word & (cmd::swPlayEndReport | cmd::swOutputCycle | cmd::swStartSwitchMotion),
              cmd::swPlayEndReport | (1 << 5) | cmd::swStartSwitchMotion);
    EXPECT_EQ(sim->record(Record::StartMotions)[0], 0);  // M1, slot 0
    EXPECT_EQ(sim->record(Record::SerialServoMask), (boardsim::Bytes{0x40, 0x00, 0x00}));
    EXPECT_EQ(sim->record(Record::ZvmChannelMask), (boardsim::Bytes{0x02, 0x00, 0x00}));

    script.expectModal([&](QDialog*) {
        EXPECT_TRUE(dlg->Check5->isChecked());
        EXPECT_EQ(dlg->CycleList->currentText(), QStringLiteral("17.5ms"));
        EXPECT_EQ(dlg->BtnList->currentIndex(), 1);
        EXPECT_TRUE(dlg->SSV_C[7]->isChecked());
        EXPECT_TRUE(dlg->ZVM_C[2]->isChecked());
        return int(QDialog::Rejected);
    });
    main->findChild<QToolButton*>("OptionBtn")->click();
    EXPECT_TRUE(script.done());
}

} // namespace
