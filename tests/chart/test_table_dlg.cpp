// The slot table and the data dialog: rows from headers, the slot lists of
// the choosers, reading all headers from the simulator, the rows after
// writes and clears, and the data dialog's name and control-word rules.

#include "DialogScript.h"
#include "SlotFixture.h"

#include "chart/DataDlg.h"
#include "chart/MessageDialog.h"
#include "chart/TableDlg.h"
#include "protocol/SlotHeaders.h"
#include "protocol/SystemWord.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <set>

using Bytes = SlotData::Bytes;

namespace {

// Wraps the simulator's byte vector as the QByteArray that SetRow takes.
QByteArray q(const Bytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())); }

// Collects the text of every column of one slot's row, in column order.
QStringList row(const TTableDlg& t, int slot)
{
    QStringList r;
    for (int c = 0; c < TTableDlg::ColumnCount; ++c) r << t.RowText(slot, TTableDlg::Column(c));
    return r;
}

// Date text of a row whose header has no date.
const QString noDate = QStringLiteral("--/-- --:--");

} // namespace

// 80 motion rows M1..M80 come before 5 scenario rows S1..S5; an empty row shows count 0, the
// no-date text and 65535 in the last column.
TEST(TableDlg, StartsWith85EmptyRows)
{
    TTableDlg t;
    EXPECT_EQ(t.objectName(), QStringLiteral("TableDlg"));
    EXPECT_EQ(t.windowTitle(), QStringLiteral("DataTable"));
    ASSERT_EQ(t.ListView->topLevelItemCount(), 85);
    EXPECT_EQ(t.findChild<QTreeWidget*>(QStringLiteral("ListView")), t.ListView);
    EXPECT_EQ(row(t, 0), (QStringList{"M1", "", "0", noDate, "65535"}));
    EXPECT_EQ(row(t, 79), (QStringList{"M80", "", "0", noDate, "65535"}));
    EXPECT_EQ(row(t, 80), (QStringList{"S1", "", "0", noDate, "65535"}));
    EXPECT_EQ(row(t, 84), (QStringList{"S5", "", "0", noDate, "65535"}));
}

TEST(TableDlg, SetRowFormatsTheHeader)
{
    TTableDlg t;
    const Bytes h = SlotData::header(12, {3, 14, 9, 5}, 0x0001, "ABCD");
    t.SetRow(q(h), 12, false);
    // Month and day are unpadded, while hour and minute are padded to two digits.
    EXPECT_EQ(row(t, 12), (QStringList{"M13", "ABCD", "12", "3/14 09:05", "1"}));
    // With its check byte, as the board sends it.
    t.SetRow(q(SlotData::header(1, {12, 31, 23, 59}, 65535, "x")) + char(0x5A), 81, false);
    EXPECT_EQ(row(t, 81), (QStringList{"S2", "x", "1", "12/31 23:59", "65535"}));
    // A header cut short, or no such slot, changes nothing.
    t.SetRow(q(h).left(41), 13, false);
    t.SetRow(q(h), 85, false);
    // With true as the last argument the row is still written.
    t.SetRow(q(h), 0, true);
    EXPECT_EQ(row(t, 13)[1], QString());
    EXPECT_EQ(t.ListView->topLevelItemCount(), 85);
    EXPECT_EQ(row(t, 0)[1], QStringLiteral("ABCD"));
}

TEST(TableDlg, SlotListsHaveOneQuotedEntryPerSlotWhateverTheName)
{
    TTableDlg t;
    // The name holds a quote and a comma, which must survive quoting and CommaTextSplit as one
    // entry.
    t.SetRow(q(SlotData::header(2, {1, 2, 3, 4}, 9, "a\"b,c")), 2, false);
    t.SetRow(q(SlotData::header(1, {}, 9, "\"")), 83, false);
    QString list;
    t.GetMotionList(list);
    EXPECT_TRUE(list.startsWith('"'));
    QStringList entries = CommaTextSplit(list);
    ASSERT_EQ(entries.size(), 80);
    // An entry is label, name and date joined by single spaces, so an empty name leaves two
    // spaces.
    EXPECT_EQ(entries[0], QStringLiteral("M1  ") + noDate);
    EXPECT_EQ(entries[2], QStringLiteral("M3 a\"b,c 1/2 03:04"));
    // GetScenarioList appends to the string it is given, so list now holds the 80 motion entries
    // followed by the 5 scenario ones, hence 85 entries and S4 at index 83.
    t.GetScenarioList(list);
    entries = CommaTextSplit(list);
    ASSERT_EQ(entries.size(), 85);
    EXPECT_EQ(entries[83], QStringLiteral("S4 \" ") + noDate);
    EXPECT_EQ(entries[84], QStringLiteral("S5  ") + noDate);

    QString scenarios;
    // Given an empty string, it yields only the five scenario entries.
    t.GetScenarioList(scenarios);
    EXPECT_EQ(CommaTextSplit(scenarios).size(), 5);
}

TEST(DataDlg, ChartNameLosesCommasAndQuotesAndControlNeedsANumber)
{
    struct Case {
        QString name, control;
        QString storedName;
        int storedControl;
    };
    // Commas and quotes in the name become spaces and a NUL character ends the name; a control
    // that is no number or above 65535 keeps the stored 42.
    const Case cases[] = {
        {QStringLiteral("a,b\"c"), QStringLiteral("123"), QStringLiteral("a b c"), 123},
        {QStringLiteral("walk"), QStringLiteral("12x"), QStringLiteral("walk"), 42},
        {QStringLiteral("walk"), QStringLiteral("70000"), QStringLiteral("walk"), 42},
        {QStringLiteral("cut") + QChar(0) + QStringLiteral("rest"), QStringLiteral("0"), QStringLiteral("cut"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control.toStdString());
        TChartDocument doc;
        QStringList captions;
        // Records each caption the dialog sets on the canvas, so the test can check the one set
        // after OK.
        doc.Hooks.setCanvasCaption = [&](const QString& t) { captions << t; };
        doc.DataName = QStringLiteral("old");
        doc.DataCtrl = 42;
        TDataDlg dlg;
        dlg.SetDocument(&doc);
        dlg.Setup(-1);
        EXPECT_EQ(dlg.MotName->text(), QStringLiteral("old"));
        EXPECT_EQ(dlg.CntEdit->text(), QStringLiteral("42"));
        dlg.MotName->setText(c.name);
        dlg.CntEdit->setText(c.control);
        dlg.Button1->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(doc.DataName, c.storedName);
        EXPECT_EQ(doc.DataCtrl, c.storedControl);
        EXPECT_EQ(captions.value(0), QStringLiteral("EDIT ") + c.storedName);
    }
}

TEST(DataDlg, NameWithoutCp932FormIsRefusedAndTheDialogStaysOpen)
{
    TChartDocument doc;
    doc.DataName = QStringLiteral("old");
    TDataDlg dlg;
    dlg.SetDocument(&doc);
    dlg.Setup(-1);
    // -1 is neither Accepted nor Rejected, so keeping it shows that the refused OK did not close
    // the dialog.
    dlg.setResult(-1);
    dlg.MotName->setText(QString::fromUtf8("smile \xF0\x9F\x98\x80"));
    DialogScript script;
    // One warning box, answered with OK, is expected when OK is pressed.
    script.expectMessage(QStringLiteral("警告"), plat::mb::IdOk);
    dlg.Button1->click();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(dlg.result(), -1);
    EXPECT_EQ(doc.DataName, QStringLiteral("old"));
}

using boardsim::Copy;
using boardsim::Fault;

namespace {

// The table and the data dialog wired as the main window wires them, with
// every header write of the protocol refreshing the table.
struct Dialogs {
    // Links the table and the dialog both ways and routes each header write of the protocol to the
    // table, so the rows track the board.
    explicit Dialogs(SlotFixture& s)
    {
        table.SetDataDlg(&data);
        data.SetTable(&table);
        data.SetDocument(&s.doc);
        cmd::hooks().setTableRow = [this](const QByteArray& h, int slot) { table.SetRow(h, slot, false); };
    }
    TTableDlg table;
    TDataDlg data;
};

} // namespace

TEST(TableDlg, ReadAllHeadersFillsEveryRowAndWakesTheBoard)
{
    SlotFixture s;
    ASSERT_TRUE(s.ready());
    Dialogs d(s);
    s.sim().setSlotHeader(0, SlotData::header(5, {3, 14, 9, 5}, 100, "first"));
    s.sim().setSlotHeader(84, SlotData::header(2, {}, 65535, "last"));
    // Clearing the log makes the request count below cover only this read.
    s.sim().clearLog();

    d.table.MotReadBtnClick();
    EXPECT_EQ(row(d.table, 0), (QStringList{"M1", "first", "5", "3/14 09:05", "100"}));
    EXPECT_EQ(row(d.table, 84), (QStringList{"S5", "last", "2", noDate, "65535"}));
    // One header request per slot, 85 in all; afterwards the sleep bit of the working system word
    // is clear and the table is enabled again.
    EXPECT_EQ(s.requests(0xF5).size(), 85u);
    EXPECT_EQ(s.sim().systemWord(Copy::Working) & cmd::swSleep, 0);
    EXPECT_TRUE(d.table.isEnabled());
}

TEST(TableDlg, ReadAllStopsAtAFailedHeaderAndLeavesTheBoardAsleep)
{
    SlotFixture s;
    ASSERT_TRUE(s.ready());
    Dialogs d(s);
    for (int slot : {5, 9, 10, 50}) s.sim().setSlotHeader(slot, SlotData::header(1, {}, 1, "on board"));
    // The read never reaches slot 60, yet this row must end up empty.
    d.table.SetRow(q(SlotData::header(3, {}, 3, "stale")), 60, false);
    // One attempt per header, so a single bad reply ends the read.
    cmd::RetryCount = 1;
    // The header of slot 10 comes back with a wrong check byte.
    int headers = 0;
    boardsim::BoardSim* board = &s.sim();
    s.fixture.whenBoardLogs(
        [&headers](const boardsim::LogEntry& e) {
            // The tenth reply carries slot 9's header; the fault added then spoils the next reply,
            // which is slot 10's.
            return e.kind == boardsim::LogKind::Reply && e.opcode == 0xF5 && ++headers == 10;
        },
        [board](const boardsim::LogEntry&) { board->addFault(Fault::badCheck(0xF5)); });

    d.table.MotReadBtnClick();
    EXPECT_EQ(row(d.table, 9)[1], QStringLiteral("on board"));
    EXPECT_EQ(row(d.table, 10)[1], QString());
    EXPECT_EQ(row(d.table, 50)[1], QString());
    EXPECT_EQ(row(d.table, 60), (QStringList{"M61", "", "0", noDate, "65535"}));
    // Ten good reads plus the failed one, and the board stays asleep.
    EXPECT_EQ(s.requests(0xF5).size(), 11u);
    EXPECT_NE(s.sim().systemWord(Copy::Working) & cmd::swSleep, 0);
    EXPECT_TRUE(d.table.isEnabled());
}

TEST(TableDlg, RowsFollowTheWritesAndClearsOfTheBoard)
{
    SlotFixture s;
    ASSERT_TRUE(s.ready());
    Dialogs d(s);
    // Two lines, so the row's count column must read 2 after the write.
    s.comp.MotionLines = {SlotData::line(100, 0x4000), SlotData::line(1, cwEnd)};
    s.doc.DataName = QStringLiteral("歩く");
    s.doc.DataCtrl = 3;
    ASSERT_TRUE(s.xfer.WriteMotion(7));
    QStringList r = row(d.table, 7);
    EXPECT_EQ(r[1], QStringLiteral("歩く"));
    EXPECT_EQ(r[2], QStringLiteral("2"));
    // The write gives the row a date.
    EXPECT_NE(r[3], noDate);
    EXPECT_EQ(r[4], QStringLiteral("3"));

    // Clearing the header resets the row to its empty form.
    ASSERT_TRUE(cmd::ClearSlotHeader(7));
    EXPECT_EQ(row(d.table, 7), (QStringList{"M8", "", "0", noDate, "65535"}));

    // A read refreshes the row from the header it read.
    s.sim().setSlotHeader(8, SlotData::header(1, {}, 44, "read"));
    s.sim().setMotionLine(Copy::Stored, 8, 0, SlotData::bytes(SlotData::line(1, cwEnd)));
    ASSERT_TRUE(s.xfer.ReadMotion(8));
    EXPECT_EQ(row(d.table, 8)[1], QStringLiteral("read"));
    EXPECT_EQ(row(d.table, 8)[4], QStringLiteral("44"));
}

// The flow reads the header and writes it back while the transmitter
// stream is on; the board sends no stream here, so no packet lands in those
// replies (test_exchange shows what one does).
namespace {

struct SlotEditCase {
    const char* name;
    QString control;
    int stored;
};

void PrintTo(const SlotEditCase& c, std::ostream* os) { *os << c.name; }

class SlotEditTest : public ::testing::TestWithParam<SlotEditCase> {};

} // namespace

TEST_P(SlotEditTest, KeepsCountDateAndAnUntypedControlWord)
{
    const SlotEditCase& c = GetParam();
    SlotFixture s(boardsim::Options{.streams = false});
    ASSERT_TRUE(s.ready());
    Dialogs d(s);
    Bytes h = SlotData::header(9, {1, 2, 3, 4}, 500, "OLD");
    h[1] = 7, h[2] = 8, h[3] = 9;
    s.sim().setSlotHeader(4, h);
    d.table.ListView->setCurrentItem(d.table.ListView->topLevelItem(4));

    DialogScript script;
    // The dialog must open on the header just read, and the OK click inside the modal decides its
    // result.
    script.expectModal([&](QDialog* dialog) {
        EXPECT_EQ(dialog, &d.data);
        EXPECT_EQ(d.data.Slot(), 4);
        // The dialog opens on the header just read, with bit 0x20 clear.
        EXPECT_EQ(d.data.MotName->text(), QStringLiteral("OLD"));
        EXPECT_EQ(d.data.CntEdit->text(), QStringLiteral("500"));
        EXPECT_EQ(s.sim().systemWord(Copy::Working) & cmd::swBit20, 0);
        d.data.MotName->setText(QStringLiteral("x,y\"z"));
        d.data.CntEdit->setText(c.control);
        d.data.Button1->click();
        return d.data.result();
    });
    d.table.ListViewDblClick();
    EXPECT_TRUE(script.done()) << s.sim().dump();

    const Bytes after = s.sim().slotHeader(4);
    // Count and date are kept, the comma and quote in the name become spaces, and the control is
    // the typed number or, when that is refused, the old 500.
    EXPECT_EQ(after, SlotData::header(9, {1, 2, 3, 4}, c.stored, "x y z"));
    EXPECT_EQ(row(d.table, 4)[1], QStringLiteral("x y z"));
    const uint16_t word = s.sim().systemWord(Copy::Working);
    // After the flow, bit 0x20 is set again and the sleep and stream bits are clear.
    EXPECT_NE(word & cmd::swBit20, 0);
    EXPECT_EQ(word & (cmd::swSleep | cmd::swPropoStream), 0);
    EXPECT_TRUE(s.sim().errors().empty()) << s.sim().dump();
}

INSTANTIATE_TEST_SUITE_P(Controls, SlotEditTest,
                         ::testing::Values(SlotEditCase{"NotANumber", QStringLiteral("oops"), 500},
                                           SlotEditCase{"Negative", QStringLiteral("-5"), 500},
                                           SlotEditCase{"Number", QStringLiteral("1000"), 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DataDlg, ReceiveShowsTheButtonWordAndCancelStopsTheStream)
{
    SlotFixture s(boardsim::Options{.streams = false});
    ASSERT_TRUE(s.ready());
    Dialogs d(s);
    boardsim::Inputs in;
    in.buttons = 0x1234;
    s.sim().setInputs(in);
    d.data.Setup(5);
    d.data.CntEdit->setText(QStringLiteral("1"));
    d.data.Button3->click();
    // The button word 0x1234 shows as 4660 in decimal.
    EXPECT_EQ(d.data.CntEdit->text(), QStringLiteral("4660"));

    // With a silent fault set, the receive fails and the typed 7 stays in the box.
    s.faultAt(1, Fault::silent());
    d.data.CntEdit->setText(QStringLiteral("7"));
    d.data.Button3->click();
    EXPECT_EQ(d.data.CntEdit->text(), QStringLiteral("7")) << s.sim().dump();

    s.sim().clearLog();
    // Cancel with the stream bit set must clear that bit without sending any 0xF6 request.
    s.sim().setSystemWord(Copy::Working, cmd::swPropoStream);
    d.data.Button2->click();
    EXPECT_EQ(d.data.result(), QDialog::Rejected);
    EXPECT_EQ(s.sim().systemWord(Copy::Working) & cmd::swPropoStream, 0);
    EXPECT_TRUE(s.requests(0xF6).empty());
}

TEST(TableDlg, FailedBoardCommandsSayCommunicationFailure)
{
    // No status stream: a transmitter packet landing in the header reply
    // would decide the read instead of the fault.
    SlotFixture s(boardsim::Options{.streams = false});
    ASSERT_TRUE(s.ready());
    Dialogs d(s);
    QStringList& status = s.fixture.statusLines;
    status.clear();
    // A read that succeeds adds no failure status line.
    d.table.MotReadBtnClick();
    EXPECT_FALSE(status.contains(QStringLiteral("通信失敗")));

    // A header that does not come whole: the empty rows are no empty slots.
    s.sim().addFault(Fault::badCheck(0xF5));
    d.table.MotReadBtnClick();
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last(), QStringLiteral("通信失敗"));

    // The double-click on a row: no data dialog after a failed header read.
    status.clear();
    // Row 3 is made current so that the double-click starts the header read that then fails.
    d.table.ListView->setCurrentItem(d.table.ListView->topLevelItem(3));
    s.sim().addFault(Fault::badCheck(0xF5));
    d.table.ListViewDblClick();
    // The failed read leaves exactly one failure status line.
    EXPECT_EQ(status, QStringList{QStringLiteral("通信失敗")});
}

TEST(TableDlg, RowsKeepOneHeightWhateverTheNames)
{
    TTableDlg t;
    t.show();
    // Heights of a sample of rows, gathered in a set so that equal heights collapse to one value.
    const auto heights = [&t] {
        std::set<int> h;
        for (int slot : {0, 1, 2, 40, 84}) h.insert(t.ListView->visualItemRect(t.ListView->topLevelItem(slot)).height());
        return h;
    };
    const std::set<int> empty = heights();
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_GT(*empty.begin(), 0);
    t.SetRow(q(SlotData::header(1, {}, 1, "\x95\xe0\x82\xad")), 0, false);  // 歩く in CP932
    t.SetRow(q(SlotData::header(1, {}, 1, "walk")), 1, false);
    ASSERT_EQ(t.RowText(0, TTableDlg::colName), QStringLiteral("歩く"));
    EXPECT_EQ(heights(), empty);
    // The last Japanese name erased.
    t.SetRow(cmd::TSlotHeader{}.Encode(), 0, false);
    // After the name is erased, every sampled row still has the empty height.
    EXPECT_EQ(heights(), empty);
}
