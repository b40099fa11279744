/*
 * Implements the program's message box, the two small input dialogs and the comma text rules.
 * MsgBox turns a kind, a button set, a message index and a language into a caption, a text and
 * Windows-style flags, then hands them to plat::messageBox. SelectNumberDialog and InputTextDialog
 * each build an InputDialog and add their own input control. place() then lays out the buttons and
 * sizes the window in dialog units taken from the font's average character size, and the dialog
 * runs modally. The chooser exchanges its settings with callers only through the Chooser globals.
 */
#include "MessageDialog.h"

#include "platform/Adapters.h"
#include "platform/DialogSeam.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <memory>

const char* const MsgCaptions[MsgLanguageCount][MsgKindCount] = {
    {"警告", "情報", "確認", "エラー"},
    {"Warning", "Information", "Question", "Error"},
};

const char* const MsgTexts[MsgTextCount] = {
    "DATA NAMEの入力",
    "DATA NAMEの変更ができます",
};

QString ChooserCaption;
QString ChooserPrompt;
QString ChooserList;
int ChooserIndex = -1;

QString MsgBoxCaption(TMsgKind kind, int language)
{
    // kind is unsigned, so only its upper bound needs a check. Language 1 with mkError gives
    // "Error".
    if (language < 0 || language >= MsgLanguageCount || kind >= MsgKindCount) return {};
    return QString::fromUtf8(MsgCaptions[language][kind]);
}

QString MsgBoxText(int msgIndex, const QString& text)
{
    // Index 0 stands for the given text; an index past the table as well.
    if (msgIndex <= 0 || msgIndex >= MsgTextCount) return text;
    // Since MsgTextCount is 2, index 1 is the only one that reads the table, giving its second
    // text.
    return QString::fromUtf8(MsgTexts[msgIndex]);
}

unsigned MsgBoxFlags(TMsgKind kind, TMsgButtons buttons)
{
    namespace mb = plat::mb;
    unsigned icon = 0;
    switch (kind) {
    case mkWarning: icon = mb::IconExclamation; break;
    case mkInfo: icon = mb::IconInformation; break;
    case mkQuestion: icon = mb::IconQuestion; break;
    case mkError: icon = mb::IconStop; break;
    default: break;
    }
    // An unknown button set falls back to OK alone, and an unknown kind gives no icon.
    unsigned set = mb::Ok;
    switch (buttons) {
    case mbsAbortRetryIgnore: set = mb::AbortRetryIgnore; break;
    case mbsOkHelp: set = mb::Ok | mb::Help; break;
    case mbsOk: set = mb::Ok; break;
    case mbsOkCancel: set = mb::OkCancel; break;
    case mbsRetryCancel: set = mb::RetryCancel; break;
    case mbsYesNo: set = mb::YesNo; break;
    case mbsYesNoCancel: set = mb::YesNoCancel; break;
    default: break;
    }
    // mkQuestion with mbsYesNo gives IconQuestion | YesNo.
    return icon | set;
}

int MsgBox(TMsgKind kind, TMsgButtons buttons, int msgIndex, int language, const QString& text)
{
    // Owned by the application, not by a form: no parent window.
    return plat::messageBox(nullptr, MsgBoxCaption(kind, language), MsgBoxText(msgIndex, text),
                            MsgBoxFlags(kind, buttons));
}

QSize AverageCharWidth(const QFont& font)
{
    // The width is divided by the 52 letters with integer division: text 364 pixels wide gives 7.
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QFontMetrics fm(font);
    return QSize(fm.horizontalAdvance(letters) / 52, fm.height());
}

namespace {

// a * unit / div rounded to the nearest integer, halves up (dialog units).
int dlgUnits(int a, int unit, int div) { return (2 * a * unit + div) / (2 * div); }

// The frame shared by the chooser and the text box: a fixed dialog with the
// prompt, an input control under it and the OK and Cancel buttons.
class InputDialog {
public:
    // The QDialog has no parent and is owned by dialog_, so it is freed when the InputDialog goes
    // out of scope. Without minimize or maximize hints and with the fixed-size hint, it keeps the
    // size place() sets.
    InputDialog(const QString& caption, const QString& prompt)
        : dialog_(std::make_unique<QDialog>(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                         Qt::WindowCloseButtonHint |
                                                         Qt::MSWindowsFixedSizeDialogHint))
    {
        dialog_->setWindowTitle(caption);
        // w_ and h_ are the base of the dialog units. A horizontal unit is a quarter of w_ and a
        // vertical unit an eighth of h_. With w_ 7, 164 units come to (2*164*7+4)/8 = 287 pixels.
        const QSize avg = AverageCharWidth(dialog_->font());
        w_ = avg.width();
        h_ = avg.height();
        label_ = new QLabel(dialog_.get());
        label_->setObjectName(QStringLiteral("Prompt"));
        label_->setTextFormat(Qt::PlainText);
        label_->setWordWrap(true);
        label_->setText(prompt);
        // The prompt is as wide as its text plus one pixel, capped at the input's width, so longer
        // prompts wrap. The minimum of one pixel gives heightForWidth a usable width.
        const int maxWidth = dlgUnits(164, w_, 4);
        const int width = std::min(label_->fontMetrics().horizontalAdvance(prompt) + 1, maxWidth);
        label_->setGeometry(dlgUnits(8, w_, 4), dlgUnits(8, h_, 8), std::max(width, 1),
                            label_->heightForWidth(std::max(width, 1)));
    }

    QDialog* dialog() const { return dialog_.get(); }

    // Places the input control under the prompt, then the buttons, and sizes
    // the dialog.
    void place(QWidget* input)
    {
        const int left = label_->x();
        // QRect::bottom is the last pixel row, so +1 gives the edge just below it. The input then
        // sits 5 pixels lower.
        const int top = label_->geometry().bottom() + 1 + 5;
        input->setGeometry(left, top, dlgUnits(164, w_, 4), input->sizeHint().height());
        const int buttonTop = input->geometry().bottom() + 1 + 15;
        const int bw = dlgUnits(50, w_, 4), bh = dlgUnits(14, h_, 8);
        auto* ok = new QPushButton(QStringLiteral("OK"), dialog_.get());
        ok->setObjectName(QStringLiteral("OK"));
        ok->setDefault(true);
        ok->setGeometry(dlgUnits(38, w_, 4), buttonTop, bw, bh);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog_.get());
        cancel->setObjectName(QStringLiteral("Cancel"));
        // Cancel does not become default when it has focus, so Enter still goes to OK.
        cancel->setAutoDefault(false);
        cancel->setGeometry(dlgUnits(92, w_, 4), buttonTop, bw, bh);
        QObject::connect(ok, &QPushButton::clicked, dialog_.get(), &QDialog::accept);
        QObject::connect(cancel, &QPushButton::clicked, dialog_.get(), &QDialog::reject);
        // QDialog already rejects on Escape, which is Cancel's result.
        const int clientHeight = cancel->geometry().bottom() + 1 + 13;
        // 180 units leave 8 units on each side of the 164-unit input. The height is the buttons'
        // bottom edge plus 13 pixels.
        dialog_->setFixedSize(dlgUnits(180, w_, 4), clientHeight);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // The dialog has no parent, so it is centred on the primary screen's available area.
            dialog_->move(area.center() - QPoint(dialog_->width() / 2, dialog_->height() / 2));
        }
        // Focus goes to the input, so the text box opens with its selected text ready to be typed
        // over.
        input->setFocus();
    }

    // Closing the window counts as a reject, so it reads as Cancel.
    bool run() { return plat::execModal(dialog_.get()) == QDialog::Accepted; }

private:
    // The label, input and buttons are children of this dialog and are freed with it.
    std::unique_ptr<QDialog> dialog_;
    QLabel* label_ = nullptr;
    int w_ = 0, h_ = 0;
};

constexpr int kMaxInputChars = 255;

} // namespace

bool SelectNumberDialog()
{
    InputDialog box(ChooserCaption, ChooserPrompt);
    auto* list = new plat::CloseUpComboBox(box.dialog());
    list->setObjectName(QStringLiteral("List"));
    list->setEditable(false); // only the entries can be chosen
    plat::setDropDownRows(list, 20);
    list->addItems(CommaTextSplit(ChooserList));
    // An index outside the list selects nothing.
    list->setCurrentIndex(ChooserIndex >= 0 && ChooserIndex < list->count() ? ChooserIndex : -1);
    box.place(list);
    if (!box.run()) return false;
    // ChooserIndex is read back only on OK. It may be -1 when the list is empty or no entry was
    // ever selected.
    ChooserIndex = list->currentIndex();
    return true;
}

bool InputTextDialog(const QString& caption, const QString& prompt, QString& value)
{
    InputDialog box(caption, prompt);
    auto* edit = new QLineEdit(box.dialog());
    edit->setObjectName(QStringLiteral("Edit"));
    edit->setMaxLength(kMaxInputChars);
    edit->setText(value);
    edit->selectAll();
    box.place(edit);
    if (!box.run()) return false;
    value = edit->text();
    return true;
}

QStringList CommaTextSplit(const QString& text)
{
    QStringList fields;
    const qsizetype n = text.size();
    // at() gives 0 past the end, so look-ahead such as at(p + 1) needs no bounds check. A NUL
    // character in the text ends the list just as the end does.
    auto at = [&](qsizetype i) -> char16_t { return i < n ? text.at(i).unicode() : 0; };
    auto isBlank = [](char16_t c) { return c >= 1 && c <= 32; };
    qsizetype p = 0;
    while (isBlank(at(p))) ++p;
    while (p < n && at(p) != 0) {
        QString field;
        if (at(p) == u'"') {
            // Quoted: up to the closing quote, "" standing for one quote; an
            // unclosed quote runs to the end.
            ++p;
            while (p < n) {
                if (at(p) == u'"') {
                    // A doubled quote inside a quoted entry adds one quote: the quoted text a""b
                    // gives a"b.
                    if (at(p + 1) == u'"') {
                        field += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                field += text.at(p);
                ++p;
            }
        } else {
            const qsizetype start = p;
            while (p < n && at(p) > 32 && at(p) != u',') ++p;
            field = text.mid(start, p - start);
        }
        fields << field;
        while (isBlank(at(p))) ++p;
        if (at(p) == u',') {
            // The empty entry is added here only when the comma is the very last character, so
            // "a," gives a and an empty entry, while "a, " gives just a. Two commas in a row reach
            // the unquoted branch, which stops at once and adds an empty entry.
            if (p + 1 >= n) fields << QString();
            do ++p;
            while (isBlank(at(p)));
        }
    }
    return fields;
}

QString CommaTextQuote(const QString& entry)
{
    bool needsQuotes = false;
    for (QChar c : entry) {
        const char16_t u = c.unicode();
        // The test u <= 32 covers code 0 as well as the blanks, so a b is written as "a b".
        if (u <= 32 || u == u'"' || u == u',') {
            needsQuotes = true;
            break;
        }
    }
    if (!needsQuotes) return entry;
    QString quoted = entry;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString CommaTextJoin(const QStringList& entries)
{
    // Without this, one empty entry would be written as nothing, which CommaTextSplit reads back
    // as no entries at all.
    if (entries.size() == 1 && entries.front().isEmpty()) return QStringLiteral("\"\"");
    QString out;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i) out += QLatin1Char(',');
        out += CommaTextQuote(entries[i]);
    }
    return out;
}
