// Frame helpers of the board protocol that need no port: check byte,
// selector, 16-bit values, the hooks and the busy caption.
#include "protocol/Cmd.h"

namespace cmd {

int RetryCount = DefaultRetryCount;

CmdHooks& hooks()
{
    static CmdHooks h;
    return h;
}

void AppendChecksum(QByteArray& S)
{
    if (S.isEmpty()) return;
    unsigned sum = 0;
    for (char c : S) sum += uint8_t(c);
    S.append(char(sum & 0xFF));
}

bool VerifyChecksum(QByteArray& S)
{
    if (S.size() < 2) return false;
    const char received = S.back();
    S.chop(1);
    AppendChecksum(S);
    return S.back() == received;
}

uint8_t SelectorByte(bool WriteFlag, bool StoredFlag)
{
    return uint8_t((WriteFlag ? selWrite : 0) | (StoredFlag ? selStored : 0));
}

void AppendWord(QByteArray& S, int value)
{
    S.append(char(HighByte(value)));
    S.append(char(LowByte(value)));
}

int WordAt(const QByteArray& S, int pos)
{
    return WordOf(byteAt(S, pos), byteAt(S, pos + 1));
}

QByteArray Opcode(int opcode) { return QByteArray(1, char(opcode)); }

QByteArray Opcode(int opcode, uint8_t second)
{
    QByteArray r = Opcode(opcode);
    r.append(char(second));
    return r;
}

namespace {
// Board commands in progress: a command started inside another one's wait
// counts too.
int g_commandDepth = 0;
} // namespace

bool CommandBusy() { return g_commandDepth > 0; }

BusyCaption::BusyCaption()
{
    hooks().setCaption(AppTitle + BusySuffix);
    if (++g_commandDepth > 1) return;
    try {
        hooks().busyChanged(true);
    } catch (...) {
        --g_commandDepth;
        throw;
    }
}

BusyCaption::~BusyCaption()
{
    --g_commandDepth;
    try {
        hooks().setCaption(AppTitle);
        if (g_commandDepth == 0) hooks().busyChanged(false);
    } catch (...) {
        // A hook that throws must not end the program from here.
    }
}

} // namespace cmd
