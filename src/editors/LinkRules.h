#pragma once
// Link rules: one text per channel that tells how the pose editor's
// link-move buttons change that channel's word ("MOV(10)", "PRM(-200)",
// "SET(2)", "TTL(H)", "FREE", "SPD(+3)", "STR(5)", "TCH"). A link set holds
// 24 of them, channel 1 first. The rule text is split by SplitCommand (the
// one the conversion commands use): an upper-case keyword and an argument,
// both without blanks.
//
// Everything here is pure but CheckLinkList, which shows its message box.

#include "chart/ChannelWords.h"
#include "editors/PoseChannels.h"

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace links {

// The fixed last entry of the pose editor's link list, which opens the
// channel table in link mode; never the name of a stored set.
inline const QString LinkSetupEntry = QStringLiteral("組み合わせの設定");

// True when the rule text is one the validator accepts: empty (or blanks),
// or MOV/PRM with an integer -32767..32767, SET with 1..3, TTL with exactly
// H, L, 0 or 1, FREE or TCH without an argument, SPD/STR with an integer
// -127..127 other than the text "0" ("+0" passes).
bool ValidLinkRule(const QString& rule);

// The first row 1..24 whose rule is not valid, or 0 when all are valid.
// Entries missing from a shorter list count as empty rules.
int FirstBadLinkRow(const QStringList& rules);

// The validator's message for a bad row: "の入力に間違いがありますCH" + row.
QString BadLinkRowMessage(int row);
// The caption of that message box.
inline const QString BadLinkRowCaption = QStringLiteral("エラー");

// Validates the 24 rules; at the first bad row shows the error box (a plain
// message box with OK, owned by owner) and returns false. Later rows are not
// looked at.
bool CheckLinkList(const QStringList& rules, QWidget* owner = nullptr);

// The channel's new word when the rule is applied to its present word in
// direction (-1 backwards, +1 forwards) on a channel whose position bar has
// range (SerialServoRange: a serial servo; PwmServoRange: a PWM servo). The
// arithmetic is done in 64 bits and clamped, so the result is always a word
// 0..0xFFFF:
//   PRM(n)  a servo position becomes 16384 + n, clamped to range
//   MOV(n)  a servo position becomes word + n * direction, clamped to range
//   SET(n)  on a PWM channel 0x8002 + n for n 1..3 (other n: the word)
//   TTL(a)  0x8001 for H or 1, 0x8000 for L or 0, else the word
//   FREE    0x8002
//   SPD(n)  on a serial channel: "+n"/"-n" steps a speed word 0x8007..0x8086
//           by n * direction (another word stays), a plain n gives
//           0x8007 + |n|; the result clamped to 0x8007..0x8086
//   STR(n)  as SPD with 0x8087..0x8106
//   TCH, an empty rule, an unknown keyword or a rule that does not fit the
//   channel: the word.
// nullopt when the rule needs a number and its argument is no integer (a
// set that never passed the validator): the caller abandons the whole move.
std::optional<TChannelWord> ApplyLinkCommand(const QString& rule, TChannelWord word, pose::TServoRange range,
                                             int direction);

} // namespace links
