// System word commands and the board switches.
#include "protocol/SystemWord.h"

#include "protocol/Cmd.h"
#include "protocol/MotionCommands.h"

#include <optional>
#include <type_traits>

namespace cmd {

namespace {

enum class Change { Set, Clear, Toggle };

// Toggle falls to the default branch and flips the bit by XOR. For example, with word 0x0003 and
// bit 0x0002, Set gives 0x0003, Clear gives 0x0001 and Toggle gives 0x0001.
uint16_t applyChange(uint16_t word, uint16_t bit, Change change)
{
    switch (change) {
    case Change::Set: return word | bit;
    case Change::Clear: return word & ~bit;
    default: return word ^ bit;
    }
}

// The change a mode byte selects: modes 0, 1 (and 2 when toggling is
// allowed) in the order given.
template <class Mode> std::optional<Change> changeFor(Mode m, Change mode0, Change mode1, bool toggles)
{
    static_assert(std::is_enum_v<Mode>);
    // The mode is compared as its underlying byte, so a value that was cast in from outside the
    // enumeration ends up in nullopt.
    const auto mode = std::underlying_type_t<Mode>(m);
    if (mode == 0) return mode0;
    if (mode == 1) return mode1;
    if (mode == 2 && toggles) return Change::Toggle;
    return std::nullopt;
}

// An empty change returns false before any exchange. A failed read returns false without writing,
// and the word goes back to the same copy it was read from.
bool switchBit(uint16_t bit, bool stored, std::optional<Change> change)
{
    if (!change) return false;
    uint16_t word = 0;
    if (!ReadSystemWord(stored, word)) return false;
    return WriteSystemWord(true, stored, applyChange(word, bit, *change));
}

void panel1(const QString& text)
{
    if (hooks().setStatusPanel1) hooks().setStatusPanel1(text);
}

} // namespace

bool ReadSystemWord(bool StoredFlag, uint16_t& Word)
{
    QByteArray r(1, char(0xF1));
    r.append(char(SelectorByte(false, StoredFlag)));
    // The word is taken from the first two bytes of r after RunRead, so Word is only assigned when
    // the read succeeds.
    if (!RunRead(r, 2)) return false;
    Word = uint16_t(WordAt(r, 0));
    return true;
}

bool WriteSystemWord(bool WriteFlag, bool StoredFlag, uint16_t Word)
{
    QByteArray r(1, char(0xF2));
    r.append(char(SelectorByte(WriteFlag, StoredFlag)));
    AppendWord(r, Word);
    return RunWrite(r);
}

QByteArray FreeServosLine(const QByteArray& Line)
{
    QByteArray freed = Line;
    // The bound makes sure both bytes of the word at 1 + 2 * ch exist: a 49-byte line allows ch up
    // to 23. Byte 0 is never touched, and a zero word stays as it is.
    for (int ch = 0; ch < ChannelCount && 2 + 2 * ch < freed.size(); ++ch) {
        const int pos = 1 + 2 * ch;
        const int w = WordAt(freed, pos);
        if ((w >= 1 && w <= 0x7FFF) || (w >= cwFree && w <= 0x8106)) {
            freed[pos] = char(HighByte(cwFree));
            freed[pos + 1] = char(LowByte(cwFree));
        }
    }
    return freed;
}

bool SetSleep(SleepMode Mode)
{
    const auto change = changeFor(Mode, Change::Set, Change::Clear, true);
    if (!change) return false;
    uint16_t word = 0;
    if (!ReadSystemWord(false, word)) return false;
    word = applyChange(word, swSleep, *change);
    // When the bit ends up clear, this is a wake-up: only the word is written back, two exchanges
    // in all.
    if (!(word & swSleep)) {
        if (!WriteSystemWord(true, false, word)) return false;
        panel1(AwakeText);
        return true;
    }
    QByteArray line;
    if (!ReadMotionLine(false, 0, 0, line)) return false;
    line.chop(1);
    line[0] = 1;
    // The live line is copied before freeing, so the pose that was read is restored after the
    // sleep bit is written. A failure at any step leaves the earlier writes in place.
    const QByteArray kept = line;
    if (!WriteMotionLine(true, false, 0, 0, FreeServosLine(line))) return false;
    if (!WriteSystemWord(true, false, word)) return false;
    if (!WriteMotionLine(true, false, 0, 0, kept)) return false;
    panel1(SleepText);
    return true;
}

bool SetPause(PauseMode Mode)
{
    return switchBit(swPause, false, changeFor(Mode, Change::Set, Change::Clear, true));
}

bool SetAdStream(AdStreamMode Mode)
{
    return switchBit(swAdStream, false, changeFor(Mode, Change::Set, Change::Clear, true));
}

bool SetPropoStream(PropoStreamMode Mode)
{
    // The polarity is reversed here: mode 0 clears the bit.
    return switchBit(swPropoStream, false, changeFor(Mode, Change::Clear, Change::Set, true));
}

bool SetZvmMode(ZvmMode Mode)
{
    // This works on the stored copy, and mode 2 is refused because toggling is not allowed.
    return switchBit(swZvmMode, true, changeFor(Mode, Change::Set, Change::Clear, false));
}

bool SetSystemBit20(Bit20Mode Mode)
{
    return switchBit(swBit20, false, changeFor(Mode, Change::Set, Change::Clear, false));
}

} // namespace cmd
