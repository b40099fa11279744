#pragma once
// ProtocolFixture: the board protocol wired to the board simulator over a
// pseudo-terminal, as the main window wires it to a real board.
//
//   ProtocolFixture f;                 // simulator started, port opened
//   ASSERT_TRUE(f.ready()) << f.statusLines.join('\n');
//   EXPECT_TRUE(cmd::ReadSystemWord(false, word));
//   EXPECT_EQ(f.sim().count(boardsim::LogKind::Wake), 1);
//
// It starts a boardsim::BoardSim, creates a TCommX with the board's line
// settings (115200 baud, 8N1, no handshake) whose port 1 resolves to the
// simulator's slave path, points cmd::hooks() at it (caption, status line,
// status bar panel 1, port choice = COM1, RecvBuffer, slot-table rows) and
// runs cmd::OpenBoardPort. The port's OnReceive collects status packets in
// recvBuffer through cmd::ReceiveStatusBytes. RetryCount is 5. The
// destructor closes the port, stops the simulator and puts back the hooks
// and RetryCount that were there before.
//
// Tests may add to the hooks (hooks().propoValues = ...) after construction.

#include "boardsim/BoardSim.h"
#include "protocol/Cmd.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QStringList>

#include <chrono>
#include <memory>

class TCommX;

class ProtocolFixture {
public:
    explicit ProtocolFixture(boardsim::Options options = {}, bool openPort = true);
    ~ProtocolFixture();
    ProtocolFixture(const ProtocolFixture&) = delete;
    ProtocolFixture& operator=(const ProtocolFixture&) = delete;

    boardsim::BoardSim& sim() { return *sim_; }
    TCommX& port() { return *port_; }
    // True when OpenBoardPort reported the port ready.
    bool ready() const;

    // Runs OpenBoardPort for CommPort entry index (0 "OFF", n "COMn").
    void choosePort(int index);
    // Serves the event loop (and so the port's receive events) for ms.
    void pump(std::chrono::milliseconds ms);

    // What the protocol showed through the hooks, in order.
    QStringList statusLines;
    QStringList captions;
    QStringList panel1;
    QList<QPair<int, QByteArray>> tableRows;  // (slot, header) of each refresh
    QByteArray recvBuffer;
    int portIndex = 1;

    static QByteArray toQ(const boardsim::Bytes& b);
    static boardsim::Bytes toB(const QByteArray& b);
    // bytes followed by their check byte (sum mod 256), as the board frames them.
    static QByteArray withCheck(const QByteArray& bytes);

private:
    std::unique_ptr<boardsim::BoardSim> sim_;
    std::unique_ptr<TCommX> port_;
    cmd::CmdHooks savedHooks_;
    int savedRetry_;
};
