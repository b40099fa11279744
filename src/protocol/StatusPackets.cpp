// Cutting the board's status packets out of the received bytes, and their
// handlers.
#include "protocol/StatusPackets.h"

#include "protocol/Cmd.h"

#include <cmath>
#include <set>

namespace cmd {

namespace {

bool isHeader(uint8_t b) { return b == PropoHeader || b == AdHeader || b == PlayEndHeader; }

// Valid only for the three headers, so callers test isHeader first. 0xFF maps to index 0 (32
// bytes), 0xFE to 1 (10) and 0xFD to 2 (9).
int packetLength(uint8_t header) { return PacketLengths[0xFF - header]; }

// Drops every byte before the first header (all of them when there is none).
void dropToHeader(QByteArray& buffer)
{
    qsizetype start = 0;
    while (start < buffer.size() && !isHeader(uint8_t(buffer[start]))) ++start;
    buffer.remove(0, start);
}

} // namespace

// Nothing is masked, so bytes above 127 count as given. High 3 and low 5 give 389.
int Decode7Bit(uint8_t high, uint8_t low) { return high * 128 + low; }

int Decode7Bit(const QByteArray& Pair)
{
    // A pair shorter than two bytes decodes as 0.
    if (Pair.size() < 2) return 0;
    return Decode7Bit(uint8_t(Pair[0]), uint8_t(Pair[1]));
}

std::optional<QByteArray> CutStatusPacket(QByteArray& RecvBuffer, const QByteArray& Arrived)
{
    RecvBuffer.append(Arrived);
    // Trimming can cut into a packet; dropToHeader then skips to the next header. At 4100 bytes
    // the first 4 are dropped.
    if (RecvBuffer.size() > MaxRecvBuffer) RecvBuffer.remove(0, RecvBuffer.size() - MaxRecvBuffer);
    dropToHeader(RecvBuffer);
    if (RecvBuffer.isEmpty()) return std::nullopt;
    const int length = packetLength(uint8_t(RecvBuffer[0]));
    // An incomplete packet stays in the buffer until a later event completes it. A second complete
    // packet also waits for the next call.
    if (RecvBuffer.size() < length) return std::nullopt;
    QByteArray packet = RecvBuffer.left(length);
    RecvBuffer.remove(0, length);
    // Bytes after the packet that precede the next header would be dropped
    // by the next event anyway; dropping them now keeps the buffer
    // beginning with a header between events.
    dropToHeader(RecvBuffer);
    return packet;
}

void DispatchStatusPacket(const QByteArray& Packet)
{
    if (Packet.isEmpty() || !isHeader(uint8_t(Packet[0]))) return;
    // The checks are repeated so that any byte string can be passed; short or headerless input is
    // ignored.
    if (Packet.size() < packetLength(uint8_t(Packet[0]))) return;
    switch (uint8_t(Packet[0])) {
    case PropoHeader: HandlePropoPacket(Packet); break;
    case AdHeader: HandleAdPacket(Packet); break;
    // Only 0xFF reaches this branch, because the header check above has already passed.
    default: HandlePlayEndPacket(Packet); break;
    }
}

void HandlePropoPacket(const QByteArray& Packet)
{
    if (Packet.size() < 9) return;
    // The word is taken from bytes 2 and 3, high byte first; the four input bytes come from 4 to
    // 7.
    const int w = WordAt(Packet, 2);
    const std::array<int, 4> inputs{byteAt(Packet, 4), byteAt(Packet, 5), byteAt(Packet, 6),
                                    byteAt(Packet, 7)};
    if (hooks().dataCntText) hooks().dataCntText(QString::number(w));
    if (hooks().propoValues) hooks().propoValues(w, inputs);
}

QString FormatVolts(double volts, int minIntDigits)
{
    // Two decimals, rounded half away from zero as the number format does.
    const long long hundredths = std::llround(volts * 100.0);
    // Division truncates toward zero, so -1.234 gives hundredths -123, whole -1 and frac 23, which
    // is "-01.23V" with two digits.
    const long long whole = hundredths / 100;
    const int frac = int(std::llabs(hundredths % 100));
    QString text = QString::number(std::llabs(whole)).rightJustified(minIntDigits, QLatin1Char('0'));
    // The sign comes from hundredths, not from whole, so -0.05 keeps its minus sign and gives
    // "-00.05V".
    if (hundredths < 0) text.prepend(QLatin1Char('-'));
    return text + QLatin1Char('.') + QString::number(frac).rightJustified(2, QLatin1Char('0'))
        + QLatin1Char('V');
}

void HandleAdPacket(const QByteArray& Packet)
{
    if (Packet.size() < 10) return;
    const int supply = Decode7Bit(byteAt(Packet, 1), byteAt(Packet, 2));
    // A raw value of 650 gives 10.0035, rounded to 1000 hundredths, which is "10.00V".
    if (hooks().adSupplyText) hooks().adSupplyText(FormatVolts(supply * 0.01539, 2));
    for (int i = 0; i < 3; ++i) {
        // The inputs sit at byte pairs 3–4, 5–6 and 7–8. A raw 940 gives 5.0008, which is "5.00V".
        const int a = Decode7Bit(byteAt(Packet, 3 + 2 * i), byteAt(Packet, 4 + 2 * i));
        if (hooks().adInputValue) hooks().adInputValue(i, a, FormatVolts(a * 0.00532, 1));
    }
    if (hooks().adShowReference) hooks().adShowReference();
}

QList<int> PlayEndEntries(const QByteArray& Packet)
{
    std::set<int> entries;
    // A packet shorter than 32 bytes reports nothing.
    if (Packet.size() < 32) return {};
    for (int k = 0; k < 24; ++k) {
        // Channel k's flag is bit k%4 of byte 1 + k/4, so only the low four bits of bytes 1 to 6
        // count. For k = 5 this is bit 1 of byte 2, and the motion number is at byte 12. The set
        // sorts the numbers and removes duplicates.
        const bool flagged = (byteAt(Packet, 1 + k / 4) >> (k % 4)) & 1;
        if (flagged && byteAt(Packet, 7 + k) != 255) entries.insert(byteAt(Packet, 7 + k));
    }
    return QList<int>(entries.begin(), entries.end());
}

void HandlePlayEndPacket(const QByteArray& Packet)
{
    // Each distinct motion gets one status message, in ascending order.
    for (int n : PlayEndEntries(Packet)) {
        if (hooks().showStatus)
            hooks().showStatus(QLatin1Char('[') + QString::number(n) + QLatin1Char(']')
                               + QStringLiteral("再生終了"));
    }
}

} // namespace cmd
