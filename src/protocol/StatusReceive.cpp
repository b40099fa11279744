// The receive handler of the main window's port: collects status packets.
#include "protocol/StatusPackets.h"

#include "serial/CommX.h"

#include <algorithm>

namespace cmd {

void ReceiveStatusBytes(TCommX& Port, int ReceiveSize, QByteArray& RecvBuffer)
{
    char buf[MaxReceiveChunk];
    const int want = std::clamp(ReceiveSize, 0, MaxReceiveChunk);
    if (want == 0) return;
    const int got = Port.Read(buf, want);
    if (got <= 0) return;
    if (auto packet = CutStatusPacket(RecvBuffer, QByteArray(buf, got))) DispatchStatusPacket(*packet);
}

} // namespace cmd
