// The board flows against the board simulator: each flow's exchanges in
// order, its statuses, its choosers and questions, and the rule that only one
// flow runs at a time.

#include "CaseName.h"
#include "DialogScript.h"
#include "ProtocolFixture.h"

#include "chart/MessageDialog.h"
#include "main/BoardFlows.h"
#include "protocol/Cmd.h"
#include "protocol/MotionCommands.h"
#include "protocol/SystemWord.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <vector>

namespace {

using boardsim::Copy;
using boardsim::Record;
namespace mb = plat::mb;

// Slot rows as the slot table lists them: "M1 ..." .. "M80 ...", "S1 ..".."S5 ...".
void appendRows(QString& list, int first, int last)
{
    for (int k = first; k <= last; ++k) {
        const QString label = k < 80 ? QStringLiteral("M%1").arg(k + 1) : QStringLiteral("S%1").arg(k - 79);
        list += QStringLiteral(",\"%1  --/-- --:--\"").arg(label);
    }
    if (list.startsWith(u',')) list.remove(0, 1);
}

class BoardFlowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(board.ready()) << board.statusLines.join('\n').toStdString();
        doc.Hooks.showStatus = [this](const QString& s) { board.statusLines << s; };
        doc.Hooks.changed = [this] { ++redraws; };
        comp.Hooks.QvdClear = [this] { qvd.clear(); };
        comp.Hooks.QvdAdd = [this](const QString& row) { qvd << row; };
        comp.Hooks.ListClear = [this] { list.clear(); };
        comp.Hooks.ListAdd = [this](const QStringList& c) { list << c.join(u'|'); };
        flows.Scenario.TextWidth = [](const QString& t) { return int(t.size()) * 6; };
        flows.Hooks.GetMotionList = [](QString& l) { appendRows(l, 0, 79); };
        flows.Hooks.GetScenarioList = [](QString& l) { appendRows(l, 80, 84); };
        flows.Hooks.BusyChanged = [this](bool running) { busyChanges.push_back(running); };
        ChooserIndex = -1;
        board.statusLines.clear();
        board.sim().clearLog();
    }

    // The opcodes the board received since the last call, as "F1 FC ...".
    QString newOps()
    {
        const auto requests = board.sim().entries(boardsim::LogKind::Request);
        QStringList ops;
        for (size_t i = seenRequests; i < requests.size(); ++i)
            ops << QStringLiteral("%1").arg(requests[i].opcode, 2, 16, QChar(u'0')).toUpper();
        seenRequests = requests.size();
        return ops.join(u' ');
    }
    // Appends a trace mark: the opcodes sent since the last mark, then name.
    void mark(const QString& name)
    {
        const QString ops = newOps();
        if (!ops.isEmpty()) trace << ops;
        trace << name;
    }
    QString traceText()
    {
        mark(QString());
        trace.removeLast();
        return trace.join(u' ');
    }
    std::vector<boardsim::Bytes> requests(int opcode) { return board.sim().requests(opcode); }

    // Answers the slot chooser: checks its texts, list and preset, then picks
    // row pick (-1: none) and presses OK, or Cancel when cancel is set.
    void expectChooser(const QString& caption, const QString& prompt, int rows, int preset, int pick,
                       bool cancel = false, std::function<void()> meanwhile = {})
    {
        script.expectModal([=](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), caption);
            EXPECT_EQ(d->findChild<QLabel*>("Prompt")->text(), prompt);
            auto* combo = d->findChild<QComboBox*>("List");
            EXPECT_EQ(combo->count(), rows);
            EXPECT_EQ(combo->currentIndex(), preset);
            combo->setCurrentIndex(pick);
            if (meanwhile) meanwhile();
            d->findChild<QPushButton*>(cancel ? "Cancel" : "OK")->click();
            return d->result();
        });
    }

    // A motion chart of n pose items chained by main links, the first the start.
    void motionChain(int n)
    {
        doc.Kind = ckMotion;
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(doc.NewItem(10, 10 + 40 * i, itPose), i);
            if (i > 0) {
                const int l = doc.AppendLinks(1);
                doc.Links[size_t(l)].Origin = i - 1;
                doc.Links[size_t(l)].Final = i;
            }
        }
        doc.Start = 0;
    }
    // A scenario chart of motion references to the slots, chained.
    void scenarioChain(const std::vector<int>& motions)
    {
        doc.Kind = ckScenario;
        for (size_t i = 0; i < motions.size(); ++i) {
            ASSERT_EQ(doc.NewItem(10, 10 + 40 * int(i), itMotion), int(i));
            doc.Items[i].Speed = uint8_t(motions[i]);
            if (i > 0) {
                const int l = doc.AppendLinks(1);
                doc.Links[size_t(l)].Origin = int(i) - 1;
                doc.Links[size_t(l)].Final = int(i);
            }
        }
        doc.Start = 0;
    }

    QString lastStatus() const { return board.statusLines.isEmpty() ? QString() : board.statusLines.last(); }

    // The flows switch the status streams on and off around their dialogs;
    // the board sends no stream packet here, so none lands inside a reply of
    // the brackets (tests/protocol shows a packet inside a reply on purpose).
    ProtocolFixture board{boardsim::Options{.streams = false}};
    DialogScript script;
    TChartDocument doc;
    TCompiler comp{doc};
    TBoardFlows flows{doc, comp};
    QStringList qvd, list, trace;
    std::vector<bool> busyChanges;
    int redraws = 0;
    size_t seenRequests = 0;
};

// Going to sleep: read word, read live line, write freed line, write word,
// write line back. Waking: read word, write word.
const QString Sleep = QStringLiteral("F1 FC FD F2 FD");
const QString Wake = QStringLiteral("F1 F2");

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
    EXPECT_EQ(board.statusLines[1], "スリープON");
    EXPECT_EQ(board.statusLines[board.statusLines.size() - 2], "スリープOFF");
    EXPECT_EQ(lastStatus(), "書込成功");
    EXPECT_EQ(board.sim().systemWord(Copy::Working) & 0x0001, 0) << "awake";
    EXPECT_EQ(busyChanges, (std::vector<bool>{true, false}));
    EXPECT_FALSE(flows.FlowBusy());
}

TEST_F(BoardFlowsTest, WriteScenarioGoesToTheChosenScenarioSlotAndPlayOpensOnIt)
{
    scenarioChain({3, 7});
    expectChooser("データ書込", "書き込む場所を選択してください", 5, -1, 1);
    flows.MotWriteBtnClick();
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
    motionChain(29);  // 29 lines and the END line: one continuation slot
    expectChooser("データ書込", "書き込む場所を選択してください", 80, -1, 4);
    script.expectMessage("確認", mb::IdNo);
    flows.MotWriteBtnClick();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(newOps(), Sleep);
    EXPECT_EQ(lastStatus(), "スリープON");
    EXPECT_EQ(board.sim().systemWord(Copy::Working) & 0x0001, 1);
}

TEST_F(BoardFlowsTest, CancelOrNoChoiceSendsNothing)
{
    struct Case {
        const char* name;
        void (TBoardFlows::*click)();
        const char* caption;
        int rows;
        bool cancel;
    };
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
    qvd << "old row";
    list << "old listing";
    redraws = 0;  // the change notices of the setup
    expectChooser("データ読込", "読み出すデータを選択してください", 85, -1, 6);
    flows.MotReadBtnClick();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(newOps(), Sleep + " F5 " + Wake);
    EXPECT_EQ(ChooserIndex, 6);
    EXPECT_EQ(lastStatus(), "データがありません");
    EXPECT_EQ(board.sim().systemWord(Copy::Working) & 0x0001, 0);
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
    doc.ClearChart();
    newOps();

    // Motion slot into an empty chart.
    expectChooser("データ読込", "読み出すデータを選択してください", 85, -1, 5);
    flows.MotReadBtnClick();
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
    EXPECT_EQ(newOps(), "F5 F6") << "no sleep bracket";
    EXPECT_EQ(board.sim().slotHeader(9), boardsim::BoardSim::clearedHeader());
    EXPECT_EQ(lastStatus(), "データ削除完了");
}

TEST_F(BoardFlowsTest, StopAndPauseSendTheirFramesWithoutStatus)
{
    flows.MotStpBtnClick();
    ASSERT_EQ(requests(0xF3).size(), 1u);
    EXPECT_EQ(requests(0xF3)[0], (boardsim::Bytes{0xF3, 0x01, 0xFF, 0xFF, 0xFF, 0xF1}));

    board.sim().setSystemWord(Copy::Working, 0x0000);
    flows.SpeedButton1Click();
    flows.SpeedButton1Click();
    const auto writes = requests(0xF2);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], boardsim::BoardSim::frame({0xF2, 0x01, 0x00, 0x02}));
    EXPECT_EQ(writes[1], boardsim::BoardSim::frame({0xF2, 0x01, 0x00, 0x00}));
    EXPECT_EQ(requests(0xF1)[0], boardsim::BoardSim::frame({0xF1, 0x00}));
    EXPECT_TRUE(board.statusLines.isEmpty());
}

TEST_F(BoardFlowsTest, CompileSendsNothingAndFillsTheViews)
{
    motionChain(2);
    flows.CompileBtnClick();
    EXPECT_EQ(comp.MotionLines.size(), 3u);
    EXPECT_EQ(qvd.size(), 3);
    EXPECT_EQ(list.size(), 3);

    doc.ClearChart();
    scenarioChain({2, 4});
    flows.CompileBtnClick();
    EXPECT_EQ(qvd, (QStringList{"M3 " + doc.Items[0].Name, "M5 " + doc.Items[1].Name}));
    EXPECT_EQ(newOps(), "");
    EXPECT_TRUE(board.statusLines.isEmpty());
}

// Each dialog flow: the board switches around the dialog's own steps.
TEST_F(BoardFlowsTest, DialogFlowsBracketTheirDialogs)
{
    auto& h = flows.Hooks;
    h.HomeSetTrimRanges = [this](const QByteArray&) { mark("ranges"); };
    h.HomeSetTrimData = [this](const QByteArray&) { mark("trims"); };
    h.HomeShowModal = [this] { mark("modal"); };
    h.HomeGetTrimData = [this] { mark("get"); return QByteArray(48, 0x11); };
    h.OptLoadFromBoard = [this] { mark("load"); return true; };
    h.OptShowModal = [this] { mark("modal"); };
    h.AdLoadFromBoard = [this] { mark("load"); return true; };
    h.AdShowModal = [this] { mark("modal"); };
    h.AdStoreToBoard = [this] { mark("store"); return true; };
    h.ZvmReadChannelMasks = [this] { mark("masks"); return true; };
    h.ZvmFillList = [this] { mark("fill"); };
    h.ZvmShowModal = [this] { mark("modal"); };
    h.PropoLoadFromBoard = [this] { mark("load"); return true; };
    h.PropoShowValues = [this] { mark("show"); };
    h.PropoShowModal = [this] { mark("modal"); };
    h.PropoStoreToBoard = [this] { mark("store"); return true; };

    struct Case {
        const char* name;
        void (TBoardFlows::*click)();
        QString trace;
    };
    const Case cases[] = {
        {"trim", &TBoardFlows::HomeBtnClick,
         Sleep + " E9 ranges F9 trims " + Wake + " modal " + Sleep + " get FA " + Wake},
        {"options", &TBoardFlows::OptionBtnClick, Sleep + " load " + Wake + " modal"},
        {"analog", &TBoardFlows::AdBtnClick, "load F1 F2 modal F1 F2 store"},
        {"serial servos", &TBoardFlows::ZVMBtnClick, "masks F1 F2 fill modal F1 F2"},
        {"transmitter", &TBoardFlows::OptionMenu3Click, "F1 F2 load show modal store F1 F2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trace.clear();
        newOps();
        (flows.*c.click)();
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

TEST_F(BoardFlowsTest, TrimDialogClosedAnyWayWritesTheTrimsBack)
{
    // Without a trim dialog the trims read are written back unchanged.
    std::array<uint16_t, 24> trims{};
    for (int i = 0; i < 24; ++i) trims[size_t(i)] = uint16_t(0x100 + i);
    board.sim().setChannelValues(Record::Trim, trims, Copy::Stored);
    flows.HomeBtnClick();
    const auto writes = requests(0xFA);
    ASSERT_EQ(writes.size(), 1u);
    const boardsim::Bytes stored = board.sim().record(Record::Trim, Copy::Stored);
    EXPECT_EQ(boardsim::Bytes(writes[0].begin() + 2, writes[0].end() - 1), stored);
    EXPECT_EQ(board.sim().channelValues(Record::Trim, Copy::Stored), trims);
    EXPECT_EQ(board.sim().systemWord(Copy::Working) & 0x0001, 0);
}

TEST_F(BoardFlowsTest, TransmitterFailureReportsCommunicationFailure)
{
    cmd::RetryCount = 1;
    // A failed load switches the stream off again.
    flows.Hooks.PropoLoadFromBoard = [] { return false; };
    flows.OptionMenu3Click();
    EXPECT_EQ(lastStatus(), "通信失敗");
    EXPECT_EQ(board.sim().systemWord(Copy::Working) & 0x0004, 0);

    // A board that does not answer the stream switch.
    board.statusLines.clear();
    flows.Hooks.PropoLoadFromBoard = [] { return true; };
    bool shown = false;
    flows.Hooks.PropoShowModal = [&] { shown = true; };
    board.sim().addFault(boardsim::Fault::silent());
    flows.OptionMenu3Click();
    EXPECT_EQ(lastStatus(), "通信失敗");
    EXPECT_FALSE(shown);

    // A failed store.
    board.statusLines.clear();
    flows.Hooks.PropoStoreToBoard = [] { return false; };
    flows.OptionMenu3Click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(lastStatus(), "通信失敗");
    EXPECT_EQ(board.sim().systemWord(Copy::Working) & 0x0004, 0);
}

// The flows of the board settings dialogs hold the messages from other
// programs while their dialog is open and release them once their chain has
// ended.
TEST_F(BoardFlowsTest, SettingsFlowsHoldTheMessages)
{
    QList<bool> holds;
    int shownHeld = 0;
    flows.Hooks.HoldWindowMessages = [&](bool held) { holds << held; };
    const auto shown = [&] { shownHeld += holds == QList<bool>{true} ? 1 : 0; };
    flows.Hooks.OptLoadFromBoard = [] { return true; };
    flows.Hooks.OptShowModal = shown;
    flows.Hooks.AdLoadFromBoard = [] { return true; };
    flows.Hooks.AdStoreToBoard = [] { return true; };
    flows.Hooks.AdShowModal = shown;
    flows.Hooks.ZvmReadChannelMasks = [] { return true; };
    flows.Hooks.ZvmFillList = [] {};
    flows.Hooks.ZvmShowModal = shown;
    flows.Hooks.PropoLoadFromBoard = [] { return true; };
    flows.Hooks.PropoStoreToBoard = [] { return true; };
    flows.Hooks.PropoShowModal = shown;
    const std::pair<const char*, void (TBoardFlows::*)()> cases[] = {{"options", &TBoardFlows::OptionBtnClick},
                                                                     {"analog", &TBoardFlows::AdBtnClick},
                                                                     {"serial servos", &TBoardFlows::ZVMBtnClick},
                                                                     {"transmitter", &TBoardFlows::OptionMenu3Click}};
    for (const auto& [name, click] : cases) {
        holds.clear();
        shownHeld = 0;
        (flows.*click)();
        EXPECT_EQ(shownHeld, 1) << name;
        EXPECT_EQ(holds, (QList<bool>{true, false})) << name;
    }
}

TEST_F(BoardFlowsTest, FailedSleepStopsTheFlowAndSaysSo)
{
    cmd::RetryCount = 1;
    bool loaded = false;
    flows.Hooks.OptLoadFromBoard = [&] { return loaded = true; };
    board.sim().addFault(boardsim::Fault::silent());
    flows.OptionBtnClick();
    EXPECT_FALSE(loaded);
    EXPECT_EQ(board.statusLines, QStringList{"通信失敗"});

    // A failed options load leaves the board asleep.
    flows.Hooks.OptLoadFromBoard = [] { return false; };
    bool shown = false;
    flows.Hooks.OptShowModal = [&] { shown = true; };
    flows.OptionBtnClick();
    EXPECT_FALSE(shown);
    EXPECT_EQ(board.sim().systemWord(Copy::Working) & 0x0001, 1);
}

// A dialog whose load or store step nobody filled in: the flow fails there
// as on a failed board command, and says which hook is missing.
struct MissingStep {
    const char* hook;
    plat::Hook<bool()> BoardFlowHooks::*step;
    void (TBoardFlows::*click)();
    const char* trace;
    const char* status;
};

class MissingStepTest : public BoardFlowsTest, public ::testing::WithParamInterface<MissingStep> {
protected:
    void SetUp() override
    {
        BoardFlowsTest::SetUp();
        auto& h = flows.Hooks;
        h.OptLoadFromBoard = [this] { mark("load"); return true; };
        h.AdLoadFromBoard = [this] { mark("load"); return true; };
        h.AdStoreToBoard = [this] { mark("store"); return true; };
        h.ZvmReadChannelMasks = [this] { mark("masks"); return true; };
        h.PropoLoadFromBoard = [this] { mark("load"); return true; };
        h.PropoStoreToBoard = [this] { mark("store"); return true; };
        h.OptShowModal = [this] { mark("modal"); };
        h.AdShowModal = [this] { mark("modal"); };
        h.ZvmShowModal = [this] { mark("modal"); };
        h.PropoShowModal = [this] { mark("modal"); };
        critical().clear();
        previous = qInstallMessageHandler(&MissingStepTest::collect);
    }
    void TearDown() override { qInstallMessageHandler(previous); }

    static QStringList& critical()
    {
        static QStringList lines;
        return lines;
    }
    static void collect(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtCriticalMsg) critical() << text;
    }

    QtMessageHandler previous = nullptr;
};

TEST_P(MissingStepTest, StopsItsFlowAndNamesTheHook)
{
    const MissingStep& c = GetParam();
    (flows.Hooks.*c.step).reset();
    (flows.*c.click)();
    EXPECT_EQ(traceText(), QString::fromUtf8(c.trace));
    EXPECT_EQ(lastStatus(), QString::fromUtf8(c.status));
    ASSERT_EQ(critical().size(), 1);
    EXPECT_TRUE(critical()[0].contains(QLatin1String(c.hook))) << critical()[0].toStdString();
    EXPECT_FALSE(flows.FlowBusy());
}

INSTANTIATE_TEST_SUITE_P(
    DialogFlows, MissingStepTest,
    ::testing::Values(
        // The options load fails with the board asleep, as a failed read does.
        MissingStep{"OptLoadFromBoard", &BoardFlowHooks::OptLoadFromBoard, &TBoardFlows::OptionBtnClick,
                    "F1 FC FD F2 FD", "通信失敗"},
        MissingStep{"AdLoadFromBoard", &BoardFlowHooks::AdLoadFromBoard, &TBoardFlows::AdBtnClick, "", "通信失敗"},
        MissingStep{"AdStoreToBoard", &BoardFlowHooks::AdStoreToBoard, &TBoardFlows::AdBtnClick,
                    "load F1 F2 modal F1 F2", "通信失敗"},
        MissingStep{"ZvmReadChannelMasks", &BoardFlowHooks::ZvmReadChannelMasks, &TBoardFlows::ZVMBtnClick, "",
                    "通信失敗"},
        MissingStep{"PropoLoadFromBoard", &BoardFlowHooks::PropoLoadFromBoard, &TBoardFlows::OptionMenu3Click,
                    "F1 F2 F1 F2", "通信失敗"},
        MissingStep{"PropoStoreToBoard", &BoardFlowHooks::PropoStoreToBoard, &TBoardFlows::OptionMenu3Click,
                    "F1 F2 load modal F1 F2", "通信失敗"}),
    [](const ::testing::TestParamInfo<MissingStep>& info) { return std::string(info.param.hook); });

// While one flow runs (its chooser, question or dialog is open), every other
// flow does nothing: no dialog, no exchange, no compilation.
TEST_F(BoardFlowsTest, ASecondFlowStartedDuringTheFirstDoesNothing)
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
        flows.HomeBtnClick();
        flows.OptionBtnClick();
        flows.AdBtnClick();
        flows.ZVMBtnClick();
        flows.OptionMenu3Click();
        flows.CompileBtnClick();
        flows.HomePosBtnClick();
        flows.SpeedButton2Click();
        EXPECT_EQ(board.sim().count(boardsim::LogKind::Request), before);
        EXPECT_EQ(comp.MotionLines.size(), linesBefore);
    };
    // From inside the write flow's chooser: the script allows no second dialog.
    expectChooser("データ書込", "書き込む場所を選択してください", 80, -1, 2, false, tryOthers);
    flows.MotWriteBtnClick();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(lastStatus(), "書込成功");

    // From inside the trim dialog, with the board awake between the brackets.
    flows.Hooks.HomeShowModal = tryOthers;
    flows.HomeBtnClick();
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
    const char* what;
    bool trim;
    bool hookSet;
    boardsim::Fault (*fault)(); // null: the board answers
    bool failed;
};
void PrintTo(const PoseButtonCase& c, std::ostream* os) { *os << c.what; }

class PoseButtonTest : public BoardFlowsTest, public ::testing::WithParamInterface<PoseButtonCase> {};

TEST_P(PoseButtonTest, ReportsAFailedPoseAction)
{
    const PoseButtonCase& c = GetParam();
    auto stop = [](QObject*) {
        QByteArray pattern(cmd::StopPatternLen, char(0xFF));
        return cmd::StopMotion(true, pattern);
    };
    auto& hook = c.trim ? flows.Hooks.PrmTrimAction : flows.Hooks.PrmHomeAction;
    if (c.hookSet) hook = stop;
    if (c.fault) board.sim().addFault(c.fault());
    QObject button;
    if (c.trim)
        flows.SpeedButton2Click(&button);
    else
        flows.HomePosBtnClick(&button);
    EXPECT_EQ(board.statusLines, c.failed ? QStringList{"通信失敗"} : QStringList{});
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

TEST_F(BoardFlowsTest, AnExceptionInsideAFlowIsShownAndEndsIt)
{
    flows.Hooks.OptLoadFromBoard = [] { return true; };
    flows.Hooks.OptShowModal = [] { throw std::runtime_error("broken dialog"); };
    script.expectMessage("エラー", "broken dialog", mb::IdOk);
    flows.OptionBtnClick();
    EXPECT_TRUE(script.done());
    EXPECT_FALSE(flows.FlowBusy());
}

// ---- A board command that fails part-way ----------------------------------------

// What a failure case needs before its flow runs.
enum class Arrange { None, ReadMotion, WriteMotion, WriteScenario, Erase, Play, Dialogs };

struct FailedCommand {
    const char* name;
    Arrange arrange;
    void (TBoardFlows::*click)();
    // The board refuses or garbles this command...
    boardsim::Fault (*fault)();
    // ...from the start of the flow, or from this status on.
    const char* after;
    // Every status of the flow, in order.
    std::vector<const char*> statuses;
    // The flow's dialog is shown although a command before it failed.
    bool dialogShown;
};
void PrintTo(const FailedCommand& c, std::ostream* os) { *os << c.name; }

class FailedCommandTest : public BoardFlowsTest, public ::testing::WithParamInterface<FailedCommand> {
protected:
    void arrange(Arrange what)
    {
        switch (what) {
        case Arrange::None: break;
        case Arrange::ReadMotion:
            // A motion of two items in M6 to read back.
            motionChain(2);
            expectChooser("データ書込", "書き込む場所を選択してください", 80, -1, 5);
            flows.MotWriteBtnClick();
            ASSERT_EQ(lastStatus(), "書込成功");
            expectChooser("データ読込", "読み出すデータを選択してください", 85, -1, 5);
            break;
        case Arrange::WriteMotion:
            motionChain(2);
            expectChooser("データ書込", "書き込む場所を選択してください", 80, -1, 3);
            break;
        case Arrange::WriteScenario:
            scenarioChain({3, 7});
            expectChooser("データ書込", "書き込む場所を選択してください", 5, -1, 1);
            break;
        case Arrange::Erase:
            expectChooser("データ削除", "削除するデータを選択してください", 85, -1, 9);
            script.expectMessage("確認", mb::IdYes);
            break;
        case Arrange::Play: expectChooser("再生番号", "再生する番号を選択してください", 85, -1, 4); break;
        case Arrange::Dialogs: {
            auto& h = flows.Hooks;
            const auto shown = [this] { dialogShown = true; };
            h.HomeShowModal = shown;
            h.AdLoadFromBoard = [] { return true; };
            h.AdShowModal = shown;
            h.AdStoreToBoard = [] { return true; };
            h.ZvmReadChannelMasks = [] { return true; };
            h.ZvmShowModal = shown;
            break;
        }
        }
    }

    bool dialogShown = false;
};

TEST_P(FailedCommandTest, EndsTheFlowWithCommunicationFailure)
{
    const FailedCommand& c = GetParam();
    arrange(c.arrange);
    board.statusLines.clear();
    const QString after = QString::fromUtf8(c.after);
    bool armed = after.isEmpty();
    if (armed) board.sim().addFault(c.fault());
    doc.Hooks.showStatus = [&](const QString& s) {
        board.statusLines << s;
        if (!armed && s == after) {
            board.sim().addFault(c.fault());
            armed = true;
        }
    };
    (flows.*c.click)();

    EXPECT_TRUE(script.done());
    QStringList expected;
    for (const char* s : c.statuses) expected << QString::fromUtf8(s);
    EXPECT_EQ(board.statusLines, expected);
    EXPECT_EQ(dialogShown, c.dialogShown);
    EXPECT_FALSE(flows.FlowBusy());
}

boardsim::Fault refuseWordWrite() { return boardsim::Fault::refuseWrite(0xF2); }

INSTANTIATE_TEST_SUITE_P(
    BoardFlows, FailedCommandTest,
    ::testing::Values(
        FailedCommand{"ReadSleep", Arrange::ReadMotion, &TBoardFlows::MotReadBtnClick, refuseWordWrite, "",
                      {"通信失敗"}, false},
        // The chart is rebuilt already; only the wake fails.
        FailedCommand{"ReadWake", Arrange::ReadMotion, &TBoardFlows::MotReadBtnClick, refuseWordWrite, "読込成功",
                      {"スリープON", "1個目読み込みました", "2個目読み込みました", "3個目読み込みました", "読込成功",
                       "通信失敗"},
                      false},
        FailedCommand{"WriteSleep", Arrange::WriteMotion, &TBoardFlows::MotWriteBtnClick, refuseWordWrite, "",
                      {"アセンブル成功", "通信失敗"}, false},
        FailedCommand{"WriteHeader", Arrange::WriteMotion, &TBoardFlows::MotWriteBtnClick,
                      [] { return boardsim::Fault::refuseWrite(0xF6); }, "", {"アセンブル成功", "スリープON", "通信失敗"},
                      false},
        FailedCommand{"WriteLine", Arrange::WriteMotion, &TBoardFlows::MotWriteBtnClick,
                      [] { return boardsim::Fault::refuseWrite(0xFD); }, "ＰＣＴを書き込ました",
                      {"アセンブル成功", "スリープON", "ＰＣＴを書き込ました", "通信失敗"}, false},
        FailedCommand{"WriteWake", Arrange::WriteMotion, &TBoardFlows::MotWriteBtnClick, refuseWordWrite,
                      "3個目書込みました",
                      {"アセンブル成功", "スリープON", "ＰＣＴを書き込ました", "1個目書込みました", "2個目書込みました",
                       "3個目書込みました", "通信失敗"},
                      false},
        FailedCommand{"WriteScenarioEntry", Arrange::WriteScenario, &TBoardFlows::MotWriteBtnClick,
                      [] { return boardsim::Fault::refuseWrite(0xF8); }, "スリープON",
                      {"シナリオ変換成功", "スリープON", "通信失敗"}, false},
        FailedCommand{"Erase", Arrange::Erase, &TBoardFlows::MotDelBtnClick,
                      [] { return boardsim::Fault::refuseWrite(0xF6); }, "", {"通信失敗"}, false},
        FailedCommand{"Play", Arrange::Play, &TBoardFlows::MotRunBtnClick,
                      [] { return boardsim::Fault::refuseWrite(0xF4); }, "", {"通信失敗"}, false},
        FailedCommand{"Stop", Arrange::None, &TBoardFlows::MotStpBtnClick,
                      [] { return boardsim::Fault::refuseWrite(0xF3); }, "", {"通信失敗"}, false},
        FailedCommand{"Pause", Arrange::None, &TBoardFlows::SpeedButton1Click, refuseWordWrite, "", {"通信失敗"},
                      false},
        // The trims that did not go back: the board is still woken.
        FailedCommand{"TrimWrite", Arrange::Dialogs, &TBoardFlows::HomeBtnClick,
                      [] { return boardsim::Fault::refuseWrite(0xFA); }, "", {"通信失敗"}, true},
        FailedCommand{"TrimRead", Arrange::Dialogs, &TBoardFlows::HomeBtnClick,
                      [] { return boardsim::Fault::badCheck(0xF9); }, "", {"通信失敗"}, false},
        // The analog dialog opens although its stream did not start.
        FailedCommand{"AnalogStream", Arrange::Dialogs, &TBoardFlows::AdBtnClick, refuseWordWrite, "",
                      {"通信失敗"}, true},
        FailedCommand{"SerialServoMode", Arrange::Dialogs, &TBoardFlows::ZVMBtnClick, refuseWordWrite, "",
                      {"通信失敗"}, false}),
    [](const ::testing::TestParamInfo<FailedCommand>& info) { return std::string(info.param.name); });

TEST_F(BoardFlowsTest, TrimWriteRefusedStillWakesTheBoard)
{
    board.sim().addFault(boardsim::Fault::refuseWrite(0xFA));
    flows.HomeBtnClick();
    EXPECT_EQ(lastStatus(), "通信失敗");
    EXPECT_EQ(board.sim().systemWord(Copy::Working) & 0x0001, 0) << "awake";
}

// ---- Status streams switched off however their flow ends -------------------------

// The analog and transmitter flows switch their status stream on around
// their dialog. Whatever fails, the stream is off when the flow has ended:
// a failed switch-off gets one more attempt, and a flow that ends before
// its switch-off (a lost answer to the switch-on, an exception) still sends
// one. A stream left on would put its packets into the replies of later
// commands.
struct StreamCase {
    const char* name;
    void (TBoardFlows::*click)();
    uint16_t bit;
    // The fault goes on this exchange of the flow (1 = its first) ...
    int exchange;
    boardsim::Fault (*fault)();
    // ... or the dialog throws.
    bool throws;
    // The opcodes and steps of the flow, in order.
    const char* trace;
};
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class StreamLeftOnTest : public BoardFlowsTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(StreamLeftOnTest, StreamIsOffAfterTheFlowAndLaterCommandsWork)
{
    const StreamCase& c = GetParam();
    auto& h = flows.Hooks;
    const auto modal = [this, &c] {
        mark("modal");
        if (c.throws) throw std::runtime_error("broken dialog");
    };
    h.AdLoadFromBoard = [this] { mark("load"); return true; };
    h.AdShowModal = modal;
    h.AdStoreToBoard = [this] { mark("store"); return true; };
    h.PropoLoadFromBoard = [this] { mark("load"); return true; };
    h.PropoShowValues = [this] { mark("show"); };
    h.PropoShowModal = modal;
    h.PropoStoreToBoard = [this] { mark("store"); return true; };
    if (c.throws)
        script.expectMessage("エラー", "broken dialog", mb::IdOk);
    else
        board.faultAt(c.exchange, c.fault());
    newOps();

    (flows.*c.click)();

    EXPECT_TRUE(script.done());
    EXPECT_EQ(traceText(), QString::fromUtf8(c.trace));
    EXPECT_EQ(board.sim().systemWord(Copy::Working) & c.bit, 0) << board.sim().dump();
    if (!c.throws) {
        EXPECT_EQ(lastStatus(), "通信失敗");
    }
    EXPECT_FALSE(flows.FlowBusy());

    // Every reply of a later read would carry a packet of a stream still on.
    boardsim::Options o = board.sim().options();
    o.packetsInReplies = boardsim::kForever;
    board.sim().setOptions(o);
    uint16_t word = 0;
    EXPECT_TRUE(cmd::ReadSystemWord(false, word)) << board.sim().dump();
}

INSTANTIATE_TEST_SUITE_P(
    BoardFlows, StreamLeftOnTest,
    ::testing::Values(
        StreamCase{"AnalogSwitchOffRefused", &TBoardFlows::AdBtnClick, 0x0100, 4,
                   [] { return boardsim::Fault::refuseWrite(0xF2); }, false,
                   "load F1 F2 modal F1 F2 F1 F2 store"},
        StreamCase{"AnalogSwitchOffUnanswered", &TBoardFlows::AdBtnClick, 0x0100, 3,
                   [] { return boardsim::Fault::silent(); }, false, "load F1 F2 modal F1 F2 store"},
        StreamCase{"AnalogDialogThrows", &TBoardFlows::AdBtnClick, 0x0100, 0, nullptr, true,
                   "load F1 F2 modal F1 F2"},
        StreamCase{"TransmitterSwitchOnAnswerShort", &TBoardFlows::OptionMenu3Click, 0x0004, 2,
                   [] { return boardsim::Fault::shortBy(1, 0xF2); }, false, "F1 F2 F1 F2"},
        StreamCase{"TransmitterSwitchOnAnswerAfterAStrayByte", &TBoardFlows::OptionMenu3Click, 0x0004, 2,
                   [] { return boardsim::Fault::strayBytes({0x55}, 0xF2); }, false, "F1 F2 F1 F2"},
        StreamCase{"TransmitterSwitchOffRefused", &TBoardFlows::OptionMenu3Click, 0x0004, 4,
                   [] { return boardsim::Fault::refuseWrite(0xF2); }, false,
                   "F1 F2 load show modal store F1 F2 F1 F2"},
        StreamCase{"TransmitterSwitchOffUnanswered", &TBoardFlows::OptionMenu3Click, 0x0004, 3,
                   [] { return boardsim::Fault::silent(); }, false, "F1 F2 load show modal store F1 F2"},
        StreamCase{"TransmitterDialogThrows", &TBoardFlows::OptionMenu3Click, 0x0004, 0, nullptr, true,
                   "F1 F2 load show modal F1 F2"}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

} // namespace
