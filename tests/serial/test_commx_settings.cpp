// Line settings: the flags word and XON/XOFF limits of the component's image,
// what reaches the tty's termios, and the setters' errors.
#include "SerialFixture.h"
#include "serial/TtyIo.h"

#include <mutex>

namespace {

using namespace serialtest;

// The output speed in the pty's current termios, as the peer reads it after the component's last
// successful set.
speed_t speedOf(const PtyPeer& peer)
{
    const termios t = peer.termios();
    return cfgetospeed(&t);
}

using CommXSettingsTest = PtyCommTest;

// A pseudo-terminal keeps 8 data bits whatever it is asked: this layer
// records what the component asked for, hands the pty what it can take and
// reports the asked-for character frame back.
class RecordTermios : public serial::TtyIo {
public:
    // The request is recorded as asked, before anything is changed, so lastSet() reports for
    // example CS7 with PARENB.
    int tcsetattr(int fd, int action, const struct termios* t) override
    {
        {
            std::lock_guard lock(mx);
            last = *t;
            have = true;
        }
        struct termios pty = *t;
        // CS7 | PARENB, for example, reaches the pty as CS8 with no parity, which the pty accepts.
        // CSTOPB passes through unchanged.
        pty.c_cflag = (pty.c_cflag & ~(CSIZE | PARENB | PARODD)) | CS8;
        return serial::TtyIo::tcsetattr(fd, action, &pty);
    }
    int tcgetattr(int fd, struct termios* t) override
    {
        // The pty's real settings are read first. Only the frame bits are replaced below.
        const int rc = serial::TtyIo::tcgetattr(fd, t);
        std::lock_guard lock(mx);
        // Replaces the frame bits only after a successful read and only once something has been
        // set. Before the first set, the pty's own frame passes through. After setting CS7, the
        // read shows CS7 again.
        if (rc == 0 && have) t->c_cflag = (t->c_cflag & ~frame) | (last.c_cflag & frame);
        return rc;
    }
    struct termios lastSet()
    {
        // Returned by value under the lock, so the caller gets a consistent snapshot of the last
        // request.
        std::lock_guard lock(mx);
        return last;
    }

private:
    // CSTOPB is part of the overlay even though tcsetattr passes it to the pty as asked.
    static constexpr tcflag_t frame = CSIZE | PARENB | PARODD | CSTOPB;
    // Guards `last` and `have` between the two overrides and lastSet().
    std::mutex mx;
    struct termios last {};
    bool have = false;
};

TEST_F(CommXSettingsTest, OpenPutsTheLineInRawModeWithTheStoredSettings)
{
    // These are set before Open and must reach VSTART and VSTOP when the port opens.
    comm->SetXonChar(0x21);
    comm->SetXoffChar(0x23);
    comm->Open();
    const termios t = peer.termios();
    EXPECT_EQ(cfgetospeed(&t), speed_t(B115200));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_FALSE(t.c_cflag & CSTOPB);
    EXPECT_TRUE((t.c_cflag & (CLOCAL | CREAD)) == (CLOCAL | CREAD));
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), tcflag_t(0));
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP), tcflag_t(0));
    EXPECT_EQ(t.c_oflag & OPOST, tcflag_t(0));
    // With VMIN and VTIME both 0, a read of the tty returns at once with whatever is waiting.
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
    EXPECT_EQ(t.c_cc[VSTART], 0x21);
    EXPECT_EQ(t.c_cc[VSTOP], 0x23);
    // On an open port the setter applies at once. The Dcb image follows it with StopBits 2.
    comm->SetStopBit(csb2);
    EXPECT_TRUE(peer.termios().c_cflag & CSTOPB);
    EXPECT_EQ(comm->Dcb().StopBits, 2);
}

TEST_F(CommXSettingsTest, DataBitsAndParityReachTermios)
{
    RecordTermios tty;
    // Needed because the pty would keep 8 data bits. What the component asked for is read from the
    // recording layer instead.
    comm->SetTtyIo(&tty);
    comm->SetCharSize(7);
    comm->SetParityBit(cpbEven);
    comm->Open();
    termios t = tty.lastSet();
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS7));
    EXPECT_TRUE(t.c_cflag & PARENB);
    EXPECT_FALSE(t.c_cflag & PARODD);
    // Parity checking on input is turned on together with parity generation.
    EXPECT_TRUE(t.c_iflag & INPCK);
    EXPECT_EQ(comm->Dcb().ByteSize, 7);
    // Even parity shows as 2 in the Dcb image.
    EXPECT_EQ(comm->Dcb().Parity, 2);
    // Each setter on the open port sets termios again. After these two calls the last request
    // carries both odd parity and CS5.
    comm->SetParityBit(cpbOdd);
    comm->SetCharSize(5);
    t = tty.lastSet();
    EXPECT_TRUE(t.c_cflag & PARODD);
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS5));
    comm->Close();
}

TEST_F(CommXSettingsTest, ALineThatRefusesASettingRaisesItsMessage)
{
    // The pseudo-terminal itself refuses 7 data bits.
    comm->Open();
    // The pty itself refuses 7 data bits.
    EXPECT_EQ(errorOf([&] { comm->SetCharSize(7); }), QStringLiteral("通信ビット数の設定でエラーが発生しました"));
    EXPECT_TRUE(comm->IsOpen());
    // The refused value stays stored, as CharSize() shows.
    EXPECT_EQ(comm->CharSize(), 7);
    // The Dcb image keeps the 8 bits the line really has.
    EXPECT_EQ(comm->Dcb().ByteSize, 8);
}

struct FlowCase {
    TCommFlowCtrls mode;
    std::uint32_t flags;
    bool crtscts, xonxoff;
};

// The mode's enum value is used as the index into `names`, so the names must follow the enum's
// order.
std::string modeName(TCommFlowCtrls mode)
{
    static const char* const names[] = {"RtsCts", "DtrDsr", "XonXoff", "HalfHigh", "HalfLow", "None"};
    return names[mode];
}

void PrintTo(const FlowCase& c, std::ostream* os) { *os << modeName(c.mode); }

class FlowCtrlTest : public CommXSettingsTest, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(FlowCtrlTest, FlagsWordAndTermiosPerMode)
{
    const FlowCase c = GetParam();
    comm->Open();
    // Set after Open, so the mode is applied to the live line and not just stored.
    comm->SetFlowCtrl(c.mode);
    EXPECT_EQ(comm->dcbFlags(), c.flags);
    // The static FlowFlags gives the same word as the image of the open line.
    EXPECT_EQ(TCustomCommX::FlowFlags(c.mode), c.flags);
    // Both limits are a quarter of BufLenReceive. The default of 2048 gives 512.
    EXPECT_EQ(comm->xonLimit(), 512);
    EXPECT_EQ(comm->xoffLimit(), 512);
    const termios t = peer.termios();
    EXPECT_EQ(bool(t.c_cflag & CRTSCTS), c.crtscts);
    EXPECT_EQ(bool(t.c_iflag & IXON), c.xonxoff);
    EXPECT_EQ(bool(t.c_iflag & IXOFF), c.xonxoff);
}

// Only RtsCts sets CRTSCTS, and only XonXoff sets IXON and IXOFF. HalfLow and None share one flags
// word and both leave the line without hardware or software flow control.
INSTANTIATE_TEST_SUITE_P(Modes, FlowCtrlTest,
                         ::testing::Values(FlowCase{cfcRtsCts, 0x2017, true, false},
                                           FlowCase{cfcXonXoff, 0x1313, false, true},
                                           FlowCase{cfcHalfHigh, 0x0013, false, false},
                                           FlowCase{cfcHalfLow, 0x1013, false, false},
                                           FlowCase{cfcNone, 0x1013, false, false}),
                         [](const auto& info) { return modeName(info.param.mode); });

TEST_F(CommXSettingsTest, DtrDsrHandshakeIsRefusedOnAnOpenPort)
{
    // The flags word for DTR/DSR exists even though an open line refuses this mode.
    EXPECT_EQ(TCustomCommX::FlowFlags(cfcDtrDsr), 0x102Bu);
    comm->Open();
    EXPECT_EQ(errorOf([&] { comm->SetFlowCtrl(cfcDtrDsr); }), QStringLiteral("通信フロー制御の設定で失敗しました"));
    EXPECT_TRUE(comm->IsOpen());
    EXPECT_EQ(comm->FlowCtrl(), cfcDtrDsr) << "the value stays stored";
    EXPECT_EQ(comm->dcbFlags(), 0x1013u) << "the image keeps what the line has";
    comm->SetBitRate(9600);  // later settings still apply
    EXPECT_EQ(speedOf(peer), speed_t(B9600));
    comm->Close();

    // The stored DTR/DSR mode is applied again at Open, fails there, and the port stays closed.
    EXPECT_EQ(errorOf([&] { comm->Open(); }), QStringLiteral("通信フロー制御の設定で失敗しました"));
    EXPECT_FALSE(comm->IsOpen());
}

TEST_F(CommXSettingsTest, BufLenReceiveSetsTheXonXoffLimits)
{
    comm->Open();
    comm->SetBufLenReceive(4000);
    // 4000 / 4 = 1000 for both limits.
    EXPECT_EQ(comm->xonLimit(), 1000);
    EXPECT_EQ(comm->xoffLimit(), 1000);
    comm->Close();
    comm->SetBufLenReceive(100);  // closed: stored only
    EXPECT_EQ(comm->xonLimit(), 1000);
    comm->Open();
    // The 100 stored while closed is applied at Open: 100 / 4 = 25.
    EXPECT_EQ(comm->xonLimit(), 25);
    // A zero length is refused for both directions, and the port stays open.
    EXPECT_EQ(errorOf([&] { comm->SetBufLenReceive(0); }), QStringLiteral("通信用ポートのバッファを準備できませんでした"));
    EXPECT_EQ(errorOf([&] { comm->SetBufLenTrans(0); }), QStringLiteral("通信用ポートのバッファを準備できませんでした"));
    EXPECT_TRUE(comm->IsOpen());
}

TEST_F(CommXSettingsTest, BitRateAndRtsDelay)
{
    struct {
        int rate, delay;
    } const delays[] = {{9600, 2}, {115200, 1}, {2400, 5}, {10, 1001}, {20, 501}, {9, 1001}, {0, 1001}, {-5, 1001}};
    for (const auto& d : delays) EXPECT_EQ(TCustomCommX::RtsDelayFor(d.rate), d.delay) << d.rate;

    comm->Open();
    // The delay matches the rate the fixture opened with. 1 is the table's value for 115200.
    EXPECT_EQ(comm->rtsDelay(), 1);
    comm->SetBitRate(2400);
    EXPECT_EQ(comm->rtsDelay(), 5);
    EXPECT_EQ(speedOf(peer), speed_t(B2400));
    // Every refused rate is still stored (next check) but reaches neither the line nor the RTS
    // delay.
    for (int bad : {5, 0, 12345, -9600}) {
        EXPECT_EQ(errorOf([&] { comm->SetBitRate(bad); }), QStringLiteral("通信速度の設定でエラーが発生しました")) << bad;
        EXPECT_EQ(comm->BitRate(), bad);
        EXPECT_TRUE(comm->IsOpen());
    }
    EXPECT_EQ(speedOf(peer), speed_t(B2400));
    EXPECT_EQ(comm->rtsDelay(), 5);

    // While closed a setter changes nothing on the line until the next Open.
    comm->Close();
    comm->SetBitRate(19200);
    // While closed, the pty still runs at 2400.
    EXPECT_EQ(speedOf(peer), speed_t(B2400));
    comm->Open();
    EXPECT_EQ(speedOf(peer), speed_t(B19200));
    comm->Close();
    comm->SetBitRate(5);
    // The stored rate of 5 is applied at Open and fails there, so the port stays closed.
    EXPECT_EQ(errorOf([&] { comm->Open(); }), QStringLiteral("通信速度の設定でエラーが発生しました"));
    EXPECT_FALSE(comm->IsOpen());
}

TEST_F(CommXSettingsTest, OtherSettersReportTheirOwnMessage)
{
    comm->Open();
    EXPECT_EQ(errorOf([&] { comm->SetCharSize(9); }), QStringLiteral("通信ビット数の設定でエラーが発生しました"));
    // 7 is passed as the enum value, so the parity and stop-bit setters are given values outside
    // their enums.
    EXPECT_EQ(errorOf([&] { comm->SetParityBit(TCommParityBits(7)); }),
              QStringLiteral("通信パリティチェックの設定でエラーが発生しました"));
    EXPECT_EQ(errorOf([&] { comm->SetStopBit(TCommStopBits(7)); }),
              QStringLiteral("通信ストップビット数の設定でエラーが発生しました"));
    EXPECT_EQ(errorOf([&] { comm->SetTimeOutReceive(-1); }), QStringLiteral("通信タイムアウト時間の設定で失敗しました"));
    comm->SetTimeOutReceive(300);
    comm->SetTimeOutTrans(3000);
    EXPECT_TRUE(comm->IsOpen());
    // None of the failed setters changed the line, which stays at 8 data bits.
    EXPECT_EQ(peer.termios().c_cflag & CSIZE, tcflag_t(CS8));
    // A failed setter leaves the image as the line has it.
    comm->SetCharSize(8);
    comm->SetParityBit(cpbNone);
    comm->SetStopBit(csb1);
    comm->SetXonChar(0x11);
    EXPECT_EQ(peer.termios().c_cc[VSTART], 0x11);
}

}  // namespace
