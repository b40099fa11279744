// The window-message records as the socket server takes them. The input is
// a series of arrivals, each a length byte (1 + its value modulo 32 bytes
// follow) and its bytes, fed to one client's record assembler the way the
// server reads its socket. Every whole record reads as the bytes it came
// in, and its handler asks the main window only for what it may.
#include "FuzzSupport.h"

#include "main/WindowMessages.h"

#include <algorithm>

namespace fuzz {

int WindowMessages(const uint8_t* data, size_t size)
{
    bool answer = false;
    wm::WindowMessageContext ctx;
    ctx.playMotion = [&](uint8_t slot) {
        check(slot < wm::SlotCount, "only a board slot is played");
        return answer = !answer;
    };
    ctx.sendLowSpeedSerial = [&](QByteArray& packet) {
        check(packet.size() == 7 && uint8_t(packet[0]) == 0x80, "the low-speed packet is 7 bytes from 0x80");
        return answer = !answer;
    };
    ctx.commPortCount = [] { return wm::DefaultCommPortCount; };
    ctx.selectPort = [](int index) {
        check(index >= 0 && index < wm::DefaultCommPortCount, "only a listed port is chosen");
    };
    ctx.showStatus = [](const QString& text) {
        check(text == wm::PlayStatusText || text == wm::LowSpeedStatusText, "the status says what was sent");
    };

    wm::RecordAssembler records;
    QByteArray arrived;
    qsizetype whole = 0;
    size_t i = 0;
    while (i < size) {
        const size_t n = std::min<size_t>(1 + data[i] % 32, size - i - 1);
        QByteArrayView chunk(reinterpret_cast<const char*>(data + i + 1), qsizetype(n));
        i += 1 + n;
        while (!chunk.isEmpty()) {
            const qsizetype take = std::min(chunk.size(), records.missing());
            check(take > 0 && records.missing() <= wm::RecordSize, "a record in progress needs 1..12 bytes");
            const std::optional<wm::WindowMessageRecord> r = records.add(chunk);
            arrived += chunk.first(take);
            chunk = chunk.sliced(take);
            if (!r) continue;
            check(arrived.size() == (whole + 1) * wm::RecordSize, "a record is whole after 12 bytes");
            check(wm::encodeRecord(r->msg, r->wparam, r->lparam) == arrived.mid(whole * wm::RecordSize),
                  "a record reads as the bytes it came in");
            ++whole;
            wm::dispatchWindowMessage(ctx, r->msg, r->wparam, r->lparam);
        }
    }
    check(whole == arrived.size() / wm::RecordSize, "every 12 bytes make a record");
    return 0;
}

} // namespace fuzz
