// Check bytes, the status-packet cutter and the packet handlers.
#include "protocol/Cmd.h"
#include "protocol/StatusPackets.h"
#include "TestBytes.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace cmd;

namespace {

// What the packet handlers wrote through the hooks.
struct Displays {
    QStringList status;
    QString cnt, supply;
    // The -1 starting values show whether a handler ever wrote to these fields.
    int buttons = -1;
    std::array<int, 4> propo{};
    std::array<int, 3> adRaw{-1, -1, -1};
    QStringList adText{"", "", ""};
    int referenceShown = 0;
};

class PacketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global hooks are saved before being replaced, so TearDown can put back whatever the
        // rest of the program had installed.
        saved_ = hooks();
        hooks() = CmdHooks{};
        hooks().showStatus = [this](const QString& t) { d.status << t; };
        hooks().dataCntText = [this](const QString& t) { d.cnt = t; };
        hooks().propoValues = [this](int b, const std::array<int, 4>& in) {
            d.buttons = b;
            d.propo = in;
        };
        hooks().adSupplyText = [this](const QString& t) { d.supply = t; };
        hooks().adInputValue = [this](int i, int raw, const QString& t) {
            d.adRaw[i] = raw;
            d.adText[i] = t;
        };
        hooks().adShowReference = [this] { ++d.referenceShown; };
    }
    void TearDown() override { hooks() = saved_; }

    // One receive event carrying bytes: cut and hand on at most one packet.
    void event(const QByteArray& bytes)
    {
        // Bytes left over after a cut stay in the buffer between calls, so a packet can be
        // completed by a later event, and a packet already waiting is handled only on a later call
        // even when that event brings nothing.
        if (auto p = CutStatusPacket(buffer, bytes)) DispatchStatusPacket(*p);
    }

    Displays d;
    QByteArray buffer;
    CmdHooks saved_;
};

} // namespace

// Each expected check byte is the low eight bits of the byte sum. F2+01+01+01 gives F5, and FF+FF
// = 1FE gives FE. Verifying compares the last byte with the sum of the bytes before it, so FF FF
// passes, because the sum of FF alone is FF.
TEST(Checksum, AppendAndVerify)
{
    struct Case {
        const char* in;
        const char* appended;
        bool verifies;
    } cases[] = {
        {"f100", "f100f1", false},  // F1 00 itself does not end in its check byte
        {"", "", false},
        {"ffff", "fffffe", true},  // FF is its own check byte
        {"f2010101", "f2010101f5", false},
        {"f5", "f5f5", false},
    };
    for (const auto& c : cases) {
        QByteArray s = hex(c.in);
        AppendChecksum(s);
        EXPECT_EQ(s.toHex(), QByteArray(c.appended)) << c.in;
        // The unappended input is verified here, so only inputs whose own last byte already
        // matches the sum of the rest pass.
        QByteArray raw = hex(c.in);
        EXPECT_EQ(VerifyChecksum(raw), c.verifies) << c.in;
    }
    QByteArray good = hex("f100f1");
    EXPECT_TRUE(VerifyChecksum(good));
    EXPECT_EQ(good.toHex(), QByteArray("f100f1"));
    QByteArray one = hex("f1");
    EXPECT_FALSE(VerifyChecksum(one));
    EXPECT_EQ(one.toHex(), QByteArray("f1"));
    // A mismatch leaves the length and puts the computed byte last.
    QByteArray bad = hex("0102ff");
    // 01+02 = 03 does not match FF, so 03 takes the last place.
    EXPECT_FALSE(VerifyChecksum(bad));
    EXPECT_EQ(bad.toHex(), QByteArray("010203"));
}

TEST(Checksum, SelectorByte)
{
    EXPECT_EQ(SelectorByte(false, false), 0x00);
    EXPECT_EQ(SelectorByte(true, false), 0x01);
    EXPECT_EQ(SelectorByte(false, true), 0x02);
    EXPECT_EQ(SelectorByte(true, true), 0x03);
}

// WordAt reads the high byte at pos and the low byte at pos+1, and a byte outside the string
// counts as zero. At -1 the high byte is outside, so 12 34 gives 0x0012.
TEST(Words, HighByteFirstAndZeroOutsideTheString)
{
    struct Read {
        const char* bytes;
        int pos;
        int word;
    } reads[] = {
        {"1234", 0, 0x1234}, {"00ff80", 1, 0xFF80}, {"ffff", 0, 0xFFFF},
        {"1234", 1, 0x3400},  // the low byte lies past the end
        {"1234", 2, 0},      {"", 0, 0},   {"1234", -1, 0x0012},
    };
    for (const auto& r : reads) EXPECT_EQ(WordAt(hex(r.bytes), r.pos), r.word) << r.bytes << " at " << r.pos;
    EXPECT_EQ(byteAt(hex("ab"), 1), 0);
    EXPECT_EQ(byteAt(hex("ab"), -1), 0);

    struct Write {
        int value;
        const char* bytes;
    } writes[] = {{0x1234, "1234"}, {0, "0000"}, {0xFFFF, "ffff"}, {0x12345, "2345"}, {-2, "fffe"}};
    for (const auto& w : writes) {
        QByteArray s = hex("aa");
        AppendWord(s, w.value);
        EXPECT_EQ(s.toHex(), QByteArray("aa") + w.bytes) << w.value;
        EXPECT_EQ(WordOf(HighByte(w.value), LowByte(w.value)), WordAt(s, 1)) << w.value;
    }
}

TEST_F(PacketTest, AnalogPacketAfterStrayBytes)
{
    // The two bytes before the FE header are dropped. Decode7Bit gives 4*128+0 = 512, 127*128+127
    // = 16383 and 0 for the three inputs.
    event(hex("0102fe060c04007f7f000000"));
    EXPECT_EQ(d.supply, "12.00V");
    EXPECT_EQ(d.adText, QStringList({"2.72V", "87.16V", "0.00V"}));
    EXPECT_EQ(d.adRaw, (std::array<int, 3>{512, 16383, 0}));
    EXPECT_EQ(d.referenceShown, 1);
    EXPECT_TRUE(buffer.isEmpty());
}

TEST_F(PacketTest, SplitPacketCompletesOnSecondEvent)
{
    const QByteArray p = hex("fe060c04007f7f000000");
    // Six bytes are not a whole analog packet, so nothing is dispatched and the bytes wait in the
    // buffer.
    event(p.left(6));
    EXPECT_EQ(d.referenceShown, 0);
    EXPECT_EQ(buffer, p.left(6));
    event(p.mid(6));
    EXPECT_EQ(d.referenceShown, 1);
    EXPECT_EQ(d.supply, "12.00V");
}

TEST_F(PacketTest, TwoPacketsOneEventHandledOnePerEvent)
{
    // In the first packet the word 0x1234 (4660) becomes both the buttons and the count text, and
    // the hex bytes 10 20 30 40 become 16, 32, 48 and 64. The second packet waits for the empty
    // event.
    event(hex("fd0012341020304000") + hex("fd0000010102030400"));
    EXPECT_EQ(d.buttons, 0x1234);
    EXPECT_EQ(d.cnt, "4660");
    EXPECT_EQ(d.propo, (std::array<int, 4>{16, 32, 48, 64}));
    event({});
    EXPECT_EQ(d.buttons, 1);
    EXPECT_EQ(d.propo, (std::array<int, 4>{1, 2, 3, 4}));
    EXPECT_TRUE(buffer.isEmpty());
}

TEST_F(PacketTest, BytesWithoutHeaderAreDropped)
{
    // With no header byte present, the whole event is discarded.
    event(hex("102030"));
    EXPECT_TRUE(buffer.isEmpty());
    event(hex("85fd00"));
    EXPECT_EQ(buffer.toHex(), QByteArray("fd00"));  // 0x85 went, the header leads
}

TEST_F(PacketTest, BufferIsBoundedAndResynchronises)
{
    // Each event brings 28 packets and 4 stray bytes but handles one packet:
    // the backlog grows until the bound drops the oldest bytes, possibly in
    // the middle of a packet, and the cutter goes on at the next header.
    int handled = 0;
    hooks().propoValues = [&](int, const std::array<int, 4>&) { ++handled; };
    // 28 packets of 9 bytes plus 4 stray bytes make 256 bytes, one full receive chunk.
    const QByteArray burst = hex("fd0012341020304000").repeated(28) + hex("00000000");
    ASSERT_EQ(burst.size(), MaxReceiveChunk);
    for (int i = 0; i < 100; ++i) {
        event(burst);
        ASSERT_LE(buffer.size(), MaxRecvBuffer);
        // After the bound trims the buffer, it must still begin at a packet header.
        ASSERT_EQ(uint8_t(buffer[0]), PropoHeader);
    }
    EXPECT_EQ(handled, 100);
    EXPECT_EQ(d.cnt, "4660");
}

TEST_F(PacketTest, PlayEndReportsFlaggedEntriesAscending)
{
    // Flag byte 0x05 sets bits 0 and 2, so entries 0 and 2 (bytes 7 and 9, values 12 and 99) are
    // reported and 40 is not.
    QByteArray p(32, '\0');
    p[0] = char(0xFF);
    p[1] = 0x05;
    p[7] = 12;
    p[8] = 40;
    p[9] = 99;
    p[10] = 7;
    event(p);
    EXPECT_EQ(d.status, QStringList({"[12]再生終了", "[99]再生終了"}));

    // Flagged 5, 3, 5 and 255 (entries 0, 1, 2 and 4): 3 and 5 once each.
    QByteArray q(32, '\0');
    q[0] = char(0xFF);
    q[1] = 0x07;
    q[2] = 0x01;
    q[7] = 5;
    q[8] = 3;
    q[9] = 5;
    q[11] = char(255);
    d.status.clear();
    event(q);
    EXPECT_EQ(d.status, QStringList({"[3]再生終了", "[5]再生終了"}));
}

TEST_F(PacketTest, HandlersSafeWithoutHooks)
{
    // With every hook empty, all three packet kinds still pass through and the buffer still
    // drains.
    hooks() = CmdHooks{};
    event(hex("fe060c04007f7f000000"));
    event(hex("fd0012341020304000"));
    QByteArray p(32, char(0xFF));
    event(p);
    EXPECT_TRUE(buffer.isEmpty());
}

TEST(Decode7Bit, Pairs)
{
    // Each pair is read as high*128+low, so 06 0C gives 6*128+12 = 780.
    EXPECT_EQ(Decode7Bit(hex("060c")), 780);
    EXPECT_EQ(Decode7Bit(hex("7f7f")), 16383);
    EXPECT_EQ(Decode7Bit(0, 0), 0);
}
