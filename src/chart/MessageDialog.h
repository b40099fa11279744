#pragma once
// The program's three shared dialogs: MsgBox (every user message), the
// number chooser SelectNumberDialog (the board flows pick their slot with it)
// and the one-line text box InputTextDialog; plus the comma text rule that
// lists stored as text follow.
//
// The two built dialogs are QDialogs made for each call and freed after it,
// run through plat::execModal. Their controls, by objectName:
//   "Prompt"  QLabel       the prompt (plain text, word-wrapped)
//   "List"    QComboBox    SelectNumberDialog: the entries (choice only)
//   "Edit"    QLineEdit    InputTextDialog: the text (at most 255 characters)
//   "OK"      QPushButton  default button (Enter): accepts
//   "Cancel"  QPushButton  Escape: rejects

#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>

class QFont;

using TMsgKind = uint8_t;
constexpr TMsgKind mkWarning = 0;
constexpr TMsgKind mkInfo = 1;
constexpr TMsgKind mkQuestion = 2;
constexpr TMsgKind mkError = 3;

using TMsgButtons = uint8_t;
constexpr TMsgButtons mbsAbortRetryIgnore = 0;
constexpr TMsgButtons mbsOkHelp = 1;
constexpr TMsgButtons mbsOk = 2;
constexpr TMsgButtons mbsOkCancel = 3;
constexpr TMsgButtons mbsRetryCancel = 4;
constexpr TMsgButtons mbsYesNo = 5;
constexpr TMsgButtons mbsYesNoCancel = 6;

constexpr int MsgLanguageCount = 2;
constexpr int MsgKindCount = 4;
constexpr int MsgTextCount = 2;
// Captions by language and kind, and the stored texts by index (UTF-8).
extern const char* const MsgCaptions[MsgLanguageCount][MsgKindCount];
extern const char* const MsgTexts[MsgTextCount];

// The box's caption and text for the arguments: an unknown kind or language
// gives an empty caption; message index 0 or an unknown index gives text.
QString MsgBoxCaption(TMsgKind kind, int language);
QString MsgBoxText(int msgIndex, const QString& text);
// The message box flags: icon by kind, buttons by set (Windows values).
unsigned MsgBoxFlags(TMsgKind kind, TMsgButtons buttons);

// Shows a message box (plain text) and returns the button pressed: 1 OK,
// 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No (plat::mb::IdOk ...).
int MsgBox(TMsgKind kind, TMsgButtons buttons, int msgIndex, int language, const QString& text);

// The number chooser's settings: set before SelectNumberDialog, read after.
extern QString ChooserCaption;
extern QString ChooserPrompt;
extern QString ChooserList; // comma text of the entries
extern int ChooserIndex;    // in: entry selected at opening (-1 none); out: entry chosen

// Lets the user pick one entry of ChooserList. True on OK, with ChooserIndex
// the selected entry (-1 when none was selected); false on Cancel or close,
// ChooserIndex unchanged.
bool SelectNumberDialog();

// Asks for one line of text (at most 255 characters). True on OK with value
// replaced by the text; false on Cancel, value unchanged.
bool InputTextDialog(const QString& caption, const QString& prompt, QString& value);

// The average width of the 52 letters A..Z, a..z in the font (integer
// division) and the height of that text.
QSize AverageCharWidth(const QFont& font);

// Comma text, read: characters of code 1..32 before and after an entry are
// skipped; an entry that begins with a double quote runs to its closing
// quote ("" inside stands for one quote); any other entry is the run of
// characters above code 32 up to the next comma; two commas in a row give an
// empty entry and a comma at the very end adds one. An empty text has no
// entries.
QStringList CommaTextSplit(const QString& text);
// Comma text, written: entries joined by commas without blanks; an entry
// holding a character of code 1..32, a double quote or a comma is quoted with
// inner quotes doubled; a list of one empty entry is written as "".
QString CommaTextJoin(const QStringList& entries);
// One entry as CommaTextJoin writes it.
QString CommaTextQuote(const QString& entry);
