/*
 * Turns a CP932 position table into pose items. CsvTextLines splits the bytes into lines, and
 * IsCsvPositionTable checks the shape the open command relies on. ImportCsvTable converts each
 * data row with CsvSpeed and CsvChannelWord, places the items with a column layout and joins them
 * with AppendChain.
 */
#include "chart/CsvImport.h"

#include "chart/ChannelWords.h"
#include "chart/ChartFile.h"
#include "chart/MessageDialog.h"
#include "platform/Cp932.h"
#include "platform/Numbers.h"

QStringList CsvTextLines(const QByteArray& bytes)
{
    const QString text = plat::fromCp932(bytes);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        lines << text.mid(start, i - start);
        // CR LF counts as one break, so "a\r\nb\n" gives "a" and "b", while "a\n\nb" keeps an
        // empty middle line.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines << text.mid(start);
    return lines;
}

bool IsCsvPositionTable(const QStringList& lines)
{
    if (lines.size() < 2) return false;
    const QStringList head = CommaTextSplit(lines[0]);
    if (head.size() != 27 || head[0] != QLatin1String("NO") || head[2] != QLatin1String("SPEED"))
        return false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList f = CommaTextSplit(lines[i]);
        // Row numbers must run 1, 2, 3 in line order; a missing or skipped number rejects the
        // table.
        if (f.isEmpty() || plat::parseInt(f[0]) != std::optional<int32_t>(int32_t(i))) return false;
    }
    return true;
}

TChannelWord CsvChannelWord(const QString& field)
{
    const int32_t v = plat::strToIntDef(field, 225);
    // -90 gives cwPosCenter - 90; 300 matches no code and gives 0.
    if (v >= -180 && v <= 180) return TChannelWord(cwPosCenter + v);
    switch (v) {
    case 221: return cwFree;
    case 222: return cwSet1;
    case 223: return cwSet2;
    case 224: return cwSet3;
    case 225: return cwLow;
    case 226: return cwHigh;
    default: return 0;
    }
}

uint8_t CsvSpeed(const QString& field)
{
    const uint32_t e = uint32_t(plat::strToIntDef(field, 1));
    // Exponent 3 gives speed 8; exponent 8 gives 256, leaving 0 in the low byte; a negative
    // exponent is masked too, -1 becoming 31 and speed 0.
    return uint8_t(uint32_t(1) << (e & 31));
}

void ImportCsvTable(TChartDocument& doc, const QStringList& lines)
{
    if (lines.isEmpty()) return;
    const QStringList head = CommaTextSplit(lines[0]);
    // Read before AppendItems, after which a table with rows never leaves the chart empty.
    const bool empty = doc.Items.empty();
    if (empty) {
        doc.SetDataName(head.size() > 1 ? head[1] : QString());
        doc.DataCtrl = DefaultDataCtrl;
    }
    doc.Kind = ckMotion;
    if (empty) doc.Start = lines.size() > 1 ? 0 : -1;

    const int canvasHeight = doc.Hooks.CanvasSize().height();
    const auto rows = int32_t(lines.size() - 1);
    const int32_t first = doc.AppendItems(rows);
    ColumnLayout layout(canvasHeight);
    for (int32_t r = 1; r <= rows; ++r) {
        const QStringList f = CommaTextSplit(lines[r]);
        // Missing fields read as empty, so a short row gets exponent 1 (speed 2) and the low code
        // for absent channels.
        auto field = [&](qsizetype i) { return i < f.size() ? f[i] : QString(); };
        TChartItem& item = doc.Items[size_t(first + r - 1)];
        item.Selected = true;
        item.Name = field(1);
        item.Width = 50;
        item.Height = 30;
        const QPoint place = layout.next();
        item.Left = place.x();
        item.Top = place.y();
        item.Color = 0xFFFFFF;
        item.Type = itPose;
        item.Speed = CsvSpeed(field(2));
        for (int c = 0; c < ChannelCount; ++c) item.Prm[size_t(c)] = CsvChannelWord(field(c + 3));
    }
    doc.AppendChain(first, rows, true);
}

bool ImportCsvTable(TChartDocument& doc, const QString& FileName)
{
    const auto bytes = ReadFileToOpen(FileName);
    if (!bytes) return false;
    ImportCsvTable(doc, CsvTextLines(*bytes));
    return true;
}
