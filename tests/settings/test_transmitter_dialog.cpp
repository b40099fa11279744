// The transmitter input dialog against the board simulator, alone and in the
// transmitter button's flow with the board streaming its inputs.
#include "CaseName.h"
#include "DialogScript.h"
#include "FormInput.h"
#include "ProtocolFixture.h"

#include "chart/ChartDocument.h"
#include "chart/Compiler.h"
#include "main/BoardDialog.h"
#include "main/BoardFlows.h"
#include "protocol/SystemWord.h"
#include "settings/PropoDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using boardsim::BoardSim;
using boardsim::Bytes;
using boardsim::Copy;
using boardsim::Fault;
using boardsim::Record;

class TransmitterDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(board.ready()) << board.statusLines.join('\n').toStdString();
        doc.Hooks.showStatus = [this](const QString& s) { statuses << s; };
        dlg.Connect(cmd::hooks());
        // The transmitter button's flow, its dialog shown by the test.
        TBoardDialog flow = dlg.BoardDialog();
        for (TBoardStep& step : flow.Steps)
            if (step.Name == QLatin1String("ShowModal")) step.Run = [this](QByteArray&) {
                    if (showModal) showModal();
                    return true;
                };
        ASSERT_TRUE(flows.Register(flow));
        sim().setRecord(Record::PropoReference, {10, 20, 200, 127}, Copy::Stored);
        sim().setRecord(Record::PropoReference, {1, 2, 3, 4}, Copy::Working);
        boardsim::Inputs in;
        in.buttons = 0x1234;
        in.propo = {50, 60, 70, 80};
        sim().setInputs(in);
    }
    BoardSim& sim() { return board.sim(); }
    bool load()
    {
        const bool ok = dlg.LoadFromBoard();
        dlg.ShowValues();
        sim().clearLog();
        return ok;
    }
    static Bytes refWrite(uint8_t selector, Bytes refs)
    {
        refs.insert(refs.begin(), {0xE0, selector});
        return BoardSim::frame(refs);
    }
    static void key(QWidget* w, QEvent::Type type, int k)
    {
        QKeyEvent e(type, k, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    // The board sends the packets of the streams switched on (true) or none.
    void streams(bool on)
    {
        boardsim::Options o = sim().options();
        o.streams = on;
        sim().setOptions(o);
        ASSERT_TRUE(sim().sync());
    }
    bool streamOn() { return (sim().systemWord(Copy::Working) & cmd::swPropoStream) != 0; }

    ProtocolFixture board;
    TChartDocument doc;
    TCompiler comp{doc};
    TBoardFlows flows{doc, comp};
    TPropoDlg dlg;
    QStringList statuses;
    // What the flow's modal dialog does.
    std::function<void()> showModal;
};

TEST_F(TransmitterDialog, LoadShowsTheStoredReferences)
{
    ASSERT_TRUE(load());
    EXPECT_EQ(dlg.Reference, (std::array<uint8_t, 4>{10, 20, 200, 127}));
    EXPECT_EQ(dlg.PCal[0]->text(), QStringLiteral("10"));
    // Beyond the bar: the bar at its end, the edit as read.
    EXPECT_EQ(dlg.PScrBar[2]->value(), TPropoDlg::BarMax);
    EXPECT_EQ(dlg.PCal[2]->text(), QStringLiteral("200"));
    EXPECT_EQ(dlg.PRif[2]->text(), QStringLiteral("-200"));  // no packet yet
}

TEST_F(TransmitterDialog, ABarSendsNothingWhileMovedAndAllFourWhenLetGo)
{
    ASSERT_TRUE(load());
    plat::ScrollBar* bar = dlg.PScrBar[1];
    for (int i = 0; i < 3; ++i) key(bar, QEvent::KeyPress, Qt::Key_Right);
    EXPECT_EQ(dlg.PCal[1]->text(), QStringLiteral("23"));
    EXPECT_TRUE(sim().requests().empty()) << sim().dump();
    key(bar, QEvent::KeyRelease, Qt::Key_Right);
    const auto writes = sim().requests(0xE0);
    ASSERT_EQ(writes.size(), 1u) << sim().dump();
    EXPECT_EQ(writes[0], refWrite(0x01, {10, 23, 200, 127}));
    EXPECT_EQ(sim().record(Record::PropoReference, Copy::Stored), (Bytes{10, 20, 200, 127}));
}

TEST_F(TransmitterDialog, AutoLetsTheBoardTakeOneInputAndReadsTheReferencesBack)
{
    ASSERT_TRUE(load());
    dlg.ACBtn[2]->click();
    const auto writes = sim().requests(0xE0);
    ASSERT_EQ(writes.size(), 1u) << sim().dump();
    EXPECT_EQ(writes[0], refWrite(0x01, {10, 20, 0xFF, 127}));
    ASSERT_EQ(sim().requests(0xDF).size(), 1u);
    EXPECT_EQ(sim().requests(0xDF)[0][1], 0x00);  // the working copy
    EXPECT_EQ(dlg.Reference, (std::array<uint8_t, 4>{10, 20, 70, 127}));
}

TEST_F(TransmitterDialog, AFailedAutoWriteReadsNothing)
{
    ASSERT_TRUE(load());
    board.faultAt(1, Fault::refuseWrite(0xE0));
    dlg.ACBtn[0]->click();
    EXPECT_TRUE(sim().requests(0xDF).empty());
    EXPECT_EQ(dlg.Reference[0], 10);
}

// ---- changes by the mouse, the keyboard and the wheel ------------------------

void keyOn(QWidget* w, int key)
{
    ASSERT_TRUE(userinput::focus(w));
    userinput::press(key);
}

// One change, each way it can be made, and what the references then are
// (the ones the board's working copy holds, and the dialog with it).
struct ReferenceChange {
    const char* what;
    std::vector<std::pair<const char*, void (*)(TPropoDlg&)>> ways;  // the mouse first
    std::array<uint8_t, 4> (*references)(const TPropoDlg&);
};

const ReferenceChange kReferenceChanges[] = {
    {"PA2 bar",
     {{"mouse", [](TPropoDlg& d) { forminput::leftClick(d.PScrBar[1], QPoint(d.PScrBar[1]->width() - 4, d.PScrBar[1]->height() / 2)); }},
      {"right", [](TPropoDlg& d) { keyOn(d.PScrBar[1], Qt::Key_Right); }},
      {"home", [](TPropoDlg& d) { keyOn(d.PScrBar[1], Qt::Key_Home); }},
      {"wheel", [](TPropoDlg& d) { userinput::wheel(d.PScrBar[1], -1); }}},
     [](const TPropoDlg& d) {
         const int value = d.PScrBar[1]->value();
         EXPECT_NE(value, 20);
         EXPECT_EQ(d.PCal[1]->text(), QString::number(value));
         return std::array<uint8_t, 4>{10, uint8_t(value), 200, 127};
     }},
    {"AUTO of PA3",
     {{"mouse", [](TPropoDlg& d) { forminput::leftClick(d.ACBtn[2], d.ACBtn[2]->rect().center()); }},
      {"space", [](TPropoDlg& d) { keyOn(d.ACBtn[2], Qt::Key_Space); }}},
     [](const TPropoDlg&) { return std::array<uint8_t, 4>{10, 20, 70, 127}; }},
};

struct ReferenceCase {
    std::string what;
    const ReferenceChange* change;
    void (*act)(TPropoDlg&);
    bool refused;  // the board refuses the working write
};

void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.what; }

std::vector<ReferenceCase> referenceCases()
{
    std::vector<ReferenceCase> rows;
    for (const ReferenceChange& c : kReferenceChanges)
        for (const auto& [way, act] : c.ways)
            for (bool refused : {false, true})
                rows.push_back({std::string(c.what) + " " + way + (refused ? " refused" : ""), &c, act, refused});
    return rows;
}

class TransmitterChanges : public TransmitterDialog, public ::testing::WithParamInterface<ReferenceCase> {};

// Every way does what the mouse does. A refused write changes nothing on the
// board and says nothing, as after the mouse: a bar keeps the reference it
// shows, and the close stores it; AUTO keeps the reference it had.
TEST_P(TransmitterChanges, ReachTheBoardAsByTheMouse)
{
    const ReferenceCase& c = GetParam();
    ASSERT_TRUE(load());
    dlg.show();
    const Bytes working = sim().record(Record::PropoReference, Copy::Working);
    if (c.refused) sim().addFault(Fault::refuseWrite(0xE0, boardsim::kForever));
    c.act(dlg);
    const bool autoRow = c.change == &kReferenceChanges[1];
    if (!c.refused) {
        const std::array<uint8_t, 4> refs = c.change->references(dlg);
        EXPECT_EQ(dlg.Reference, refs);
        EXPECT_EQ(sim().record(Record::PropoReference, Copy::Working), Bytes(refs.begin(), refs.end()));
        EXPECT_EQ(sim().requests(0xE0).size(), 1u) << sim().dump();
    } else {
        sim().clearFaults();
        EXPECT_EQ(sim().record(Record::PropoReference, Copy::Working), working);
        const std::array<uint8_t, 4> refs =
            autoRow ? std::array<uint8_t, 4>{10, 20, 200, 127} : c.change->references(dlg);
        EXPECT_EQ(dlg.Reference, refs);
        ASSERT_TRUE(dlg.StoreToBoard());
        EXPECT_EQ(sim().record(Record::PropoReference, Copy::Stored), Bytes(refs.begin(), refs.end()));
    }
    EXPECT_TRUE(statuses.isEmpty()) << statuses.join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Changes, TransmitterChanges, ::testing::ValuesIn(referenceCases()),
                         [](const auto& info) { return caseName(info.param.what); });

// A bar moved or AUTO pressed while the write of another change waits for
// the board (a held key: the exchange serves the event loop) is written
// after it: the working copy ends with what the dialog shows.
TEST_F(TransmitterDialog, AChangeDuringAWriteIsWrittenAfterIt)
{
    ASSERT_TRUE(load());
    dlg.show();
    ASSERT_TRUE(userinput::focus(dlg.PScrBar[0]));
    ASSERT_TRUE(board.whileRequestWaits(
        0xE0, [] { userinput::press(Qt::Key_Right); },
        [&] {
            userinput::wheel(dlg.PScrBar[1], -1);
            forminput::leftClick(dlg.ACBtn[3], dlg.ACBtn[3]->rect().center());
        }));
    const int pa2 = dlg.PScrBar[1]->value();
    EXPECT_NE(pa2, 20);
    EXPECT_EQ(dlg.PScrBar[0]->value(), 11);
    EXPECT_EQ(dlg.Reference, (std::array<uint8_t, 4>{11, uint8_t(pa2), 200, 80}));
    EXPECT_EQ(sim().record(Record::PropoReference, Copy::Working), (Bytes{11, uint8_t(pa2), 200, 80}))
        << sim().dump();
    EXPECT_TRUE(statuses.isEmpty()) << statuses.join(' ').toStdString();
}

// The same bar moved again while its first move is being written (a second
// stroke of the arrow key): the bar, its edit and the board end at the
// second move; the first one's write must not put the bar back.
TEST_F(TransmitterDialog, TheSameBarMovedDuringItsWriteEndsWhereTheUserLeftIt)
{
    ASSERT_TRUE(load());
    dlg.show();
    ASSERT_TRUE(userinput::focus(dlg.PScrBar[0]));
    const auto right = [] { userinput::press(Qt::Key_Right); };
    ASSERT_TRUE(board.whileRequestWaits(0xE0, right, right));
    EXPECT_EQ(dlg.PScrBar[0]->value(), 12);
    EXPECT_EQ(dlg.PScrBar[0]->sliderPosition(), 12);
    EXPECT_EQ(dlg.Reference[0], 12);
    EXPECT_EQ(dlg.PCal[0]->text(), QStringLiteral("12"));
    EXPECT_EQ(sim().record(Record::PropoReference, Copy::Working), (Bytes{12, 20, 200, 127})) << sim().dump();
    EXPECT_TRUE(statuses.isEmpty()) << statuses.join(' ').toStdString();
}

// A bar moved while AUTO waits for the board (its write, or its reading
// back): the bar's later value stands, on the input AUTO set and on another
// one; the inputs nobody moved take what AUTO read back.
struct AutoOverlap {
    const char* what;
    int opcode;  // the AUTO request the move is made under
    int input;   // the bar moved
};

void PrintTo(const AutoOverlap& r, std::ostream* os) { *os << r.what; }

class TransmitterBarDuringAuto : public TransmitterDialog, public ::testing::WithParamInterface<AutoOverlap> {};

TEST_P(TransmitterBarDuringAuto, LeavesTheUsersReference)
{
    const AutoOverlap& row = GetParam();
    ASSERT_TRUE(load());
    dlg.show();
    ASSERT_TRUE(userinput::focus(dlg.ACBtn[1]));
    ASSERT_TRUE(board.whileRequestWaits(
        uint8_t(row.opcode), [] { userinput::press(Qt::Key_Space); },
        [&] { userinput::wheel(dlg.PScrBar[size_t(row.input)], -1); }));
    std::array<uint8_t, 4> refs{10, 60, 200, 127};  // PA2 from AUTO
    const int value = dlg.PScrBar[size_t(row.input)]->value();
    EXPECT_NE(value, refs[size_t(row.input)]) << "the wheel moved nothing";
    refs[size_t(row.input)] = uint8_t(value);
    EXPECT_EQ(dlg.Reference, refs);
    EXPECT_EQ(dlg.PCal[size_t(row.input)]->text(), QString::number(value));
    EXPECT_EQ(sim().record(Record::PropoReference, Copy::Working), Bytes(refs.begin(), refs.end())) << sim().dump();
    dlg.ShowValues();  // as the next status packet does
    EXPECT_EQ(dlg.PScrBar[size_t(row.input)]->value(), value);
    EXPECT_TRUE(statuses.isEmpty()) << statuses.join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rows, TransmitterBarDuringAuto,
                         ::testing::Values(AutoOverlap{"its own bar during the write", 0xE0, 1},
                                           AutoOverlap{"its own bar during the reading back", 0xDF, 1},
                                           AutoOverlap{"another bar during the reading back", 0xDF, 0}),
                         [](const auto& info) { return caseName(info.param.what); });

// The flow with the stream on: the packets show the present values and the
// button word, and cause no board traffic; closing stores the references
// and switches the stream off.
TEST_F(TransmitterDialog, TheFlowShowsThePacketsAndStoresOnClose)
{
    sim().setRecord(Record::PropoReference, {9, 9, 9, 9}, Copy::Working);
    // The packets flow while the dialog is open: one that came just before an
    // exchange of the flow could be taken as part of its answer.
    streams(false);
    size_t requestsWhileOpen = 0;
    showModal = [&] {
        const size_t before = sim().requests().size();
        streams(true);
        EXPECT_TRUE(board.pumpUntil([&] { return dlg.PAdc[3]->text() == QStringLiteral("80"); }));
        EXPECT_TRUE(board.pumpUntil([&] { return sim().count(boardsim::LogKind::Packet) >= 3; }));
        streams(false);
        requestsWhileOpen = sim().requests().size() - before;
    };
    flows.DialogBtnClick(QStringLiteral("OptionMenu3"));
    EXPECT_EQ(requestsWhileOpen, 0u);
    EXPECT_EQ(dlg.BEdit->text(), QString::number(0x1234));
    EXPECT_EQ(dlg.PAdc[0]->text(), QStringLiteral("50"));
    EXPECT_EQ(dlg.PRif[0]->text(), QStringLiteral("40"));
    EXPECT_EQ(dlg.PRif[3]->text(), QStringLiteral("-47"));
    EXPECT_EQ(sim().record(Record::PropoReference, Copy::Stored), (Bytes{10, 20, 200, 127}));
    EXPECT_FALSE(streamOn());
    EXPECT_FALSE(statuses.contains(flowtext::CommFailed)) << statuses.join(' ').toStdString();
}

// A status packet that comes inside the reference read makes its check byte
// wrong: that load fails and the stream goes off again; the exchanges after
// it, and the next opening, work.
TEST_F(TransmitterDialog, APacketInsideAReplyFailsThatReadOnly)
{
    boardsim::Options o = sim().options();
    o.packetsInReplies = 1;
    o.streams = false;  // no packet between the exchanges
    sim().setOptions(o);
    bool shown = false;
    showModal = [&] { shown = true; };
    flows.DialogBtnClick(QStringLiteral("OptionMenu3"));
    const auto packets = sim().entries(boardsim::LogKind::Packet);
    EXPECT_EQ(std::count_if(packets.begin(), packets.end(), [](const auto& e) { return e.text == "inside a reply"; }), 1)
        << sim().dump();
    EXPECT_FALSE(shown);
    ASSERT_FALSE(statuses.isEmpty());
    EXPECT_EQ(statuses.last(), flowtext::CommFailed);
    EXPECT_FALSE(streamOn());

    statuses.clear();
    flows.DialogBtnClick(QStringLiteral("OptionMenu3"));
    EXPECT_TRUE(shown);
    EXPECT_EQ(dlg.Reference, (std::array<uint8_t, 4>{10, 20, 200, 127}));
    EXPECT_FALSE(statuses.contains(flowtext::CommFailed)) << statuses.join(' ').toStdString();
    EXPECT_FALSE(streamOn());
}

struct FailureRow {
    const char* what;
    int exchange;  // from the stream switch on: F1, F2, then the dialog's
    Fault fault;
    bool shown;
};

// The stream bit is switched as ever, but no packet comes: a fault's single
// attempt must not meet a packet.
class TransmitterFlowFailure : public TransmitterDialog, public ::testing::WithParamInterface<FailureRow> {
protected:
    void SetUp() override
    {
        TransmitterDialog::SetUp();
        streams(false);
    }
};

TEST_P(TransmitterFlowFailure, SaysSoAndSwitchesTheStreamOff)
{
    const FailureRow& row = GetParam();
    bool shown = false;
    showModal = [&] { shown = true; };
    board.faultAt(row.exchange, row.fault);
    flows.DialogBtnClick(QStringLiteral("OptionMenu3"));
    EXPECT_EQ(shown, row.shown);
    ASSERT_FALSE(statuses.isEmpty());
    EXPECT_EQ(statuses.last(), flowtext::CommFailed);
    EXPECT_FALSE(streamOn()) << sim().dump();
    EXPECT_EQ(sim().record(Record::PropoReference, Copy::Stored), (Bytes{10, 20, 200, 127}));
}

INSTANTIATE_TEST_SUITE_P(Rows, TransmitterFlowFailure,
                         ::testing::Values(FailureRow{"load", 3, Fault::badCheck(0xDF), false},
                                           FailureRow{"store", 4, Fault::refuseWrite(0xE0), true}),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace
