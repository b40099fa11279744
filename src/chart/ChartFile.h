#pragma once
// The chart file (".QVD"): INI text with a header section "GraphicalEdit",
// one section "Item" + k per item and "Link" + k per link. Here are its
// writer and reader, the text codecs of an item's words and a link's bend
// points (the item file uses them too), the kind test that also recognises a
// CSV position table, and the open, save and drop commands.
//
// Everything works on a TChartDocument and reaches the window only through
// its hooks (canvas and client size, change notice, tool mode, canvas
// caption) and through the dialog seam (file dialogs, MsgBox).

#include "chart/ChartDocument.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

namespace plat {
class IniFile;
}

// DetectFileKind's result for a CSV position table.
constexpr int FileKindCsv = 100;

// The filter of the open and save dialogs: the chart file filter (any letter
// case of ".QVD") first, then every file. FilterIndex 1 and 2 below name them.
QString ChartFileFilter();
// Names shown on the file dialogs.
QString OpenDialogCaption();
QString SaveDialogCaption();

// The item's Speed and 24 words as "100,0,0,...": unsigned decimals joined
// by commas, no blanks.
QString PrmToText(const TChartItem& item);
// Speed and words from a Prm text: field 0 gives Speed (1 when not a number),
// fields 1..24 the words (0 when not a number), each its low 8 or 16 bits.
void TextToPrm(TChartItem& item, const QString& text);
// The bend points relative to an origin as "x,y,x,y"; empty without points.
QString PointsToText(const TChartLink& link, int32_t OriginX, int32_t OriginY);
// Replaces the bend points from a Point text plus the origin, each clamped
// to 0..width and 0..height of the canvas. A text holding a value that is
// not a number leaves the link without bend points.
void TextToPoints(TChartLink& link, int32_t OriginX, int32_t OriginY, const QString& text,
                  QSize canvas);

// Text written into a file as a name: control characters become blanks.
QString FileSafeName(const QString& name);

// The name a save with the given filter writes: with the chart file filter
// (1) the extension becomes ".QVD" ("a", "a.txt", "a.qvd" -> "a.QVD"); with
// another filter the name stays as typed.
QString ForceQvdExtension(const QString& fileName, int FilterIndex);
// ForceQvdExtension, except that an existing file whose name differs from
// the new one only in the letter case of ".qvd" keeps its name; when the
// confirmed name was changed and the new name exists already, asks before
// overwriting it (the dialog asked about the confirmed name only). nullopt
// when the user declines.
std::optional<QString> ConfirmSaveName(const QString& confirmed, int FilterIndex);
// Points ini (left empty) at fileName after checking that the place takes
// the file: a file there must be readable, and the write must get as far as
// writing (IniFile::canSave). Nothing is written, so a save that fails
// afterwards leaves a file that was there byte for byte as it was and no
// file where there was none. On refusal shows CannotSaveHereText and
// returns false.
bool PrepareSaveFile(plat::IniFile& ini, const QString& fileName);
// "指定の場所には保存できません"; for a settings file kept as it is since it
// could not be read (plat::KeptFile) also a line that says so, and why.
QString CannotSaveHereText(const QString& fileName);
// Writes the INI file; on failure shows "ファイル %s を作成できません".
bool FinishSaveFile(const plat::IniFile& ini);
// Reads a whole file to open it; on failure shows "ファイル %s は開けません".
std::optional<QByteArray> ReadFileToOpen(const QString& fileName);

// Writes the chart file. FilterIndex is the save dialog's filter (1: the
// chart file filter, which forces the ".QVD" extension). True when written.
bool SaveChartFile(TChartDocument& doc, const QString& FileName, int FilterIndex = 1);

// Appends a chart file's items and links to the chart (selected); into an
// empty chart also its name, control word and start item. Counts beyond the
// sections the file holds, sizes and positions beyond the canvas limit and
// indices that name no item of the file are mended on the way in.
void LoadChartFile(TChartDocument& doc, const plat::IniFile& ini);
// The same from a file; false (after the error box) when it cannot be read.
bool LoadChartFile(TChartDocument& doc, const QString& FileName);

// 0 or 7 for a chart file, FileKindCsv for a CSV position table, else the
// header's Type (-1 when missing).
int DetectFileKind(const plat::IniFile& ini, const QByteArray& bytes);
int DetectFileKind(const QString& FileName);

// The open command: refuses what is neither chart file nor CSV table, asks
// before a chart of the other kind replaces a non-empty chart, then loads or
// imports. The file is read once.
void OpenFile(TChartDocument& doc, const QString& FileName);

// The open tool button: ToolMode := -1, the open dialog, OpenFile and one
// change notice (the redraw).
void OpenBtnClick(TChartDocument& doc);
// The save tool button: the save dialog, then SaveChartFile.
void SaveBtnClick(TChartDocument& doc);
// Files dropped on the main window: opens the first, then one change notice.
void WMDropFiles(TChartDocument& doc, const QStringList& paths);

// Shared by the chart and item file readers: the number of "<prefix>k"
// sections to read for a declared count, at most one past the last such
// section the file holds (0 for a count below 1).
int32_t SectionCount(const plat::IniFile& ini, const QString& prefix, int32_t declared);
// A stored item's fields (Name, Width, Height, Left, Top, Color, Type, Prm)
// with the file's defaults; sizes and positions limited to sane bounds.
// Selected is set: everything a file brings in arrives selected.
void ReadItemSection(const plat::IniFile& ini, const QString& section,
                     const QString& defaultName, TChartItem& item);
void WriteItemSection(plat::IniFile& ini, const QString& section, const TChartItem& item,
                      QPoint origin);
// A link end of a file naming one of its `count` items, moved by `first`;
// -1 for anything else.
int32_t FileLinkEnd(int32_t end, int32_t count, int32_t first);
// A link's keys Main, Origin, Final and Point (bend points relative to
// pointOrigin). Reading selects the link, moves its ends by `first` (ends
// that name none of the file's `count` items become -1) and clamps its bend
// points to the canvas.
void WriteLinkSection(plat::IniFile& ini, const QString& section, const TChartLink& link,
                      int32_t origin, int32_t final, QPoint pointOrigin);
void ReadLinkSection(const plat::IniFile& ini, const QString& section, int32_t count,
                     int32_t first, QPoint pointOrigin, QSize canvas, TChartLink& link);
