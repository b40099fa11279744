#pragma once
// The status-line text of a failed board exchange, written alike by every
// part that talks to the board: the board flows of the main window
// (main/BoardFlows.h), the slot table, the pose editor and the board
// settings dialogs. It sits this low so that the slot table can use it.

#include <QString>

namespace flowtext {
inline const QString CommFailed = QStringLiteral("通信失敗");
} // namespace flowtext
