/*
 * Every entry point checks one function-local handler slot: when a handler is installed it packs
 * its arguments into a DialogRequest, asks the handler and returns one field of the DialogAnswer,
 * and otherwise it shows the real Qt widget. Message boxes turn Windows-style flag words into
 * QMessageBox icons and buttons and map the pressed button back to Windows ids. File dialogs also
 * record the folder of the last chosen file in a second static, which fileDialogStart uses to
 * place the next dialog. setDialogHandler swaps the slot and returns the old handler so a test can
 * put it back.
 */
#include "DialogSeam.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>

namespace plat {

namespace {
DialogHandler& handlerSlot()
{
    // Built on first use and empty until setDialogHandler fills it; scripted() tests exactly that
    // emptiness.
    static DialogHandler handler;
    return handler;
}

DialogAnswer ask(const DialogRequest& request)
{
    // Called only after scripted() returned true, since calling an empty std::function throws
    // std::bad_function_call.
    return handlerSlot()(request);
}

bool scripted() { return static_cast<bool>(handlerSlot()); }

int realMessageBox(QWidget* owner, const QString& caption, const QString& text, unsigned flags)
{
    QMessageBox box(owner);
    box.setWindowTitle(caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    // Only the icon bits (0xF0) count here; a value outside the four named icons, such as 0x50,
    // shows no icon.
    switch (flags & mb::IconMask) {
    case mb::IconStop: box.setIcon(QMessageBox::Critical); break;
    case mb::IconQuestion: box.setIcon(QMessageBox::Question); break;
    case mb::IconExclamation: box.setIcon(QMessageBox::Warning); break;
    case mb::IconInformation: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    struct B { QMessageBox::StandardButton button; int id; };
    std::vector<B> buttons;
    // Example: flags 0x24 (YesNo | IconQuestion) masks to 0x4 and gives Yes and No; an unnamed
    // button code such as 0x6 falls back to OK alone.
    switch (flags & mb::ButtonMask) {
    case mb::OkCancel: buttons = {{QMessageBox::Ok, mb::IdOk}, {QMessageBox::Cancel, mb::IdCancel}}; break;
    case mb::AbortRetryIgnore:
        buttons = {{QMessageBox::Abort, mb::IdAbort}, {QMessageBox::Retry, mb::IdRetry}, {QMessageBox::Ignore, mb::IdIgnore}};
        break;
    case mb::YesNoCancel:
        buttons = {{QMessageBox::Yes, mb::IdYes}, {QMessageBox::No, mb::IdNo}, {QMessageBox::Cancel, mb::IdCancel}};
        break;
    case mb::YesNo: buttons = {{QMessageBox::Yes, mb::IdYes}, {QMessageBox::No, mb::IdNo}}; break;
    case mb::RetryCancel: buttons = {{QMessageBox::Retry, mb::IdRetry}, {QMessageBox::Cancel, mb::IdCancel}}; break;
    default: buttons = {{QMessageBox::Ok, mb::IdOk}}; break;
    }
    QMessageBox::StandardButtons set;
    for (const B& b : buttons) set |= b.button;
    // Help is added to the box but not to buttons, so pressing it matches no entry and ends in the
    // close-box rules below.
    if (flags & mb::Help) set |= QMessageBox::Help;
    box.setStandardButtons(set);
    // The first listed button is the default, e.g. Yes for YesNo and Abort for AbortRetryIgnore;
    // buttons is never empty here.
    box.setDefaultButton(buttons.front().button);
    const int pressed = box.exec();
    for (const B& b : buttons)
        if (pressed == b.button) return b.id;
    // Closed with the window's close box: Windows answers Cancel where there
    // is one, else the only button.
    for (const B& b : buttons)
        if (b.id == mb::IdCancel) return mb::IdCancel;
    return buttons.size() == 1 ? buttons.front().id : mb::IdCancel;
}
} // namespace

const char* dialogKindName(DialogKind kind)
{
    switch (kind) {
    case DialogKind::Message: return "message box";
    case DialogKind::Modal: return "modal dialog";
    case DialogKind::OpenFile: return "open-file dialog";
    case DialogKind::SaveFile: return "save-file dialog";
    case DialogKind::Color: return "colour dialog";
    case DialogKind::Menu: return "popup menu";
    case DialogKind::Url: return "web link";
    }
    // Reached only for a value outside the enumerators, since each enumerator returns inside the
    // switch.
    return "dialog";
}

DialogHandler setDialogHandler(DialogHandler handler)
{
    // A null handler stored here makes scripted() false again, so every call shows the real
    // dialog.
    DialogHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

int messageBox(QWidget* owner, const QString& caption, const QString& text, unsigned flags)
{
    if (scripted()) {
        DialogRequest r;
        r.kind = DialogKind::Message;
        r.title = caption;
        r.text = text;
        r.flags = flags;
        return ask(r).result;
    }
    return realMessageBox(owner, caption, text, flags);
}

int execModal(QDialog* dialog)
{
    // A null dialog is answered Rejected without asking the handler.
    if (!dialog) return QDialog::Rejected;
    if (scripted()) {
        DialogRequest r;
        r.kind = DialogKind::Modal;
        r.title = dialog->windowTitle();
        // The handler gets the dialog itself so it can work its controls before answering.
        r.widget = dialog;
        return ask(r).result;
    }
    return dialog->exec();
}

namespace {

// The folder of the file chosen last in a file dialog, for this run.
QString& lastFolder()
{
    static QString folder;
    return folder;
}

QString fileDialog(DialogKind kind, QWidget* owner, const QString& caption, const QString& directory,
                   const QString& filter, int* filterIndex)
{
    // The start is worked out before the branch, so the handler's request holds the same start the
    // real dialog opens at.
    const QString start = fileDialogStart(directory);
    QString chosen;
    // Stays 1, the first filter, unless the dialog or the handler reports another.
    int index = 1;
    if (scripted()) {
        DialogRequest r;
        r.kind = kind;
        r.title = caption;
        r.directory = start;
        r.filter = filter;
        const DialogAnswer answer = ask(r);
        chosen = answer.text;
        index = answer.filterIndex;
    } else {
        QFileDialog dialog(owner);
        setupFileDialog(dialog, kind, caption, start, filter);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            chosen = dialog.selectedFiles().constFirst();
            // indexOf gives -1 when the selected filter is not among the names, which yields 0 and
            // is raised to 1 below.
            index = int(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1;
        }
    }
    // On cancel, return before lastFolder and *filterIndex are touched, so both keep their earlier
    // values.
    if (chosen.isEmpty()) return chosen;
    // E.g. a choice of /data/a.qvd records /data for the next dialog.
    lastFolder() = QFileInfo(chosen).absolutePath();
    // A filter the dialog cannot name is its first, the one it opens with.
    if (filterIndex) *filterIndex = index >= 1 ? index : 1;
    return chosen;
}

} // namespace

QString fileDialogStart(const QString& directory)
{
    // With lastFolder "/data": "" starts at "/data", "x.qvd" at "/data/x.qvd", and "/tmp/y" stays
    // "/tmp/y"; with no folder recorded, directory is returned unchanged.
    if (lastFolder().isEmpty() || QDir::isAbsolutePath(directory)) return directory;
    if (directory.isEmpty()) return lastFolder();
    // A proposed file name without a folder: in the folder used last.
    return QDir(lastFolder()).filePath(directory);
}

void forgetFileDialogFolder() { lastFolder().clear(); }

void setupFileDialog(QFileDialog& dialog, DialogKind kind, const QString& caption, const QString& start,
                     const QString& filter)
{
    const bool save = kind == DialogKind::SaveFile;
    dialog.setWindowTitle(caption);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Qt's own dialog: its filters can ignore letter case, where a desktop's
    // dialog may match "*.qvd" only in lower case.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Clearing CaseSensitive from the dialog's QDir filter is what makes the name filters match
    // any letter case.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setNameFilter(filter);
    const QFileInfo info(start);
    // An empty start keeps Qt's own start folder; a folder is opened as is; anything else is split
    // into its folder and a preselected file name.
    if (start.isEmpty() || info.isDir()) {
        if (!start.isEmpty()) dialog.setDirectory(start);
    } else {
        dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
}

QString getOpenFileName(QWidget* owner, const QString& caption, const QString& directory,
                        const QString& filter)
{
    return fileDialog(DialogKind::OpenFile, owner, caption, directory, filter, nullptr);
}

QString getSaveFileName(QWidget* owner, const QString& caption, const QString& directory,
                        const QString& filter, int* FilterIndex)
{
    return fileDialog(DialogKind::SaveFile, owner, caption, directory, filter, FilterIndex);
}

QColor getColor(QWidget* owner, const QColor& initial)
{
    if (scripted()) {
        DialogRequest r;
        r.kind = DialogKind::Color;
        r.color = initial;
        // A DialogAnswer left at its default colour is invalid, which callers read as cancelled.
        return ask(r).color;
    }
    return QColorDialog::getColor(initial, owner);
}

QAction* execMenu(QMenu* menu, const QPoint& globalPos)
{
    // A null menu yields no action without asking the handler.
    if (!menu) return nullptr;
    if (scripted()) {
        DialogRequest r;
        r.kind = DialogKind::Menu;
        r.title = menu->title();
        r.widget = menu;
        r.pos = globalPos;
        // The answer's action defaults to null, meaning no entry was chosen.
        return ask(r).action;
    }
    return menu->exec(globalPos);
}

bool openUrl(const QUrl& url)
{
    if (scripted()) {
        DialogRequest r;
        r.kind = DialogKind::Url;
        r.url = url;
        // Any non-zero result counts as opened; the default answer of 0 means the link was not
        // opened.
        return ask(r).result != 0;
    }
    return QDesktopServices::openUrl(url);
}

QString anyCaseFilter(const QString& description, const QString& extension)
{
    // Shown in lower case; the file dialogs match it in every letter case.
    return description + QStringLiteral(" (*.") + extension.toLower() + QLatin1Char(')');
}

} // namespace plat
