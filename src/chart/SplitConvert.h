#pragma once
// Bulk edits of selected items: the split, which inserts interpolated poses
// between two selected items (and divides the speed when a selected link
// joins them), and the conversion, which applies 24 per-channel commands
// such as "CopyTo(3)" or "Reverse" to every selected item but branch items.
// The caller tells the views when it is done (TChartDocument::Changed).

#include "chart/ChartDocument.h"
#include "chart/Compiler.h"

#include <QString>
#include <QStringList>

// Splits a command text into its keyword and argument: S is upper-cased
// (letters a..z only); the keyword is S before its first "(" without
// blanks, the argument everything after that "(" without blanks and
// parentheses (also after a closing one). S returns the keyword. Checks
// nothing and never fails: "mov( -10 )" gives MOV and -10, "MOV(1)2" MOV and
// 12, "( 5 )" an empty keyword and 5. Shared by the link rules.
void SplitCommand(QString& S, QString& Arg);

// The split inserts at most this many items; a larger count does nothing.
constexpr int MaxSplitCount = 1000;

// The split of the two selected items of a motion chart: asks for the number
// of items to insert (text input box "分割") and places them on the line
// between the two, with interpolated channel words. When exactly one selected
// link joins the two, it is replaced by a chain through the new items and the
// speed of the item it leaves is divided over the steps.
void SplitBetween(TChartDocument& doc);

// Applies the 24 conversion command texts (channel 1 first; missing entries
// count as empty) to every selected item whose type is not itBranch.
void ConvertSelected(TChartDocument& doc, const QStringList& commandTexts);
// The same with the texts that the hooks give (the channel table dialog).
void ConvertSelected(TChartDocument& doc, const CompilerHooks& hooks);

// The mixing-word case of "Reverse": base + (operand XOR 0x40), which flips
// the sign bit of the mixing gain.
TChannelWord ToggleReverseBit(TChannelWord word);
