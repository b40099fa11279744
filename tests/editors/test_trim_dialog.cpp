// The trim dialog against the board simulator: the live trim frames of the
// bars (dragged, by keys, by the wheel) and edits at the ends of both ranges, the trims shown clamped, the
// pose editor's layout copied, and the trim file (save, load with its sleep
// bracket and its values clamped to the bars, a failed board command of a
// load, and the files that are refused with nothing sent).
#include "TrimFixture.h"

#include "CaseName.h"
#include "SaveNames.h"
#include "UserInput.h"
#include "chart/ChartFile.h"
#include "platform/IniFile.h"
#include "protocol/SystemWord.h"

#include <QDir>
#include <QFile>
#include <QToolButton>

namespace {

using boardsim::Copy;
using boardsim::Fault;
using boardsim::Record;
namespace mb = plat::mb;

const QString Sleep = QStringLiteral("F1 FC FD F2 FD");
const QString Wake = QStringLiteral("F1 F2");

using TrimDialog = TrimFixture;

// ---- live trims -----------------------------------------------------------------

struct LiveCase {
    const char* what;
    bool serial;      // the channel's bit of the serial-servo mask
    bool typed;       // typed into the edit and Enter, else a drag of the bar
    QString input;    // typed text, or the proposed bar position
    int position;     // where the bar stands afterwards and what is sent
    QString edit;
};

class LiveTrim : public TrimFixture, public ::testing::WithParamInterface<LiveCase> {};

TEST_P(LiveTrim, BarEditAndBoardAgree)
{
    const LiveCase& c = GetParam();
    const int n = 7;
    trim->SetTrimRanges(c.serial ? mask({n}) : mask({}));
    trim->SetTrimData(block(trims({{n, 16400}})));
    if (c.typed)
        type(trimEdit(n), c.input);
    else
        drag(trimBar(n), c.input.toInt());
    EXPECT_EQ(trimBar(n)->value(), c.position);
    EXPECT_EQ(trimEdit(n)->text(), c.edit);
    EXPECT_EQ(received(), "FB");
    EXPECT_EQ(frames(0xFB), std::vector<boardsim::Bytes>{trimFrame(n, c.position)});
    EXPECT_EQ(board.sim().channelValues(Record::Trim, Copy::Working)[n - 1], c.position);
    // The dialog took Enter for the edit: it is still open to the flow.
    EXPECT_EQ(trim->result(), 0);
}

const LiveCase liveCases[] = {
    {"serial bar past the top", true, false, "30000", 20384, "4000"},
    {"serial bar past the bottom", true, false, "100", 12384, "-4000"},
    {"PWM bar past the top", false, false, "30000", 16729, "345"},
    {"PWM bar past the bottom", false, false, "100", 16039, "-345"},
    {"serial typed 4000", true, true, "4000", 20384, "4000"},
    {"serial typed 5000", true, true, "5000", 20384, "4000"},
    {"serial typed -4001", true, true, "-4001", 12384, "-4000"},
    {"PWM typed -400", false, true, "-400", 16039, "-345"},
    {"PWM typed 345", false, true, "345", 16729, "345"},
    {"typed text that is no integer keeps the trim", false, true, "1O", 16400, "16"},
    {"typed beyond 32 bits keeps the trim", true, true, "99999999999", 16400, "16"},
};
INSTANTIATE_TEST_SUITE_P(Cases, LiveTrim, ::testing::ValuesIn(liveCases),
                         [](const auto& info) { return caseName(info.param.what); });

TEST_F(TrimDialog, EveryScrollEventSendsTheEndOfTheScrollToo)
{
    trim->SetTrimRanges(mask({1}));
    for (int p = 16385; p <= 16389; ++p) drag(trimBar(1), p);
    int end = trimBar(1)->value();
    trim->ScrollScroll(1, end, true);
    // Keys other than Enter do nothing.
    type(trimEdit(24), "100", Qt::Key_Tab);
    EXPECT_EQ(received(), "FB FB FB FB FB FB");
    const auto sent = frames(0xFB);
    EXPECT_EQ(sent.front(), trimFrame(1, 16385));
    EXPECT_EQ(sent.back(), trimFrame(1, 16389));
    EXPECT_EQ(trimEdit(1)->text(), "5");
    EXPECT_EQ(trimBar(24)->value(), 16384);
}

// A key on the focused bar or the wheel over it moves the trim as a drag
// does: the edit shows it and the board gets it live.
TEST_F(TrimDialog, KeysAndTheWheelOnABarSendTheTrimItShows)
{
    const int n = 4;
    trim->SetTrimRanges(mask({n}));
    trim->SetTrimData(block(trims({{n, 16400}})));
    trim->show();
    const std::pair<const char*, std::function<void()>> inputs[] = {
        {"right", [] { userinput::press(Qt::Key_Right); }},
        {"left", [] { userinput::press(Qt::Key_Left); }},
        {"page up", [] { userinput::press(Qt::Key_PageUp); }},
        {"wheel away", [this] { userinput::wheel(trimBar(n), 1); }},
        {"wheel towards", [this] { userinput::wheel(trimBar(n), -1); }},
    };
    ASSERT_TRUE(userinput::focus(trimBar(n)));
    for (const auto& [what, act] : inputs) {
        SCOPED_TRACE(what);
        const int before = trimBar(n)->value();
        act();
        const int now = trimBar(n)->value();
        EXPECT_NE(now, before);
        EXPECT_EQ(trimEdit(n)->text(), QString::number(now - 16384));
        EXPECT_NE(received(), "");
        const auto sent = frames(0xFB);
        EXPECT_EQ(sent.size(), requests.size());
        for (const auto& f : sent) EXPECT_EQ(f, trimFrame(n, now));
        EXPECT_EQ(board.sim().channelValues(Record::Trim, Copy::Working)[n - 1], now);
    }
}

// ---- the trims shown ------------------------------------------------------------

TEST_F(TrimDialog, StoredTrimBeyondTheRangeShowsInTheEditWhileTheBarStopsAtItsEnd)
{
    trim->SetTrimRanges(mask({1}));
    trim->SetTrimData(block(trims({{1, 21000}, {2, 18000}, {3, 100}, {4, 16500}})));
    EXPECT_EQ(trimEdit(1)->text(), "4616");
    EXPECT_EQ(trimBar(1)->value(), 20384);
    EXPECT_EQ(trimEdit(2)->text(), "1616");
    EXPECT_EQ(trimBar(2)->value(), 16729);
    EXPECT_EQ(trimEdit(3)->text(), "-16284");
    EXPECT_EQ(trimBar(3)->value(), 16039);
    EXPECT_EQ(shown(), trims({{1, 20384}, {2, 16729}, {3, 16039}, {4, 16500}}));
    EXPECT_EQ(received(), "");

    // New ranges keep each bar's position within them; a short mask or
    // block changes nothing.
    trim->SetTrimRanges(mask({4}));
    EXPECT_EQ(trimBar(1)->value(), 16729);
    EXPECT_EQ(trimBar(1)->maximum(), 16729);
    EXPECT_EQ(trimBar(4)->maximum(), 20384);
    EXPECT_EQ(trimBar(4)->value(), 16500);
    trim->SetTrimRanges(QByteArray(2, char(0xFF)));
    trim->SetTrimData(QByteArray(47, 0));
    EXPECT_EQ(trimBar(1)->maximum(), 16729);
    EXPECT_EQ(trimEdit(1)->text(), "4616");
    // A read reply with its check byte may be passed.
    trim->SetTrimData(ProtocolFixture::withCheck(block(trims({{5, 16000}}))));
    EXPECT_EQ(trimEdit(5)->text(), "-384");
}

TEST_F(TrimDialog, RowsStandWhereThePoseEditorHasItsPanels)
{
    dlg->resize(620, 400);
    dlg->Panel(3)->move(300, 120);
    dlg->SetPanelColor(3, 255);  // red: the label turns white
    dlg->SetChannelName(3, QStringLiteral("右肩 <b>"));
    dlg->VCHClick(5);  // panel 5 hidden
    dlg->Panel(26)->move(10, 350);
    dlg->SetPanelColor(26, 65280);
    trim->SetTrimData(block(trims()));

    EXPECT_EQ(trim->size(), QSize(620, 400));
    EXPECT_EQ(trim->Panel(3)->pos(), QPoint(300, 120));
    EXPECT_EQ(plat::controlColor(trim->Panel(3)), 255);
    EXPECT_EQ(trim->Label(3)->text(), QStringLiteral("右肩 <b>"));
    EXPECT_EQ(trim->Label(3)->textFormat(), Qt::PlainText);
    EXPECT_EQ(plat::fontColor(trim->Label(3)), plat::clWhite);
    EXPECT_FALSE(plat::visible(trim->Panel(5)));
    EXPECT_TRUE(plat::visible(trim->Panel(6)));
    EXPECT_EQ(trim->Panel(26)->pos(), QPoint(10, 350));
    EXPECT_EQ(plat::controlColor(trim->Panel(26)), 65280);
    EXPECT_EQ(trim->Panel(26)->findChild<QToolButton*>("OpenBtn")->toolTip(), QStringLiteral("ロードボタン"));
    EXPECT_EQ(trim->Panel(26)->findChild<QToolButton*>("SaveBtn")->toolTip(), QStringLiteral("セーブボタン"));
    EXPECT_EQ(trim->windowTitle(), "TrimDlg");

    // Shown again, the panel shows again.
    dlg->VCHClick(5);
    trim->SetTrimData(block(trims()));
    EXPECT_TRUE(plat::visible(trim->Panel(5)));
}

// ---- the trim file ----------------------------------------------------------------

TEST_F(TrimDialog, SaveReplacesTheWholeFileByTheBarPositions)
{
    trim->SetTrimRanges(mask({1}));
    trim->SetTrimData(block(trims({{1, 20000}, {2, 18000}, {24, 16100}})));
    const QString path = home.file("robot.QVD");
    home.writeFile("robot.QVD", "[GraphicalEdit]\r\nType=0\r\n\r\n[TrimData]\r\nCH1=1\r\nCH25=7\r\n");
    script.expectSaveFile(path);
    trim->SaveBtn->click();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(home.readFile("robot.QVD"), trimFileText(trims({{1, 20000}, {2, 16729}, {24, 16100}})));
    EXPECT_EQ(received(), "");
    EXPECT_TRUE(QDir(home.path()).entryList({"*.QVD*"}, QDir::Files | QDir::Hidden).size() == 1);
}

TEST_F(TrimDialog, SaveGivesTheQvdExtensionAndAsksBeforeItOverwrites)
{
    trim->SetTrimData(block(trims({{4, 16500}})));
    const QByteArray other = "[GraphicalEdit]\r\nType=0\r\n\r\n";
    home.writeFile("pose.QVD", other);

    script.expectSaveFile(home.file("pose.txt")).expectMessage("", mb::IdCancel);
    trim->SaveTrimFile();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(home.readFile("pose.QVD"), other);
    EXPECT_FALSE(QFile::exists(home.file("pose.txt")));

    script.expectSaveFile(home.file("pose.txt")).expectMessage("", mb::IdOk);
    trim->SaveTrimFile();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(home.readFile("pose.QVD"), trimFileText(trims({{4, 16500}})));

    // A new name gets the extension without a question, ".qvd" in lower
    // case too; a cancelled dialog writes nothing.
    script.expectSaveFile(home.file("new")).expectSaveFile(home.file("Low.qvd")).expectSaveFile("");
    trim->SaveTrimFile();
    trim->SaveTrimFile();
    trim->SaveTrimFile();
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(QFile::exists(home.file("new.QVD")));
    EXPECT_TRUE(QFile::exists(home.file("Low.QVD")));
    EXPECT_FALSE(QFile::exists(home.file("Low.qvd")));
    const auto& request = script.seen().front();
    EXPECT_EQ(request.filter, ChartFileFilter());
}

class TrimSave : public TrimFixture, public ::testing::WithParamInterface<SaveNameCase> {};

TEST_P(TrimSave, WritesTheNameTheChosenFilterGives)
{
    trim->SetTrimData(block(trims({{4, 16500}})));
    runSaveName(GetParam(), home.file("saves"), script, [&] { trim->SaveBtn->click(); }, "CH4=16500");
    EXPECT_EQ(received(), "");
}

INSTANTIATE_TEST_SUITE_P(Names, TrimSave, ::testing::ValuesIn(saveNameCases()), saveNameCaseName);

TEST_F(TrimDialog, SaveWhereNothingCanBeWrittenSaysSo)
{
    script.expectSaveFile(home.file("no-such-folder/trim.QVD"))
        .expectMessage("", QStringLiteral("指定の場所には保存できません"), mb::IdOk);
    trim->SaveTrimFile();
    EXPECT_TRUE(script.done());
    EXPECT_FALSE(QFile::exists(home.file("no-such-folder")));
}

// The file the dialog saves for all trims 16384, with channel n's value replaced.
QByteArray withValue(int n, const QByteArray& value)
{
    QByteArray text = trimFileText(trims());
    const QByteArray key = "\r\nCH" + QByteArray::number(n) + "=";
    const qsizetype at = text.indexOf(key) + key.size();
    return text.left(at) + value + text.mid(text.indexOf('\r', at));
}

TEST_F(TrimDialog, LoadShowsTheFileAndWritesItToTheWorkingCopyInASleepBracket)
{
    trim->SetTrimRanges(mask({2}));
    const auto file = trims({{1, 16729}, {2, 12384}, {3, 16500}, {24, 16039}});
    home.writeFile("t.qvd", "; trims\r\n[trimdata]\r\nch24=16039\r\n" + trimFileText(file).mid(12));
    script.expectOpenFile(home.file("t.qvd"));
    board.statusLines.clear();
    trim->OpenBtn->click();
    EXPECT_TRUE(script.done());

    EXPECT_EQ(trimEdit(1)->text(), "345");
    EXPECT_EQ(trimEdit(2)->text(), "-4000");
    EXPECT_EQ(trimEdit(24)->text(), "-345");
    EXPECT_EQ(shown(), file);
    EXPECT_EQ(received(), Sleep + " FA " + Wake);
    QByteArray payload = QByteArray(1, char(0xFA)) + QByteArray(1, char(0x01)) + block(file);
    EXPECT_EQ(frames(0xFA), std::vector<boardsim::Bytes>{ProtocolFixture::toB(ProtocolFixture::withCheck(payload))});
    EXPECT_EQ(board.sim().channelValues(Record::Trim, Copy::Working), file);
    EXPECT_EQ(board.sim().channelValues(Record::Trim, Copy::Stored), trims());
    EXPECT_EQ(board.sim().systemWord(Copy::Working) & 0x0001, 0);
    EXPECT_EQ(board.statusLines, QStringList{});
}

struct LoadedValue {
    const char* what;
    bool serial;      // the channel's bit of the serial-servo mask
    int value;        // in the file
    int position;     // on the bar and on the board
};

void PrintTo(const LoadedValue& c, std::ostream* os) { *os << c.what; }

class LoadedTrim : public TrimFixture, public ::testing::WithParamInterface<LoadedValue> {};

// The board holds what the bars show: a value beyond the channel's range,
// such as a file cut inside its last number, reaches the board clamped.
TEST_P(LoadedTrim, ReachesTheBoardAsTheBarShowsIt)
{
    const LoadedValue& c = GetParam();
    const int n = 24;
    trim->SetTrimRanges(c.serial ? mask({n}) : mask({}));
    home.writeFile("t.QVD", withValue(n, QByteArray::number(c.value)));
    script.expectOpenFile(home.file("t.QVD"));
    trim->LoadTrimFile();
    EXPECT_TRUE(script.done());

    const auto expected = trims({{n, uint16_t(c.position)}});
    EXPECT_EQ(trimBar(n)->value(), c.position);
    EXPECT_EQ(trimEdit(n)->text(), QString::number(c.position - 16384));
    EXPECT_EQ(received(), Sleep + " FA " + Wake);
    EXPECT_EQ(board.sim().channelValues(Record::Trim, Copy::Working), expected);
    EXPECT_EQ(board.sim().channelValues(Record::Trim, Copy::Working), shown());
}

const LoadedValue loadedValues[] = {
    {"serial cut to one digit", true, 1, 12384},
    {"serial just below", true, 12383, 12384},
    {"serial lowest", true, 12384, 12384},
    {"serial inside", true, 18000, 18000},
    {"serial highest", true, 20384, 20384},
    {"serial just above", true, 20385, 20384},
    {"serial top of the word", true, 65535, 20384},
    {"PWM zero", false, 0, 16039},
    {"PWM just below", false, 16038, 16039},
    {"PWM inside", false, 16100, 16100},
    {"PWM highest", false, 16729, 16729},
    {"PWM above", false, 18000, 16729},
};
INSTANTIATE_TEST_SUITE_P(Cases, LoadedTrim, ::testing::ValuesIn(loadedValues),
                         [](const auto& info) { return caseName(info.param.what); });

TEST_F(TrimDialog, SavedFileLoadsBackAsItWasSaved)
{
    trim->SetTrimRanges(mask({1, 12, 13}));
    trim->SetTrimData(block(trims({{1, 12384}, {12, 20384}, {13, 16385}, {14, 16039}})));
    const auto before = shown();
    script.expectSaveFile(home.file("round")).expectOpenFile(home.file("round.QVD"));
    trim->SaveTrimFile();
    trim->SetTrimData(block(trims()));
    trim->LoadTrimFile();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(board.sim().channelValues(Record::Trim, Copy::Working), before);
}

// A board command of a load that fails: the write goes only to a board
// that went to sleep, the wake follows the sleep in any case, and the status
// line says so. The bars keep the file's trims for the write at closing.
struct LoadFailure {
    const char* what;
    int exchange;     // the failing exchange of the load, counted from 1
    Fault fault;
    const char* sent; // what reached the board
    bool asleep;      // the board afterwards
    bool written;     // the file's trims in the working copy
};

void PrintTo(const LoadFailure& c, std::ostream* os) { *os << c.what; }

class LoadFailures : public TrimFixture, public ::testing::WithParamInterface<LoadFailure> {};

TEST_P(LoadFailures, SayCommunicationFailedAndWakeTheBoard)
{
    const LoadFailure& c = GetParam();
    const auto file = trims({{1, 16500}});
    home.writeFile("t.QVD", trimFileText(file));
    script.expectOpenFile(home.file("t.QVD"));
    board.statusLines.clear();
    board.faultAt(c.exchange, c.fault);
    trim->OpenBtn->click();
    EXPECT_TRUE(script.done());

    EXPECT_EQ(receivedAfter(c.fault).toStdString(), c.sent);
    EXPECT_EQ(bool(board.sim().systemWord(Copy::Working) & cmd::swSleep), c.asleep);
    EXPECT_EQ(board.sim().channelValues(Record::Trim, Copy::Working), c.written ? file : trims());
    EXPECT_EQ(board.sim().channelValues(Record::Trim, Copy::Stored), trims());
    EXPECT_EQ(shown(), file);
    EXPECT_EQ(trimEdit(1)->text(), "116");
    ASSERT_FALSE(board.statusLines.isEmpty());
    EXPECT_EQ(board.statusLines.last(), QStringLiteral("通信失敗"));
}

// The load's exchanges: 1..5 the sleep (word read, live pose read, servos
// freed, word written, live pose put back), 6 the trims, 7 and 8 the wake.
INSTANTIATE_TEST_SUITE_P(
    Steps, LoadFailures,
    ::testing::Values(
        LoadFailure{"sleep word not read", 1, Fault::badCheck(0xF1), "F1 F1 F2", false, false},
        LoadFailure{"sleep refused", 4, Fault::refuseWrite(0xF2), "F1 FC FD F2 F1 F2", false, false},
        // The word was written: the board went to sleep although the sleep
        // failed, and only the wake brings it back.
        LoadFailure{"live pose not put back after the sleep", 5, Fault::refuseWrite(0xFD), "F1 FC FD F2 FD F1 F2",
                    false, false},
        LoadFailure{"write refused", 6, Fault::refuseWrite(0xFA), "F1 FC FD F2 FD FA F1 F2", false, false},
        LoadFailure{"write not answered", 6, Fault::mute(0xFA), "F1 FC FD F2 FD FA F1 F2", false, false},
        LoadFailure{"write hung up", 6, Fault::hangUp(0xFA), "F1 FC FD F2 FD FA", true, false},
        LoadFailure{"wake refused", 8, Fault::refuseWrite(0xF2), "F1 FC FD F2 FD FA F1 F2", true, true}),
    [](const auto& info) { return caseName(info.param.what); });

struct RefusedCase {
    const char* what;
    QByteArray text;  // the file's bytes; empty: no file of that name
};

class RefusedTrimFile : public TrimFixture, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedTrimFile, WarnsAndChangesNothing)
{
    const RefusedCase& c = GetParam();
    trim->SetTrimRanges(mask({1}));
    trim->SetTrimData(block(trims({{1, 17000}})));
    const QString path = home.file("bad.QVD");
    if (!c.text.isEmpty()) home.writeFile("bad.QVD", c.text);
    script.expectOpenFile(path).expectMessage("", QStringLiteral("指定のファイルは使用できません"), mb::IdOk);
    trim->LoadTrimFile();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(shown(), trims({{1, 17000}}));
    EXPECT_EQ(trimEdit(1)->text(), "616");
    EXPECT_EQ(received(), "");
}

std::vector<RefusedCase> refusedCases()
{
    const QByteArray good = trimFileText(trims());
    QByteArray noCh24 = good;
    noCh24.replace("CH24=16384\r\n", "");
    return {
        {"no file", ""},
        {"a chart file", "[GraphicalEdit]\r\nType=0\r\nName=x\r\n\r\n"},
        {"CH1 to CH23 only", noCh24},
        {"no TrimData section", QByteArray(good).replace("[TrimData]", "[Trim]")},
        {"value -1", withValue(24, "-1")},
        {"value 65536", withValue(1, "65536")},
        {"value not a number", withValue(12, "16k")},
        {"value in hex", withValue(12, "$4000")},
        {"value empty", withValue(3, "")},
        {"file larger than a few kilobytes", good + "; " + QByteArray(int(trim::MaxTrimFileSize), 'x') + "\r\n"},
    };
}
INSTANTIATE_TEST_SUITE_P(Cases, RefusedTrimFile, ::testing::ValuesIn(refusedCases()),
                         [](const auto& info) { return caseName(info.param.what); });

TEST_F(TrimDialog, CancelledOpenDialogChangesNothing)
{
    script.expectOpenFile("");
    trim->LoadTrimFile();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(received(), "");
    EXPECT_EQ(shown(), trims());
    EXPECT_EQ(script.seen().front().filter, ChartFileFilter());
}

} // namespace
