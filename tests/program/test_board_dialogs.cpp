// The board dialogs' flows as the dialogs describe them, against the board
// simulator: the board switches each dialog's steps put around it in order,
// with their failure behaviour. The dialogs are the ones the program
// registers, described by the program's forms. The dialogs' own work (their
// loads, stores, fillings and the dialog shown) is played by the test, the
// board steps are the dialogs' own.

#include "BoardFlowsFixture.h"
#include "TempDir.h"

#include "main/MainWindow.h"
#include "program/ProgramForms.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace boardflows_test;

// The steps of each dialog that are the dialog's own work: the test plays
// them. The others are the board's. A dialog without an entry runs all its
// steps as they are.
const std::map<QString, std::vector<const char*>> DialogSide = {
    {"HomeBtn", {"SetTrimRanges", "SetTrimData", "ShowModal", "GetTrimData"}},
    {"OptionBtn", {"LoadFromBoard", "ShowModal"}},
    {"AdBtn", {"LoadFromBoard", "ShowModal", "StoreToBoard"}},
    {"ZVMBtn", {"ReadChannelMasks", "FillList", "ShowModal"}},
    {"OptionMenu3", {"LoadFromBoard", "ShowValues", "ShowModal", "StoreToBoard"}},
};

// The program's forms in a temporary home, created before the board of the
// flows' fixture takes over the protocol's hooks (and given them back when
// it ends).
class ProgramFormsFirst {
protected:
    TempHome programHome;
    std::unique_ptr<TProgramForms> programForms = std::make_unique<TProgramForms>();
};

class DialogFlowsTest : private ProgramFormsFirst, public BoardFlowsTest {
protected:
    // The dialogs the program registers, in its order.
    const std::deque<TBoardDialog>& programDialogs() const { return programForms->mainWindow()->Flows->Dialogs(); }

    // Registers the program's dialogs in its order. Each of their own steps
    // runs what play holds for "button/step" when it runs; a step without
    // an entry at registration is missing.
    void registerDialogs()
    {
        ASSERT_FALSE(registered);
        registered = true;
        for (const auto& side : DialogSide) {
            EXPECT_TRUE(std::any_of(programDialogs().begin(), programDialogs().end(),
                                    [&](const TBoardDialog& d) { return d.ButtonName == side.first; }))
                << side.first.toStdString();
        }
        for (TBoardDialog d : programDialogs()) {
            const auto side = DialogSide.find(d.ButtonName);
            for (const char* name : side == DialogSide.end() ? std::vector<const char*>() : side->second) {
                const QString key = d.ButtonName + u'/' + QLatin1String(name);
                if (play.count(key))
                    replaceSteps(d, QLatin1String(name), [this, key](QByteArray& block) { return play[key](block); });
                else
                    replaceSteps(d, QLatin1String(name), {});
            }
            ASSERT_TRUE(flows.Register(d));
        }
    }
    void click(const char* button)
    {
        if (!registered) registerDialogs();
        flows.DialogBtnClick(QString::fromLatin1(button));
    }
    // A played step that runs action and succeeds.
    static std::function<bool(QByteArray&)> does(std::function<void()> action)
    {
        return [action](QByteArray&) {
            action();
            return true;
        };
    }
    // A played step that gives result.
    static std::function<bool(QByteArray&)> gives(std::function<bool()> result)
    {
        return [result](QByteArray&) { return result(); };
    }

    std::map<QString, std::function<bool(QByteArray&)>> play;
    bool registered = false;
};

// Each dialog flow: the board switches around the dialog's own steps.
TEST_F(DialogFlowsTest, DialogFlowsBracketTheirDialogs)
{
    play["HomeBtn/SetTrimRanges"] = marks("ranges");
    play["HomeBtn/SetTrimData"] = marks("trims");
    play["HomeBtn/ShowModal"] = marks("modal");
    play["HomeBtn/GetTrimData"] = [this](QByteArray& block) {
        mark("get");
        block = QByteArray(48, 0x11);
        return true;
    };
    play["OptionBtn/LoadFromBoard"] = marks("load");
    play["OptionBtn/ShowModal"] = marks("modal");
    play["AdBtn/LoadFromBoard"] = marks("load");
    play["AdBtn/ShowModal"] = marks("modal");
    play["AdBtn/StoreToBoard"] = marks("store");
    play["ZVMBtn/ReadChannelMasks"] = marks("masks");
    play["ZVMBtn/FillList"] = marks("fill");
    play["ZVMBtn/ShowModal"] = marks("modal");
    play["OptionMenu3/LoadFromBoard"] = marks("load");
    play["OptionMenu3/ShowValues"] = marks("show");
    play["OptionMenu3/ShowModal"] = marks("modal");
    play["OptionMenu3/StoreToBoard"] = marks("store");

    struct Case {
        const char* name;
        const char* button;
        QString trace;
    };
    const Case cases[] = {
        {"trim", "HomeBtn", Sleep + " E9 ranges F9 trims " + Wake + " modal " + Sleep + " get FA " + Wake},
        {"options", "OptionBtn", Sleep + " load " + Wake + " modal"},
        {"analog", "AdBtn", "load F1 F2 modal F1 F2 store"},
        {"serial servos", "ZVMBtn", "masks F1 F2 fill modal F1 F2"},
        {"transmitter", "OptionMenu3", "F1 F2 load show modal store F1 F2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trace.clear();
        newOps();
        click(c.button);
        EXPECT_EQ(traceText(), c.trace);
    }
    // The trims went back to the stored copy; the streams and the
    // serial-servo mode are off again.
    EXPECT_EQ(board.sim().record(Record::Trim, Copy::Stored), boardsim::Bytes(48, 0x11));
    EXPECT_EQ(requests(0xF9)[0], boardsim::BoardSim::frame({0xF9, 0x02}));
    EXPECT_EQ(requests(0xFA)[0][1], 0x03);
    EXPECT_EQ(board.sim().systemWord(Copy::Working) & 0x0104, 0);
    EXPECT_EQ(board.sim().systemWord(Copy::Stored) & 0x4000, 0);
    EXPECT_TRUE(board.statusLines.isEmpty());
}

TEST_F(DialogFlowsTest, TrimDialogClosedAnyWayWritesTheTrimsBack)
{
    // Without the trim dialog's steps the trims read are written back
    // unchanged.
    std::array<uint16_t, 24> trims{};
    for (int i = 0; i < 24; ++i) trims[size_t(i)] = uint16_t(0x100 + i);
    board.sim().setChannelValues(Record::Trim, trims, Copy::Stored);
    click("HomeBtn");
    const auto writes = requests(0xFA);
    ASSERT_EQ(writes.size(), 1u);
    const boardsim::Bytes stored = board.sim().record(Record::Trim, Copy::Stored);
    EXPECT_EQ(boardsim::Bytes(writes[0].begin() + 2, writes[0].end() - 1), stored);
    EXPECT_EQ(board.sim().channelValues(Record::Trim, Copy::Stored), trims);
    EXPECT_EQ(board.sim().systemWord(Copy::Working) & 0x0001, 0);
}

TEST_F(DialogFlowsTest, TransmitterFailureReportsCommunicationFailure)
{
    cmd::RetryCount = 1;
    bool loads = false;
    bool stores = true;
    bool shown = false;
    play["OptionMenu3/LoadFromBoard"] = gives([&] { return loads; });
    play["OptionMenu3/ShowModal"] = does([&] { shown = true; });
    play["OptionMenu3/StoreToBoard"] = gives([&] { return stores; });
    // A failed load switches the stream off again.
    click("OptionMenu3");
    EXPECT_EQ(lastStatus(), "通信失敗");
    EXPECT_EQ(board.sim().systemWord(Copy::Working) & 0x0004, 0);

    // A board that does not answer the stream switch.
    board.statusLines.clear();
    loads = true;
    board.sim().addFault(boardsim::Fault::silent());
    click("OptionMenu3");
    EXPECT_EQ(lastStatus(), "通信失敗");
    EXPECT_FALSE(shown);

    // A failed store.
    board.statusLines.clear();
    stores = false;
    click("OptionMenu3");
    EXPECT_TRUE(shown);
    EXPECT_EQ(lastStatus(), "通信失敗");
    EXPECT_EQ(board.sim().systemWord(Copy::Working) & 0x0004, 0);
}

// The flows of the board settings dialogs hold the messages from other
// programs while their dialog is open and release them once their chain has
// ended; the trim flow holds none.
TEST_F(DialogFlowsTest, SettingsFlowsHoldTheMessages)
{
    QList<bool> holds;
    int shownHeld = 0;
    int shownFree = 0;
    flows.Hooks.HoldWindowMessages = [&](bool held) { holds << held; };
    const auto shown = does([&] {
        shownHeld += holds == QList<bool>{true} ? 1 : 0;
        shownFree += holds.isEmpty() ? 1 : 0;
    });
    const auto ok = gives([] { return true; });
    play["HomeBtn/ShowModal"] = shown;
    play["OptionBtn/LoadFromBoard"] = ok;
    play["OptionBtn/ShowModal"] = shown;
    play["AdBtn/LoadFromBoard"] = ok;
    play["AdBtn/StoreToBoard"] = ok;
    play["AdBtn/ShowModal"] = shown;
    play["ZVMBtn/ReadChannelMasks"] = ok;
    play["ZVMBtn/FillList"] = does([] {});
    play["ZVMBtn/ShowModal"] = shown;
    play["OptionMenu3/LoadFromBoard"] = ok;
    play["OptionMenu3/StoreToBoard"] = ok;
    play["OptionMenu3/ShowModal"] = shown;
    for (const char* button : {"OptionBtn", "AdBtn", "ZVMBtn", "OptionMenu3"}) {
        holds.clear();
        shownHeld = 0;
        click(button);
        EXPECT_EQ(shownHeld, 1) << button;
        EXPECT_EQ(holds, (QList<bool>{true, false})) << button;
    }
    holds.clear();
    click("HomeBtn");
    EXPECT_EQ(shownFree, 1);
    EXPECT_TRUE(holds.isEmpty());
}

TEST_F(DialogFlowsTest, FailedSleepStopsTheFlowAndSaysSo)
{
    cmd::RetryCount = 1;
    bool loaded = false;
    bool loads = true;
    bool shown = false;
    play["OptionBtn/LoadFromBoard"] = gives([&] {
        loaded = true;
        return loads;
    });
    play["OptionBtn/ShowModal"] = does([&] { shown = true; });
    board.sim().addFault(boardsim::Fault::silent());
    click("OptionBtn");
    EXPECT_FALSE(loaded);
    EXPECT_EQ(board.statusLines, QStringList{"通信失敗"});

    // A failed options load leaves the board asleep.
    loads = false;
    click("OptionBtn");
    EXPECT_FALSE(shown);
    EXPECT_EQ(board.sim().systemWord(Copy::Working) & 0x0001, 1);
}

// A dialog whose load or store step is missing: the flow fails there as on
// a failed board command, and says which step is missing.
struct MissingStep {
    const char* button;
    const char* step;
    const char* trace;
    const char* status;
};
void PrintTo(const MissingStep& c, std::ostream* os) { *os << c.button << '/' << c.step; }

class MissingStepTest : public DialogFlowsTest, public ::testing::WithParamInterface<MissingStep> {
protected:
    void SetUp() override
    {
        DialogFlowsTest::SetUp();
        play["OptionBtn/LoadFromBoard"] = marks("load");
        play["AdBtn/LoadFromBoard"] = marks("load");
        play["AdBtn/StoreToBoard"] = marks("store");
        play["ZVMBtn/ReadChannelMasks"] = marks("masks");
        play["OptionMenu3/LoadFromBoard"] = marks("load");
        play["OptionMenu3/StoreToBoard"] = marks("store");
        play["OptionBtn/ShowModal"] = marks("modal");
        play["AdBtn/ShowModal"] = marks("modal");
        play["ZVMBtn/ShowModal"] = marks("modal");
        play["OptionMenu3/ShowModal"] = marks("modal");
    }
};

TEST_P(MissingStepTest, StopsItsFlowAndNamesTheStep)
{
    const MissingStep& c = GetParam();
    play.erase(QString::fromLatin1(c.button) + u'/' + QLatin1String(c.step));
    const CriticalMessages critical;
    click(c.button);
    EXPECT_EQ(traceText(), QString::fromUtf8(c.trace));
    EXPECT_EQ(lastStatus(), QString::fromUtf8(c.status));
    ASSERT_EQ(critical.list().size(), 1);
    EXPECT_TRUE(critical.list()[0].contains(QLatin1String(c.step))) << critical.list()[0].toStdString();
    EXPECT_TRUE(critical.list()[0].contains(QLatin1String(c.button))) << critical.list()[0].toStdString();
    EXPECT_FALSE(flows.FlowBusy());
}

INSTANTIATE_TEST_SUITE_P(
    DialogFlows, MissingStepTest,
    ::testing::Values(
        // The options load fails with the board asleep, as a failed read does.
        MissingStep{"OptionBtn", "LoadFromBoard", "F1 FC FD F2 FD", "通信失敗"},
        MissingStep{"AdBtn", "LoadFromBoard", "", "通信失敗"},
        MissingStep{"AdBtn", "StoreToBoard", "load F1 F2 modal F1 F2", "通信失敗"},
        MissingStep{"ZVMBtn", "ReadChannelMasks", "", "通信失敗"},
        MissingStep{"OptionMenu3", "LoadFromBoard", "F1 F2 F1 F2", "通信失敗"},
        MissingStep{"OptionMenu3", "StoreToBoard", "F1 F2 load modal F1 F2", "通信失敗"}),
    [](const ::testing::TestParamInfo<MissingStep>& info) {
        return caseName(std::string(info.param.button) + " " + info.param.step);
    });

// While one flow runs (its chooser, question or dialog is open), every other
// flow does nothing: no dialog, no exchange, no compilation.
TEST_F(DialogFlowsTest, ASecondFlowStartedDuringTheFirstDoesNothing)
{
    motionChain(2);
    int inside = 0;
    auto tryOthers = [&] {
        ++inside;
        EXPECT_TRUE(flows.FlowBusy());
        const auto before = board.sim().count(boardsim::LogKind::Request);
        const auto linesBefore = comp.MotionLines.size();
        flows.MotReadBtnClick();
        flows.MotWriteBtnClick();
        flows.MotDelBtnClick();
        flows.MotRunBtnClick();
        flows.MotStpBtnClick();
        flows.SpeedButton1Click();
        EXPECT_EQ(flows.Dialogs().size(), programDialogs().size());
        for (const TBoardDialog& d : flows.Dialogs()) flows.DialogBtnClick(d.ButtonName);
        flows.CompileBtnClick();
        flows.HomePosBtnClick();
        flows.SpeedButton2Click();
        EXPECT_EQ(board.sim().count(boardsim::LogKind::Request), before);
        EXPECT_EQ(comp.MotionLines.size(), linesBefore);
    };
    play["HomeBtn/ShowModal"] = does(tryOthers);
    registerDialogs();
    // From inside the write flow's chooser: the script allows no second dialog.
    expectChooser("データ書込", "書き込む場所を選択してください", 80, -1, 2, false, tryOthers);
    flows.MotWriteBtnClick();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(lastStatus(), "書込成功");

    // From inside the trim dialog, with the board awake between the brackets.
    click("HomeBtn");
    // From inside the pose editor's home action.
    flows.Hooks.PrmHomeAction = [&](QObject*) {
        tryOthers();
        return true;
    };
    flows.HomePosBtnClick();
    EXPECT_EQ(inside, 3);
    EXPECT_FALSE(flows.FlowBusy());
    EXPECT_EQ(busyChanges, (std::vector<bool>{true, false, true, false, true, false}));

    // Afterwards the flows run again.
    flows.MotStpBtnClick();
    EXPECT_EQ(requests(0xF3).size(), 1u);
}

TEST_F(DialogFlowsTest, AnExceptionInsideAFlowIsShownAndEndsIt)
{
    play["OptionBtn/LoadFromBoard"] = gives([] { return true; });
    play["OptionBtn/ShowModal"] = does([] { throw std::runtime_error("broken dialog"); });
    script.expectMessage("エラー", "broken dialog", mb::IdOk);
    click("OptionBtn");
    EXPECT_TRUE(script.done());
    EXPECT_FALSE(flows.FlowBusy());
}

// ---- A board command that fails part-way ----------------------------------------

struct FailedCommand {
    const char* name;
    const char* button;
    // The board refuses or garbles this command from the start of the flow.
    boardsim::Fault (*fault)();
    // Every status of the flow, in order.
    std::vector<const char*> statuses;
    // The flow's dialog is shown although a command before it failed.
    bool dialogShown;
};
void PrintTo(const FailedCommand& c, std::ostream* os) { *os << c.name; }

class FailedCommandTest : public DialogFlowsTest, public ::testing::WithParamInterface<FailedCommand> {
protected:
    void SetUp() override
    {
        DialogFlowsTest::SetUp();
        const auto shown = does([this] { dialogShown = true; });
        const auto ok = gives([] { return true; });
        play["HomeBtn/ShowModal"] = shown;
        play["AdBtn/LoadFromBoard"] = ok;
        play["AdBtn/ShowModal"] = shown;
        play["AdBtn/StoreToBoard"] = ok;
        play["ZVMBtn/ReadChannelMasks"] = ok;
        play["ZVMBtn/ShowModal"] = shown;
    }

    bool dialogShown = false;
};

TEST_P(FailedCommandTest, EndsTheFlowWithCommunicationFailure)
{
    const FailedCommand& c = GetParam();
    expectFailedCommand([&] { click(c.button); }, c.fault, "", c.statuses);
    EXPECT_EQ(dialogShown, c.dialogShown);
}

boardsim::Fault refuseWordWrite() { return boardsim::Fault::refuseWrite(0xF2); }

INSTANTIATE_TEST_SUITE_P(
    DialogFlows, FailedCommandTest,
    ::testing::Values(
        // The trims that did not go back: the board is still woken.
        FailedCommand{"TrimWrite", "HomeBtn", [] { return boardsim::Fault::refuseWrite(0xFA); }, {"通信失敗"}, true},
        FailedCommand{"TrimRead", "HomeBtn", [] { return boardsim::Fault::badCheck(0xF9); }, {"通信失敗"}, false},
        // The analog dialog opens although its stream did not start.
        FailedCommand{"AnalogStream", "AdBtn", refuseWordWrite, {"通信失敗"}, true},
        FailedCommand{"SerialServoMode", "ZVMBtn", refuseWordWrite, {"通信失敗"}, false}),
    [](const ::testing::TestParamInfo<FailedCommand>& info) { return std::string(info.param.name); });

TEST_F(DialogFlowsTest, TrimWriteRefusedStillWakesTheBoard)
{
    board.sim().addFault(boardsim::Fault::refuseWrite(0xFA));
    click("HomeBtn");
    EXPECT_EQ(lastStatus(), "通信失敗");
    EXPECT_EQ(board.sim().systemWord(Copy::Working) & 0x0001, 0) << "awake";
}

// ---- Switches a flow owes, switched off however the flow ends ---------------------

// The analog and transmitter flows switch their status stream on around
// their dialog, the serial-servo flow the serial-servo mode of the stored
// word. Whatever fails, the switch is off when the flow has ended: a failed
// switch-off gets one more attempt, and a flow that ends before its
// switch-off (a lost answer to the switch-on, an exception) still sends
// one. A stream left on would put its packets into the replies of later
// commands; the mode left on would put the board into serial-servo mode at
// its next power-on.
struct OwedCase {
    const char* name;
    const char* button;
    uint16_t bit;
    // The bit is in the stored word (else the working word).
    bool stored;
    // The fault goes on this exchange of the flow (1 = its first) ...
    int exchange;
    boardsim::Fault (*fault)();
    // ... or the dialog throws.
    bool throws;
    // The opcodes and steps of the flow, in order.
    const char* trace;
    // The board answers each wake byte that many ms late (0: at once).
    int wakeDelayMs = 0;
};
void PrintTo(const OwedCase& c, std::ostream* os) { *os << c.name; }

class OwedSwitchTest : public DialogFlowsTest, public ::testing::WithParamInterface<OwedCase> {};

TEST_P(OwedSwitchTest, SwitchIsOffAfterTheFlowAndLaterCommandsWork)
{
    const OwedCase& c = GetParam();
    const auto modal = does([this, &c] {
        mark("modal");
        if (c.throws) throw std::runtime_error("broken dialog");
    });
    play["AdBtn/LoadFromBoard"] = marks("load");
    play["AdBtn/ShowModal"] = modal;
    play["AdBtn/StoreToBoard"] = marks("store");
    play["ZVMBtn/ReadChannelMasks"] = marks("masks");
    play["ZVMBtn/FillList"] = marks("fill");
    play["ZVMBtn/ShowModal"] = modal;
    play["OptionMenu3/LoadFromBoard"] = marks("load");
    play["OptionMenu3/ShowValues"] = marks("show");
    play["OptionMenu3/ShowModal"] = modal;
    play["OptionMenu3/StoreToBoard"] = marks("store");
    if (c.wakeDelayMs > 0) {
        boardsim::Options o = board.sim().options();
        o.wakeAnswerDelayMs = c.wakeDelayMs;
        board.sim().setOptions(o);
    }
    if (c.throws)
        script.expectMessage("エラー", "broken dialog", mb::IdOk);
    else
        board.faultAt(c.exchange, c.fault());
    newOps();

    click(c.button);

    EXPECT_TRUE(script.done());
    EXPECT_EQ(traceText(), QString::fromUtf8(c.trace));
    const Copy copy = c.stored ? Copy::Stored : Copy::Working;
    EXPECT_EQ(board.sim().systemWord(copy) & c.bit, 0) << board.sim().dump();
    if (!c.throws) {
        EXPECT_EQ(lastStatus(), "通信失敗");
    }
    EXPECT_FALSE(flows.FlowBusy());

    // The board tells the same: every reply of a later read would carry a
    // packet of a stream still on.
    boardsim::Options o = board.sim().options();
    o.packetsInReplies = boardsim::kForever;
    board.sim().setOptions(o);
    uint16_t word = 0xFFFF;
    ASSERT_TRUE(cmd::ReadSystemWord(c.stored, word)) << board.sim().dump();
    EXPECT_EQ(word & c.bit, 0);
    EXPECT_EQ(word, board.sim().systemWord(copy));
}

boardsim::Fault refuseWordWriteOnce() { return boardsim::Fault::refuseWrite(0xF2); }
boardsim::Fault unanswered() { return boardsim::Fault::silent(); }
boardsim::Fault wordWriteAnswerLost() { return boardsim::Fault::shortBy(1, 0xF2); }

INSTANTIATE_TEST_SUITE_P(
    DialogFlows, OwedSwitchTest,
    ::testing::Values(
        OwedCase{"AnalogSwitchOffRefused", "AdBtn", 0x0100, false, 4, refuseWordWriteOnce, false,
                 "load F1 F2 modal F1 F2 F1 F2 store"},
        OwedCase{"AnalogSwitchOffUnanswered", "AdBtn", 0x0100, false, 3, unanswered, false,
                 "load F1 F2 modal F1 F2 store"},
        OwedCase{"AnalogDialogThrows", "AdBtn", 0x0100, false, 0, nullptr, true, "load F1 F2 modal F1 F2"},
        // The board switched the mode on; only its answer was lost.
        OwedCase{"SerialServoModeOnAnswerLost", "ZVMBtn", 0x4000, true, 2, wordWriteAnswerLost, false,
                 "masks F1 F2 F1 F2"},
        OwedCase{"SerialServoModeOffRefused", "ZVMBtn", 0x4000, true, 4, refuseWordWriteOnce, false,
                 "masks F1 F2 fill modal F1 F2 F1 F2"},
        OwedCase{"SerialServoModeOffUnanswered", "ZVMBtn", 0x4000, true, 3, unanswered, false,
                 "masks F1 F2 fill modal F1 F2"},
        OwedCase{"SerialServoListThrows", "ZVMBtn", 0x4000, true, 0, nullptr, true, "masks F1 F2 fill modal F1 F2"},
        OwedCase{"TransmitterSwitchOnAnswerShort", "OptionMenu3", 0x0004, false, 2, wordWriteAnswerLost, false,
                 "F1 F2 F1 F2"},
        OwedCase{"TransmitterSwitchOnAnswerAfterAStrayByte", "OptionMenu3", 0x0004, false, 2,
                 [] { return boardsim::Fault::strayBytes({0x55}, 0xF2); }, false, "F1 F2 F1 F2"},
        // The answer comes only after the flow gave up on the switch-on, and
        // the board is slow to wake: the late byte must not become the wake
        // answer of the switch-off's read.
        OwedCase{"TransmitterSwitchOnAnswerLateAfterAStrayByte", "OptionMenu3", 0x0004, false, 2,
                 [] { return boardsim::Fault::strayBytes({0x55}, 0xF2, 1, 5); }, false, "F1 F2 F1 F2", 5},
        OwedCase{"TransmitterSwitchOffRefused", "OptionMenu3", 0x0004, false, 4, refuseWordWriteOnce, false,
                 "F1 F2 load show modal store F1 F2 F1 F2"},
        OwedCase{"TransmitterSwitchOffUnanswered", "OptionMenu3", 0x0004, false, 3, unanswered, false,
                 "F1 F2 load show modal store F1 F2"},
        OwedCase{"TransmitterDialogThrows", "OptionMenu3", 0x0004, false, 0, nullptr, true,
                 "F1 F2 load show modal F1 F2"}),
    [](const ::testing::TestParamInfo<OwedCase>& info) { return std::string(info.param.name); });

} // namespace
