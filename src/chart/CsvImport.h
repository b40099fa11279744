#pragma once
// The CSV position table: a pose sequence, one row per pose. Line 0 holds
// "NO", the data name, "SPEED" and 24 channel headings; row i holds its own
// number i, the item name, a speed exponent and the 24 channel values. It is
// only imported: the open command recognises it and ImportCsvTable turns it
// into a chain of pose items joined by main links.

#include "chart/ChartDocument.h"

#include <QByteArray>
#include <QStringList>

// The file's lines (CP932 text; CR, LF or CR LF end a line). A line break at
// the very end ends the last line; it does not open an empty one.
QStringList CsvTextLines(const QByteArray& bytes);

// At least two lines; line 0 splits into exactly 27 fields with "NO" first
// and "SPEED" third; every later line i starts with the number i.
bool IsCsvPositionTable(const QStringList& lines);

// The word of a channel value: -180..180 a position around the centre,
// 221..226 the free, preset, low and high codes, an empty or non-numeric
// field low (as 225), anything else 0.
TChannelWord CsvChannelWord(const QString& field);
// The speed of an exponent field: 1 << (e & 31), its low 8 bits (a field
// that is not a number reads as 1).
uint8_t CsvSpeed(const QString& field);

// Appends the table's rows as selected pose items joined by selected main
// links, placed in columns down the canvas. Into an empty chart also sets the
// data name (field 1 of line 0), the control word 65535 and the start item.
// The chart becomes a motion chart. The caller tells the views
// (TChartDocument::Changed).
void ImportCsvTable(TChartDocument& doc, const QStringList& lines);
// The same from a file; false (after the error box) when it cannot be read.
bool ImportCsvTable(TChartDocument& doc, const QString& FileName);
