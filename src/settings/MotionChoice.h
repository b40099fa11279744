#pragma once
// The slot lists of the board settings dialogs (the options dialog's start,
// power-on and low-voltage lists, the analog dialog's trigger motions).

#include <QStringList>

class TTableDlg;

// "OFF" followed by one entry per board slot 0..84 (entry k is slot k - 1):
// the slot table's entry for that slot as its motion and scenario lists give
// it, the row's No, a blank, its Name, a blank and its Date. Taken row by
// row, so a name with commas or quotes is still one entry and never moves a
// slot to another entry. Without a table: "OFF" and the slot labels alone.
QStringList MotionChoiceItems(const TTableDlg* table);

// Rows a slot list shows when dropped (the forms' default count): it opens
// below its box and scrolls, instead of covering the screen.
inline constexpr int MotionChoiceRows = 8;
