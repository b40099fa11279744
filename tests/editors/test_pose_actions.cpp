// The pose editor's command buttons and board menu entries against the board
// simulator: the home and trim poses in their order (and the editor's pose
// taken only from its own buttons, and only when the board took it), get,
// set, sleep, the home-position write, teach, the link move, and the channel
// names and rates handed back by the channel table dialog; the failures the
// editor reports on the status line.
#include "PoseFixture.h"

#include "CaseName.h"
#include "editors/PoseActions.h"
#include "platform/Cp932.h"
#include "protocol/SystemWord.h"

#include <QAction>
#include <QToolButton>
#include <vector>

namespace {

using boardsim::Fault;

class PoseActions : public PoseFixture {
protected:
    // The motion line of speed and words.
    static QByteArray line(int speed, const TChannelWords& words)
    {
        QByteArray l(1, char(speed));
        for (TChannelWord w : words) cmd::AppendWord(l, w);
        return l;
    }
    // The frame of WriteMotionLine for the live pose l.
    static boardsim::Bytes liveLineFrame(const QByteArray& l)
    {
        boardsim::Bytes b{0xFD, 0x01, 0x00, 0x00};
        b.insert(b.end(), l.begin(), l.end());
        return boardsim::BoardSim::frame(b);
    }
    QByteArray livePose() { return ProtocolFixture::toQ(board.sim().motionLine(boardsim::Copy::Working, 0, 0)); }
    void setLivePose(const QByteArray& l) { board.sim().setMotionLine(boardsim::Copy::Working, 0, 0, ProtocolFixture::toB(l)); }
    // Opens a pose and selects an entry of the link list, as the teach and
    // link buttons need.
    int openWithLinkSet(const TChannelWords& words, bool withSync)
    {
        const int i = openPose(words, 100, withSync);
        if (dlg->LinkList->count() == 0) dlg->LinkList->addItems({QStringLiteral("SET"), QStringLiteral("組み合わせの設定")});
        dlg->LinkList->setCurrentIndex(0);
        return i;
    }
};

// ============================================================ home and trim

struct HomeCase {
    const char* what;
    bool trim;
    bool ownButton; // the editor's button, else the main window's
};

void PrintTo(const HomeCase& c, std::ostream* os) { *os << c.what; }

class HomeAndTrim : public PoseActions, public ::testing::WithParamInterface<HomeCase> {};

TEST_P(HomeAndTrim, RunInTheirOrderAndTakeThePoseOnlyFromTheEditor)
{
    const HomeCase& c = GetParam();
    std::array<uint16_t, 24> home{};
    for (int n = 1; n <= 24; ++n) home[size_t(n - 1)] = uint16_t(16384 + 10 * n);
    home[4] = 0x8002;
    home[5] = 0x3000;
    home[6] = 0;
    board.sim().setChannelValues(boardsim::Record::HomePosition, home);
    TChannelWords words{};
    words[0] = 16500;
    const int i = openPose(words, 42, false);
    const TChartItem before = item(i);

    // The main window's buttons: other objects, even where the name is the
    // editor's own.
    QToolButton mainHome, mainTrim;
    mainHome.setObjectName(QStringLiteral("StopBtn"));
    mainTrim.setObjectName(QStringLiteral("SpeedButton1"));
    if (c.ownButton)
        (c.trim ? dlg->SpeedButton1 : dlg->StopBtn)->click();
    else if (c.trim)
        EXPECT_TRUE(dlg->SpeedButton1Click(&mainTrim));
    else
        EXPECT_TRUE(dlg->StopBtnClick(&mainHome));

    // Sleep (the live pose read, freed, the word, the pose back), stop, the
    // home position, the pose at speed 100, pause off, wake.
    EXPECT_EQ(received().toStdString(), "F1 FC FD F2 FD F3 D2 FD F1 F2 F1 F2");
    TChannelWords expected{};
    for (int n = 0; n < 24; ++n) expected[size_t(n)] = home[size_t(n)];
    if (c.trim)
        for (TChannelWord& w : expected)
            if (w >= 1 && w <= 0x7FFF) w = 0x4000;
    const QByteArray pose = line(100, expected);
    const std::vector<boardsim::Bytes> lines = frames(0xFD);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], liveLineFrame(pose));
    EXPECT_EQ(frames(0xF3), std::vector<boardsim::Bytes>{boardsim::BoardSim::frame({0xF3, 0x01, 0xFF, 0xFF, 0xFF})});
    EXPECT_EQ(livePose(), pose);
    EXPECT_EQ(board.sim().systemWord(boardsim::Copy::Working) & (cmd::swSleep | cmd::swPause), 0);
    EXPECT_TRUE(statuses.isEmpty()) << statuses.join(u',').toStdString();
    if (c.ownButton) {
        EXPECT_EQ(item(i).Prm, expected);
        EXPECT_EQ(item(i).Speed, 100);
        EXPECT_EQ(dlg->SpeedEdit->text(), "100");
    } else {
        EXPECT_EQ(item(i).Prm, before.Prm);
        EXPECT_EQ(item(i).Speed, 42);
        EXPECT_EQ(dlg->SpeedEdit->text(), "42");
    }
}

INSTANTIATE_TEST_SUITE_P(Buttons, HomeAndTrim,
                         ::testing::Values(HomeCase{"home from the editor", false, true},
                                           HomeCase{"home from the main window", false, false},
                                           HomeCase{"trim from the editor", true, true},
                                           HomeCase{"trim from the main window", true, false}),
                         [](const auto& info) { return caseName(info.param.what); });

// The sequence: sleep (1-5), stop (6), the home position (7), the pose (8),
// pause off (9, 10), wake (11, 12).
const char* const kHomeSequence = "F1 FC FD F2 FD F3 D2 FD F1 F2 F1 F2";
const char* const kUpToThePose = "F1 FC FD F2 FD F3 D2 FD";

struct HomeFailure {
    const char* what;
    bool trim;
    bool ownButton; // the editor's button, else the main window's
    int retries;    // attempts per exchange
    int exchange;   // the failing exchange of the sequence, 1..12
    Fault fault;
    const char* sent;
    bool asleep;    // the board is left asleep
    bool poseTaken; // the editor and its item took the pose
};

void PrintTo(const HomeFailure& c, std::ostream* os) { *os << c.what; }

class HomeFailures : public PoseActions, public ::testing::WithParamInterface<HomeFailure> {};

// Whatever step fails, the editor's button says so, and the item holds a
// pose only when the board took it; the main window's buttons leave the
// report to their flow.
TEST_P(HomeFailures, LeaveWhatTheEarlierStepsDidAndSaySo)
{
    const HomeFailure& c = GetParam();
    std::array<uint16_t, 24> home{};
    home.fill(16400);
    board.sim().setChannelValues(boardsim::Record::HomePosition, home);
    TChannelWords words{};
    words[0] = 16500;
    const int i = openPose(words, 42, false);
    board.faultAt(c.exchange, c.fault);
    cmd::RetryCount = c.retries;
    QToolButton mainButton;
    bool done = false;
    if (c.ownButton)
        (c.trim ? dlg->SpeedButton1 : dlg->StopBtn)->click();
    else
        done = c.trim ? dlg->SpeedButton1Click(&mainButton) : dlg->StopBtnClick(&mainButton);

    // After a hang-up nothing more reaches the board.
    EXPECT_EQ(receivedAfter(c.fault).toStdString(), c.sent);
    EXPECT_EQ(bool(board.sim().systemWord(boardsim::Copy::Working) & cmd::swSleep), c.asleep);
    const TChannelWord pose = c.trim ? cwPosCenter : 16400;
    EXPECT_EQ(item(i).Prm[0], c.poseTaken ? pose : 16500);
    EXPECT_EQ(item(i).Speed, c.poseTaken ? 100 : 42);
    EXPECT_EQ(scroll(1)->value(), c.poseTaken ? pose : 16500);
    EXPECT_FALSE(done);
    EXPECT_EQ(statuses, c.ownButton ? QStringList{QStringLiteral("通信失敗")} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    Steps, HomeFailures,
    ::testing::Values(
        HomeFailure{"sleep fails: nothing sent", false, true, 1, 1, Fault::badCheck(), "F1", false, false},
        HomeFailure{"stop fails: asleep, editor unchanged", false, true, 1, 6, Fault::refuseWrite(),
                    "F1 FC FD F2 FD F3", true, false},
        HomeFailure{"home read fails: asleep, editor unchanged", true, true, 1, 7, Fault::badCheck(),
                    "F1 FC FD F2 FD F3 D2", true, false},
        // A pose the board did not take stays out of the item; the board
        // still wakes.
        HomeFailure{"home pose refused", false, true, 1, 8, Fault::refuseWrite(), kHomeSequence, false, false},
        HomeFailure{"home pose not answered", false, true, 1, 8, Fault::mute(0xFD), kHomeSequence, false, false},
        HomeFailure{"trim pose not answered in five attempts", true, true, 5, 8, Fault::mute(0xFD, 5),
                    "F1 FC FD F2 FD F3 D2 FD FD FD FD FD F1 F2 F1 F2", false, false},
        HomeFailure{"home pose hung up in five attempts", false, true, 5, 8, Fault::hangUp(0xFD), kUpToThePose, true,
                    false},
        HomeFailure{"trim pose hung up", true, true, 1, 8, Fault::hangUp(0xFD), kUpToThePose, true, false},
        HomeFailure{"main window's home, pose not answered", false, false, 5, 8, Fault::mute(0xFD, 5),
                    "F1 FC FD F2 FD F3 D2 FD FD FD FD FD F1 F2 F1 F2", false, false},
        HomeFailure{"main window's trim, wake fails", true, false, 1, 12, Fault::refuseWrite(), kHomeSequence, true,
                    false},
        // The board holds the pose: so does the item.
        HomeFailure{"pause fails: asleep, pose taken", false, true, 1, 10, Fault::refuseWrite(),
                    "F1 FC FD F2 FD F3 D2 FD F1 F2", true, true}),
    [](const auto& info) { return caseName(info.param.what); });

// ============================================================ get, set, sleep, home write

TEST_F(PoseActions, GetTakesTheLivePoseWordsWithTheEditorsSpeed)
{
    board.sim().setRecord(boardsim::Record::SerialServoMask, {0x02, 0x00, 0x00});
    TChannelWords live{};
    live[0] = 0x8006;  // a teach code
    live[1] = 21000;   // a serial position
    live[2] = 0x9206;  // a branch word of a mixing or branch line
    live[3] = 0x8010;  // SP 9
    live[4] = 0x8001;
    live[5] = 0xFFF7;
    setLivePose(line(9, live));
    const int i = openPose({}, 77, false);
    board.sim().setRecord(boardsim::Record::SerialServoMask, {0x02, 0x00, 0x00});
    dlg->GetBtn->click();
    EXPECT_EQ(received().toStdString(), "E9 FC");
    TChannelWords expected{};
    expected[1] = 21000;
    expected[3] = 0x8010;
    expected[4] = 0x8001;
    EXPECT_EQ(item(i).Prm, expected);
    EXPECT_EQ(item(i).Speed, 77);
    EXPECT_EQ(dlg->Kind(1), 0);
    EXPECT_EQ(scroll(2)->value(), 21000);
    EXPECT_EQ(dlg->Kind(4), 4);
}

TEST_F(PoseActions, GetStopsAtAFailedRead)
{
    TChannelWords words{};
    words[0] = 16500;
    const int i = openPose(words, 100, false);
    board.sim().setRecord(boardsim::Record::SerialServoMask, {0x01, 0x00, 0x00});
    setLivePose(line(1, TChannelWords{20000}));

    board.faultAt(1, Fault::badCheck(0xE9));
    dlg->GetBtnClick();
    EXPECT_FALSE(dlg->IsSerialServo(1));
    EXPECT_EQ(word(1, i), 16500);

    board.faultAt(2, Fault::badCheck(0xFC));
    dlg->GetBtnClick();
    EXPECT_TRUE(dlg->IsSerialServo(1));  // the ranges were updated
    EXPECT_EQ(word(1, i), 16500);
    EXPECT_EQ(received().toStdString(), "E9 E9 FC");
}

TEST_F(PoseActions, SetSleepAndHomeWriteSendTheControlsPose)
{
    // The ranges come from the board whatever SYNC is, so a serial position
    // beyond the narrow range reaches the board unclamped.
    board.sim().setRecord(boardsim::Record::SerialServoMask, {0x01, 0x00, 0x00});
    TChannelWords words{};
    words[0] = 20000;
    words[1] = 0x8003;
    words[2] = 0x8006;  // kind 0: sent as 0
    const int i = addPose(words, 64);
    dlg->ShowPose(i);
    EXPECT_EQ(received().toStdString(), "E9");
    ASSERT_TRUE(dlg->IsSerialServo(1));

    TChannelWords shown = words;
    shown[2] = 0;
    dlg->SetBtn->click();
    EXPECT_EQ(received().toStdString(), "FD");
    EXPECT_EQ(frames(0xFD), std::vector<boardsim::Bytes>{liveLineFrame(line(64, shown))});

    dlg->PrmMenuChosen(dlg->N27);
    EXPECT_EQ(received().toStdString(), "D3");
    std::array<uint16_t, 24> home{};
    for (int n = 0; n < 24; ++n) home[size_t(n)] = shown[size_t(n)];
    EXPECT_EQ(board.sim().channelValues(boardsim::Record::HomePosition), home);

    dlg->SleepBtn->click();
    EXPECT_TRUE(board.sim().systemWord(boardsim::Copy::Working) & cmd::swSleep);
    dlg->SleepBtn->click();
    EXPECT_FALSE(board.sim().systemWord(boardsim::Copy::Working) & cmd::swSleep);
    EXPECT_EQ(received().toStdString(), "F1 FC FD F2 FD F1 F2");
}

// ============================================================ teach

TEST_F(PoseActions, TeachFreesThenTakesTheMeasuredPositions)
{
    TChannelWords words{};
    for (int n = 0; n < 24; ++n) words[size_t(n)] = uint16_t(16384 + n);
    words[3] = 0x8001;
    const int i = openWithLinkSet(words, false);
    dlg->SetLinkRule(1, QStringLiteral("TCH"));
    dlg->SetLinkRule(2, QStringLiteral("TCH"));
    dlg->SetLinkRule(3, QStringLiteral("MOV(5)"));

    // First press: the teach channels go free, with the editor's speed.
    dlg->TchBtn->click();
    TChannelWords freed = words;
    freed[0] = freed[1] = 0x8002;
    EXPECT_EQ(received().toStdString(), "FD");
    EXPECT_EQ(frames(0xFD), std::vector<boardsim::Bytes>{liveLineFrame(line(100, freed))});
    EXPECT_EQ(item(i).Prm, freed);
    EXPECT_EQ(dlg->Kind(1), 3);
    EXPECT_TRUE(radio(49)->isChecked());  // "FR" of channel 1

    // Second press: the board holds them, and they take where they stand.
    std::array<uint16_t, 24> measured{};
    measured.fill(15000);
    measured[0] = 16900;
    measured[1] = 15800;
    board.sim().setChannelValues(boardsim::Record::ServoPositions, measured);
    dlg->TchBtn->click();
    TChannelWords held = words;
    held[0] = held[1] = 0x8006;
    EXPECT_EQ(received().toStdString(), "FD F0");
    EXPECT_EQ(frames(0xFD), std::vector<boardsim::Bytes>{liveLineFrame(line(1, held))});
    TChannelWords taken = words;
    taken[0] = 16900;
    taken[1] = 15800;
    EXPECT_EQ(item(i).Prm, taken);
    EXPECT_EQ(item(i).Speed, 100);
    EXPECT_EQ(dlg->Kind(1), 1);
    EXPECT_EQ(scroll(2)->value(), 15800);
}

TEST_F(PoseActions, TeachTakeThatFailsLeavesThePose)
{
    TChannelWords words{};
    words[0] = 0x8002;
    words[1] = 16384;
    const int i = openWithLinkSet(words, false);
    dlg->SetLinkRule(1, QStringLiteral("TCH"));
    board.faultAt(2, Fault::badCheck(0xF0));
    dlg->TchBtnClick();
    EXPECT_EQ(item(i).Prm, words);
    EXPECT_EQ(dlg->Kind(1), 3);
    EXPECT_EQ(received().toStdString(), "FD F0");
    EXPECT_EQ(statuses, QStringList{QStringLiteral("通信失敗")});
}

struct TeachFreeFailure {
    const char* what;
    Fault fault;
    int retries;
    const char* sent;
};

void PrintTo(const TeachFreeFailure& c, std::ostream* os) { *os << c.what; }

class TeachFreeFailures : public PoseActions, public ::testing::WithParamInterface<TeachFreeFailure> {};

// The first press frees nothing in the editor the board did not free: the
// item keeps its positions, so the next press frees again instead of taking
// positions of servos that were never limp.
TEST_P(TeachFreeFailures, LeaveThePoseAndSaySo)
{
    const TeachFreeFailure& c = GetParam();
    TChannelWords words{};
    words[0] = 16400;
    words[1] = 16500;
    const int i = openWithLinkSet(words, false);
    dlg->SetLinkRule(1, QStringLiteral("TCH"));
    board.faultAt(1, c.fault);
    cmd::RetryCount = c.retries;
    dlg->TchBtn->click();
    EXPECT_EQ(received().toStdString(), c.sent);
    EXPECT_EQ(item(i).Prm, words);
    EXPECT_EQ(dlg->Kind(1), 1);
    EXPECT_FALSE(radio(49)->isChecked());
    EXPECT_EQ(scroll(1)->value(), 16400);
    EXPECT_EQ(statuses, QStringList{QStringLiteral("通信失敗")});

    dlg->TchBtn->click();
    TChannelWords freed = words;
    freed[0] = 0x8002;
    EXPECT_EQ(received().toStdString(), "FD");
    EXPECT_EQ(frames(0xFD), std::vector<boardsim::Bytes>{liveLineFrame(line(100, freed))});
    EXPECT_EQ(item(i).Prm, freed);
    EXPECT_EQ(statuses.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TeachFreeFailures,
    ::testing::Values(TeachFreeFailure{"refused", Fault::refuseWrite(0xFD), 1, "FD"},
                      TeachFreeFailure{"not answered in five attempts", Fault::mute(0xFD, 5), 5, "FD FD FD FD FD"},
                      TeachFreeFailure{"wake byte not answered", Fault::silent(), 5, ""}),
    [](const auto& info) { return caseName(info.param.what); });

TEST_F(PoseActions, TeachNeedsALinkEntryAndTheExactRule)
{
    TChannelWords words{};
    words[0] = 16400;
    const int i = openPose(words, 100, true);
    dlg->SetLinkRule(1, QStringLiteral("TCH"));
    dlg->TchBtn->click();  // no entry of the link list selected
    EXPECT_EQ(received().toStdString(), "");
    EXPECT_EQ(item(i).Prm, words);

    // "tch" is a teach rule for the link move only: the press sends the
    // pose as it stands and frees nothing.
    openWithLinkSet(words, true);
    dlg->SetLinkRule(1, QStringLiteral("tch"));
    dlg->TchBtn->click();
    EXPECT_EQ(received().toStdString(), "FD");
    EXPECT_EQ(word(1, 1), 16400);
}

// ============================================================ link move

TEST_F(PoseActions, LinkMoveWithoutSyncChangesTheItemOnly)
{
    TChannelWords words{};
    words[0] = 16400;
    words[1] = 16400;
    words[2] = 0x8000;
    words[3] = 16400;
    const int i = openWithLinkSet(words, false);
    dlg->SetLinkRule(1, QStringLiteral("MOV(100)"));
    dlg->SetLinkRule(2, QStringLiteral("FREE"));
    dlg->SetLinkRule(3, QStringLiteral("ttl(h)"));
    dlg->SetLinkRule(4, QStringLiteral("tch"));
    dlg->LinkAddBtn->click();
    TChannelWords moved = words;
    moved[0] = 16500;
    moved[1] = 0x8002;
    moved[2] = 0x8001;
    EXPECT_EQ(item(i).Prm, moved);
    EXPECT_EQ(item(i).Speed, 100);
    EXPECT_EQ(dlg->Kind(2), 3);
    EXPECT_TRUE(radio(3)->isChecked());  // "+5V (H)" of channel 3
    EXPECT_EQ(received().toStdString(), "");

    dlg->LinkSubBtn->click();
    EXPECT_EQ(word(1, i), 16400);
    EXPECT_TRUE(dlg->LinkSubBtn->isEnabled());
}

TEST_F(PoseActions, LinkMoveWithSyncSendsTheMovedPoseAtSpeedOne)
{
    TChannelWords words{};
    words[0] = 16400;
    const int i = openWithLinkSet(words, true);
    dlg->SetLinkRule(1, QStringLiteral("MOV(-10)"));
    // While the line waits for the board the pressed button is disabled.
    std::optional<bool> enabledMeanwhile;
    board.whenBoardLogs([](const boardsim::LogEntry& e) { return e.kind == boardsim::LogKind::Request && e.opcode == 0xFD; },
                        [&](const boardsim::LogEntry&) {
                            ProtocolFixture::onUiThread([&] { enabledMeanwhile = dlg->LinkSubBtn->isEnabled(); });
                        });
    dlg->LinkSubBtn->click();
    board.clearBoardWatches();
    EXPECT_EQ(enabledMeanwhile, std::optional<bool>(false));
    EXPECT_TRUE(dlg->LinkSubBtn->isEnabled());
    TChannelWords moved = words;
    moved[0] = 16410;
    EXPECT_EQ(received().toStdString(), "FD");
    EXPECT_EQ(frames(0xFD), std::vector<boardsim::Bytes>{liveLineFrame(line(1, moved))});
    EXPECT_EQ(item(i).Prm, moved);
    EXPECT_EQ(item(i).Speed, 100);
}

TEST_F(PoseActions, LinkMoveThatCannotGoLeavesEverything)
{
    TChannelWords words{};
    words[0] = 16400;
    words[1] = 16400;
    const int i = openWithLinkSet(words, true);
    dlg->SetLinkRule(1, QStringLiteral("MOV(100)"));

    // A board that does not answer: nothing changes, the button comes back.
    board.sim().addFault(Fault::silent(boardsim::kForever));
    dlg->LinkAddBtn->click();
    board.sim().clearFaults();
    EXPECT_EQ(item(i).Prm, words);
    EXPECT_EQ(scroll(1)->value(), 16400);
    EXPECT_TRUE(dlg->LinkAddBtn->isEnabled());
    EXPECT_EQ(board.sim().count(boardsim::LogKind::Request), 0u);
    board.sim().clearLog();

    // A rule whose number cannot be read (a set edited by hand).
    dlg->SetLinkRule(2, QStringLiteral("MOV(1O)"));
    dlg->LinkAddBtn->click();
    EXPECT_EQ(item(i).Prm, words);
    EXPECT_TRUE(dlg->LinkAddBtn->isEnabled());
    EXPECT_EQ(received().toStdString(), "");

    // No entry of the link list selected.
    dlg->SetLinkRule(2, QString());
    dlg->LinkList->setCurrentIndex(-1);
    dlg->LinkAddBtn->click();
    EXPECT_EQ(item(i).Prm, words);
    EXPECT_EQ(received().toStdString(), "");
}

// ============================================================ names and rates

class ChannelTableActions : public PoseActions {
protected:
    void SetUp() override
    {
        PoseActions::SetUp();
        dlg->ChannelTable = [this](pose::TChannelTableMode mode) {
            modes.push_back(mode);
            if (during) during();
            return fields;
        };
        fields.Shown = true;
        fields.Accepted = true;
        for (int n = 1; n <= 24; ++n) {
            fields.NameRead[size_t(n)] = true;
            fields.Text[size_t(n)] = QStringLiteral("N%1").arg(n);
        }
    }
    // What the board receives when all 24 names are written.
    const std::string allNameWrites = QStringList(24, QStringLiteral("D1")).join(u' ').toStdString();
    // The 32 name bytes the board holds for channel n.
    QByteArray boardName(int n) { return ProtocolFixture::toQ(board.sim().portName(n - 1)); }
    static QByteArray padded(const QByteArray& name) { return name + QByteArray(32 - name.size(), '\0'); }

    pose::TChannelTableFields fields;
    std::vector<pose::TChannelTableMode> modes;
    std::function<void()> during;
};

TEST_F(ChannelTableActions, NamesAreWrittenAsThirtyTwoBytes)
{
    const QString forty = QStringLiteral("ABCDEFGHIJ").repeated(4);
    fields.Text[1] = forty;
    fields.Text[2] = QStringLiteral("abc");
    // 31 bytes, then a two-byte character that the 32nd byte would split.
    fields.Text[3] = QString(31, u'x') + QStringLiteral("関");
    fields.Text[4] = QStringLiteral("関節").repeated(8) + QStringLiteral("z");
    // A control character goes to the board as the blank the editor shows.
    fields.Text[5] = QStringLiteral("a\tb");
    dlg->PrmMenuChosen(dlg->PmName);
    ASSERT_EQ(modes, std::vector<pose::TChannelTableMode>{pose::TChannelTableMode::Names});
    EXPECT_EQ(received().toStdString(), allNameWrites);
    EXPECT_EQ(boardName(1), forty.left(32).toLatin1());
    EXPECT_EQ(dlg->ChannelName(1), forty);
    EXPECT_EQ(boardName(2), padded("abc"));
    EXPECT_EQ(boardName(3), padded(QByteArray(31, 'x')));
    EXPECT_EQ(boardName(4), plat::toCp932Lossy(QStringLiteral("関節").repeated(8)));
    EXPECT_EQ(boardName(5), padded("a b"));
    EXPECT_EQ(dlg->ChannelName(5), "a b");
    EXPECT_EQ(boardName(24), padded("N24"));
    EXPECT_EQ(dlg->ChannelName(24), "N24");
    EXPECT_TRUE(statuses.isEmpty()) << statuses.join(u',').toStdString();
    EXPECT_EQ(frames(0xD1).front(), boardsim::BoardSim::frame([&] {
                  boardsim::Bytes b{0xD1, 0x01, 0x00};
                  const QByteArray name = forty.left(32).toLatin1();
                  b.insert(b.end(), name.begin(), name.end());
                  return b;
              }()));
}

struct NameWriteFailure {
    const char* what;
    Fault fault;
    int retries;
    const char* sent;
};

void PrintTo(const NameWriteFailure& c, std::ostream* os) { *os << c.what; }

class NameWriteFailures : public ChannelTableActions, public ::testing::WithParamInterface<NameWriteFailure> {};

// The third write fails: the first two channels have their new names on the
// board and in the editor, the third and the later ones keep theirs in both.
TEST_P(NameWriteFailures, StopTheRestKeepTheOldNameAndSaySo)
{
    const NameWriteFailure& c = GetParam();
    board.sim().setPortName(2, "OLD3");
    board.sim().setPortName(3, "OLD4");
    board.faultAt(3, c.fault);
    cmd::RetryCount = c.retries;
    dlg->PmNameClick();
    EXPECT_EQ(received().toStdString(), c.sent);
    EXPECT_EQ(boardName(2), padded("N2"));
    EXPECT_EQ(dlg->ChannelName(2), "N2");
    EXPECT_EQ(boardName(3), padded("OLD3"));
    EXPECT_EQ(dlg->ChannelName(3), "CH3");
    EXPECT_EQ(dlg->VCH(3)->text(), "CH3");
    EXPECT_EQ(boardName(4), padded("OLD4"));
    EXPECT_EQ(dlg->ChannelName(4), "CH4");
    EXPECT_EQ(statuses, QStringList{QStringLiteral("通信失敗")});
}

INSTANTIATE_TEST_SUITE_P(
    Faults, NameWriteFailures,
    ::testing::Values(NameWriteFailure{"refused", Fault::refuseWrite(0xD1), 1, "D1 D1 D1"},
                      NameWriteFailure{"not answered in five attempts", Fault::mute(0xD1, 5), 5,
                                       "D1 D1 D1 D1 D1 D1 D1"},
                      NameWriteFailure{"wake byte not answered", Fault::silent(), 5, "D1 D1"}),
    [](const auto& info) { return caseName(info.param.what); });

TEST_F(ChannelTableActions, ANameThatWasNotReadIsNotWrittenBack)
{
    board.sim().setPortName(1, "BOARD2");
    fields.NameRead[2] = false;
    fields.Text[2].clear();
    fields.NameRead[5] = false;
    fields.Text[5] = QStringLiteral("typed");  // typed after a failed read
    dlg->PmNameClick();
    const std::vector<boardsim::Bytes> writes = [&] {
        received();
        return frames(0xD1);
    }();
    ASSERT_EQ(writes.size(), 23u);
    for (const boardsim::Bytes& w : writes) EXPECT_NE(w[2], 1) << "channel 2 written";
    EXPECT_EQ(boardName(2), padded("BOARD2"));
    EXPECT_EQ(dlg->ChannelName(2), "CH2");
    EXPECT_EQ(boardName(5), padded("typed"));
    EXPECT_EQ(dlg->ChannelName(5), "typed");
    // The names that opened empty are told once, after the writes.
    EXPECT_EQ(statuses, QStringList{QStringLiteral("通信失敗")});
}

TEST_F(ChannelTableActions, NamesAreNotStartedTwiceAndCancelWritesNothing)
{
    // The name reads pump the event loop: a second choice of the entry
    // meanwhile does nothing.
    during = [this] {
        during = nullptr;
        dlg->PmNameClick();
        dlg->RateBtnClick();
    };
    dlg->PmNameClick();
    EXPECT_EQ(modes.size(), 1u);
    EXPECT_EQ(received().toStdString(), allNameWrites);

    fields.Accepted = false;
    dlg->PmNameClick();
    EXPECT_EQ(modes.size(), 2u);
    EXPECT_EQ(received().toStdString(), "");
}

TEST_F(ChannelTableActions, RatesChangeTheDisplay)
{
    TChannelWords words{};
    words[0] = 16484;
    words[1] = 16484;
    words[2] = 16484;
    openPose(words, 100, false);
    fields.Rate[1] = 0.5f;
    fields.Rate[2] = std::nullopt;  // no number
    fields.Rate[3] = -1.0f;
    dlg->PrmMenuChosen(dlg->RateBtn);
    ASSERT_EQ(modes, std::vector<pose::TChannelTableMode>{pose::TChannelTableMode::Rates});
    EXPECT_EQ(dlg->Rate(1), 0.5f);
    EXPECT_EQ(edit(1)->text(), "50");
    EXPECT_EQ(plat::controlColor(edit(1)), plat::clAqua);
    EXPECT_EQ(dlg->Rate(2), 1.0f);
    EXPECT_EQ(edit(2)->text(), "100");
    EXPECT_EQ(dlg->Rate(3), -1.0f);
    EXPECT_EQ(edit(3)->text(), "-100");
    EXPECT_EQ(plat::controlColor(edit(3)), plat::clWhite);
    EXPECT_EQ(received().toStdString(), "");
}

} // namespace
