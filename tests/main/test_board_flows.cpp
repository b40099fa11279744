// The board flows against the board simulator: each slot flow's exchanges
// in order, its statuses, its choosers and questions, the pose buttons, the
// rule that only one flow runs at a time, and the engine that runs a board
// dialog's steps. The board dialogs' own flows run in tests/program.

#include "BoardFlowsFixture.h"

#include <QObject>
#include <QWidget>

#include <array>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace boardflows_test;

// Writes a two-item motion to row 3 of the write chooser. The board is put to sleep, the slot
// header is read (F5) and written (F6), and then one FD goes out for each item and one for the END
// line, which makes three, before the wake. The header's first byte ends up holding that line
// count, 3.
TEST_F(BoardFlowsTest, WriteMotionSleepsWritesHeaderAndLinesAndWakes)
{
    motionChain(2);
    expectChooser("データ書込", "書き込む場所を選択してください", 80, -1, 3);
    flows.MotWriteBtnClick();
    EXPECT_TRUE(script.done());

    // Two items and the END line: header read and write, three lines.
    EXPECT_EQ(newOps(), Sleep + " F5 F6 FD FD FD " + Wake);
    EXPECT_EQ(ChooserIndex, 3);
    EXPECT_EQ(board.sim().slotHeader(3)[0], 3);
    boardsim::Bytes endLine(49, 0xFF);
    endLine[0] = 0x01;
    EXPECT_EQ(board.sim().motionLine(Copy::Stored, 3, 2), endLine);
    ASSERT_GE(board.statusLines.size(), 4);
    EXPECT_EQ(board.statusLines.first(), "アセンブル成功");
    // The sleep status comes right after the assembly status, and the wake status comes just
    // before the final success status, so the statuses bracket the board exchanges in the same
    // order as the opcodes.
    EXPECT_EQ(board.statusLines[1], "スリープON");
    EXPECT_EQ(board.statusLines[board.statusLines.size() - 2], "スリープOFF");
    EXPECT_EQ(lastStatus(), "書込成功");
    EXPECT_EQ(board.sim().systemWord(Copy::Working) & 0x0001, 0) << "awake";
    // The flow reports busy once at its start and idle once at its end, and it is idle again when
    // the click returns.
    EXPECT_EQ(busyChanges, (std::vector<bool>{true, false}));
    EXPECT_FALSE(flows.FlowBusy());
}

TEST_F(BoardFlowsTest, WriteScenarioGoesToTheChosenScenarioSlotAndPlayOpensOnIt)
{
    // A scenario of two entries, 3 and 7. Row 1 of the five-row scenario chooser is slot number 81
    // (S2), as ChooserIndex shows afterwards.
    scenarioChain({3, 7});
    expectChooser("データ書込", "書き込む場所を選択してください", 5, -1, 1);
    flows.MotWriteBtnClick();
    // Three F8 writes, one for each entry and one for the 255 terminator checked below, go before
    // the header read and write. Each stays inside the sleep bracket.
    EXPECT_EQ(newOps(), Sleep + " F8 F8 F8 F5 F6 " + Wake);
    EXPECT_EQ(ChooserIndex, 81) << "the slot number, S2";
    EXPECT_EQ(board.sim().scenarioEntry(1, 0), 3);
    EXPECT_EQ(board.sim().scenarioEntry(1, 1), 7);
    EXPECT_EQ(board.sim().scenarioEntry(1, 2), 255);
    EXPECT_EQ(board.statusLines.first(), "シナリオ変換成功");
    EXPECT_EQ(lastStatus(), "書込成功");

    // The play chooser opens on S2; playing it sends F4 05 51.
    expectChooser("再生番号", "再生する番号を選択してください", 85, 81, 81);
    flows.MotRunBtnClick();
    EXPECT_TRUE(script.done());
    ASSERT_EQ(requests(0xF4).size(), 1u);
    EXPECT_EQ(requests(0xF4)[0], boardsim::BoardSim::frame({0xF4, 0x05, 81}));
    EXPECT_EQ(lastStatus(), "再生コマンド送信");
}

TEST_F(BoardFlowsTest, WriteStopsAtTheCompilerBeforeTheBoardSleeps)
{
    motionChain(1);
    // With no start item the compiler refuses the chart. The warning must appear before any board
    // exchange, so no sleep is sent and no status is shown.
    doc.Start = -1;
    expectChooser("データ書込", "書き込む場所を選択してください", 80, -1, 0);
    script.expectMessage("警告", "スタートのアイテムを設定してください", mb::IdOk);
    flows.MotWriteBtnClick();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(newOps(), "");
    EXPECT_TRUE(board.statusLines.isEmpty());
}

TEST_F(BoardFlowsTest, NoToTheLongMotionQuestionLeavesTheBoardAsleep)
{
    // Twenty-nine items and the END line make thirty lines, enough to need a continuation slot.
    // That triggers the "確認" question, and it is asked only after the sleep.
    motionChain(29);  // 29 lines and the END line: one continuation slot
    expectChooser("データ書込", "書き込む場所を選択してください", 80, -1, 4);
    script.expectMessage("確認", mb::IdNo);
    flows.MotWriteBtnClick();
    EXPECT_TRUE(script.done());
    // Answering No ends the flow right after the sleep, with no wake. Bit 0x0001 of the working
    // system word stays 1, and "スリープON" is the last status.
    EXPECT_EQ(newOps(), Sleep);
    EXPECT_EQ(lastStatus(), "スリープON");
    EXPECT_EQ(board.sim().systemWord(Copy::Working) & 0x0001, 1);
}

// Each case opens a flow's chooser with nothing selected. It then presses Cancel, or OK with no
// row chosen. Either way ChooserIndex must drop from 7 to -1 and no opcode may go out.
TEST_F(BoardFlowsTest, CancelOrNoChoiceSendsNothing)
{
    struct Case {
        const char* name;
        void (TBoardFlows::*click)();
        const char* caption;
        int rows;
        bool cancel;
    };
    // Write has no "OK without choice" row. Its chooser holds 80 rows where read and erase hold
    // 85.
    const Case cases[] = {
        {"read", &TBoardFlows::MotReadBtnClick, "データ読込", 85, true},
        {"read, OK without choice", &TBoardFlows::MotReadBtnClick, "データ読込", 85, false},
        {"write", &TBoardFlows::MotWriteBtnClick, "データ書込", 80, true},
        {"erase", &TBoardFlows::MotDelBtnClick, "データ削除", 85, true},
        {"erase, OK without choice", &TBoardFlows::MotDelBtnClick, "データ削除", 85, false},
    };
    motionChain(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChooserIndex = 7;
        // The dialog is checked while it is modal: caption, row count, and no current row. The
        // chosen button then closes it, and its result is handed back as the dialog's return
        // value.
        script.expectModal([&](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), c.caption);
            EXPECT_EQ(d->findChild<QComboBox*>("List")->count(), c.rows);
            EXPECT_EQ(d->findChild<QComboBox*>("List")->currentIndex(), -1);
            d->findChild<QPushButton*>(c.cancel ? "Cancel" : "OK")->click();
            return d->result();
        });
        (flows.*c.click)();
        EXPECT_TRUE(script.done());
        EXPECT_EQ(ChooserIndex, -1);
        EXPECT_EQ(newOps(), "");
    }

    // Play keeps the previous choice when cancelled and opens on it again.
    ChooserIndex = 12;
    expectChooser("再生番号", "再生する番号を選択してください", 85, 12, 40, true);
    flows.MotRunBtnClick();
    EXPECT_EQ(ChooserIndex, 12);
    ChooserIndex = -1;
    expectChooser("再生番号", "再生する番号を選択してください", 85, -1, -1);
    flows.MotRunBtnClick();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(newOps(), "");
    EXPECT_TRUE(board.statusLines.isEmpty());
}

TEST_F(BoardFlowsTest, ReadingAnEmptySlotReportsNoDataWakesAndKeepsTheChart)
{
    motionChain(2);
    // Stale rows in the two views, so the test can see them cleared by a read that finds no data.
    qvd << "old row";
    list << "old listing";
    // The reset means the count below covers only the notices from the read itself.
    redraws = 0;  // the change notices of the setup
    expectChooser("データ読込", "読み出すデータを選択してください", 85, -1, 6);
    flows.MotReadBtnClick();
    EXPECT_TRUE(script.done());
    // Only the header read (F5) goes out inside the sleep bracket. An empty slot gets no line
    // reads, yet the board is still woken.
    EXPECT_EQ(newOps(), Sleep + " F5 " + Wake);
    EXPECT_EQ(ChooserIndex, 6);
    EXPECT_EQ(lastStatus(), "データがありません");
    EXPECT_EQ(board.sim().systemWord(Copy::Working) & 0x0001, 0);
    // The two items and one link of the chart survive the empty read. Only the views are emptied,
    // and a single redraw reports that.
    EXPECT_EQ(doc.Items.size(), 2u);
    EXPECT_EQ(doc.Links.size(), 1u);
    EXPECT_TRUE(qvd.isEmpty());
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(redraws, 1);
}

TEST_F(BoardFlowsTest, ReadRebuildsTheChartOfTheSlotKind)
{
    // A motion of three items written to M6, a scenario of it in S1.
    motionChain(3);
    // Row 5 of the write chooser is M6, matching the comment above. Slot 80 then gets a hand-built
    // header, and scenario entries 0 and 1 are set directly in the simulator, so that slot 80 (S1)
    // holds a scenario.
    expectChooser("データ書込", "書き込む場所を選択してください", 80, -1, 5);
    flows.MotWriteBtnClick();
    board.sim().setSlotHeader(80, [] {
        boardsim::Bytes h(42, 0);
        h[0] = 2;
        h[8] = h[9] = 0xFF;
        h[10] = 'W';
        return h;
    }());
    board.sim().setScenarioEntry(0, 0, 5);
    board.sim().setScenarioEntry(0, 1, 5);
    // The chart is cleared and newOps() discards the opcodes of the setup, so the read that
    // follows is checked on its own.
    doc.ClearChart();
    newOps();

    // Motion slot into an empty chart.
    expectChooser("データ読込", "読み出すデータを選択してください", 85, -1, 5);
    flows.MotReadBtnClick();
    // Three items and the END line are read back with four FC reads after the header read. The
    // view gets one row per line, four in all.
    EXPECT_EQ(newOps(), Sleep + " F5 FC FC FC FC " + Wake);
    EXPECT_EQ(doc.Kind, ckMotion);
    EXPECT_EQ(doc.Items.size(), 3u);
    EXPECT_EQ(doc.Start, 0);
    EXPECT_EQ(qvd.size(), 4);
    ASSERT_GE(board.statusLines.size(), 2);
    EXPECT_EQ(board.statusLines[board.statusLines.size() - 2], "スリープOFF");
    EXPECT_EQ(lastStatus(), "読込成功");
    const int redrawsAfterMotion = redraws;
    EXPECT_GE(redrawsAfterMotion, 1);

    // A scenario slot replaces the motion chart without a question.
    expectChooser("データ読込", "読み出すデータを選択してください", 85, -1, 80);
    flows.MotReadBtnClick();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(doc.Kind, ckScenario);
    ASSERT_EQ(doc.Items.size(), 2u);
    EXPECT_EQ(doc.Items[0].Type, itMotion);
    EXPECT_EQ(doc.Items[0].Speed, 5);
    EXPECT_EQ(doc.Links.size(), 1u);
    EXPECT_EQ(lastStatus(), "読込成功");
    EXPECT_EQ(board.sim().systemWord(Copy::Working) & 0x0001, 0);
}

// The first erase answers No to the confirmation, so nothing is sent. The second erase, after slot
// 9 gets a non-empty header, answers Yes.
TEST_F(BoardFlowsTest, EraseAsksEveryTimeAndNoSendsNothing)
{
    expectChooser("データ削除", "削除するデータを選択してください", 85, -1, 9);
    script.expectMessage("確認", "しつこいようですが、本当に消して構いませんね？", mb::IdNo);
    flows.MotDelBtnClick();
    EXPECT_EQ(newOps(), "");

    board.sim().setSlotHeader(9, boardsim::Bytes(42, 1));
    expectChooser("データ削除", "削除するデータを選択してください", 85, -1, 9);
    script.expectMessage("確認", "しつこいようですが、本当に消して構いませんね？", mb::IdYes);
    flows.MotDelBtnClick();
    EXPECT_TRUE(script.done());
    // Erasing reads and writes the header without sleeping the board. The stored header is then
    // the simulator's cleared form.
    EXPECT_EQ(newOps(), "F5 F6") << "no sleep bracket";
    EXPECT_EQ(board.sim().slotHeader(9), boardsim::BoardSim::clearedHeader());
    EXPECT_EQ(lastStatus(), "データ削除完了");
}

TEST_F(BoardFlowsTest, StopAndPauseSendTheirFramesWithoutStatus)
{
    // Stop sends one fixed six-byte F3 frame, built in full here instead of through frame().
    flows.MotStpBtnClick();
    ASSERT_EQ(requests(0xF3).size(), 1u);
    EXPECT_EQ(requests(0xF3)[0], (boardsim::Bytes{0xF3, 0x01, 0xFF, 0xFF, 0xFF, 0xF1}));

    // The working system word starts at 0. Each pause click reads it (F1) and writes it back (F2)
    // with 0x0002 toggled: the first write sets 0x0002 and the second, reading that value back,
    // clears it to 0x0000.
    board.sim().setSystemWord(Copy::Working, 0x0000);
    flows.SpeedButton1Click();
    flows.SpeedButton1Click();
    const auto writes = requests(0xF2);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], boardsim::BoardSim::frame({0xF2, 0x01, 0x00, 0x02}));
    EXPECT_EQ(writes[1], boardsim::BoardSim::frame({0xF2, 0x01, 0x00, 0x00}));
    EXPECT_EQ(requests(0xF1)[0], boardsim::BoardSim::frame({0xF1, 0x00}));
    // Stop and pause show no status line, unlike the slot flows.
    EXPECT_TRUE(board.statusLines.isEmpty());
}

TEST_F(BoardFlowsTest, CompileSendsNothingAndFillsTheViews)
{
    motionChain(2);
    // Compiling a two-item motion gives three lines, the items and END. The same three appear in
    // the row view and the listing.
    flows.CompileBtnClick();
    EXPECT_EQ(comp.MotionLines.size(), 3u);
    EXPECT_EQ(qvd.size(), 3);
    EXPECT_EQ(list.size(), 3);

    doc.ClearChart();
    // For a scenario the row view shows each entry as "M" with a number, then the item's name.
    // Entries 2 and 4 show as M3 and M5.
    scenarioChain({2, 4});
    flows.CompileBtnClick();
    EXPECT_EQ(qvd, (QStringList{"M3 " + doc.Items[0].Name, "M5 " + doc.Items[1].Name}));
    EXPECT_EQ(newOps(), "");
    EXPECT_TRUE(board.statusLines.isEmpty());
}

TEST_F(BoardFlowsTest, PoseActionsGetTheSenderAndTheTableToggles)
{
    QObject button;
    QObject* homeSender = nullptr;
    QObject* trimSender = nullptr;
    flows.Hooks.PrmHomeAction = [&](QObject* s) {
        homeSender = s;
        return true;
    };
    flows.Hooks.PrmTrimAction = [&](QObject* s) {
        trimSender = s;
        return true;
    };
    flows.HomePosBtnClick(&button);
    flows.SpeedButton2Click(&button);
    EXPECT_EQ(homeSender, &button);
    EXPECT_EQ(trimSender, &button);

    QWidget table;
    // The table toggle acts on whatever widget the hook returns. The first click shows it, the
    // second hides it, and neither click reaches the board.
    flows.Hooks.TableWindow = [&] { return &table; };
    flows.TableBtnClick();
    EXPECT_TRUE(table.isVisible());
    flows.TableBtnClick();
    EXPECT_FALSE(table.isVisible());
    EXPECT_EQ(newOps(), "");
}

// The main window's home and trim buttons count what the pose editor's
// action gave back as a board command: a failed one ends the flow with
// "通信失敗", as in every other flow. The action here is one board command
// standing in for the editor's sequence.
struct PoseButtonCase {
    // Name of the case, printed by PrintTo and turned into the test name by caseName.
    const char* what;
    // true picks the trim button and its hook; false picks the home button.
    bool trim;
    // When false, the hook stays unset. That counts as a failure, as the last case shows.
    bool hookSet;
    boardsim::Fault (*fault)(); // null: the board answers
    // Whether "通信失敗" must be the only status. Otherwise no status is expected.
    bool failed;
};
void PrintTo(const PoseButtonCase& c, std::ostream* os) { *os << c.what; }

class PoseButtonTest : public BoardFlowsTest, public ::testing::WithParamInterface<PoseButtonCase> {};

TEST_P(PoseButtonTest, ReportsAFailedPoseAction)
{
    const PoseButtonCase& c = GetParam();
    // The hook's answer is the result of one stop command, so a fault on F3 or a silent board
    // turns it false.
    auto stop = [](QObject*) {
        QByteArray pattern(cmd::StopPatternLen, char(0xFF));
        return cmd::StopMotion(true, pattern);
    };
    // A reference, so assigning `stop` sets the hook on flows itself, not on a copy.
    auto& hook = c.trim ? flows.Hooks.PrmTrimAction : flows.Hooks.PrmHomeAction;
    if (c.hookSet) hook = stop;
    if (c.fault) board.sim().addFault(c.fault());
    QObject button;
    if (c.trim)
        flows.SpeedButton2Click(&button);
    else
        flows.HomePosBtnClick(&button);
    // A successful pose action leaves no status at all; only failure adds "通信失敗".
    EXPECT_EQ(board.statusLines, c.failed ? QStringList{"通信失敗"} : QStringList{});
    // Even a failed pose action, or one whose hook is missing, reports busy and then idle exactly
    // once.
    EXPECT_EQ(busyChanges, (std::vector<bool>{true, false}));
    EXPECT_FALSE(flows.FlowBusy());
}

INSTANTIATE_TEST_SUITE_P(
    BoardFlows, PoseButtonTest,
    ::testing::Values(PoseButtonCase{"home taken", false, true, nullptr, false},
                      PoseButtonCase{"trim taken", true, true, nullptr, false},
                      PoseButtonCase{"home refused", false, true, [] { return boardsim::Fault::refuseWrite(0xF3); },
                                     true},
                      PoseButtonCase{"trim not answered", true, true, [] { return boardsim::Fault::silent(); }, true},
                      PoseButtonCase{"home without the editor", false, false, nullptr, true}),
    [](const auto& info) { return caseName(info.param.what); });

// ---- A board command that fails part-way ----------------------------------------

// What a failure case needs before its flow runs.
enum class Arrange { None, ReadMotion, WriteMotion, WriteScenario, Erase, Play };

// One case of a flow whose board command is refused or garbled. The fixture's expectFailedCommand
// runs the click with the fault and compares the statuses.
struct FailedCommand {
    const char* name;
    Arrange arrange;
    // The flow's click handler, run through the pointer in the test body.
    void (TBoardFlows::*click)();
    // The board refuses or garbles this command...
    boardsim::Fault (*fault)();
    // ...from the start of the flow, or from this status on.
    const char* after;
    // Every status of the flow, in order.
    std::vector<const char*> statuses;
};
// Lets gtest print the case by its name instead of its bytes.
void PrintTo(const FailedCommand& c, std::ostream* os) { *os << c.name; }

class FailedCommandTest : public BoardFlowsTest, public ::testing::WithParamInterface<FailedCommand> {
protected:
    // Puts the chart and scripted dialogs each flow needs in place, so only the fault differs
    // between cases.
    void arrange(Arrange what)
    {
        switch (what) {
        case Arrange::None: break;
        // The motion is written to slot row 5 first and must succeed. The read chooser is scripted
        // afterwards, for the click under test.
        case Arrange::ReadMotion:
            // A motion of two items in M6 to read back.
            motionChain(2);
            expectChooser("データ書込", "書き込む場所を選択してください", 80, -1, 5);
            flows.MotWriteBtnClick();
            ASSERT_EQ(lastStatus(), "書込成功");
            expectChooser("データ読込", "読み出すデータを選択してください", 85, -1, 5);
            break;
        // The same setup as the plain write test: two items to row 3.
        case Arrange::WriteMotion:
            motionChain(2);
            expectChooser("データ書込", "書き込む場所を選択してください", 80, -1, 3);
            break;
        // The same setup as the scenario write test: entries 3 and 7 to row 1 (S2).
        case Arrange::WriteScenario:
            scenarioChain({3, 7});
            expectChooser("データ書込", "書き込む場所を選択してください", 5, -1, 1);
            break;
        // Yes to the confirmation, so the erase goes on to its header commands.
        case Arrange::Erase:
            expectChooser("データ削除", "削除するデータを選択してください", 85, -1, 9);
            script.expectMessage("確認", mb::IdYes);
            break;
        // The play chooser opens on nothing selected and picks row 4.
        case Arrange::Play: expectChooser("再生番号", "再生する番号を選択してください", 85, -1, 4); break;
        }
    }
};

// The fault begins at the status named in the case, or from the start if that name is empty. The
// statuses must then match the list exactly, ending in "通信失敗".
TEST_P(FailedCommandTest, EndsTheFlowWithCommunicationFailure)
{
    const FailedCommand& c = GetParam();
    arrange(c.arrange);
    expectFailedCommand([&] { (flows.*c.click)(); }, c.fault, c.after, c.statuses);
}

// A named function so several cases share it. Sleep, wake and pause all go through the F2
// system-word write.
boardsim::Fault refuseWordWrite() { return boardsim::Fault::refuseWrite(0xF2); }

INSTANTIATE_TEST_SUITE_P(
    BoardFlows, FailedCommandTest,
    ::testing::Values(
        FailedCommand{"ReadSleep", Arrange::ReadMotion, &TBoardFlows::MotReadBtnClick, refuseWordWrite, "",
                      {"通信失敗"}},
        // The chart is rebuilt already; only the wake fails.
        FailedCommand{"ReadWake", Arrange::ReadMotion, &TBoardFlows::MotReadBtnClick, refuseWordWrite, "読込成功",
                      {"スリープON", "1個目読み込みました", "2個目読み込みました", "3個目読み込みました", "読込成功",
                       "通信失敗"}},
        FailedCommand{"WriteSleep", Arrange::WriteMotion, &TBoardFlows::MotWriteBtnClick, refuseWordWrite, "",
                      {"アセンブル成功", "通信失敗"}},
        FailedCommand{"WriteHeader", Arrange::WriteMotion, &TBoardFlows::MotWriteBtnClick,
                      [] { return boardsim::Fault::refuseWrite(0xF6); }, "", {"アセンブル成功", "スリープON", "通信失敗"}},
        FailedCommand{"WriteLine", Arrange::WriteMotion, &TBoardFlows::MotWriteBtnClick,
                      [] { return boardsim::Fault::refuseWrite(0xFD); }, "ＰＣＴを書き込ました",
                      {"アセンブル成功", "スリープON", "ＰＣＴを書き込ました", "通信失敗"}},
        FailedCommand{"WriteWake", Arrange::WriteMotion, &TBoardFlows::MotWriteBtnClick, refuseWordWrite,
                      "3個目書込みました",
                      {"アセンブル成功", "スリープON", "ＰＣＴを書き込ました", "1個目書込みました", "2個目書込みました",
                       "3個目書込みました", "通信失敗"}},
        FailedCommand{"WriteScenarioEntry", Arrange::WriteScenario, &TBoardFlows::MotWriteBtnClick,
                      [] { return boardsim::Fault::refuseWrite(0xF8); }, "スリープON",
                      {"シナリオ変換成功", "スリープON", "通信失敗"}},
        FailedCommand{"Erase", Arrange::Erase, &TBoardFlows::MotDelBtnClick,
                      [] { return boardsim::Fault::refuseWrite(0xF6); }, "", {"通信失敗"}},
        FailedCommand{"Play", Arrange::Play, &TBoardFlows::MotRunBtnClick,
                      [] { return boardsim::Fault::refuseWrite(0xF4); }, "", {"通信失敗"}},
        FailedCommand{"Stop", Arrange::None, &TBoardFlows::MotStpBtnClick,
                      [] { return boardsim::Fault::refuseWrite(0xF3); }, "", {"通信失敗"}},
        FailedCommand{"Pause", Arrange::None, &TBoardFlows::SpeedButton1Click, refuseWordWrite, "", {"通信失敗"}}),
    [](const ::testing::TestParamInfo<FailedCommand>& info) { return std::string(info.param.name); });

// ---- The engine that runs a board dialog's steps ----------------------------------

// A stop command: the board refuses it when the case says so.
bool stopCommand()
{
    // The same stop command as the pose-button hook. The refusal comes from a fault added to the
    // simulator, not from this function.
    QByteArray pattern(cmd::StopPatternLen, char(0xFF));
    return cmd::StopMotion(true, pattern);
}

// What a step that fails, or that nobody filled in, does to its flow by its
// failure behaviour: the flow around it is a mark before and a mark after.
struct PolicyCase {
    // Case name, printed by PrintTo and turned into the test name by caseName.
    const char* what;
    // Stop ends the flow at the failed step. GoOn runs the next steps but still fails the flow.
    // Unchecked runs on and does not fail it.
    TStepFailure onFailure;
    // The step has no Run; else the board refuses it.
    bool missing;
    // The opcodes and marks of the flow, in order.
    const char* trace;
    // The flow ends with "通信失敗".
    bool failed;
    // A qCritical names the missing step.
    bool named;
};
void PrintTo(const PolicyCase& c, std::ostream* os) { *os << c.what; }

// Each case registers a three-step dialog and runs it once with the button name.
class StepPolicyTest : public BoardFlowsTest, public ::testing::WithParamInterface<PolicyCase> {};

TEST_P(StepPolicyTest, FailedOrMissingStepActsByItsFailureBehaviour)
{
    const PolicyCase& c = GetParam();
    // Before and After only mark the trace. The middle command either has an empty std::function,
    // so the step is missing, or runs stopCommand against a refusing board.
    ASSERT_TRUE(flows.Register(dialogOf(
        QStringLiteral("TestBtn"),
        {boardstep::Action(QStringLiteral("Before"), [this] { mark("before"); }),
         boardstep::Command(QStringLiteral("StopIt"), c.missing ? std::function<bool()>() : stopCommand, c.onFailure),
         boardstep::Action(QStringLiteral("After"), [this] { mark("after"); })})));
    if (!c.missing) board.sim().addFault(boardsim::Fault::refuseWrite(0xF3));
    // Collects the qCritical messages raised while this object lives. A missing step must raise
    // one that names both the step and the dialog button.
    const CriticalMessages critical;

    flows.DialogBtnClick(QStringLiteral("TestBtn"));

    EXPECT_EQ(traceText(), QString::fromUtf8(c.trace));
    EXPECT_EQ(board.statusLines, c.failed ? QStringList{"通信失敗"} : QStringList{});
    // Only a missing step under Stop or GoOn is reported. Under Unchecked a missing step is
    // skipped silently, as the last case expects.
    if (c.named) {
        ASSERT_EQ(critical.list().size(), 1);
        EXPECT_TRUE(critical.list()[0].contains(QLatin1String("StopIt"))) << critical.list()[0].toStdString();
        EXPECT_TRUE(critical.list()[0].contains(QLatin1String("TestBtn"))) << critical.list()[0].toStdString();
    } else {
        EXPECT_TRUE(critical.list().isEmpty());
    }
    // Whatever the policy, the flow reports busy and then idle once.
    EXPECT_EQ(busyChanges, (std::vector<bool>{true, false}));
    EXPECT_FALSE(flows.FlowBusy());
}

// In the "refused" cases F3 still goes out before the failure is seen. In the "missing" cases no
// opcode appears between the marks.
INSTANTIATE_TEST_SUITE_P(
    BoardFlows, StepPolicyTest,
    ::testing::Values(PolicyCase{"stop, refused", TStepFailure::Stop, false, "before F3", true, false},
                      PolicyCase{"go on, refused", TStepFailure::GoOn, false, "before F3 after", true, false},
                      PolicyCase{"unchecked, refused", TStepFailure::Unchecked, false, "before F3 after", false, false},
                      PolicyCase{"stop, missing", TStepFailure::Stop, true, "before", true, true},
                      PolicyCase{"go on, missing", TStepFailure::GoOn, true, "before after", true, true},
                      PolicyCase{"unchecked, missing", TStepFailure::Unchecked, true, "before after", false, false}),
    [](const auto& info) { return caseName(info.param.what); });

// A read leaves its data (without the check byte) for the dialog, which may
// replace it, and a write sends what is there; without a giver the data
// read goes back unchanged.
TEST_F(BoardFlowsTest, TheBlockGoesFromTheReadThroughTheDialogToTheWrite)
{
    // The 24 trim values are all different, so a block that loses or shifts bytes cannot match the
    // stored record.
    std::array<uint16_t, 24> trims{};
    for (int i = 0; i < 24; ++i) trims[size_t(i)] = uint16_t(0x4000 + i);
    board.sim().setChannelValues(Record::Trim, trims, Copy::Stored);
    const boardsim::Bytes stored = board.sim().record(Record::Trim, Copy::Stored);
    QByteArray taken;
    // Builds a four-step dialog under the given name. Read fills the block, Take copies it into
    // `taken`, Give either replaces it with 48 bytes of 0x22 or is left empty, and Write sends the
    // block.
    const auto dialog = [&](const QString& name, bool gives) {
        return dialogOf(
            name, {boardstep::Read(QStringLiteral("Read"), [](QByteArray& r) { return cmd::ReadTrim(true, r); },
                                   TStepFailure::Stop),
                   boardstep::Take(QStringLiteral("Take"), [&](const QByteArray& b) { taken = b; }),
                   boardstep::Give(QStringLiteral("Give"),
                                   gives ? std::function<QByteArray()>([] { return QByteArray(48, 0x22); })
                                         : std::function<QByteArray()>()),
                   boardstep::Write(QStringLiteral("Write"), [](QByteArray& d) { return cmd::WriteTrim(true, true, d); },
                                    TStepFailure::GoOn)});
    };
    ASSERT_TRUE(flows.Register(dialog("KeepBtn", false)));
    ASSERT_TRUE(flows.Register(dialog("GiveBtn", true)));

    // With no giver the block read goes back as it was. The one FA frame, minus its first two
    // bytes and its last check byte, equals the stored record.
    flows.DialogBtnClick(QStringLiteral("KeepBtn"));
    EXPECT_EQ(ProtocolFixture::toB(taken), stored);
    const auto writes = requests(0xFA);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(boardsim::Bytes(writes[0].begin() + 2, writes[0].end() - 1), stored);

    // With a giver, Take still sees the data read. The stored record afterwards is the given 48
    // bytes.
    flows.DialogBtnClick(QStringLiteral("GiveBtn"));
    EXPECT_EQ(ProtocolFixture::toB(taken), stored);
    EXPECT_EQ(board.sim().record(Record::Trim, Copy::Stored), boardsim::Bytes(48, 0x22));
    // Dialog flows that succeed show no status.
    EXPECT_TRUE(board.statusLines.isEmpty());
}

// Streams a flow switched on and did not switch off itself go off when it
// ends, the last one first, before the messages from other programs are
// released; a switch-off with nothing switched on is a missing step.
TEST_F(BoardFlowsTest, StreamsLeftOnGoOffLastFirstBeforeTheMessagesAreReleased)
{
    // Marks hold and release in the trace, so their place relative to the stream opcodes can be
    // checked.
    flows.Hooks.HoldWindowMessages = [this](bool held) { mark(held ? "held" : "released"); };
    // Built with no steps and the third argument set to true, so the hold and release marks appear
    // around its run. Its steps are set on the next line.
    TBoardDialog dialog = dialogOf(QStringLiteral("TwoStreams"), {}, true);
    // Two streams are switched on and then an action throws. The switch-offs given with each
    // SwitchOn must still run.
    dialog.Steps = {
        boardstep::SwitchOn(QStringLiteral("AnalogOn"), [] { return cmd::SetAdStream(cmd::AdStreamMode::On); },
                            [] { return cmd::SetAdStream(cmd::AdStreamMode::Off); }, TStepFailure::Stop),
        boardstep::SwitchOn(QStringLiteral("TransmitterOn"),
                            [] { return cmd::SetPropoStream(cmd::PropoStreamMode::On); },
                            [] { return cmd::SetPropoStream(cmd::PropoStreamMode::Off); }, TStepFailure::Stop),
        boardstep::Action(QStringLiteral("Broken"), [this] {
            // The exception ends the steps. Its text is shown in an "エラー" message, which the
            // script answers with OK.
            mark("broken");
            throw std::runtime_error("broken dialog");
        })};
    ASSERT_TRUE(flows.Register(dialog));
    script.expectMessage("エラー", "broken dialog", mb::IdOk);

    flows.DialogBtnClick(QStringLiteral("TwoStreams"));

    EXPECT_TRUE(script.done());
    // Each switch is a read (F1) and a write (F2) of the system word: two on, then after "broken"
    // two off, with the release last.
    EXPECT_EQ(traceText(), "held F1 F2 F1 F2 broken F1 F2 F1 F2 released");
    const auto writes = requests(0xF2);
    ASSERT_EQ(writes.size(), 4u);
    // Rebuilds the 16-bit word from bytes 2 and 3 of the F2 frame, high byte first.
    const auto word = [&](size_t k) { return uint16_t(writes[k][2] << 8 | writes[k][3]); };
    // In the third write 0x0004 is already clear and 0x0100 is still set, so the transmitter
    // stream, switched on last, goes off first. The fourth write clears both.
    EXPECT_EQ(word(2) & 0x0104, 0x0100) << "the transmitter stream first";
    EXPECT_EQ(word(3) & 0x0104, 0);
    EXPECT_FALSE(flows.FlowBusy());

    // A SwitchOff with nothing switched on counts as a missing step under Stop. The flow fails at
    // once, After never runs, and nothing is sent.
    ASSERT_TRUE(flows.Register(dialogOf(QStringLiteral("OffOnly"),
                                        {boardstep::SwitchOff(QStringLiteral("NothingOn"), TStepFailure::Stop),
                                         boardstep::Action(QStringLiteral("After"), [this] { mark("after"); })})));
    const CriticalMessages critical;
    // Clears the marks and opcodes of the first dialog, so the empty trace belongs to this flow
    // alone.
    trace.clear();
    flows.DialogBtnClick(QStringLiteral("OffOnly"));
    EXPECT_EQ(traceText(), "");
    EXPECT_EQ(lastStatus(), "通信失敗");
    ASSERT_EQ(critical.list().size(), 1);
    EXPECT_TRUE(critical.list()[0].contains(QLatin1String("NothingOn")));
}

// The dialogs in the order of registration, each button name once; a name
// nobody registered and a dialog whose form is gone run nothing.
TEST_F(BoardFlowsTest, RegistryKeepsTheOrderAndRunsOnlyLiveDialogs)
{
    QStringList told;
    // The hook is called only for a registration that succeeds, so `told` lists exactly the
    // accepted button names.
    flows.Hooks.DialogRegistered = [&](const TBoardDialog& d) { told << d.ButtonName; };
    auto form = std::make_unique<QObject>();
    // Each dialog has one stop command. The owner is the QObject whose destruction makes the
    // dialog dead; nullptr gives it no owner.
    const auto stopping = [&](const char* name, const QObject* owner) {
        return dialogOf(QString::fromLatin1(name),
                        {boardstep::Command(QStringLiteral("Stop"), stopCommand, TStepFailure::Stop)}, false, owner);
    };
    {
        const CriticalMessages critical;
        EXPECT_TRUE(flows.Register(stopping("FirstBtn", form.get())));
        EXPECT_TRUE(flows.Register(stopping("SecondBtn", nullptr)));
        // A second "FirstBtn" and an empty name are refused, each with a qCritical, which makes
        // two in all.
        EXPECT_FALSE(flows.Register(stopping("FirstBtn", nullptr)));
        EXPECT_FALSE(flows.Register(stopping("", nullptr)));
        EXPECT_EQ(critical.list().size(), 2);
    }
    EXPECT_EQ(told, (QStringList{"FirstBtn", "SecondBtn"}));
    ASSERT_EQ(flows.Dialogs().size(), 2u);
    EXPECT_EQ(flows.Dialogs()[0].ButtonName, "FirstBtn");
    // FindDialog returns a pointer into Dialogs() itself, so it stays valid only while no dialog
    // is added.
    EXPECT_EQ(flows.FindDialog("SecondBtn"), &flows.Dialogs()[1]);
    EXPECT_EQ(flows.FindDialog("ThirdBtn"), nullptr);

    flows.DialogBtnClick(QStringLiteral("FirstBtn"));
    flows.DialogBtnClick(QStringLiteral("SecondBtn"));
    EXPECT_EQ(newOps(), "F3 F3");
    // Destroying the owner form leaves "FirstBtn" registered but dead. Clicking it, or the unknown
    // "ThirdBtn", sends nothing.
    form.reset();
    flows.DialogBtnClick(QStringLiteral("FirstBtn"));
    flows.DialogBtnClick(QStringLiteral("ThirdBtn"));
    EXPECT_EQ(newOps(), "");
    // Only the two live clicks start a flow. The dead and the unknown dialog never report busy.
    EXPECT_EQ(busyChanges, (std::vector<bool>{true, false, true, false}));
}

} // namespace
