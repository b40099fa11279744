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
//
// Waiting for the board: a test never waits for a fixed time. It waits for
// an entry of the simulator's log (sim().waitFor...), or acts when the board
// logs one (whenBoardLogs): the action runs on the board thread before the
// board goes on, so an action on a logged request runs before the reply is
// sent, and onUiThread hands a step to the user-interface thread, which
// serves it while a command waits for the board. faultAt puts a fault on a
// chosen exchange and gives only the read that the fault leaves waiting a
// short time-out.

#include "boardsim/BoardSim.h"
#include "protocol/Cmd.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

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
    // Serves the event loop (and so the port's receive events) until done()
    // holds or the deadline passed; returns done().
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = Generous);

    // action(entry) runs on the board thread for every log entry that
    // match(entry) accepts, in log order, before the board goes on. Both
    // are called on the board thread only (state they keep needs no lock).
    using LogMatch = std::function<bool(const boardsim::LogEntry&)>;
    using LogAction = std::function<void(const boardsim::LogEntry&)>;
    void whenBoardLogs(LogMatch match, LogAction action);
    void clearBoardWatches();
    // From the board thread: runs step on the user-interface thread and
    // waits until it has run. The user-interface thread serves it inside
    // the read of a command that waits for the board. False (and a test
    // failure) when it did not run within the deadline.
    static bool onUiThread(const std::function<void()>& step, std::chrono::milliseconds deadline = Generous);
    // A change made while another one's write waits for the board: runs
    // first on this (the user-interface) thread; when the board logs the
    // first request with opcode, runs meanwhile on the user-interface
    // thread before that request is answered, then serves the events it
    // queued (a close-up). Returns when no command runs any more; false
    // when the request never came or a command still ran at the deadline.
    bool whileRequestWaits(uint8_t opcode, const std::function<void()>& first,
                           const std::function<void()>& meanwhile);

    // Puts fault on the k-th exchange from now (1 = the next one): it is
    // added when the board has answered the (k-1)-th request. One attempt
    // per exchange (RetryCount 1), so a short reply is not tried again. The
    // command of that exchange reads with QuickTimeOut (the read the fault
    // leaves waiting, a silent wake byte or a short or missing reply, ends
    // soon); every other command keeps the port's time-out. The switch rides
    // on the busy caption the command routines show (hooks().setCaption).
    void faultAt(int k, const boardsim::Fault& fault);
    static constexpr int QuickTimeOut = 50;
    // A bound for waits that end on an event; only a fault reaches it.
    static constexpr std::chrono::milliseconds Generous{10000};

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
    struct Watch {
        LogMatch match;
        LogAction action;
    };
    struct Watches {
        std::mutex m;
        std::vector<std::shared_ptr<Watch>> list;
    };

    void quickTimeOutAtCaption(const QString& caption);

    std::unique_ptr<boardsim::BoardSim> sim_;
    std::shared_ptr<Watches> watches_ = std::make_shared<Watches>();
    std::atomic<bool> quickArmed_{false};  // set on the board thread
    bool quickActive_ = false;
    int keptTimeOut_ = 0;
    std::unique_ptr<TCommX> port_;
    cmd::CmdHooks savedHooks_;
    int savedRetry_;
};
