// The pose editor and the board: the live frame of each edit with SYNC and
// nothing without it, the guard of the bars, the kind menu's table reads,
// the opening of a pose with its exact requests, and the stores that must go
// nowhere once the chart was replaced.
#include "PoseFixture.h"

#include <QTimer>
#include <vector>

namespace {

using boardsim::Fault;
using Sync = PoseFixture;

TEST_F(Sync, ScrollSendsOneLiveFrameAndStores)
{
    TChannelWords words{};
    words[2] = 16384;
    openPose(words, 100, true);
    drag(scroll(3), 16500);
    EXPECT_EQ(word(3), 16500);
    EXPECT_EQ(edit(3)->text(), "116");
    EXPECT_EQ(scroll(3)->value(), 16500);
    EXPECT_EQ(received(), "FE");
    EXPECT_EQ(frames(0xFE), std::vector<boardsim::Bytes>{liveFrame(3, 16500)});
    EXPECT_EQ(board.sim().liveServo(2).value, 16500);

    // The parameter bar sends its code; the end of a scroll sends nothing.
    TChannelWords parameter{};
    parameter[23] = 0x8090;  // ST 9
    dlg->SetServoRanges(QByteArray::fromHex("000080"));
    openPose(parameter, 100, true);
    drag(ssl(24), 20);
    EXPECT_EQ(word(24, 1), 0x8087 + 20);
    EXPECT_EQ(edit(24)->text(), "20");
    int end = ssl(24)->value();
    dlg->SSLScroll(24, end, true);
    dlg->ScrollScroll(24, end, true);
    EXPECT_EQ(received(), "FE");
    EXPECT_EQ(frames(0xFE), std::vector<boardsim::Bytes>{liveFrame(24, 0x8087 + 20)});
}

TEST_F(Sync, NothingIsSentWithSyncOff)
{
    TChannelWords words{};
    words[0] = 16384;
    words[1] = 0x8000;
    words[2] = 0x8010;
    openPose(words, 100, false);
    drag(scroll(1), 16400);
    type(edit(1), "30");
    click(radio(2), {5, 5}, {5, 5});
    drag(ssl(3), 40);
    popupEntry(dlg->Label(2), dlg->MenuType1);  // "NONE"
    EXPECT_EQ(word(1), 16414);
    EXPECT_EQ(word(2), 0);
    EXPECT_EQ(word(3), 0x8007 + 40);
    EXPECT_EQ(received(), "");
}

TEST_F(Sync, EveryEditIsOneFrame)
{
    TChannelWords words{};
    words[0] = 16384;
    openPose(words, 100, true);
    for (int p = 16385; p <= 16394; ++p) drag(scroll(1), p);
    EXPECT_EQ(received(), "FE FE FE FE FE FE FE FE FE FE");
    EXPECT_EQ(frames(0xFE).back(), liveFrame(1, 16394));
}

TEST_F(Sync, AnotherBarsEventDuringAScrollMovesNothing)
{
    TChannelWords words{};
    words[0] = 16384;
    words[1] = 16384;
    openPose(words, 100, true);
    // Queued before the scroll, so the scroll's own pump delivers it while
    // the first handler runs.
    bool ran = false;
    QTimer::singleShot(0, dlg.get(), [&] {
        ran = true;
        drag(scroll(2), 16600);
    });
    drag(scroll(1), 16500);
    EXPECT_TRUE(ran);
    EXPECT_EQ(scroll(2)->value(), 16384);
    EXPECT_EQ(word(2), 16384);
    EXPECT_EQ(word(1), 16500);
    EXPECT_EQ(received(), "FE");
    EXPECT_EQ(frames(0xFE), std::vector<boardsim::Bytes>{liveFrame(1, 16500)});

    // The guard was released: the next event works.
    drag(scroll(2), 16600);
    EXPECT_EQ(word(2), 16600);
}

TEST_F(Sync, KindMenuReadsTheChannelsTableByte)
{
    dlg->SetServoRanges(QByteArray::fromHex("100000"));  // channel 5 serial
    std::vector<uint8_t> speeds(24, 0x20);
    speeds[4] = 0x90;  // 128 or more counts as 0
    board.sim().setRecord(boardsim::Record::SpeedTable, speeds);
    std::vector<uint8_t> stretches(24, 0x00);
    stretches[4] = 0x11;
    board.sim().setRecord(boardsim::Record::StretchTable, stretches);
    TChannelWords words{};
    words[4] = 16384;
    openPose(words, 100, true);

    popupOn(dlg->Label(5), [this](QMenu*) {
        EXPECT_TRUE(dlg->MenuType9->isVisible());
        EXPECT_FALSE(dlg->MenuType4->isVisible());
        return dlg->MenuType9;  // "SPEED"
    });
    EXPECT_EQ(word(5), 0x8007);
    EXPECT_EQ(edit(5)->text(), "1");
    EXPECT_EQ(slb(5)->text(), "SP");
    EXPECT_EQ(dlg->Kind(5), 4);
    EXPECT_EQ(received(), "CE FE");
    EXPECT_EQ(frames(0xFE), std::vector<boardsim::Bytes>{liveFrame(5, 0x8007)});

    popupEntry(dlg->Label(5), dlg->MenuType10);  // "STRETCH"
    EXPECT_EQ(word(5), 0x8087 + 0x11);
    EXPECT_EQ(slb(5)->text(), "ST");
    EXPECT_EQ(edit(5)->text(), "17");
    EXPECT_EQ(received(), "CF FE");
    EXPECT_TRUE(script.done());
}

TEST_F(Sync, FailedTableReadStoresZeroButKeepsTheChosenCode)
{
    dlg->SetServoRanges(QByteArray::fromHex("000001"));  // channel 17 serial
    TChannelWords words{};
    words[16] = 0x8010;  // SP 9
    openPose(words, 100, true);
    board.sim().addFault(Fault::badCheck(0xCF));
    popupEntry(dlg->Label(17), dlg->MenuType10);  // "STRETCH", read fails
    EXPECT_EQ(word(17), 0);
    EXPECT_EQ(slb(17)->text(), "ST");
    EXPECT_EQ(ssl(17)->value(), 9);  // the previous parameter
    EXPECT_EQ(received(), "CF FE");
    EXPECT_EQ(frames(0xFE), std::vector<boardsim::Bytes>{liveFrame(17, 0)});
    // An edit of the channel now gives stretch codes.
    drag(ssl(17), 12);
    EXPECT_EQ(word(17), 0x8087 + 12);
    type(edit(17), "30");
    EXPECT_EQ(word(17), 0x8087 + 30);
}

TEST_F(Sync, OpeningAPoseSendsItAsTheLivePose)
{
    board.sim().setRecord(boardsim::Record::SerialServoMask, {0x03, 0x00, 0x00});
    TChannelWords words{};
    words[0] = 20000;
    words[1] = 0x8001;
    words[23] = 0x8107;  // kind 0: sent as 0
    const int i = addPose(words, 42);
    sync = true;
    dlg->ShowPose(i);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), "POS1");
    EXPECT_EQ(received(), "E9 FD");
    EXPECT_TRUE(dlg->IsSerialServo(1));
    EXPECT_TRUE(dlg->IsSerialServo(2));
    EXPECT_FALSE(dlg->IsSerialServo(3));
    EXPECT_EQ(scroll(1)->value(), 20000);
    QByteArray line(1, char(42));
    for (int n = 1; n <= 24; ++n) cmd::AppendWord(line, n == 1 ? 20000 : n == 2 ? 0x8001 : 0);
    boardsim::Bytes expected{0xFD, 0x01, 0x00, 0x00};
    expected.insert(expected.end(), line.begin(), line.end());
    EXPECT_EQ(frames(0xFD), std::vector<boardsim::Bytes>{boardsim::BoardSim::frame(expected)});
    EXPECT_EQ(board.sim().motionLine(boardsim::Copy::Working, 0, 0), ProtocolFixture::toB(line));
}

TEST_F(Sync, NewPoseTakesTheBoardsLivePoseWithTheItemsSpeed)
{
    board.sim().setRecord(boardsim::Record::SerialServoMask, {0x01, 0x00, 0x00});
    QByteArray live(1, char(9));
    for (int n = 1; n <= 24; ++n) cmd::AppendWord(live, n == 1 ? 21000 : n == 2 ? 0x8004 : 16384 + n);
    board.sim().setMotionLine(boardsim::Copy::Working, 0, 0, ProtocolFixture::toB(live));
    const int i = addPose({}, 77);
    sync = true;
    dlg->ShowPose(i);
    // Mask, then the get action's mask and live pose, then the pose sent.
    EXPECT_EQ(received(), "E9 E9 FC FD");
    EXPECT_EQ(item(i).Speed, 77);
    EXPECT_EQ(word(1, i), 21000);
    EXPECT_EQ(word(2, i), 0x8004);
    EXPECT_EQ(word(24, i), 16384 + 24);
    EXPECT_EQ(dlg->Kind(2), 3);
    EXPECT_EQ(scroll(1)->value(), 21000);
    live[0] = char(77);
    boardsim::Bytes expected{0xFD, 0x01, 0x00, 0x00};
    expected.insert(expected.end(), live.begin(), live.end());
    EXPECT_EQ(frames(0xFD), std::vector<boardsim::Bytes>{boardsim::BoardSim::frame(expected)});
}

TEST_F(Sync, NewPoseAgainstASilentBoard)
{
    const int i = addPose({}, 55);
    board.sim().addFault(Fault::silent(boardsim::kForever));
    sync = true;
    dlg->ShowPose(i);
    // The mask read, the get action's mask read and the live pose write each
    // got no answer to their wake byte; nothing else happened.
    EXPECT_EQ(board.sim().count(boardsim::LogKind::Wake), 3u);
    EXPECT_EQ(board.sim().count(boardsim::LogKind::Request), 0u);
    EXPECT_FALSE(dlg->IsSerialServo(1));
    EXPECT_EQ(item(i).Prm, TChannelWords{});
    EXPECT_EQ(item(i).Speed, 55);
    EXPECT_EQ(dlg->SpeedEdit->text(), "55");
    board.sim().clearFaults();
    EXPECT_EQ(received(), "");
}

TEST_F(Sync, StoreAfterTheChartWasReplacedGoesNowhere)
{
    TChannelWords words{};
    words[0] = 16384;
    openPose(words, 100, true);
    chart.ClearChart();
    const int other = addPose(words, 100);
    ASSERT_EQ(other, 0);
    drag(scroll(1), 16500);
    type(edit(1), "20");
    click(radio(1), {5, 5}, {5, 5});
    EXPECT_EQ(item(other).Prm, words);
    EXPECT_EQ(received(), "");
}

TEST_F(Sync, ChartReplacedDuringTheOpeningReadIsLeftAlone)
{
    TChannelWords words{};
    words[0] = 16500;
    const int i = addPose(words, 100);
    // While the mask read runs (and pumps the event loop), the chart is
    // replaced by one whose item 0 is another pose.
    bool replaced = false;
    cmd::hooks().busyChanged = [&](bool busy) {
        if (!busy || replaced) return;
        replaced = true;
        chart.ClearChart();
        TChannelWords other{};
        other[0] = 17000;
        addPose(other, 3);
    };
    sync = true;
    dlg->ShowPose(i);
    cmd::hooks().busyChanged.reset();
    ASSERT_TRUE(replaced);
    EXPECT_EQ(word(1), 17000);
    EXPECT_EQ(item().Speed, 3);
    EXPECT_EQ(received(), "E9");
}

TEST_F(Sync, HiddenEditorStoresNothing)
{
    TChannelWords words{};
    words[0] = 16384;
    openPose(words, 100, true);
    dlg->hide();
    drag(scroll(1), 16400);
    EXPECT_EQ(word(1), 16384);
    EXPECT_EQ(received(), "");
}

} // namespace
