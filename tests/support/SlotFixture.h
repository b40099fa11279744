#pragma once
// SlotFixture: the chart document, the compiler, the slot transfer and the
// scenario routines wired to the board simulator (ProtocolFixture), with the
// window's views recorded: the hex rows of "Qvd", the status line, the
// canvas tab caption and the slot-table row refreshes.
//
//   SlotFixture s;
//   ASSERT_TRUE(s.ready());
//   s.comp.MotionLines = {...};
//   EXPECT_TRUE(s.xfer.WriteMotion(3));
//   EXPECT_EQ(s.opcodes(), (std::vector<int>{0xF5, 0xF6, 0xFD, 0xFD}));

#include "ProtocolFixture.h"

#include "boardsim/BoardSim.h"
#include "chart/ChannelWords.h"
#include "chart/ChartDocument.h"
#include "chart/Compiler.h"
#include "chart/Scenario.h"
#include "chart/SlotTransfer.h"
#include "serial/CommX.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Board data the tests build.
struct SlotData {
    using Bytes = std::vector<uint8_t>;

    // A 42-byte header: count, date bytes, control word, name (NUL-padded).
    static Bytes header(int count, std::vector<uint8_t> date, int control, const std::string& name)
    {
        Bytes h(42, 0);
        h[0] = uint8_t(count);
        for (int i = 0; i < 4; ++i) h[size_t(4 + i)] = date.size() == 4 ? date[size_t(i)] : 0xFF;
        h[8] = uint8_t(control >> 8);
        h[9] = uint8_t(control & 0xFF);
        for (size_t i = 0; i < name.size() && i < 32; ++i) h[10 + i] = uint8_t(name[i]);
        return h;
    }

    // A line of 24 equal words.
    static TMotionLine line(uint8_t speed, TChannelWord word)
    {
        TMotionLine l{};
        l[0] = speed;
        for (int i = 0; i < 24; ++i) SetLineWord(l, i, word);
        return l;
    }
    static Bytes bytes(const TMotionLine& l) { return Bytes(l.begin(), l.end()); }
};

// The chart core wired to the simulator.

class SlotFixture : public SlotData {
public:
    explicit SlotFixture(boardsim::Options options = {}) : fixture(options)
    {
        comp.Hooks.QvdClear = [this] { qvd.clear(); };
        comp.Hooks.QvdAdd = [this](const QString& row) { qvd << row; };
        doc.Hooks.showStatus = [this](const QString& s) { status << s; };
        doc.Hooks.setCanvasCaption = [this](const QString& c) { captions << c; };
        scen.TextWidth = [](const QString& text) { return int(text.size()) * 6; };
        // A loaded test machine (sanitizers, tests in parallel) may take
        // longer than the board's 300 ms to answer; a time-out here would
        // be a failure the test did not ask for. Reads that a fault leaves
        // waiting use a short time-out instead (faultAt).
        fixture.port().SetTimeOutReceive(ReceiveTimeOut);
        fixture.sim().clearLog();
    }

    static constexpr int ReceiveTimeOut = 3000;

    bool ready() const { return fixture.ready(); }
    boardsim::BoardSim& sim() { return fixture.sim(); }

    // The opcodes of the requests the board received, in order.
    std::vector<int> opcodes()
    {
        std::vector<int> ops;
        for (const boardsim::LogEntry& e : sim().entries(boardsim::LogKind::Request)) ops.push_back(e.opcode);
        return ops;
    }
    // The request frames of one opcode (check byte included).
    std::vector<boardsim::Bytes> requests(int opcode) { return sim().requests(opcode); }

    // The fault on the k-th exchange from now (ProtocolFixture::faultAt).
    void faultAt(int k, const boardsim::Fault& fault) { fixture.faultAt(k, fault); }

    ProtocolFixture fixture;
    TChartDocument doc;
    TCompiler comp{doc};
    TSlotTransfer xfer{comp, doc};
    TScenario scen{comp, doc};
    QStringList qvd;
    QStringList status;
    QStringList captions;
};
