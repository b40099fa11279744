// The mixing editor on its own: rows shown from the item's words, the
// close-up that writes all 24 rows, choices by the keys and the wheel on a
// closed list that do the same, the live pose with SYNC and nothing without
// it, and stores that go nowhere once the item is gone.
#include "CaseName.h"
#include "ItemEditorFixture.h"
#include "UserInput.h"

#include "chart/ChannelWords.h"
#include "editors/MixDlg.h"

#include <QAbstractItemView>
#include <QTimer>

namespace {

class MixEditor : public ItemEditorFixture<TMixDlg> {
protected:
    // Drops the list down, lets pick() choose, closes it and waits until the
    // editor has handled the close-up.
    void closeUp(plat::CloseUpComboBox* list, const std::function<void()>& pick = {})
    {
        bool closed = false;
        auto c = QObject::connect(list, &plat::CloseUpComboBox::closeUp, [&closed] { closed = true; });
        list->showPopup();
        if (pick) pick();
        list->hidePopup();
        EXPECT_TRUE(waitUntil([&] { return closed; }));
        QObject::disconnect(c);
    }
    void choose(plat::CloseUpComboBox* list, int index)
    {
        closeUp(list, [list, index] { list->setCurrentIndex(index); });
    }
    int open(TChannelWord word, int speed = 100)
    {
        const int i = addItem(itMixing, word, speed);
        dlg->ShowMix(i);
        return i;
    }
    // The frame of the live pose: selector 0x01, slot 0, line 0, the speed
    // byte and the 24 words high byte first.
    static boardsim::Bytes livePoseFrame(int speed, const TChannelWords& w)
    {
        boardsim::Bytes b = {0xFD, 0x01, 0x00, 0x00, uint8_t(speed)};
        for (TChannelWord x : w) {
            b.push_back(uint8_t(x >> 8));
            b.push_back(uint8_t(x & 0xFF));
        }
        return boardsim::BoardSim::frame(b);
    }
};

TEST_F(MixEditor, NewItemShowsOffAndTheFirstCloseUpRewritesEveryRow)
{
    const int i = open(cwMixAd1R);
    EXPECT_EQ(dlg->windowTitle(), "ITEM1");
    for (int n = 1; n <= ChannelCount; ++n) {
        EXPECT_EQ(dlg->MixNum(n)->currentText(), "OFF") << n;
        EXPECT_EQ(dlg->MixList(n)->currentText(), "OFF") << n;
    }
    closeUp(dlg->MixList(5));
    EXPECT_EQ(words(i), allOf(0x8F06));
}

TEST_F(MixEditor, RowsShowTheItemsWords)
{
    TChannelWords w = allOf(0x8F06);
    w[0] = 0x8F90;   // AD1-P x 10
    w[1] = 0x9986;   // PA4-P OFF
    w[2] = 0xFCF3;   // AD1-R x -63
    w[3] = 0x8F4B;   // OFF x -5
    w[4] = 0x9010;   // mixing base, bit 7 clear: OFF x 10
    w[5] = 0x4000;   // a pose word: OFF x -63
    w[6] = 0x8500;   // a word of no range: OFF x -63
    const int i = addItem(itMixing, 0);
    chart.Items[size_t(i)].Prm = w;
    dlg->ShowMix(i);
    const std::pair<const char*, const char*> rows[] = {{"AD1-P", "x 10"}, {"PA4-P", "OFF"}, {"AD1-R", "x -63"},
                                                        {"OFF", "x -5"},   {"OFF", "x 10"},  {"OFF", "x -63"},
                                                        {"OFF", "x -63"}};
    for (int n = 1; n <= 7; ++n) {
        EXPECT_EQ(dlg->MixNum(n)->currentText(), rows[n - 1].first) << n;
        EXPECT_EQ(dlg->MixList(n)->currentText(), rows[n - 1].second) << n;
    }
}

TEST_F(MixEditor, CloseUpWritesAll24RowsAndSendsNothingWithSyncOff)
{
    const int i = open(0x8F06);
    choose(dlg->MixNum(2), 2);       // AD2-P
    EXPECT_EQ(words(i)[1], 0x9086);  // gain OFF keeps bit 7
    choose(dlg->MixList(3), MixGainOff + 7);
    EXPECT_EQ(words(i)[2], 0x8F0D);  // source OFF: bit 7 clear
    TChannelWords expected = allOf(0x8F06);
    expected[1] = 0x9086;
    expected[2] = 0x8F0D;
    EXPECT_EQ(words(i), expected);

    // What was stored shows back the same.
    dlg->ShowMix(i);
    EXPECT_EQ(dlg->MixNum(2)->currentText(), "AD2-P");
    EXPECT_EQ(dlg->MixList(2)->currentText(), "OFF");
    EXPECT_EQ(dlg->MixNum(3)->currentText(), "OFF");
    EXPECT_EQ(dlg->MixList(3)->currentText(), "x 7");
    EXPECT_TRUE(received().empty());
}

// A choice made with the keys on the closed list is stored as the same
// choice in the open list is.
TEST_F(MixEditor, KeyboardChoiceIsStored)
{
    const int i = open(0x8F06);
    dlg->MixNum(4)->setFocus();
    key(dlg->MixNum(4), Qt::Key_Down);
    EXPECT_EQ(dlg->MixNum(4)->currentText(), "AD1-P");
    ASSERT_TRUE(waitUntil([&] { return words(i)[3] == 0x8F86; }));
    TChannelWords expected = allOf(0x8F06);
    expected[3] = 0x8F86;
    EXPECT_EQ(words(i), expected);
}

// A choice made on a closed list, by a key, a typed letter or the wheel, is
// stored and sent as the same choice in the open list is: all 24 rows into
// the item and, with SYNC, one live pose, also for a held key that moves
// the choice several times before the editor runs. What moves no choice
// stores and sends nothing.
struct MixInput {
    const char* what;
    bool gain;  // the gain list, else the source list
    std::function<void(QWidget*)> act;
    int index;  // the list's choice afterwards
};
void PrintTo(const MixInput& c, std::ostream* os) { *os << c.what; }

auto pressKeys(std::initializer_list<int> keys, const char* text = "")
{
    return [keys = std::vector<int>(keys), text](QWidget*) {
        for (int k : keys) userinput::press(k, Qt::NoModifier, QString::fromLatin1(text));
    };
}
auto turnWheel(int notches)
{
    return [notches](QWidget* w) { userinput::wheel(w, notches); };
}

class MixListInput : public MixEditor, public ::testing::WithParamInterface<MixInput> {};

TEST_P(MixListInput, IsStoredAndSentAsAChoiceInTheOpenList)
{
    const MixInput& c = GetParam();
    const int n = 9;
    sync = true;
    const int i = open(0x8F06, 70);
    received();
    plat::CloseUpComboBox* list = c.gain ? dlg->MixList(n) : dlg->MixNum(n);
    int closeUps = 0;
    QObject::connect(list, &plat::CloseUpComboBox::closeUp, [&closeUps] { ++closeUps; });
    ASSERT_TRUE(userinput::focus(list));
    c.act(list);
    EXPECT_EQ(list->currentIndex(), c.index);
    const bool chose = c.index != (c.gain ? MixGainOff : MixSourceOff);
    TChannelWords expected = allOf(0x8F06);
    expected[n - 1] = dlg->EncodeMix(n);
    ASSERT_TRUE(userinput::pumpUntil([&] { return closeUps == (chose ? 1 : 0); }));
    QApplication::processEvents();
    EXPECT_EQ(closeUps, chose ? 1 : 0);
    EXPECT_EQ(words(i), chose ? expected : allOf(0x8F06));
    const std::vector<boardsim::LogEntry> sent = received();
    ASSERT_EQ(sent.size(), chose ? 1u : 0u);
    if (chose) {
        EXPECT_EQ(sent[0].bytes, livePoseFrame(70, expected));
    }
    EXPECT_FALSE(list->view()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, MixListInput,
    ::testing::Values(MixInput{"source down", false, pressKeys({Qt::Key_Down}), 1},
                      MixInput{"source held down", false, pressKeys({Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}), 3},
                      MixInput{"source end", false, pressKeys({Qt::Key_End}), 10},
                      MixInput{"source typed P", false, pressKeys({Qt::Key_P}, "P"), 4},
                      MixInput{"source wheel", false, turnWheel(-1), 1},
                      MixInput{"source up at OFF", false, pressKeys({Qt::Key_Up}), 0},
                      MixInput{"gain up", true, pressKeys({Qt::Key_Up}), MixGainOff - 1},
                      MixInput{"gain home", true, pressKeys({Qt::Key_Home}), 0},
                      MixInput{"gain wheel away", true, turnWheel(1), MixGainOff - 1},
                      MixInput{"gain wheel towards", true, turnWheel(-1), MixGainOff + 1},
                      MixInput{"gain tab", true, pressKeys({Qt::Key_Tab}), MixGainOff}),
    [](const auto& info) { return caseName(info.param.what); });

TEST_F(MixEditor, WithSyncTheOpeningAndEveryCloseUpSendOneLivePose)
{
    sync = true;
    const int i = open(0x8F06, 55);
    std::vector<boardsim::LogEntry> sent = received();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, livePoseFrame(55, allOf(0x8F06)));

    choose(dlg->MixNum(1), 10);  // AD3-R
    sent = received();
    ASSERT_EQ(sent.size(), 1u);
    TChannelWords expected = allOf(0x8F06);
    expected[0] = 0xFDF4 + 0x80;
    EXPECT_EQ(words(i), expected);
    EXPECT_EQ(sent[0].bytes, livePoseFrame(55, expected));
    boardsim::Bytes line = board.sim().motionLine(boardsim::Copy::Working, 0, 0);
    ASSERT_EQ(line.size(), 49u);
    EXPECT_EQ(line[1], 0xFE);
    EXPECT_EQ(line[2], 0x74);
}

// A choice made while the live pose of an earlier one is on its way to the
// board (the write serves the event loop: a held key, a quick wheel, a
// second choice) is stored at once and sent after it: one more live pose
// for any number of choices meanwhile, with the item as it then stands, so
// the board ends on the item and nothing is lost.
struct MixOverlap {
    const char* what;
    void (*first)(TMixDlg&);      // the choice whose live pose is under way
    void (*meanwhile)(TMixDlg&);  // made while the board has not answered it
    std::vector<std::pair<int, TChannelWord>> rows;  // the rows' words afterwards
};
void PrintTo(const MixOverlap& c, std::ostream* os) { *os << c.what; }

// A choice on a closed list by the input, and the wait for its close-up.
void thenCloseUp(plat::CloseUpComboBox* list, const std::function<void()>& act)
{
    bool closed = false;
    const QMetaObject::Connection c = QObject::connect(list, &plat::CloseUpComboBox::closeUp, [&] { closed = true; });
    act();
    EXPECT_TRUE(userinput::pumpUntil([&] { return closed; })) << "no close-up after the choice";
    QObject::disconnect(c);
}
void keyOn(plat::CloseUpComboBox* list, int key)
{
    ASSERT_TRUE(userinput::focus(list));
    thenCloseUp(list, [key] { userinput::press(key); });
}

class MixChoiceMeanwhile : public MixEditor, public ::testing::WithParamInterface<MixOverlap> {};

TEST_P(MixChoiceMeanwhile, IsSentAfterTheLivePoseUnderWay)
{
    const MixOverlap& c = GetParam();
    sync = true;
    const int i = open(0x8F06, 70);  // every row OFF
    received();
    ASSERT_TRUE(board.whileRequestWaits(0xFD, [&] { c.first(*dlg); }, [&] { c.meanwhile(*dlg); }));
    TChannelWords expected = allOf(0x8F06);
    for (const auto& [n, w] : c.rows) expected[size_t(n - 1)] = w;
    EXPECT_EQ(words(i), expected);
    for (const auto& [n, w] : c.rows) EXPECT_EQ(dlg->EncodeMix(n), w) << n;
    const std::vector<boardsim::LogEntry> sent = received();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].bytes, livePoseFrame(70, expected));
    boardsim::Bytes pose = board.sim().motionLine(boardsim::Copy::Working, 0, 0);
    pose.insert(pose.begin(), {0xFD, 0x01, 0x00, 0x00});
    EXPECT_EQ(boardsim::BoardSim::frame(pose), livePoseFrame(70, expected));
}

INSTANTIATE_TEST_SUITE_P(
    Choices, MixChoiceMeanwhile,
    ::testing::Values(
        MixOverlap{"a held down key on a source list",
                   [](TMixDlg& d) { keyOn(d.MixNum(3), Qt::Key_Down); },
                   [](TMixDlg&) { userinput::press(Qt::Key_Down); },
                   {{3, MixWord(2, MixGainOff)}}},
        MixOverlap{"the wheel on a gain list while a choice in the open list is sent",
                   [](TMixDlg& d) { thenCloseUp(d.MixNum(1), [&] {
                                        d.MixNum(1)->showPopup();
                                        d.MixNum(1)->setCurrentIndex(10);
                                        d.MixNum(1)->hidePopup();
                                    }); },
                   [](TMixDlg& d) {
                       ASSERT_TRUE(userinput::focus(d.MixList(2)));
                       userinput::wheel(d.MixList(2), 1);
                   },
                   {{1, MixWord(10, MixGainOff)}, {2, MixWord(MixSourceOff, MixGainOff - 1)}}},
        MixOverlap{"several choices meanwhile",
                   [](TMixDlg& d) { keyOn(d.MixList(5), Qt::Key_Home); },
                   [](TMixDlg& d) {
                       userinput::press(Qt::Key_End);
                       ASSERT_TRUE(userinput::focus(d.MixNum(6)));
                       userinput::press(Qt::Key_End);
                       userinput::press(Qt::Key_Up);
                   },
                   {{5, MixWord(MixSourceOff, 2 * MixGainOff)}, {6, MixWord(9, MixGainOff)}}}),
    [](const auto& info) { return caseName(info.param.what); });

TEST_F(MixEditor, StoresGoNowhereOnceTheEditorIsHiddenOrTheChartChanged)
{
    sync = true;
    const int i = open(0x8F06);
    received();
    chart.BumpGeneration();
    choose(dlg->MixNum(1), 1);
    EXPECT_EQ(words(i), allOf(0x8F06));
    EXPECT_TRUE(received().empty());

    dlg->ShowMix(i);
    received();
    dlg->hide();
    dlg->show();  // shown again without opening an item
    choose(dlg->MixNum(1), 1);
    EXPECT_EQ(words(i), allOf(0x8F06));
    EXPECT_TRUE(received().empty());
    dlg->hide();
}

TEST_F(MixEditor, EscapeLeavesTheEditorOpen)
{
    open(0x8F06);
    keyStroke(dlg.get(), Qt::Key_Escape);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->Context.IsCurrent());
}

} // namespace
