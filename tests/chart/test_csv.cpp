// The CSV position table: lines, value rules, placement and the import.

#include "chart/ChartFile.h"
#include "chart/CsvImport.h"
#include "platform/Cp932.h"

#include "ChartWindowHooks.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

QByteArray header(const QString& dataName = "walk")
{
    // The data name goes into the second column as CP932, and the 24 channel columns follow SPEED.
    QByteArray t = "NO," + plat::toCp932Lossy(dataName) + ",SPEED";
    for (int c = 1; c <= 24; ++c) t += ",CH" + QByteArray::number(c);
    return t + "\r\n";
}

TEST(CsvTable, LinesEndAtAnyLineBreakAndTheLastBreakOpensNoLine)
{
    struct Case {
        QByteArray text;
        QStringList lines;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\r", {"a", ""}},
        {"", {}},
        {"\r\n", {""}},
    };
    // "a\n\r" shows that LF followed by CR counts as two breaks, while CRLF counts as one. A break
    // at the end of the text adds no empty last line.
    for (const Case& c : cases) EXPECT_EQ(CsvTextLines(c.text), c.lines) << c.text.toStdString();
}

TEST(CsvTable, ChannelValues)
{
    struct Case {
        const char* field;
        TChannelWord word;
    } cases[] = {
        {"-180", 0x4000 - 180}, {"0", 0x4000},  {"180", 0x4000 + 180}, {"181", 0},
        {"-181", 0},            {"200", 0},     {"220", 0},            {"221", 0x8002},
        {"222", 0x8003},        {"223", 0x8004}, {"224", 0x8005},      {"225", 0x8000},
        {"226", 0x8001},        {"227", 0},     {"", 0x8000},          {"x", 0x8000},
        {"1.5", 0x8000},
    };
    // Values from -180 to 180 become 0x4000 plus the value. 221 to 226 map to the words listed,
    // and other integers give 0. A field that is not an integer, including an empty one, gives
    // 0x8000.
    for (const Case& c : cases) EXPECT_EQ(CsvChannelWord(c.field), c.word) << c.field;
}

TEST(CsvTable, SpeedExponents)
{
    struct Case {
        const char* field;
        int speed;
    } cases[] = {{"0", 1}, {"3", 8}, {"7", 128}, {"8", 0}, {"31", 0}, {"32", 1},
                 {"33", 2}, {"-1", 0}, {"-25", 128}, {"abc", 2}, {"", 2}};
    // The expected speeds equal 1 shifted by the field's value modulo 32, cut to the low byte. So
    // 7 gives 128, 8 gives 0, 33 gives 2, and -25 gives 128 because -25 mod 32 is 7. A non-number
    // gives 2.
    for (const Case& c : cases) EXPECT_EQ(CsvSpeed(c.field), c.speed) << c.field;
}

TEST(CsvTable, ImportsAChainOfPoses)
{
    TempHome home;
    ChartWindowHooks window;
    TChartDocument doc;
    window.attach(doc);
    home.writeFile("t.csv", header(QStringLiteral("歩行")) +
                                "1,A,0,-180,0,180,221,,x\r\n"
                                "2,\"B C\",7\r\n"
                                "3,D E,3,1\r\n");  // a blank splits the name
    // The header's second column becomes the document's name and appears in the window caption.
    OpenFile(doc, home.file("t.csv"));
    EXPECT_EQ(doc.DataName, QStringLiteral("歩行"));
    EXPECT_EQ(window.caption, QStringLiteral("EDIT 歩行"));
    EXPECT_EQ(doc.DataCtrl, 65535);
    EXPECT_EQ(doc.Kind, ckMotion);
    EXPECT_EQ(doc.Start, 0);
    ASSERT_EQ(doc.Items.size(), 3u);
    // Imported items stack 40 apart down one column, starting at (5,5).
    const QPoint at[] = {{5, 5}, {5, 45}, {5, 85}};
    for (size_t i = 0; i < 3; ++i) {
        const TChartItem& it = doc.Items[i];
        EXPECT_EQ(QPoint(it.Left, it.Top), at[i]);
        EXPECT_EQ(it.Width, 50);
        EXPECT_EQ(it.Height, 30);
        EXPECT_EQ(it.Color, 0xFFFFFF);
        EXPECT_EQ(it.Type, itPose);
        EXPECT_TRUE(it.Selected);
    }
    const TChartItem& a = doc.Items[0];
    EXPECT_EQ(a.Name, "A");
    EXPECT_EQ(a.Speed, 1);
    const TChannelWord aWords[] = {0x4000 - 180, 0x4000, 0x4000 + 180, 0x8002, 0x8000, 0x8000};
    for (size_t c = 0; c < 6; ++c) EXPECT_EQ(a.Prm[c], aWords[c]) << c;
    // A's row has only six channel fields, so channels 7 to 24 read as empty and get 0x8000.
    EXPECT_EQ(a.Prm[23], 0x8000);  // missing fields read as empty
    EXPECT_EQ(doc.Items[1].Name, "B C");
    EXPECT_EQ(doc.Items[1].Speed, 128);
    // "D E,3,1": the name is D, the speed comes from "E" (not a number: 2)
    // and channel 1 from "3".
    EXPECT_EQ(doc.Items[2].Name, "D");
    EXPECT_EQ(doc.Items[2].Speed, 2);
    EXPECT_EQ(doc.Items[2].Prm[0], 0x4003);
    EXPECT_EQ(doc.Items[2].Prm[1], 0x4001);
    ASSERT_EQ(doc.Links.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        // Each imported row is linked to the next by a main link, in row order, with no bend
        // points.
        EXPECT_EQ(doc.Links[size_t(k)].Origin, k);
        EXPECT_EQ(doc.Links[size_t(k)].Final, k + 1);
        EXPECT_EQ(doc.Links[size_t(k)].Kind, lkMain);
        EXPECT_TRUE(doc.Links[size_t(k)].Selected);
        EXPECT_TRUE(doc.Links[size_t(k)].Points.empty());
    }
}

TEST(CsvTable, ColumnsWrapAtTheCanvasBottomAndAppendKeepsTheChart)
{
    ChartWindowHooks window;
    TChartDocument doc;
    window.attach(doc);
    doc.NewItem(0, 0, itPose);
    // The existing item is selected and is the start, so the test can check that an append
    // deselects old items but keeps Start.
    doc.Items[0].Selected = true;
    doc.Start = 0;
    doc.SetDataName("kept");
    // The lines are passed already split. Here the header's name "other" does not replace the
    // document's name "kept".
    QStringList lines{QString::fromLatin1(header("other").trimmed())};
    for (int r = 1; r <= 13; ++r) lines << QString::number(r);
    ImportCsvTable(doc, lines);
    ASSERT_EQ(doc.Items.size(), 14u);
    EXPECT_EQ(doc.DataName, "kept");
    EXPECT_EQ(doc.Start, 0);
    EXPECT_FALSE(doc.Items[0].Selected);
    // A column holds 12 items: the twelfth imported item is at 5 + 11 * 40 = 445, and the
    // thirteenth starts a new column at x 75, y 5.
    EXPECT_EQ(QPoint(doc.Items[12].Left, doc.Items[12].Top), QPoint(5, 445));
    EXPECT_EQ(QPoint(doc.Items[13].Left, doc.Items[13].Top), QPoint(75, 5));
    // The links join only the 13 imported items, indices 1 to 13, and leave the old item unlinked.
    EXPECT_EQ(doc.Links.size(), 12u);
    EXPECT_EQ(doc.Links[0].Origin, 1);
    EXPECT_EQ(doc.Links.back().Final, 13);
}

} // namespace
