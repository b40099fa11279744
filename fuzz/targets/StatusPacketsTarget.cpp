// The status-packet cutter and handlers. The input is a series of arrivals,
// each a length byte (1 + its value modulo 64 bytes follow) and its bytes.
// After every arrival the receive buffer is bounded and empty or begins with
// a header; a packet cut out has its header's length, came in as it is, and
// its handler reports sane values.
#include "FuzzSupport.h"

#include "protocol/Cmd.h"
#include "protocol/StatusPackets.h"

#include <algorithm>

namespace fuzz {

namespace {

bool isHeader(char b)
{
    const auto h = uint8_t(b);
    return h == cmd::PropoHeader || h == cmd::AdHeader || h == cmd::PlayEndHeader;
}

// Installs hooks that check what the handlers report, and restores the
// hooks in force before.
class CheckingHooks {
public:
    CheckingHooks() : saved_(cmd::hooks())
    {
        cmd::CmdHooks h;
        h.showStatus = [](const QString& text) {
            check(text.startsWith(QLatin1Char('[')) && text.endsWith(QStringLiteral("]再生終了")),
                  "the end-of-playback report names a motion");
        };
        h.propoValues = [](int buttons, const std::array<int, 4>& inputs) {
            check(buttons >= 0 && buttons <= 0xFFFF, "the button word is 16 bits");
            for (int v : inputs) check(v >= 0 && v <= 255, "a transmitter input is one byte");
        };
        h.adInputValue = [](int input, int raw, const QString& text) {
            check(input >= 0 && input < 3 && raw >= 0 && text.endsWith(QLatin1Char('V')),
                  "an analog input is one of three, in volts");
        };
        h.adSupplyText = [](const QString& text) { check(text.endsWith(QLatin1Char('V')), "the supply is in volts"); };
        cmd::hooks() = h;
    }
    ~CheckingHooks() { cmd::hooks() = saved_; }
    CheckingHooks(const CheckingHooks&) = delete;
    CheckingHooks& operator=(const CheckingHooks&) = delete;

private:
    cmd::CmdHooks saved_;
};

} // namespace

int StatusPackets(const uint8_t* data, size_t size)
{
    CheckingHooks hooks;
    QByteArray buffer, arrived;
    size_t i = 0;
    while (i < size) {
        const size_t n = std::min<size_t>(1 + data[i] % 64, size - i - 1);
        const QByteArray chunk(reinterpret_cast<const char*>(data + i + 1), qsizetype(n));
        i += 1 + n;
        arrived += chunk;
        const std::optional<QByteArray> packet = cmd::CutStatusPacket(buffer, chunk);
        check(buffer.size() <= cmd::MaxRecvBuffer, "the receive buffer stays bounded");
        check(buffer.isEmpty() || isHeader(buffer[0]), "the receive buffer begins with a header");
        if (!packet) continue;
        check(!packet->isEmpty() && isHeader(packet->at(0))
                  && packet->size() == cmd::PacketLengths[0xFF - uint8_t(packet->at(0))],
              "a packet has its header's length");
        check(arrived.contains(*packet), "a packet is bytes as they came");
        cmd::DispatchStatusPacket(*packet);
        const QList<int> entries = cmd::PlayEndEntries(*packet);
        check(std::is_sorted(entries.begin(), entries.end())
                  && std::adjacent_find(entries.begin(), entries.end()) == entries.end()
                  && !entries.contains(255),
              "the motions of an end-of-playback report are sorted, distinct and not 255");
    }
    return 0;
}

} // namespace fuzz
