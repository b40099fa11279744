// The CSV position table reader and import: lines never hold a line break,
// the kind test takes any text, and the import appends one selected pose
// item per row joined by a chain of main links.
#include "FuzzSupport.h"

#include "chart/CsvImport.h"

namespace fuzz {

int CsvTable(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = CsvTextLines(bytes);
    for (const QString& line : lines)
        check(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')), "a line holds no line break");
    IsCsvPositionTable(lines);

    const QString path = writeScratchFile(QStringLiteral("input.csv"), data, size);
    DialogAnswers answers;
    Chart c;
    c.doc.NewItem(20, 20, itPose);
    check(ImportCsvTable(c.doc, path), "the table is read");
    const auto rows = int32_t(std::max<qsizetype>(lines.size() - 1, 0));
    check(int64_t(c.doc.Items.size()) == 1 + rows, "one item per row");
    check(int64_t(c.doc.Links.size()) == std::max(rows - 1, 0), "one link between each two rows");
    for (int32_t k = 0; k < rows; ++k) {
        const TChartItem& item = c.doc.Items[size_t(1 + k)];
        check(item.Selected && item.Type == itPose && item.Width == 50 && item.Height == 30,
              "every row is a selected pose item");
    }
    for (size_t k = 0; k < c.doc.Links.size(); ++k) {
        const TChartLink& l = c.doc.Links[k];
        check(l.Selected && l.Kind == lkMain && l.Origin == int32_t(1 + k) && l.Final == int32_t(2 + k),
              "the rows are chained by selected main links");
    }
    check(c.doc.Kind == ckMotion, "a table makes a motion chart");
    return 0;
}

} // namespace fuzz
