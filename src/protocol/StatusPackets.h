#pragma once
// Status packets the board sends unasked: transmitter inputs (header 0xFD,
// 9 bytes), analog inputs (0xFE, 10 bytes) and the end-of-playback report
// (0xFF, 32 bytes). The main window keeps the received bytes in its
// RecvBuffer; its OnReceive handler calls ReceiveStatusBytes, which cuts at
// most one packet per event and hands it to its handler. The handlers write
// into the dialogs through cmd::hooks().

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class TCommX;

namespace cmd {

inline constexpr uint8_t PropoHeader = 0xFD;
inline constexpr uint8_t AdHeader = 0xFE;
inline constexpr uint8_t PlayEndHeader = 0xFF;
// Indexed by 0xFF minus the header.
inline constexpr int PacketLengths[3] = {32, 10, 9};
// Most bytes read per receive event.
inline constexpr int MaxReceiveChunk = 256;
// RecvBuffer never grows beyond this: when packets arrive faster than they
// are handled, the oldest bytes go and the cutter finds the next header.
inline constexpr int MaxRecvBuffer = 4096;

// First byte × 128 + second byte.
int Decode7Bit(const QByteArray& Pair);
int Decode7Bit(uint8_t high, uint8_t low);

// Appends Arrived to RecvBuffer (bounded by MaxRecvBuffer, oldest bytes
// dropped), drops everything before the first header (all of it when there
// is none) and cuts out the first packet when it is complete. Afterwards
// RecvBuffer is empty or begins with a header.
std::optional<QByteArray> CutStatusPacket(QByteArray& RecvBuffer, const QByteArray& Arrived);

// Hands one whole packet to the handler of its header.
void DispatchStatusPacket(const QByteArray& Packet);

void HandlePropoPacket(const QByteArray& Packet);
void HandleAdPacket(const QByteArray& Packet);
void HandlePlayEndPacket(const QByteArray& Packet);

// The sorted, distinct motion numbers an end-of-playback packet reports
// (255 left out), in the order they are shown.
QList<int> PlayEndEntries(const QByteArray& Packet);

// The body of TVelmora3.CommX1Receive: reads min(ReceiveSize, 256) bytes
// from Port (nothing happens when the read gives 0 or less, for instance
// while a command reads), collects them in RecvBuffer and handles at most
// one packet.
void ReceiveStatusBytes(TCommX& Port, int ReceiveSize, QByteArray& RecvBuffer);

// Fixed-point texts of the analog packet: "00.00V" and "0.00V".
QString FormatVolts(double volts, int minIntDigits);

} // namespace cmd
