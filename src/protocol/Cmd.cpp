// The board exchange, the command kinds, the board information read and the
// opening of the board's port.
#include "protocol/Cmd.h"

#include "serial/CommX.h"

namespace cmd {

namespace {

bool g_inTransact = false;
unsigned g_portGeneration = 0;

struct TransactGuard {
    TransactGuard() { g_inTransact = true; }
    ~TransactGuard() { g_inTransact = false; }
};

TCommX* port() { return hooks().CommX1; }

// Reads exactly up to n bytes into buf; the count read, or -1.
int readBytes(TCommX& p, char* buf, int n)
{
    return p.Read(buf, n);
}

void status(const QString& text)
{
    hooks().showStatus(text);
}

// A complete reply the command routine accepts.
using SoundReply = bool (*)(const QByteArray& reply);

bool soundRead(const QByteArray& reply)
{
    QByteArray checked = reply;
    return VerifyChecksum(checked);
}

bool soundWrite(const QByteArray& reply) { return reply.size() == 1 && reply[0] == AckByte; }

// Transact; a complete reply that sound rejects (a stray byte before it, a
// packet inside it) leaves the rest of the board's answer still to come.
// The exchange then waits one receive time-out more before it ends, so that
// rest has come when the next exchange purges the input; had it come later,
// the next exchange would take it for its wake answer or its reply. Nothing
// is read or sent meanwhile, and a sound reply ends the exchange at once.
void exchange(QByteArray& Request, int ReplyLen, QByteArray& Reply, SoundReply sound);

} // namespace

bool TransactBusy() { return g_inTransact; }

void Transact(QByteArray& Request, int ReplyLen, QByteArray& Reply) { exchange(Request, ReplyLen, Reply, nullptr); }

namespace {

void exchange(QByteArray& Request, int ReplyLen, QByteArray& Reply, SoundReply sound)
{
    Reply.clear();
    if (g_inTransact) return;
    if (ReplyLen < 0 || ReplyLen > MaxReplyLen) return;
    TCommX* p = port();
    if (!p) return;
    TransactGuard guard;
    // The bytes of the exchange are its own: no receive event for each of
    // them (the receive handler's read would be refused anyway).
    struct Hold {
        TCommX* port;
        explicit Hold(TCommX* p) : port(p) { port->HoldReceive(); }
        ~Hold() { port->ReleaseReceive(); }
    } hold(p);
    const unsigned generation = g_portGeneration;
    // The port may be closed or reopened by a handler that runs inside one
    // of the waits below: such an exchange ends as failed.
    auto portChanged = [&] { return g_portGeneration != generation || port() != p; };

    int n = RetryCount;
    char buf[MaxReplyLen];
    for (;;) {
        const QByteArray copy = Request;
        Reply.clear();
        p->PurgeReceive();
        char answer = 0;
        const bool woke = p->SendByte(WakeByte) && readBytes(*p, &answer, 1) == 1;
        if (portChanged()) {
            Request.clear();
            return;
        }
        if (!woke) return;
        p->PurgeReceive();
        p->SendString(copy);
        if (ReplyLen == 0) {
            Request.clear();
            return;
        }
        const int got = readBytes(*p, buf, ReplyLen);
        if (portChanged()) {
            Request.clear();
            Reply.clear();
            return;
        }
        const bool complete = got == ReplyLen;
        if (complete) Reply = QByteArray(buf, ReplyLen);
        if (complete && sound && !sound(Reply)) {
            p->Linger(p->TimeOutReceive());
            if (portChanged()) {
                Request.clear();
                Reply.clear();
                return;
            }
        }
        --n;
        if (n <= 0 || complete) {
            Request = Reply;
            return;
        }
    }
}

} // namespace

bool RunRead(QByteArray& Request, int DataLen)
{
    BusyCaption busy;
    AppendChecksum(Request);
    QByteArray reply;
    exchange(Request, DataLen + 1, reply, soundRead);
    return !reply.isEmpty() && VerifyChecksum(Request);
}

bool ReadInto(QByteArray& Reply, QByteArray Request, int DataLen)
{
    Reply = std::move(Request);
    return RunRead(Reply, DataLen);
}

bool RunWrite(QByteArray& Request)
{
    BusyCaption busy;
    AppendChecksum(Request);
    QByteArray reply;
    exchange(Request, 1, reply, soundWrite);
    return reply.size() == 1 && reply[0] == AckByte;
}

void RunLive(QByteArray Request)
{
    BusyCaption busy;
    AppendChecksum(Request);
    QByteArray reply;
    Transact(Request, 0, reply);
}

bool ReadBoardInfo(QByteArray& Info)
{
    if (!ReadInto(Info, Opcode(0xFF), 64)) return false;
    Info.chop(1);
    return true;
}

void OpenBoardPort()
{
    ++g_portGeneration;
    TCommX* p = port();
    const int count = hooks().commPortCount.callOr(21);
    const int n = hooks().commPortIndex();
    if (n < 1 || n >= count || !p) {
        // Entry 0 ("OFF"); an entry outside the list closes the port too.
        if (p) p->Close();
        status(PortClosedText);
        return;
    }
    const QString name = QStringLiteral("COM") + QString::number(n);
    try {
        hooks().clearRecvBuffer();
        p->Close();
        p->SetPortNo(n);
        p->SetTimeOutReceive(BoardTimeOut);
        p->Open();
        p->SetDTR(true);
        p->SetDTR(false);
        p->PurgeReceive();
        p->PurgeTrans();
        status(name + PortReadyText);
    } catch (...) {
        status(name + PortUnusableText);
        try {
            p->Close();
        } catch (...) {
        }
    }
}

} // namespace cmd
