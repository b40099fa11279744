// Chains of exchanges against the simulator: the board switches (and, at
// compile time, that each takes its own mode type only), the slot header
// update and clear, the serial-servo settings, and the status packets the
// board streams.
#include "ProtocolFixture.h"
#include "TestBytes.h"

#include "protocol/Cmd.h"
#include "protocol/MotionCommands.h"
#include "protocol/SettingsCommands.h"
#include "protocol/SlotHeaders.h"
#include "protocol/SystemWord.h"
#include "serial/CommX.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace cmd;
using boardsim::BoardSim;
using boardsim::Copy;
using boardsim::Fault;
using boardsim::LogKind;
using namespace std::chrono_literals;

namespace {

QByteArray Q(const boardsim::Bytes& b) { return ProtocolFixture::toQ(b); }


QByteArray frame(const QByteArray& bytes) { return ProtocolFixture::withCheck(bytes); }

// A 49-byte line: speed, then the given channel words, the rest 0.
QByteArray line(int speed, std::initializer_list<int> words)
{
    QByteArray l(49, '\0');
    l[0] = char(speed);
    int i = 0;
    for (int w : words) {
        l[1 + 2 * i] = char(w >> 8);
        l[2 + 2 * i] = char(w & 0xFF);
        ++i;
    }
    return l;
}

class SwitchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(f.ready()) << f.statusLines.join('\n').toStdString();
        f.sim().clearLog();
    }
    void TearDown() override { EXPECT_TRUE(f.sim().errors().empty()) << f.sim().dump(); }

    // Opcodes of the requests the board received, in order, as hex.
    QByteArray opcodes()
    {
        QByteArray ops;
        for (const auto& r : f.sim().requests()) ops.append(char(r[0]));
        return ops.toHex();
    }

    // A status packet in flight when a command starts may be taken as part
    // of its reply (the exchange has no way to tell; test_exchange shows it
    // on purpose): these tests switch streams on and off without packets.
    ProtocolFixture f{boardsim::Options{.streams = false}};
};

// ---- one type per switch, checked by the compiler

// Each switch called as the program calls it, so that an overload or a
// parameter that takes another switch's mode counts as well.
using SleepCall = decltype([](auto m) -> decltype(SetSleep(m)) { return SetSleep(m); });
using PauseCall = decltype([](auto m) -> decltype(SetPause(m)) { return SetPause(m); });
using AdStreamCall = decltype([](auto m) -> decltype(SetAdStream(m)) { return SetAdStream(m); });
using PropoStreamCall = decltype([](auto m) -> decltype(SetPropoStream(m)) { return SetPropoStream(m); });
using ZvmModeCall = decltype([](auto m) -> decltype(SetZvmMode(m)) { return SetZvmMode(m); });
using Bit20Call = decltype([](auto m) -> decltype(SetSystemBit20(m)) { return SetSystemBit20(m); });

template <class Mode, class Call> struct Switch {
    using mode = Mode;
    using call = Call;
};

template <class... S> struct SwitchTable {
    // How many switches take a value of type T.
    template <class T> static constexpr int takers = (int(std::is_invocable_v<typename S::call, T>) + ...);
    // How many switches' modes a value of type T converts to.
    template <class T> static constexpr int modesReached = (int(std::is_convertible_v<T, typename S::mode>) + ...);

    static constexpr bool eachTakesItsOwnModeOnly =
        ((std::is_invocable_v<typename S::call, typename S::mode> && takers<typename S::mode> == 1) && ...);
    static constexpr bool noModeConvertsToAnother = ((modesReached<typename S::mode> == 1) && ...);
    static constexpr bool noNumberReachesASwitch = takers<int> == 0 && takers<uint8_t> == 0 &&
                                                   modesReached<int> == 0 && modesReached<uint8_t> == 0;
    static constexpr bool modesAreBytes = (std::is_same_v<std::underlying_type_t<typename S::mode>, uint8_t> && ...);
};

using Switches = SwitchTable<Switch<SleepMode, SleepCall>, Switch<PauseMode, PauseCall>,
                             Switch<AdStreamMode, AdStreamCall>, Switch<PropoStreamMode, PropoStreamCall>,
                             Switch<ZvmMode, ZvmModeCall>, Switch<Bit20Mode, Bit20Call>>;

static_assert(Switches::eachTakesItsOwnModeOnly, "a switch takes the mode of another switch, or not its own");
static_assert(Switches::noModeConvertsToAnother, "a switch's mode converts to another switch's mode");
static_assert(Switches::noNumberReachesASwitch, "a plain number reaches a switch");
static_assert(Switches::modesAreBytes, "a switch's mode is not one byte");

// The mode bytes on the wire, switch by switch.
static_assert(uint8_t(SleepMode::GoToSleep) == 0 && uint8_t(SleepMode::WakeUp) == 1 && uint8_t(SleepMode::Toggle) == 2);
static_assert(uint8_t(PauseMode::Pause) == 0 && uint8_t(PauseMode::Resume) == 1 && uint8_t(PauseMode::Toggle) == 2);
static_assert(uint8_t(AdStreamMode::On) == 0 && uint8_t(AdStreamMode::Off) == 1 &&
              uint8_t(AdStreamMode::Toggle) == 2);
static_assert(uint8_t(PropoStreamMode::Off) == 0 && uint8_t(PropoStreamMode::On) == 1 &&
              uint8_t(PropoStreamMode::Toggle) == 2);
static_assert(uint8_t(ZvmMode::On) == 0 && uint8_t(ZvmMode::Off) == 1);
static_assert(uint8_t(Bit20Mode::On) == 0 && uint8_t(Bit20Mode::Off) == 1);

// One switch with one of its modes, as a plain function for a table.
template <auto Switch, auto Mode> bool run() { return Switch(Mode); }

struct BitCase {
    const char* name;
    bool (*run)();
    bool stored;
    uint16_t before, after;
};

void PrintTo(const BitCase& c, std::ostream* os) { *os << c.name; }

class SwitchBitTest : public SwitchTest, public ::testing::WithParamInterface<BitCase> {};

} // namespace

TEST_F(SwitchTest, GoingToSleepFreesTheLivePoseFirst)
{
    const QByteArray pose = line(9, {0x4000, 0, 0x8001, 0x8107, 0x8086});
    f.sim().setMotionLine(Copy::Working, 0, 0, ProtocolFixture::toB(pose));
    f.sim().setSystemWord(Copy::Working, 0x0208);
    ASSERT_TRUE(SetSleep(SleepMode::GoToSleep));
    const auto req = f.sim().requests();
    ASSERT_EQ(req.size(), 5u) << f.sim().dump();
    EXPECT_EQ(Q(req[0]).toHex(), QByteArray("f100f1"));
    EXPECT_EQ(Q(req[1]).toHex(), QByteArray("fc000000fc"));
    EXPECT_EQ(Q(req[2]), frame(hex("fd010000") + line(1, {0x8002, 0, 0x8001, 0x8107, 0x8002})));
    EXPECT_EQ(Q(req[3]).toHex(), frame(hex("f2010209")).toHex());
    EXPECT_EQ(Q(req[4]), frame(hex("fd010000") + line(1, {0x4000, 0, 0x8001, 0x8107, 0x8086})));
    EXPECT_EQ(f.sim().systemWord(Copy::Working), 0x0209);
    EXPECT_EQ(f.panel1, QStringList({"スリープ"}));
}

TEST_F(SwitchTest, WakingTakesTwoExchanges)
{
    f.sim().setSystemWord(Copy::Working, 0x0001);
    ASSERT_TRUE(SetSleep(SleepMode::Toggle));
    EXPECT_EQ(opcodes(), QByteArray("f1f2"));
    EXPECT_EQ(f.sim().systemWord(Copy::Working), 0x0000);
    ASSERT_TRUE(SetSleep(SleepMode::WakeUp));  // staying awake writes the word too
    EXPECT_EQ(opcodes(), QByteArray("f1f2f1f2"));
    EXPECT_EQ(f.panel1, QStringList({"再生中", "再生中"}));
}

TEST_P(SwitchBitTest, ReadsAndWritesTheWordOfItsCopy)
{
    const BitCase& c = GetParam();
    const Copy copy = c.stored ? Copy::Stored : Copy::Working;
    f.sim().setSystemWord(copy, c.before);
    ASSERT_TRUE(c.run()) << f.sim().dump();
    const auto req = f.sim().requests();
    ASSERT_EQ(req.size(), 2u);
    EXPECT_EQ(req[0][1], c.stored ? 0x02 : 0x00);
    EXPECT_EQ(req[1][1], c.stored ? 0x03 : 0x01);
    EXPECT_EQ(f.sim().systemWord(copy), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Bits, SwitchBitTest,
    // The same byte switches one bit on and another off: the transmitter
    // stream's names have the opposite bytes of the others.
    ::testing::Values(
        BitCase{"PropoStreamOffClears", run<SetPropoStream, PropoStreamMode::Off>, false, 0x0104, 0x0100},
        BitCase{"PropoStreamOnSets", run<SetPropoStream, PropoStreamMode::On>, false, 0x0000, 0x0004},
        BitCase{"PropoStreamToggles", run<SetPropoStream, PropoStreamMode::Toggle>, false, 0x0004, 0x0000},
        BitCase{"AdStreamOnSets", run<SetAdStream, AdStreamMode::On>, false, 0x0000, 0x0100},
        BitCase{"AdStreamOffClears", run<SetAdStream, AdStreamMode::Off>, false, 0x0101, 0x0001},
        BitCase{"AdStreamToggles", run<SetAdStream, AdStreamMode::Toggle>, false, 0x0000, 0x0100},
        BitCase{"PauseSets", run<SetPause, PauseMode::Pause>, false, 0x0000, 0x0002},
        BitCase{"ResumeClears", run<SetPause, PauseMode::Resume>, false, 0x0003, 0x0001},
        BitCase{"PauseToggles", run<SetPause, PauseMode::Toggle>, false, 0x0002, 0x0000},
        BitCase{"PauseTogglesBack", run<SetPause, PauseMode::Toggle>, false, 0x0000, 0x0002},
        BitCase{"SystemBit20OffClears", run<SetSystemBit20, Bit20Mode::Off>, false, 0x0021, 0x0001},
        BitCase{"SystemBit20OnSets", run<SetSystemBit20, Bit20Mode::On>, false, 0x0001, 0x0021},
        BitCase{"ZvmModeOnSetsStored", run<SetZvmMode, ZvmMode::On>, true, 0x0200, 0x4200},
        BitCase{"ZvmModeOffClearsStored", run<SetZvmMode, ZvmMode::Off>, true, 0x4200, 0x0200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SwitchTest, SilentBoardWritesNothing)
{
    // Every read of this test waits for an answer that never comes.
    f.port().SetTimeOutReceive(ProtocolFixture::QuickTimeOut);
    f.sim().addFault(Fault::silent(boardsim::kForever));
    EXPECT_FALSE(SetSleep(SleepMode::GoToSleep));
    EXPECT_FALSE(SetPropoStream(PropoStreamMode::On));
    EXPECT_EQ(f.sim().count(LogKind::Wake), 2u);
    EXPECT_EQ(f.sim().requests().size(), 0u);
    EXPECT_TRUE(f.panel1.isEmpty());
}

TEST_F(SwitchTest, UpdateSlotHeaderChangesOnlyWhatItIsGiven)
{
    QByteArray header(42, '\0');
    for (int i = 0; i < 42; ++i) header[i] = char(0x30 + i);
    f.sim().setSlotHeader(3, ProtocolFixture::toB(header));
    ASSERT_TRUE(UpdateSlotHeader(3, -1, -1, -1, QByteArray(1, '\0'), "NEW"));
    const auto req = f.sim().requests();
    ASSERT_EQ(req.size(), 2u);
    EXPECT_EQ(Q(req[0]).toHex(), QByteArray("f503f8"));
    const QByteArray expected = header.left(10) + "NEW" + QByteArray(29, '\0');
    EXPECT_EQ(Q(req[1]), frame(hex("f60103") + expected));
    EXPECT_EQ(Q(f.sim().slotHeader(3)), expected);
    ASSERT_EQ(f.tableRows.size(), 1);
    EXPECT_EQ(f.tableRows[0].first, 3);
    EXPECT_EQ(f.tableRows[0].second, expected);
}

TEST_F(SwitchTest, UpdateSlotHeaderWithDateAndWord)
{
    ASSERT_TRUE(UpdateSlotHeader(4, 12, 0, 1000, {}, QByteArray(40, 'n')));
    const QByteArray h = Q(f.sim().slotHeader(4));
    EXPECT_EQ(h.left(4).toHex(), QByteArray("0c000000"));
    const QByteArray now = NowToSlotDate();
    EXPECT_EQ(h.mid(4, 2), now.left(2));  // month and day of today
    EXPECT_EQ(h.mid(8, 2).toHex(), QByteArray("03e8"));
    EXPECT_EQ(h.mid(10), QByteArray(32, 'n'));
    ASSERT_TRUE(UpdateSlotHeader(5, 0, 0, 0xFFFF, hex("ffffffffffff"), "M5:walk"));
    EXPECT_EQ(Q(f.sim().slotHeader(5)).left(10).toHex(), QByteArray("00000000ffffffffffff"));
}

TEST_F(SwitchTest, ClearSlotHeaderFrame)
{
    ASSERT_TRUE(ClearSlotHeader(3));
    const auto req = f.sim().requests();
    ASSERT_EQ(req.size(), 2u);
    const QByteArray cleared = hex("00000000ffffffffffff") + QByteArray(32, '\0');
    EXPECT_EQ(Q(req[1]), frame(hex("f60103") + cleared));
    EXPECT_EQ(f.tableRows.size(), 1);
}

TEST_F(SwitchTest, HeaderChainStopsAtFailedRead)
{
    RetryCount = 1;  // the chain's rule, not the retries
    f.sim().addFault(Fault::shortBy(1, 0xF5, boardsim::kForever));
    EXPECT_FALSE(UpdateSlotHeader(3, 1, 0, 0, {}, "x"));
    EXPECT_FALSE(ClearSlotHeader(3));
    EXPECT_EQ(f.sim().requests(0xF6).size(), 0u);
    EXPECT_TRUE(f.tableRows.isEmpty());
    f.sim().clearFaults();
    f.sim().addFault(Fault::refuseWrite(0xF6));
    EXPECT_FALSE(ClearSlotHeader(3));
    EXPECT_TRUE(f.tableRows.isEmpty()) << "a refused write leaves the row";
}

TEST_F(SwitchTest, SerialServoTimeOutAndRetryRestored)
{
    // The serial-servo commands wait 500 ms for the board: the time-out the
    // port has while the board takes the request.
    // The time-out is seen when the command shows its busy caption.
    f.sim().setSystemWord(Copy::Working, 0x4000);
    int during = 0;
    const auto caption = hooks().setCaption;
    hooks().setCaption = [&](const QString& c) {
        if (c != AppTitle) during = f.port().TimeOutReceive();
        caption(c);
    };
    QByteArray data = hex("05");
    EXPECT_TRUE(ReadZvmSioParams(data));
    EXPECT_EQ(during, 500);
    EXPECT_EQ(f.sim().requests(0xD8).size(), 1u);
    EXPECT_EQ(f.port().TimeOutReceive(), 300);
    hooks().setCaption = caption;

    // The single-attempt read against a board that never answers, with
    // other values set before: both come back to 300 ms and 5.
    f.sim().clearLog();
    f.faultAt(1, Fault::mute(0xDA));
    RetryCount = 3;
    f.port().SetTimeOutReceive(1000);
    data = hex("05");
    EXPECT_FALSE(ReadZvmPwmParams(data));
    EXPECT_EQ(f.sim().requests(0xDA).size(), 1u);
    EXPECT_EQ(RetryCount, 5);
    EXPECT_EQ(f.port().TimeOutReceive(), 300);
}

TEST_F(SwitchTest, SerialServoReadRetriesShortReplies)
{
    f.sim().setSystemWord(Copy::Working, 0x4000);
    f.sim().addFault(Fault::shortBy(2, 0xD8, 2));
    QByteArray data = hex("07");
    EXPECT_TRUE(ReadZvmSioParams(data));
    EXPECT_EQ(f.sim().requests(0xD8).size(), 3u);
    EXPECT_EQ(data, ProtocolFixture::withCheck(Q(f.sim().zvmSioParams(7))));
}

TEST_F(SwitchTest, EndOfPlaybackReported)
{
    f.sim().setSystemWord(Copy::Stored, 0x0200);
    ASSERT_TRUE(PlayMotion(true, true, 12));
    EXPECT_TRUE(f.pumpUntil([&] { return f.statusLines.contains("[12]再生終了"); }))
        << f.statusLines.join('\n').toStdString();
}

TEST(StatusStream, PacketsReachTheDisplays)
{
    ProtocolFixture f;  // the board streams every 50 ms
    ASSERT_TRUE(f.ready());
    int buttons = -1;
    std::array<int, 4> propo{};
    QString supply;
    hooks().propoValues = [&](int b, const std::array<int, 4>& in) {
        buttons = b;
        propo = in;
    };
    hooks().adSupplyText = [&](const QString& t) { supply = t; };
    boardsim::Inputs in;
    in.buttons = 0x1234;
    in.propo = {16, 32, 48, 64};
    in.supply = 780;
    f.sim().setInputs(in);
    // One stream at a time: a receive event handles one packet, so two
    // packets arriving together would leave the second for the next event.
    f.sim().setSystemWord(Copy::Working, swPropoStream);
    EXPECT_TRUE(f.pumpUntil([&] { return buttons == 0x1234; }));
    EXPECT_EQ(propo, (std::array<int, 4>{16, 32, 48, 64}));
    f.sim().setSystemWord(Copy::Working, swAdStream);
    EXPECT_TRUE(f.pumpUntil([&] { return supply == "12.00V"; }));
    EXPECT_TRUE(f.recvBuffer.isEmpty() || uint8_t(f.recvBuffer[0]) >= 0xFD);
    f.sim().setSystemWord(Copy::Working, 0);
}
