/*
 * Reads and writes chart files and drives the open, save and drop commands. A chart file is an INI
 * file with a GraphicalEdit header section and numbered Item<k> and Link<k> sections. A save runs
 * ConfirmSaveName, PrepareSaveFile, the section writers and FinishSaveFile. An open reads the
 * bytes once, loads them into an IniFile, picks a kind with DetectFileKind, and then either
 * imports a CSV position table or runs LoadChartFile, which appends to the document instead of
 * replacing it. The item and link section codecs take a position origin and a first index, so the
 * item file routines can share them.
 */
#include "chart/ChartFile.h"

#include "chart/ChannelWords.h"
#include "chart/CsvImport.h"
#include "chart/MessageDialog.h"
#include "platform/DialogSeam.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Numbers.h"

#include <QFileInfo>
#include <algorithm>

namespace {

const QString kHeader = QStringLiteral("GraphicalEdit");
const QString kItem = QStringLiteral("Item");
const QString kLink = QStringLiteral("Link");

// The clamp is done in 64 bits before narrowing, so a file value beyond the int32 range cannot
// wrap. For example, a Width of 99999 becomes 16384.
int32_t clampTo(int64_t v, int64_t lo, int64_t hi)
{
    return int32_t(std::clamp(v, lo, hi));
}

} // namespace

// ---- dialogs and file names --------------------------------------------------

QString ChartFileFilter()
{
    // The any-case QVD entry comes first; ForceQvdExtension treats filter index 1 as this entry.
    return plat::anyCaseFilter(QStringLiteral("QVDファイル"), QStringLiteral("QVD")) +
           QStringLiteral(";;全てのファイルを表示する (*)");
}

QString OpenDialogCaption() { return QStringLiteral("開く"); }
QString SaveDialogCaption() { return QStringLiteral("名前を付けて保存"); }

// Control characters, including NUL, tab, CR and LF, and also DEL become spaces, so a name stays
// within the one line of its INI key.
QString FileSafeName(const QString& name)
{
    QString s = name;
    for (QChar& c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
    return s;
}

// Only '/' is treated as a separator. "dir/a.txt" becomes "dir/a.QVD", "dir/.hidden" becomes
// "dir/.hidden.QVD", and "a.b/c" becomes "a.b/c.QVD" because its dot lies before the slash. Any
// other filter index leaves the name unchanged.
QString ForceQvdExtension(const QString& fileName, int FilterIndex)
{
    if (FilterIndex != 1) return fileName;
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot that starts the file's own name (".hidden") is not an extension.
    const bool hasExt = dot > slash + 1;
    return (hasExt ? fileName.left(dot) : fileName) + QStringLiteral(".QVD");
}

// Returns nullopt only when the user cancels the overwrite question. When "a.txt" is confirmed
// with filter 1, the file becomes "a.QVD", and the user is asked first if that file exists.
std::optional<QString> ConfirmSaveName(const QString& confirmed, int FilterIndex)
{
    QString name = ForceQvdExtension(confirmed, FilterIndex);
    // "a.qvd" and "a.QVD" name one file where chart files come from: an
    // existing file the dialog confirmed keeps its name, rather than a second
    // file being made beside it.
    if (name != confirmed && name.compare(confirmed, Qt::CaseInsensitive) == 0 && QFileInfo::exists(confirmed))
        name = confirmed;
    // The save dialog asked about the name it confirmed; a name changed after
    // it would otherwise overwrite a file without a question.
    if (name != confirmed && QFileInfo::exists(name)) {
        const QString text = QStringLiteral("%1 は既に存在します。上書きしてもよろしいですか？")
                                 .arg(QFileInfo(name).fileName());
        if (MsgBox(mkQuestion, mbsOkCancel, 0, 0, text) != plat::mb::IdOk) return std::nullopt;
    }
    return name;
}

QString CannotSaveHereText(const QString& fileName)
{
    QString text = QStringLiteral("指定の場所には保存できません");
    // The extra explanation is shown only when the platform layer kept this file unreadable at
    // startup.
    const QString reason = plat::keptReason(fileName);
    if (!reason.isEmpty())
        text += QStringLiteral("\nここは起動時に読み込めなかった設定ファイルで、書き換えずにそのまま残しています。\n") + reason;
    return text;
}

bool PrepareSaveFile(plat::IniFile& ini, const QString& fileName)
{
    // Read only, for what cannot be read (which the save would replace
    // without having seen it); the place itself is checked without writing
    // into it.
    ini.setPath(fileName);
    ini.load();
    if (!ini.canSave()) {
        MsgBox(mkError, mbsOk, 0, 0, CannotSaveHereText(fileName));
        return false;
    }
    // Clearing drops the loaded keys, so the saved file holds only the sections the caller writes
    // now. Sections from an older, longer chart do not survive.
    ini.clear();
    return true;
}

bool FinishSaveFile(const plat::IniFile& ini)
{
    if (ini.save()) return true;
    MsgBox(mkError, mbsOk, 0, 0, QStringLiteral("ファイル %1 を作成できません").arg(ini.path()));
    return false;
}

// On failure the message has already been shown, and the empty optional tells the caller to stop.
std::optional<QByteArray> ReadFileToOpen(const QString& fileName)
{
    auto bytes = plat::readWholeFile(fileName);
    if (!bytes) MsgBox(mkError, mbsOk, 0, 0, QStringLiteral("ファイル %1 は開けません").arg(fileName));
    return bytes;
}

// ---- value codecs ------------------------------------------------------------

QString PrmToText(const TChartItem& item)
{
    QString text = QString::number(item.Speed);
    for (TChannelWord w : item.Prm) text += QLatin1Char(',') + QString::number(w);
    return text;
}

// Missing or unparsable fields fall back to speed 1 and word 0. Values are truncated to their byte
// or word, so a speed of 300 becomes 44 and a word of -1 becomes 65535.
void TextToPrm(TChartItem& item, const QString& text)
{
    const QStringList f = CommaTextSplit(text);
    auto field = [&](qsizetype i, int32_t def) {
        return i < f.size() ? plat::strToIntDef(f[i], def) : def;
    };
    item.Speed = uint8_t(field(0, 1));
    for (int j = 0; j < ChannelCount; ++j) item.Prm[size_t(j)] = TChannelWord(field(j + 1, 0));
}

// Points are written as a flat list of x, y pairs relative to the origin, computed in 64 bits so
// the subtraction cannot overflow.
QString PointsToText(const TChartLink& link, int32_t OriginX, int32_t OriginY)
{
    QString text;
    for (const QPoint& p : link.Points) {
        if (!text.isEmpty()) text += QLatin1Char(',');
        text += QString::number(int64_t(p.x()) - OriginX) + QLatin1Char(',') +
                QString::number(int64_t(p.y()) - OriginY);
    }
    return text;
}

void TextToPoints(TChartLink& link, int32_t OriginX, int32_t OriginY, const QString& text,
                  QSize canvas)
{
    link.Points.clear();
    const QStringList f = CommaTextSplit(text);
    std::vector<QPoint> points;
    points.reserve(size_t(f.size() / 2));
    for (qsizetype j = 0; j + 1 < f.size(); j += 2) {
        const auto x = plat::parseInt(f[j]), y = plat::parseInt(f[j + 1]);
        if (!x || !y) return;  // not a number: the link keeps no bend points
        points.emplace_back(clampTo(int64_t(*x) + OriginX, 0, std::max(0, canvas.width())),
                            clampTo(int64_t(*y) + OriginY, 0, std::max(0, canvas.height())));
    }
    link.Points = std::move(points);
}

// ---- sections shared with the item file --------------------------------------

int32_t SectionCount(const plat::IniFile& ini, const QString& prefix, int32_t declared)
{
    if (declared < 1) return 0;
    int32_t count = 0;
    for (const QString& name : ini.sections()) {
        if (!name.startsWith(prefix, Qt::CaseInsensitive)) continue;
        const auto k = plat::parseInt(name.mid(prefix.size()));
        if (k && *k >= 0 && *k < declared && QString::number(*k) == name.mid(prefix.size()))
            count = std::max(count, *k + 1);
    }
    return count;
}

// Items arrive selected. Sizes are clamped to 0..16384 and positions to ±16384; Color is not
// clamped, and Type keeps only its low byte.
void ReadItemSection(const plat::IniFile& ini, const QString& section,
                     const QString& defaultName, TChartItem& item)
{
    item.Selected = true;
    item.Name = ini.readString(section, "Name", defaultName);
    item.Width = clampTo(ini.readInteger(section, "Width", 50), 0, MaxCanvasSize);
    item.Height = clampTo(ini.readInteger(section, "Height", 30), 0, MaxCanvasSize);
    item.Left = clampTo(ini.readInteger(section, "Left", 0), -MaxCanvasSize, MaxCanvasSize);
    item.Top = clampTo(ini.readInteger(section, "Top", 0), -MaxCanvasSize, MaxCanvasSize);
    item.Color = ini.readInteger(section, "Color", 0xFFFFFF);
    item.Type = TItemType(ini.readInteger(section, "Type", 0));
    TextToPrm(item, ini.readString(section, "Prm", QString()));
}

// The position is written relative to origin; the chart file passes (0, 0).
void WriteItemSection(plat::IniFile& ini, const QString& section, const TChartItem& item,
                      QPoint origin)
{
    ini.writeString(section, "Name", FileSafeName(item.Name));
    ini.writeInteger(section, "Width", item.Width);
    ini.writeInteger(section, "Height", item.Height);
    ini.writeInteger(section, "Left", int64_t(item.Left) - origin.x());
    ini.writeInteger(section, "Top", int64_t(item.Top) - origin.y());
    ini.writeInteger(section, "Color", item.Color);
    ini.writeInteger(section, "Type", item.Type);
    ini.writeString(section, "Prm", PrmToText(item));
}

// With count 3 and first 10, file end 2 becomes item 12, while 3 or -1 becomes -1 (unconnected).
int32_t FileLinkEnd(int32_t end, int32_t count, int32_t first)
{
    return end >= 0 && end < count ? first + end : -1;
}

void WriteLinkSection(plat::IniFile& ini, const QString& section, const TChartLink& link,
                      int32_t origin, int32_t final, QPoint pointOrigin)
{
    ini.writeInteger(section, "Main", link.Kind);
    ini.writeInteger(section, "Origin", origin);
    ini.writeInteger(section, "Final", final);
    ini.writeString(section, "Point", PointsToText(link, pointOrigin.x(), pointOrigin.y()));
}

// A link without Origin or Final defaults to -1, so it comes in unconnected and selected.
void ReadLinkSection(const plat::IniFile& ini, const QString& section, int32_t count,
                     int32_t first, QPoint pointOrigin, QSize canvas, TChartLink& link)
{
    link.Selected = true;
    link.Kind = TLinkKind(ini.readInteger(section, "Main", 0));
    link.Origin = FileLinkEnd(ini.readInteger(section, "Origin", -1), count, first);
    link.Final = FileLinkEnd(ini.readInteger(section, "Final", -1), count, first);
    TextToPoints(link, pointOrigin.x(), pointOrigin.y(), ini.readString(section, "Point", QString()),
                 canvas);
}

// ---- chart file ----------------------------------------------------------------

bool SaveChartFile(TChartDocument& doc, const QString& FileName, int FilterIndex)
{
    const auto name = ConfirmSaveName(FileName, FilterIndex);
    if (!name) return false;
    plat::IniFile ini;
    if (!PrepareSaveFile(ini, *name)) return false;

    // A name read from a board slot is padded with NUL characters.
    const qsizetype nul = doc.DataName.indexOf(QChar(0));
    // The document's own DataName is shortened, not just the copy written to the file.
    if (nul >= 0) doc.DataName.truncate(nul);

    const QSize canvas = doc.Hooks.CanvasSize();
    ini.writeInteger(kHeader, "Type", doc.Kind);
    ini.writeInteger(kHeader, "Width", canvas.width());
    ini.writeInteger(kHeader, "Height", canvas.height());
    ini.writeInteger(kHeader, "Items", int64_t(doc.Items.size()));
    ini.writeInteger(kHeader, "Links", int64_t(doc.Links.size()));
    ini.writeInteger(kHeader, "Start", doc.Start);
    ini.writeString(kHeader, "Name", FileSafeName(doc.DataName));
    ini.writeInteger(kHeader, "Ctrl", doc.DataCtrl);
    for (size_t k = 0; k < doc.Items.size(); ++k)
        WriteItemSection(ini, kItem + QString::number(k), doc.Items[k], QPoint(0, 0));
    for (size_t k = 0; k < doc.Links.size(); ++k) {
        const TChartLink& l = doc.Links[k];
        WriteLinkSection(ini, kLink + QString::number(k), l, l.Origin, l.Final, QPoint(0, 0));
    }
    return FinishSaveFile(ini);
}

// Items and links are appended to whatever the chart holds. Name, Ctrl and Start are taken from
// the file only when the chart was empty, while Kind is always overwritten; a missing Type gives
// 255.
void LoadChartFile(TChartDocument& doc, const plat::IniFile& ini)
{
    const bool empty = doc.Items.empty();
    if (empty) {
        doc.SetDataName(ini.readString(kHeader, "Name", DefaultDataName));
        // Masking keeps the control word in 16 bits, so a stored -1 becomes 65535.
        doc.DataCtrl = ini.readInteger(kHeader, "Ctrl", DefaultDataCtrl) & 0xFFFF;
    }
    doc.Kind = TChartKind(ini.readInteger(kHeader, "Type", -1));

    // The canvas grows to the file's size; a window that cannot grow as far
    // does not make it smaller than that, or the next save would lose what
    // lies beyond (bend points are clamped to the canvas).
    const int w = clampTo(ini.readInteger(kHeader, "Width", DefaultCanvasWidth), 0, MaxCanvasSize);
    const int h = clampTo(ini.readInteger(kHeader, "Height", DefaultCanvasHeight), 0, MaxCanvasSize);
    const QSize canvas = doc.Hooks.CanvasSize();
    QSize client = doc.Hooks.ClientSize();
    // With a 640 x 480 canvas and a file of 800 x 600, the client is asked for 804 x 604. If the
    // window grows only to 700 x 604, the canvas is still made 800 x 600.
    if (canvas.width() < w || canvas.height() < h) {
        if (canvas.width() < w) client.setWidth(w + 4);
        if (canvas.height() < h) client.setHeight(h + 4);
        doc.Hooks.SetClientSize(client);
        client = doc.Hooks.ClientSize();
    }
    // A client larger than the file's size makes the canvas fill it: a 1004 x 804 client with a
    // 640 x 480 file gives a 1000 x 800 canvas.
    const QSize newCanvas(std::max(w, client.width() - 4), std::max(h, client.height() - 4));
    doc.Hooks.SetCanvasSize(newCanvas);

    const int32_t n = SectionCount(ini, kItem, ini.readInteger(kHeader, "Items", 0));
    const int32_t m = SectionCount(ini, kLink, ini.readInteger(kHeader, "Links", 0));
    // Start is a file index checked against the number of item sections read, so a start beyond
    // them becomes -1.
    if (empty) doc.Start = FileLinkEnd(ini.readInteger(kHeader, "Start", -1), n, 0);

    // Appending deselects what was there, so only a file that brings items
    // (links) deselects the chart's items (links).
    const int32_t first = n > 0 ? doc.AppendItems(n) : int32_t(doc.Items.size());
    for (int32_t k = 0; k < n; ++k) {
        TChartItem& item = doc.Items[size_t(first + k)];
        ReadItemSection(ini, kItem + QString::number(k), QString(), item);
        // Only itMotion is kept from the file; every other item's type is derived from its 24
        // words.
        if (item.Type != itMotion) item.Type = WordsItemType(item.Prm);
    }
    // A file without links leaves the existing links and their selection untouched.
    if (m < 1) return;
    const int32_t firstLink = doc.AppendLinks(m);
    for (int32_t k = 0; k < m; ++k)
        ReadLinkSection(ini, kLink + QString::number(k), n, first, QPoint(0, 0), newCanvas,
                        doc.Links[size_t(firstLink + k)]);
}

bool LoadChartFile(TChartDocument& doc, const QString& FileName)
{
    const auto bytes = ReadFileToOpen(FileName);
    // The message about the unreadable file has already been shown by ReadFileToOpen.
    if (!bytes) return false;
    plat::IniFile ini(FileName);
    ini.loadFromBytes(*bytes);
    LoadChartFile(doc, ini);
    return true;
}

// A header Type of 0 or 7 wins. Otherwise a CSV position table gives FileKindCsv, and anything
// else returns the header's value (-1 when absent) for the caller to reject.
int DetectFileKind(const plat::IniFile& ini, const QByteArray& bytes)
{
    const int t = ini.readInteger(kHeader, "Type", -1);
    if (t == ckMotion || t == ckScenario) return t;
    return IsCsvPositionTable(CsvTextLines(bytes)) ? FileKindCsv : t;
}

int DetectFileKind(const QString& FileName)
{
    const auto bytes = plat::readWholeFile(FileName);
    // Unlike ReadFileToOpen, an unreadable file gives -1 here without a message.
    if (!bytes) return -1;
    plat::IniFile ini(FileName);
    ini.loadFromBytes(*bytes);
    return DetectFileKind(ini, *bytes);
}

void OpenFile(TChartDocument& doc, const QString& FileName)
{
    // The file is read once: the kind test and the load see the same bytes.
    const auto bytes = ReadFileToOpen(FileName);
    if (!bytes) return;
    plat::IniFile ini(FileName);
    ini.loadFromBytes(*bytes);
    const int k = DetectFileKind(ini, *bytes);
    if (k != ckMotion && k != ckScenario && k != FileKindCsv) {
        MsgBox(mkWarning, mbsOk, 0, 0, QStringLiteral("指定のファイルは使用できません"));
        return;
    }
    // A CSV table counts as a motion chart. The chart is cleared only when it is non-empty and of
    // the other kind; otherwise the file is appended.
    const TChartKind c = k == FileKindCsv ? ckMotion : TChartKind(k);
    if (!doc.Items.empty() && c != doc.Kind) {
        if (MsgBox(mkQuestion, mbsOkCancel, 0, 0,
                   QStringLiteral("現在のデータが消えてしまいますが構いませんか？")) != plat::mb::IdOk)
            return;
        doc.ClearChart();
    }
    if (k == FileKindCsv) ImportCsvTable(doc, CsvTextLines(*bytes));
    else LoadChartFile(doc, ini);
}

void OpenBtnClick(TChartDocument& doc)
{
    // The next canvas mouse event is swallowed, also when the dialog is
    // cancelled.
    doc.Hooks.SetToolMode(-1);
    const QString name = plat::getOpenFileName(doc.Hooks.DialogOwner(), OpenDialogCaption(),
                                               QString(), ChartFileFilter());
    if (name.isEmpty()) return;
    // The batch makes the clear and the load reach the views once. The explicit Changed ensures
    // that one report happens even when the file was rejected or brought nothing.
    TChartDocument::TChangeBatch batch(doc);
    OpenFile(doc, name);
    doc.Changed();
}

void SaveBtnClick(TChartDocument& doc)
{
    // The filter index is passed in as 1; its value after the dialog decides in SaveChartFile
    // whether the .QVD extension is forced.
    int filter = 1;
    const QString name = plat::getSaveFileName(doc.Hooks.DialogOwner(), SaveDialogCaption(),
                                               QString(), ChartFileFilter(), &filter);
    if (name.isEmpty()) return;
    SaveChartFile(doc, name, filter);
}

void WMDropFiles(TChartDocument& doc, const QStringList& paths)
{
    if (paths.isEmpty()) return;
    TChartDocument::TChangeBatch batch(doc);
    // Only the first dropped path is opened; the rest are ignored.
    OpenFile(doc, paths.front());
    doc.Changed();
}
