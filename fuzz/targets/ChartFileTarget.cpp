// The chart file reader as the open command runs it (a chart file, or a CSV
// position table it imports), then: the chart it gives is written and read
// again, and reads as it was read (a CSV table becomes a chart file on the
// first write; from then on nothing changes).
#include "FuzzSupport.h"

#include "chart/ChartFile.h"
#include "platform/IniFile.h"

namespace fuzz {

namespace {

void writeAndOpen(Chart& from, const QString& name, Chart& to)
{
    const QString path = scratchPath(name);
    check(SaveChartFile(from.doc, path, 1), "the chart file is written");
    OpenFile(to.doc, path);
}

} // namespace

int ChartFile(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = writeScratchFile(QStringLiteral("input.qvd"), data, size);
    DialogAnswers answers;

    Chart read;
    OpenFile(read.doc, path);
    plat::IniFile ini;
    ini.loadFromBytes(bytes);
    const bool csv = DetectFileKind(ini, bytes) == FileKindCsv;

    Chart once;
    writeAndOpen(read, QStringLiteral("once.QVD"), once);
    if (!csv) check(sameChart(read, once), "a chart file reads back as it was read");
    Chart twice;
    writeAndOpen(once, QStringLiteral("twice.QVD"), twice);
    check(sameChart(once, twice), "a written chart reads back as it was written");
    return 0;
}

} // namespace fuzz
