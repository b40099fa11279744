#pragma once
// The one road every modal interaction takes: message boxes, the built-in
// chooser and text boxes, file and colour dialogs, modal forms, popup menus
// and web links. In the program each call shows the real Qt dialog; a test
// installs a handler that answers from a script instead, so no test blocks on
// a modal window and an unexpected dialog fails the test.

#include <QColor>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QAction;
class QDialog;
class QFileDialog;
class QMenu;
class QWidget;

namespace plat {

enum class DialogKind {
    Message,   // messageBox
    Modal,     // execModal: a built chooser, a text box or a modal form
    OpenFile,  // getOpenFileName
    SaveFile,  // getSaveFileName
    Color,     // getColor
    Menu,      // execMenu
    Url,       // openUrl
};

const char* dialogKindName(DialogKind kind);

// Windows message box flags and results, which the program's callers speak.
namespace mb {
constexpr unsigned Ok = 0x0, OkCancel = 0x1, AbortRetryIgnore = 0x2, YesNoCancel = 0x3,
                   YesNo = 0x4, RetryCancel = 0x5, ButtonMask = 0xF;
constexpr unsigned IconStop = 0x10, IconQuestion = 0x20, IconExclamation = 0x30,
                   IconInformation = 0x40, IconMask = 0xF0;
constexpr unsigned Help = 0x4000;
constexpr int IdOk = 1, IdCancel = 2, IdAbort = 3, IdRetry = 4, IdIgnore = 5, IdYes = 6, IdNo = 7;
} // namespace mb

struct DialogRequest {
    DialogKind kind = DialogKind::Message;
    QString title;              // caption of the box or dialog
    QString text;               // message text
    unsigned flags = 0;         // message box flags
    QWidget* widget = nullptr;  // the dialog (Modal) or the menu (Menu)
    QString directory;          // file dialogs: folder or proposed file
    QString filter;             // file dialogs
    QColor color;               // colour dialog: initial colour
    QUrl url;                   // web link
    QPoint pos;                 // popup menu position (global)
};

struct DialogAnswer {
    int result = 0;            // message: button id; modal: QDialog code; url: 1 opened
    QString text;              // chosen file path (empty = cancelled)
    int filterIndex = 1;       // file dialogs: the filter chosen, 1 = the first
    QColor color;              // chosen colour (invalid = cancelled)
    QAction* action = nullptr; // chosen menu entry (null = none)
};

// Installs a handler that answers every request instead of the real dialogs
// (a null handler restores them). Returns the previous handler.
using DialogHandler = std::function<DialogAnswer(const DialogRequest&)>;
DialogHandler setDialogHandler(DialogHandler handler);

// Shows a message box with plain text; returns the pressed button's id.
int messageBox(QWidget* owner, const QString& caption, const QString& text, unsigned flags);

// Runs a dialog modally; returns QDialog::Accepted or QDialog::Rejected (or
// the dialog's own done() code). A scripted handler may work the dialog's
// controls before it answers.
int execModal(QDialog* dialog);

// The file dialogs: the chosen path, or empty when cancelled. directory
// empty (or a file name without a folder) starts in the folder of the file
// chosen last in any file dialog of this run; the request a test sees holds
// that start. The filters match in any letter case; the first is chosen when
// the dialog opens. FilterIndex, when given, receives the filter the user
// had chosen when confirming, counted from 1 in the order of filter's
// entries (";;" between them); it is left alone when the dialog is
// cancelled.
QString getOpenFileName(QWidget* owner, const QString& caption, const QString& directory,
                        const QString& filter);
QString getSaveFileName(QWidget* owner, const QString& caption, const QString& directory,
                        const QString& filter, int* FilterIndex = nullptr);
// Where a file dialog asked with directory starts.
QString fileDialogStart(const QString& directory);
// Forgets the folder used last (the next dialog starts where Qt starts).
void forgetFileDialogFolder();
// Makes dialog the open (OpenFile) or save (SaveFile) dialog of the seam:
// Qt's own dialog, filters in any letter case, starting at start (a folder,
// or a file to propose).
void setupFileDialog(QFileDialog& dialog, DialogKind kind, const QString& caption, const QString& start,
                     const QString& filter);
// The chosen colour, or an invalid colour when cancelled.
QColor getColor(QWidget* owner, const QColor& initial);
// Runs a popup menu at a global position; the chosen action or null.
QAction* execMenu(QMenu* menu, const QPoint& globalPos);
bool openUrl(const QUrl& url);

// "QVDファイル (*.qvd)": a file-dialog filter for an extension, shown in
// lower case and matched in any letter case by the seam's file dialogs.
QString anyCaseFilter(const QString& description, const QString& extension);

} // namespace plat
