#include "ProtocolFixture.h"

#include "protocol/StatusPackets.h"
#include "serial/CommX.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

ProtocolFixture::ProtocolFixture(boardsim::Options options, bool openPort)
    : sim_(std::make_unique<boardsim::BoardSim>(options)),
      savedHooks_(cmd::hooks()),
      savedRetry_(cmd::RetryCount)
{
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

void ProtocolFixture::pump(std::chrono::milliseconds ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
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
