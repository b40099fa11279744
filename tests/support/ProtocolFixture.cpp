#include "ProtocolFixture.h"

#include "protocol/StatusPackets.h"
#include "serial/CommX.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <atomic>

#include <future>

#include <gtest/gtest.h>

namespace {
// The board forgets a wake byte when no request follows within its window.
// Under sanitizers on a loaded machine the program can take longer than the
// board's half second between the wake answer and its request, so the tests
// give the board a generous window; the window itself is tested on the
// simulator alone.
boardsim::Options withWideRequestWindow(boardsim::Options o)
{
    o.requestTimeoutMs = std::max(o.requestTimeoutMs, 10000);
    return o;
}
} // namespace

ProtocolFixture::ProtocolFixture(boardsim::Options options, bool openPort)
    : sim_(std::make_unique<boardsim::BoardSim>(withWideRequestWindow(options))),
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
    h.setCaption = [this](const QString& c) {
        captions << c;
        quickTimeOutAtCaption(c);
    };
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

bool ProtocolFixture::whileRequestWaits(uint8_t opcode, const std::function<void()>& first,
                                        const std::function<void()>& meanwhile)
{
    auto seen = std::make_shared<std::atomic<bool>>(false);
    whenBoardLogs(
        [seen, opcode](const boardsim::LogEntry& e) {
            return !*seen && e.kind == boardsim::LogKind::Request && e.opcode == opcode;
        },
        [seen, &meanwhile](const boardsim::LogEntry&) {
            *seen = true;
            onUiThread([&meanwhile] {
                meanwhile();
                QCoreApplication::processEvents();
            });
        });
    first();
    const bool idle = pumpUntil([] { return !cmd::TransactBusy() && !cmd::CommandBusy(); });
    clearBoardWatches();
    EXPECT_TRUE(*seen) << "the board never logged a request " << int(opcode);
    return *seen && idle;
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
    // Each command routine shows the busy caption while it runs and the
    // application title afterwards, on the user-interface thread; with one
    // attempt per exchange, the command that starts after the board logged
    // the (k-1)-th reply is the fault's exchange.
    if (k <= 1) {
        sim_->addFault(fault);
        quickArmed_ = true;
        return;
    }
    auto replies = std::make_shared<int>(0);
    auto added = std::make_shared<bool>(false);
    boardsim::BoardSim* board = sim_.get();
    std::atomic<bool>* armed = &quickArmed_;
    whenBoardLogs(
        [replies, added, k](const boardsim::LogEntry& e) {
            return !*added && e.kind == LogKind::Reply && ++*replies == k - 1;
        },
        [board, added, armed, fault](const boardsim::LogEntry&) {
            // The board has not sent this reply yet: the program still waits
            // for it, and its next command is the fault's.
            board->addFault(fault);
            *added = true;
            *armed = true;
        });
}

void ProtocolFixture::quickTimeOutAtCaption(const QString& caption)
{
    const bool busy = caption != cmd::AppTitle;
    if (busy && quickArmed_.exchange(false)) {
        keptTimeOut_ = port_->TimeOutReceive();
        port_->SetTimeOutReceive(QuickTimeOut);
        quickActive_ = true;
    } else if (!busy && quickActive_) {
        port_->SetTimeOutReceive(keptTimeOut_);
        quickActive_ = false;
    }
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
