#include "ProtocolFixture.h"

#include "protocol/StatusPackets.h"
#include "serial/CommX.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <future>

#include <gtest/gtest.h>

ProtocolFixture::ProtocolFixture(boardsim::Options options, bool openPort)
    : sim_(std::make_unique<boardsim::BoardSim>(options)),
      savedHooks_(cmd::hooks()),
      savedRetry_(cmd::RetryCount)
{
    // The watches live apart from the fixture: the listener keeps them while
    // the board thread runs, also during the fixture's destruction.
    sim_->setLogListener([watches = watches_](const boardsim::LogEntry& e) {
        std::vector<std::shared_ptr<Watch>> list;
        {
            std::lock_guard lock(watches->m);
            list = watches->list;
        }
        for (const auto& w : list)
            if (w->match(e)) w->action(e);
    });
    sim_->start();
    port_ = std::make_unique<TCommX>();
    const QString path = QString::fromStdString(sim_->slavePath());
    port_->SetPortResolver([path](int n) { return n == 1 ? path : TCommX::DefaultPortPath(n); });
    port_->SetBitRate(115200);
    port_->SetFlowCtrl(cfcNone);
    port_->OnReceive = [this](TCustomCommX*, int n) { cmd::ReceiveStatusBytes(*port_, n, recvBuffer); };

    cmd::CmdHooks h;
    h.CommX1 = port_.get();
    h.setCaption = [this](const QString& c) { captions << c; };
    h.showStatus = [this](const QString& s) { statusLines << s; };
    h.setStatusPanel1 = [this](const QString& s) { panel1 << s; };
    h.commPortIndex = [this] { return portIndex; };
    h.commPortCount = [] { return 21; };
    h.clearRecvBuffer = [this] { recvBuffer.clear(); };
    h.setTableRow = [this](const QByteArray& header, int slot) { tableRows.append({slot, header}); };
    cmd::hooks() = h;
    cmd::RetryCount = cmd::DefaultRetryCount;
    if (openPort) choosePort(1);
}

ProtocolFixture::~ProtocolFixture()
{
    clearBoardWatches();
    port_->Close();
    cmd::hooks() = savedHooks_;
    cmd::RetryCount = savedRetry_;
    port_.reset();
    sim_->stop();
}

bool ProtocolFixture::ready() const
{
    return port_->IsOpen() && !statusLines.isEmpty() && statusLines.last().endsWith(cmd::PortReadyText);
}

void ProtocolFixture::choosePort(int index)
{
    portIndex = index;
    cmd::OpenBoardPort();
}

bool ProtocolFixture::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() >= deadline.count()) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

void ProtocolFixture::whenBoardLogs(LogMatch match, LogAction action)
{
    auto w = std::make_shared<Watch>(Watch{std::move(match), std::move(action)});
    std::lock_guard lock(watches_->m);
    watches_->list.push_back(std::move(w));
}

void ProtocolFixture::clearBoardWatches()
{
    std::lock_guard lock(watches_->m);
    watches_->list.clear();
}

bool ProtocolFixture::onUiThread(const std::function<void()>& step, std::chrono::milliseconds deadline)
{
    auto ran = std::make_shared<std::promise<void>>();
    std::future<void> done = ran->get_future();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [step, ran] {
            step();
            ran->set_value();
        },
        Qt::QueuedConnection);
    const bool ok = done.wait_for(deadline) == std::future_status::ready;
    if (!ok) ADD_FAILURE() << "the user-interface thread did not serve a step within " << deadline.count() << " ms";
    return ok;
}

void ProtocolFixture::faultAt(int k, const boardsim::Fault& fault)
{
    using boardsim::LogKind;
    cmd::RetryCount = 1;
    const bool silent = fault.kind == boardsim::FaultKind::Silent;
    TCommX* port = port_.get();
    // The time-out the other reads keep, put back once the faulted read
    // has started (its own deadline is fixed when it starts).
    auto kept = std::make_shared<int>(port->TimeOutReceive());
    auto quick = [port, kept] {
        if (port->TimeOutReceive() == QuickTimeOut) return;
        *kept = port->TimeOutReceive();
        port->SetTimeOutReceive(QuickTimeOut);
    };
    auto restore = [port, kept] { port->SetTimeOutReceive(*kept); };

    // Phases, on the board thread: 0 before the exchange, 1 in it, 2 done.
    auto phase = std::make_shared<int>(0);
    auto replies = std::make_shared<int>(0);
    boardsim::BoardSim* board = sim_.get();
    if (k <= 1) {
        board->addFault(fault);
        if (silent) quick();
        *phase = 1;
    }
    whenBoardLogs([phase](const boardsim::LogEntry&) { return *phase < 2; },
                  [=](const boardsim::LogEntry& e) {
                      if (*phase == 0) {
                          if (e.kind != LogKind::Reply || ++*replies != k - 1) return;
                          // The board has not sent this reply yet: the program
                          // waits for it, and the next exchange is the fault's.
                          board->addFault(fault);
                          *phase = 1;
                          if (silent) onUiThread(quick);
                          return;
                      }
                      if (silent) {
                          if (e.kind == LogKind::Wake) {
                              onUiThread(restore);
                              *phase = 2;
                          }
                          return;
                      }
                      // The wake byte of the fault's exchange: the program waits
                      // for its answer; the reply read comes next.
                      if (e.kind == LogKind::Wake) onUiThread(quick);
                      // The board applied the fault (before it sends anything).
                      if (e.kind == LogKind::Note && e.text.rfind("fault ", 0) == 0) {
                          onUiThread(restore);
                          *phase = 2;
                      }
                  });
}

QByteArray ProtocolFixture::toQ(const boardsim::Bytes& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

boardsim::Bytes ProtocolFixture::toB(const QByteArray& b)
{
    return boardsim::Bytes(b.begin(), b.end());
}

QByteArray ProtocolFixture::withCheck(const QByteArray& bytes)
{
    return bytes + QByteArray(1, char(boardsim::BoardSim::checkByte(toB(bytes))));
}
