// The mixing editor on its own: rows shown from the item's words, the
// close-up that writes all 24 rows, keyboard choices that wait for the next
// close-up, the live pose with SYNC and nothing without it, and stores that
// go nowhere once the item is gone.
#include "ItemEditorFixture.h"

#include "chart/ChannelWords.h"
#include "editors/MixDlg.h"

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
