/*
 * Checks the message box, the slot chooser, the text input dialog, the average letter width and
 * the comma text split and join. Each dialog test sets up a DialogScript first: expectMessage
 * gives the caption, text and answer a message must have, and expectModal hands the opened QDialog
 * to a callback that returns its result code. The chooser reads the globals ChooserCaption,
 * ChooserPrompt, ChooserList and ChooserIndex, so ChooserTest sets them before each test.
 * SelectNumberDialog returns true only on OK, and only then writes ChooserIndex.
 */
#include "DialogScript.h"
#include "chart/MessageDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

using plat::mb::IdNo;
using plat::mb::IdYes;

namespace {

// msgIndex picks the text: the cases show index 1 takes the text from the table, and every other
// index, negative or past the texts, the given text; language 0 gives the captions used in
// Japanese, 1 the English ones, any other an empty caption.
struct MsgCase {
    TMsgKind kind;
    TMsgButtons buttons;
    int msgIndex;
    int language;
    const char* caption;
    const char* text;
    unsigned flags;
};

// Keys typed into a widget one by one, as the user would.
void typeText(QWidget* w, const QString& text)
{
    // Only key presses carrying the text, with key code 0; that is enough for a line edit to
    // insert each character.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

// A full press and release, so the dialog and its buttons react as to a real key.
void pressKey(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Clicks a button of the dialog and answers with the code it set.
int click(QDialog* d, const char* name)
{
    auto* b = d->findChild<QPushButton*>(name);
    // A missing button fails the test without crashing it, and the result is then whatever the
    // dialog held before.
    EXPECT_NE(b, nullptr) << name;
    if (b) b->click();
    return d->result();
}

class ChooserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Entries with blanks are quoted in ChooserList; the second one holds markup, the third is
        // bare.
        ChooserCaption = "読み込み";
        ChooserPrompt = "スロットを選んでください";
        ChooserList = R"("M1 歩行 12/15 10:30","M2 <b>x</b> 12/15 10:31",M3)";
        // -1 means no entry is picked.
        ChooserIndex = -1;
    }
};

} // namespace

namespace {

struct NamedMsgCase {
    const char* name;
    MsgCase c;
};

void PrintTo(const NamedMsgCase& c, std::ostream* os) { *os << c.name; }

class MsgBoxTable : public ::testing::TestWithParam<NamedMsgCase> {};

} // namespace

TEST_P(MsgBoxTable, CaptionIconAndButtons)
{
    const MsgCase& c = GetParam().c;
    DialogScript script;
    script.expectMessage(QString::fromUtf8(c.caption), QString::fromUtf8(c.text), IdNo);
    // For index 1 the given text must not be shown, so it is set to a word the expected text does
    // not hold.
    const QString given = c.msgIndex == 1 ? QStringLiteral("ignored") : QString::fromUtf8(c.text);
    EXPECT_EQ(MsgBox(c.kind, c.buttons, c.msgIndex, c.language, given), IdNo);
    ASSERT_EQ(script.seen().size(), 1u);
    // The flags carry both the icon and the buttons asked for.
    EXPECT_EQ(script.seen()[0].flags, c.flags);
}

namespace mb = plat::mb;

INSTANTIATE_TEST_SUITE_P(
    MsgBox, MsgBoxTable,
    ::testing::Values(
        NamedMsgCase{"QuestionYesNo", {mkQuestion, mbsYesNo, 0, 0, "確認", "続けますか", mb::IconQuestion | mb::YesNo}},
        NamedMsgCase{"WarningOk", {mkWarning, mbsOk, 0, 0, "警告", "w", mb::IconExclamation | mb::Ok}},
        NamedMsgCase{"ErrorOkCancel", {mkError, mbsOkCancel, 0, 0, "エラー", "e", mb::IconStop | mb::OkCancel}},
        NamedMsgCase{"InfoOkHelpEnglish",
                     {mkInfo, mbsOkHelp, 0, 1, "Information", "i", mb::IconInformation | mb::Ok | mb::Help}},
        NamedMsgCase{"ErrorAbortRetryIgnoreEnglish",
                     {mkError, mbsAbortRetryIgnore, 0, 1, "Error", "a", mb::IconStop | mb::AbortRetryIgnore}},
        NamedMsgCase{"WarningRetryCancel",
                     {mkWarning, mbsRetryCancel, 0, 0, "警告", "r", mb::IconExclamation | mb::RetryCancel}},
        NamedMsgCase{"QuestionYesNoCancel",
                     {mkQuestion, mbsYesNoCancel, 0, 0, "確認", "c", mb::IconQuestion | mb::YesNoCancel}},
        // Out of the tables: no icon and an empty caption, OK only, the given
        // text; nothing is read past a table.
        NamedMsgCase{"KindPastTheTable", {TMsgKind(4), mbsOk, 0, 0, "", "k", mb::Ok}},
        NamedMsgCase{"KindAndButtonsPastTheTables", {TMsgKind(255), TMsgButtons(7), 0, 0, "", "k", mb::Ok}},
        NamedMsgCase{"LanguagePastTheTable", {mkWarning, mbsOk, 0, 2, "", "lang", mb::IconExclamation}},
        NamedMsgCase{"NegativeLanguage", {mkWarning, mbsOk, 0, -1, "", "lang", mb::IconExclamation}},
        NamedMsgCase{"TextFromTheTable", {mkWarning, mbsOk, 1, 0, "警告", "DATA NAMEの変更ができます", mb::IconExclamation}},
        NamedMsgCase{"TextIndexPastTheTexts", {mkWarning, mbsOk, 2, 0, "警告", "past the texts", mb::IconExclamation}},
        NamedMsgCase{"NegativeTextIndex", {mkWarning, mbsOk, -3, 0, "警告", "negative", mb::IconExclamation}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MsgBox, ReturnsThePressedButton)
{
    for (int answer : {IdYes, IdNo}) {
        DialogScript script;
        script.expectMessage("確認", answer);
        // MsgBox answers the code of the button the script pressed.
        EXPECT_EQ(MsgBox(mkQuestion, mbsYesNo, 0, 0, "終了して構いませんでしょうか？"), answer);
    }
}

TEST_F(ChooserTest, OpensWithNothingSelectedAndOkKeepsMinusOne)
{
    DialogScript script;
    script.expectModal([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "読み込み");
        auto* prompt = d->findChild<QLabel*>("Prompt");
        EXPECT_EQ(prompt->text(), "スロットを選んでください");
        // Plain text, so markup in the prompt is shown as written.
        EXPECT_EQ(prompt->textFormat(), Qt::PlainText);
        auto* list = d->findChild<QComboBox*>("List");
        EXPECT_EQ(list->currentIndex(), -1);
        EXPECT_FALSE(list->isEditable());
        return click(d, "OK");
    });
    EXPECT_TRUE(SelectNumberDialog());
    // OK with nothing picked returns true and writes -1.
    EXPECT_EQ(ChooserIndex, -1);
    EXPECT_TRUE(script.done());
}

TEST_F(ChooserTest, QuotedEntriesWithBlanksStayWhole)
{
    ChooserIndex = 1;
    DialogScript script;
    script.expectModal([](QDialog* d) {
        auto* list = d->findChild<QComboBox*>("List");
        EXPECT_EQ(list->count(), 3);
        // The quoted entries stay whole, blanks, date and markup included, and the markup is shown
        // as written.
        EXPECT_EQ(list->itemText(0), "M1 歩行 12/15 10:30");
        EXPECT_EQ(list->itemText(1), "M2 <b>x</b> 12/15 10:31");
        EXPECT_EQ(list->currentIndex(), 1);
        list->setCurrentIndex(2);
        return click(d, "OK");
    });
    // ChooserIndex preset to 1 picks entry 1 on opening; OK writes the new pick 2.
    EXPECT_TRUE(SelectNumberDialog());
    EXPECT_EQ(ChooserIndex, 2);
}

TEST_F(ChooserTest, CancelCloseAndEscapeLeaveTheIndex)
{
    // Each way of leaving without OK, after a new entry was picked.
    const std::function<void(QDialog*)> leave[] = {
        [](QDialog* d) { click(d, "Cancel"); },
        [](QDialog* d) { pressKey(d, Qt::Key_Escape); },
        [](QDialog* d) { d->close(); }, // the window's close box
    };
    for (const auto& how : leave) {
        ChooserIndex = 0;
        DialogScript script;
        script.expectModal([&how](QDialog* d) {
            d->findChild<QComboBox*>("List")->setCurrentIndex(2);
            how(d);
            return d->result();
        });
        // Every way out but OK returns false and keeps ChooserIndex at 0, though entry 2 was
        // picked.
        EXPECT_FALSE(SelectNumberDialog());
        EXPECT_EQ(ChooserIndex, 0);
    }
}

TEST_F(ChooserTest, IndexOutsideTheListSelectsNothing)
{
    // Past the three entries, so nothing is picked and OK writes -1.
    ChooserIndex = 7;
    DialogScript script;
    script.expectModal([](QDialog* d) {
        EXPECT_EQ(d->findChild<QComboBox*>("List")->currentIndex(), -1);
        return click(d, "OK");
    });
    EXPECT_TRUE(SelectNumberDialog());
    EXPECT_EQ(ChooserIndex, -1);
}

TEST(InputTextDialog, TypingStopsAt255AndOkTakesTheText)
{
    QString value = "3";
    DialogScript script;
    script.expectModal([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "分割");
        auto* edit = d->findChild<QLineEdit*>("Edit");
        EXPECT_EQ(edit->text(), "3");
        EXPECT_EQ(edit->selectedText(), "3"); // the whole text selected
        // The preset text is selected, so the first typed key replaces it; typing stops at 255 of
        // the 300 keys.
        typeText(edit, QString(300, QLatin1Char('x')));
        EXPECT_EQ(edit->text().size(), 255);
        d->show(); // the dialog presses only a visible default button
        pressKey(edit, Qt::Key_Return); // Enter presses the default button OK
        return d->result();
    });
    EXPECT_TRUE(InputTextDialog("分割", "挿入する数", value));
    EXPECT_EQ(value, QString(255, QLatin1Char('x')));
}

TEST(InputTextDialog, CancelLeavesTheValue)
{
    QString value = "2";
    DialogScript script;
    script.expectModal([](QDialog* d) {
        typeText(d->findChild<QLineEdit*>("Edit"), "99");
        return click(d, "Cancel");
    });
    EXPECT_FALSE(InputTextDialog("分割", "挿入する数", value));
    // Cancel keeps the value as it was, though 99 was typed.
    EXPECT_EQ(value, "2");
}

TEST(InputTextDialog, LayoutInDialogUnits)
{
    QString value;
    DialogScript script;
    script.expectModal([](QDialog* d) {
        const QSize avg = AverageCharWidth(d->font());
        const int w = avg.width(), h = avg.height();
        // a dialog units times u, divided by div, rounded half up: 50 units at a width of 7 give
        // (700 + 4) / 8 = 88, not 87.
        auto units = [](int a, int u, int div) { return (2 * a * u + div) / (2 * div); };
        auto* prompt = d->findChild<QLabel*>("Prompt");
        auto* edit = d->findChild<QLineEdit*>("Edit");
        auto* ok = d->findChild<QPushButton*>("OK");
        auto* cancel = d->findChild<QPushButton*>("Cancel");
        // Horizontal units are a quarter of the average letter width, vertical ones an eighth of
        // its height.
        EXPECT_EQ(d->width(), units(180, w, 4));
        EXPECT_EQ(d->minimumSize(), d->maximumSize()); // fixed border
        EXPECT_EQ(prompt->pos(), QPoint(units(8, w, 4), units(8, h, 8)));
        EXPECT_LE(prompt->width(), units(164, w, 4));
        EXPECT_EQ(edit->x(), prompt->x());
        // The edit sits 5 pixels below the prompt's bottom, wherever a wrapped prompt ends.
        EXPECT_EQ(edit->y(), prompt->geometry().bottom() + 1 + 5);
        EXPECT_EQ(edit->width(), units(164, w, 4));
        EXPECT_EQ(ok->geometry(), QRect(units(38, w, 4), edit->geometry().bottom() + 1 + 15,
                                        units(50, w, 4), units(14, h, 8)));
        EXPECT_EQ(cancel->x(), units(92, w, 4));
        EXPECT_EQ(cancel->y(), ok->y());
        // The dialog ends 13 pixels below the buttons, which sit 15 pixels below the edit.
        EXPECT_EQ(d->height(), cancel->geometry().bottom() + 1 + 13);
        EXPECT_TRUE(ok->isDefault());
        return click(d, "Cancel");
    });
    EXPECT_FALSE(InputTextDialog("c", "a prompt long enough to be wrapped over more than one line of the dialog", value));
}

TEST(AverageCharWidth, IsTheMeanLetterWidth)
{
    QFont font = QApplication::font();
    const QFontMetrics fm(font);
    const QSize avg = AverageCharWidth(font);
    // The width is the advance of the 52 letters divided by 52, with integer division.
    EXPECT_EQ(avg.width(), fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52);
    EXPECT_GT(avg.width(), 0);
    EXPECT_EQ(avg.height(), fm.height());
}

TEST(CommaText, SplitsByTheRule)
{
    struct Case { const char* text; QStringList fields; };
    // Blanks (space, tab, CR, LF) and commas part fields, and blanks next to a comma add none; two
    // commas give an empty field, a trailing comma gives one, but "1, " does not. A field opened
    // by a quote runs to the closing quote, with a doubled quote standing for one; text after it
    // starts a new field, an unclosed quote takes the rest, and a quote inside a bare field is
    // kept.
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"1,2", {"1", "2"}},
        {"1, 2", {"1", "2"}},
        {"1 2", {"1", "2"}},
        {" \t1 ,\r\n2 ", {"1", "2"}},
        {"1,,2", {"1", "", "2"}},
        {"1,", {"1", ""}},
        {",", {"", ""}},
        {"1, ", {"1"}},
        {R"("a b","c,d")", {"a b", "c,d"}},
        {R"("say ""hi""",x)", {"say \"hi\"", "x"}},
        {R"("")", {""}},
        {R"("a"b)", {"a", "b"}},
        {R"("open)", {"open"}},
        {R"(a"b,c)", {"a\"b", "c"}},
        {"歩行,走る 止まる", {"歩行", "走る", "止まる"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CommaTextSplit(QString::fromUtf8(c.text)), c.fields);
    }
}

TEST(CommaText, JoinQuotesOnlyWhatNeedsItAndRoundTrips)
{
    struct Case { QStringList entries; const char* text; };
    // Entries are quoted only when they hold a blank, comma or quote, with inner quotes doubled;
    // an empty entry is written bare, unless it is the only one, since an empty text splits to no
    // fields.
    const Case cases[] = {
        {{"OFF", "AD1-P"}, "OFF,AD1-P"},
        {{"x -63", "OFF"}, R"("x -63",OFF)"},
        {{"a,b", "say \"hi\"", "tab\there"}, R"("a,b","say ""hi""","tab	here")"},
        {{""}, R"("")"},
        {{"a", ""}, "a,"},
        {{"", "a"}, ",a"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CommaTextJoin(c.entries), QString::fromUtf8(c.text));
        EXPECT_EQ(CommaTextSplit(CommaTextJoin(c.entries)), c.entries);
    }
}
