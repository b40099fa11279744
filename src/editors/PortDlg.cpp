/*
 * The channel table dialog keeps one grid of labelled combo boxes, one per channel, and reuses it
 * for the conversion, link, name and rate modes. ExecuteMode calls the mode's setter, which
 * relabels the rows and refills the fields, and then runs the dialog modally. The running_ flag
 * refuses a second opening while one is still running. In the two set modes, the chooser and the
 * buttons move sets between the fields, the in-memory store pattern_ and exported INI files.
 * Link-set changes are passed on to the pose editor through pose_, which stays null until Connect
 * has run.
 */
#include "PortDlg.h"

#include "chart/ChartFile.h"
#include "chart/MessageDialog.h"
#include "chart/SettingsFile.h"
#include "editors/LinkRules.h"
#include "editors/PrmDlg.h"
#include "platform/Colors.h"
#include "platform/Cp932.h"
#include "platform/DialogSeam.h"
#include "platform/Files.h"
#include "platform/Guard.h"
#include "platform/IniFile.h"
#include "platform/Numbers.h"
#include "protocol/MotionCommands.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyleOptionComplex>
#include <QVBoxLayout>

namespace {

// Resolved against the configuration folder by plat::configFilePath when the store is built in the
// constructor.
const QString PatternFileName = QStringLiteral("PATTERN.ini");

// The keyword templates of the two set modes (comma text).
const QString ConvertCommands = QStringLiteral("CopyTo(?),ReadTo(?),Change(?),Reverse,PRM(?),ADD(?),MUL(?),SPD(?)");
// CommaTextSplit turns each of these into the drop-down items of every field in its mode.
const QString LinkCommands = QStringLiteral("PRM(?),MOV(?),TTL(?),SET(?),FREE,SPD(?),STR(?),TCH");

// The style of a field in the name and rate modes: the combo box drawn and
// laid out as a plain edit, without a drop-down button. Its edit covers the
// whole box inside the frame, so a click anywhere lands in the text. It
// follows the application's style in everything else.
class PlainFieldStyle : public QProxyStyle {
public:
    // Only the combo box is redrawn. The option's base part is copied into a frame option and
    // painted as a sunken line-edit panel, so no arrow is ever drawn.
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        if (control != CC_ComboBox) return QProxyStyle::drawComplexControl(control, option, painter, widget);
        QStyleOptionFrame frame;
        static_cast<QStyleOption&>(frame) = *option;
        frame.lineWidth = pixelMetric(PM_DefaultFrameWidth, option, widget);
        frame.midLineWidth = 0;
        frame.state |= State_Sunken;
        drawPrimitive(PE_PanelLineEdit, &frame, painter, widget);
    }
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override
    {
        if (control != CC_ComboBox) return QProxyStyle::subControlRect(control, option, sub, widget);
        const int frame = pixelMetric(PM_DefaultFrameWidth, option, widget);
        switch (sub) {
        case SC_ComboBoxFrame: return option->rect;
        // The edit field is the whole rect inset by the frame width on every side. The arrow's
        // empty rect reserves no room for a button.
        case SC_ComboBoxEditField: return option->rect.adjusted(frame, frame, -frame, -frame);
        case SC_ComboBoxArrow: return QRect();
        default: return QProxyStyle::subControlRect(control, option, sub, widget);
        }
    }
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option, const QPoint& pos,
                                     const QWidget* widget) const override
    {
        if (control != CC_ComboBox) return QProxyStyle::hitTestComplexControl(control, option, pos, widget);
        // Any point inside the box hits the edit field, so a press never lands on an arrow
        // sub-control.
        return option->rect.contains(pos) ? SC_ComboBoxEditField : SC_None;
    }
};

// Channels fill a column of 12 rows before moving to the next pair of grid columns. For example,
// channel 13 goes to row (13-1)%12 = 0 and column (12/12)*2 = 2.
constexpr int RowsPerColumn = 12;

// The per-channel arrays have ChannelCount+1 slots and are indexed by channel number, so slot 0 is
// never used.
bool validChannel(int n) { return n >= 1 && n <= ChannelCount; }

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    // Plain text keeps names from the board or from the pose editor from being read as rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// An editable combo box that neither adds a typed text to its list nor
// completes it from the list, and does not choose an entry because Enter
// was pressed on a text equal to it.
template <class Combo> Combo* editableCombo(QWidget* parent)
{
    auto* c = new Combo(parent);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setDuplicatesEnabled(true);
    c->setCompleter(nullptr);
    return c;
}

// A stored or imported set with fewer than 24 texts (a hand-edited file, a
// name whose key was deleted with an equal name).
void reportShortSet(const QString& name, qsizetype count)
{
    // The set's name and the number of texts it actually holds are put into the error box.
    MsgBox(mkError, mbsOk, 0, 0, QStringLiteral("「%1」の設定は %2 チャンネル分しかありません").arg(name).arg(count));
}

void emptyCombo(QComboBox* c)
{
    // Signals are blocked so that the reset does not reach any handler. Both the index and the
    // edit text end up empty.
    const QSignalBlocker block(c);
    c->setCurrentIndex(-1);
    c->clearEditText();
}

} // namespace

// pattern_ is built from the file's path in the initializer, so the store is loaded before any
// control exists.
TPortDlg::TPortDlg(QWidget* parent) : QDialog(parent), pattern_(plat::configFilePath(PatternFileName))
{
    setObjectName(QStringLiteral("PortDlg"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    ListLabel = plainLabel(QStringLiteral("名前"), this);
    ListLabel->setObjectName(QStringLiteral("ListLabel"));
    ListMenu = editableCombo<plat::CloseUpComboBox>(this);
    ListMenu->setObjectName(QStringLiteral("ListMenu"));
    DelBtn = new QPushButton(QStringLiteral("削除"), this);
    DelBtn->setObjectName(QStringLiteral("DelBtn"));
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    Button1 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("保存"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3 = new QPushButton(QStringLiteral("開く"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    // With auto-default off, Enter in the dialog reaches only OK, the one default button,
    // whichever button has the focus.
    for (QPushButton* b : {DelBtn, Button1, Button2, Button3}) b->setAutoDefault(false);
    OKBtn->setDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(ListLabel);
    top->addWidget(ListMenu, 1);
    top->addWidget(DelBtn);

    auto* rows = new QGridLayout;
    rows->setHorizontalSpacing(4);
    rows->setVerticalSpacing(2);
    for (int n = 1; n <= ChannelCount; ++n) {
        QLabel* label = plainLabel(QStringLiteral("CH%1").arg(n), this);
        label->setObjectName(QStringLiteral("PortName%1").arg(n));
        // The "Tag" property carries the channel number, 1..ChannelCount.
        label->setProperty("Tag", n);
        label->setAutoFillBackground(true);
        label->setMinimumWidth(90);
        QComboBox* field = editableCombo<plat::CloseUpComboBox>(this);
        field->setObjectName(QStringLiteral("Cmb%1").arg(n));
        field->setProperty("Tag", n);
        field->setMinimumWidth(150);
        PortNames[size_t(n)] = label;
        Cmbs[size_t(n)] = field;
        const int row = (n - 1) % RowsPerColumn;
        const int column = (n - 1) / RowsPerColumn * 2;
        rows->addWidget(label, row, column);
        rows->addWidget(field, row, column + 1);
    }
    // Gives the second column of labels the same minimum width as each label.
    rows->setColumnMinimumWidth(2, 90);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(Button1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(top);
    layout->addLayout(rows);
    layout->addLayout(buttons);
    // The size is frozen at the layout's size hint, so the dialog cannot be resized.
    setFixedSize(sizeHint());
    // Made after the fields, so that it is deleted after them.
    plainStyle_ = new PlainFieldStyle;
    plainStyle_->setParent(this);

    // Typing into the chooser leaves no entry chosen: the text is a new name.
    ListMenu->lineEdit()->installEventFilter(this);
    // textEdited fires only for typing, not for setEditText, so loading a set does not drop its
    // own choice.
    connect(ListMenu->lineEdit(), &QLineEdit::textEdited, this, [this] { dropChoice(); });
    connect(ListMenu, &plat::CloseUpComboBox::closeUp, this, plat::guard([this] { ListMenuCloseUp(); }));
    connect(DelBtn, &QPushButton::clicked, this, plat::guard([this] { DelBtnClick(); }));
    connect(OKBtn, &QPushButton::clicked, this, plat::guard([this] { OKBtnClick(); }));
    // Cancel closes the dialog without storing anything. Nothing is written to the store or the
    // fields' readers.
    connect(Button1, &QPushButton::clicked, this, [this] { reject(); });
    connect(Button2, &QPushButton::clicked, this, plat::guard([this] { Button2Click(); }));
    connect(Button3, &QPushButton::clicked, this, plat::guard([this] { Button3Click(); }));
}

bool TPortDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Only Return and Enter pressed in the chooser's edit are taken. Every other key and every
    // other object goes through the normal filter.
    if (watched == ListMenu->lineEdit() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The key is passed to the dialog's own handler, which presses the default button.
            // Returning true keeps the combo box from ever seeing it.
            QDialog::keyPressEvent(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TPortDlg::Connect(plat::Hook<bool()>& conversionDialog, plat::Hook<QStringList()>& conversionTexts,
                       plat::Hook<void()>& atExit, TPrmDlg& pose)
{
    // pose_ is set first because FillLinkList and every later pose step check it.
    pose_ = &pose;
    conversionDialog.set(this, [this] { return ExecuteMode(ConvertMode); });
    conversionTexts.set(this, [this] { return FieldTexts(); });
    // "PATTERN.ini" is written once, after the closing question was answered
    // Yes and the settings file written.
    atExit.set(this, [this] { SavePattern(); });
    FillLinkList();
    pose.LinkListClosed.set(this, [this] { LinkListCloseUp(); });
    // The pose editor's name and rate buttons open this dialog in the
    // matching mode and take the fields back after OK; which names the
    // board gave counts however the dialog was closed.
    pose.ChannelTable.set(this, [this](pose::TChannelTableMode mode) {
        pose::TChannelTableFields f;
        // Refused while an earlier opening runs: its reads are not ours.
        if (running_) return f;
        const bool names = mode == pose::TChannelTableMode::Names;
        f.Shown = true;
        f.Accepted = ExecuteMode(names ? NameMode : RateMode);
        // NameRead is gathered whether or not the dialog was accepted. The texts and rates stay at
        // their defaults unless it closed with OK.
        for (int n = 1; n <= cmd::ChannelCount; ++n) {
            const auto i = static_cast<std::size_t>(n);
            if (names) f.NameRead[i] = NameRead(n);
            if (!f.Accepted) continue;
            f.Text[i] = FieldText(n);
            // The rate is taken only in rate mode. In name mode, Rate keeps its default.
            if (!names) f.Rate[i] = ChosenRate(n);
        }
        return f;
    });
}

bool TPortDlg::ExecuteMode(int Mode)
{
    if (running_) return false;
    running_ = true;
    // The guard clears running_ on every way out of this method, including the early false for an
    // unknown mode.
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{running_};
    switch (Mode) {
    case ConvertMode: SetConvertMode(); break;
    case NameMode: SetNameMode(); break;
    case RateMode: SetRateMode(); break;
    case LinkMode: SetLinkMode(); break;
    // An unknown mode returns before the dialog is shown, leaving mode_ and the fields as they
    // were.
    default: return false;
    }
    // Typing starts in the set chooser, or in the first channel's field.
    if (setMode()) ListMenu->setFocus();
    else Cmbs[1]->setFocus();
    return plat::execModal(this) == QDialog::Accepted;
}

// ============================================================ modes

void TPortDlg::showChooser(bool shown)
{
    // The chooser, its label and the delete button appear only in the set modes.
    for (QWidget* w : std::initializer_list<QWidget*>{ListMenu, DelBtn, ListLabel}) w->setVisible(shown);
}

void TPortDlg::labelRows(bool channelNumbers)
{
    // pose_ is a QPointer, so it is null before Connect and after the pose editor is gone. The
    // rows then keep plain "CH" labels without the pose editor's font or colours.
    const TChannelLook* look = pose_ ? &pose_->Look() : nullptr;
    for (int n = 1; n <= ChannelCount; ++n) {
        QLabel* label = PortNames[size_t(n)];
        if (look) {
            label->setFont(look->Font());
            look->Paint(label, n);
        }
        // Name mode always shows channel numbers, because the names themselves are being edited in
        // the fields.
        label->setText(channelNumbers || !look ? QStringLiteral("CH%1").arg(n) : look->Name(n));
    }
}

void TPortDlg::setTemplates(const QStringList& templates)
{
    for (int n = 1; n <= ChannelCount; ++n) {
        QComboBox* field = Cmbs[size_t(n)];
        // A null style puts the field back on the application's style, undoing the plain style of
        // the name and rate modes.
        field->setStyle(nullptr);
        const QSignalBlocker block(field);
        field->clear();
        field->addItems(templates);
        emptyCombo(field);
    }
}

void TPortDlg::setPlainFields(const std::array<QString, ChannelCount + 1>& texts)
{
    for (int n = 1; n <= ChannelCount; ++n) {
        QComboBox* field = Cmbs[size_t(n)];
        field->setStyle(plainStyle_);
        const QSignalBlocker block(field);
        // The drop-down items are removed, so in these modes the field holds only the given text.
        field->clear();
        field->setEditText(texts[size_t(n)]);
    }
}

void TPortDlg::clearFields()
{
    for (int n = 1; n <= ChannelCount; ++n) emptyCombo(Cmbs[size_t(n)]);
}

void TPortDlg::enterSetMode(int mode, const QString& caption, TSetKind kind, const QStringList& templates)
{
    mode_ = mode;
    setWindowTitle(caption);
    showChooser(true);
    {
        // The store's names for this kind are loaded without signals, then emptied of any choice
        // so that no set is loaded yet.
        const QSignalBlocker block(ListMenu);
        ListMenu->clear();
        ListMenu->addItems(pattern_.Names(kind));
    }
    emptyCombo(ListMenu);
    setTemplates(templates);
    labelRows(false);
}

void TPortDlg::SetConvertMode()
{
    enterSetMode(ConvertMode, QStringLiteral("Convert"), TSetKind::Conversion, CommaTextSplit(ConvertCommands));
}

void TPortDlg::SetLinkMode()
{
    enterSetMode(LinkMode, QStringLiteral("指定動作の設定"), TSetKind::Link, CommaTextSplit(LinkCommands));
    // Opening link mode also leaves the pose editor with no link rules.
    clearLinkRules();
}

void TPortDlg::SetNameMode()
{
    mode_ = NameMode;
    setWindowTitle(QStringLiteral("名称変更"));
    showChooser(false);
    labelRows(true);
    std::array<QString, ChannelCount + 1> names;
    for (int n = 1; n <= ChannelCount; ++n) {
        // data starts as one byte, the zero-based channel index. After a successful read, the name
        // is taken from data.
        QByteArray data(1, char(n - 1));
        nameRead_[size_t(n)] = cmd::ReadPortName(data);
        // A failed read leaves the field empty and NameRead false for that channel.
        if (!nameRead_[size_t(n)]) continue;
        // Only the first ChannelNameLen bytes count, cut at the first NUL, then decoded from
        // CP932. For example, bytes "AB\0\0" give "AB".
        QByteArray bytes = data.left(cmd::ChannelNameLen);
        const qsizetype nul = bytes.indexOf('\0');
        if (nul >= 0) bytes.truncate(nul);
        names[size_t(n)] = plat::fromCp932(bytes);
    }
    setPlainFields(names);
}

void TPortDlg::SetRateMode()
{
    mode_ = RateMode;
    setWindowTitle(QStringLiteral("度数レートの変更"));
    showChooser(false);
    labelRows(false);
    for (int n = 1; n <= ChannelCount; ++n) {
        // Without a pose editor, every rate shows as 1.
        const float rate = pose_ ? pose_->Look().Rate(n) : 1.0f;
        shownRates_[size_t(n)] = rate;
        // The exact shown text is kept so ChosenRate can tell whether the field was left
        // untouched.
        shownRateTexts_[size_t(n)] = plat::formatFloat(double(rate), "0.###");
    }
    setPlainFields(shownRateTexts_);
}

// ============================================================ fields

QComboBox* TPortDlg::Cmb(int Channel) const { return validChannel(Channel) ? Cmbs[size_t(Channel)] : nullptr; }

QLabel* TPortDlg::PortName(int Channel) const
{
    return validChannel(Channel) ? PortNames[size_t(Channel)] : nullptr;
}

QString TPortDlg::FieldText(int Channel) const
{
    return validChannel(Channel) ? Cmbs[size_t(Channel)]->currentText() : QString();
}

QStringList TPortDlg::FieldTexts() const
{
    QStringList texts;
    for (int n = 1; n <= ChannelCount; ++n) texts << FieldText(n);
    return texts;
}

bool TPortDlg::NameRead(int Channel) const { return validChannel(Channel) && nameRead_[size_t(Channel)]; }

float TPortDlg::ChosenRate(int Channel) const
{
    if (!validChannel(Channel)) return 1.0f;
    const float shown = shownRates_[size_t(Channel)];
    const QString text = FieldText(Channel).trimmed();
    // For example, a rate of 0.12345 is shown as "0.123". If the field still reads "0.123", the
    // result is 0.12345, not the rounded 0.123. Text that ParseRate cannot read also gives back
    // the shown rate.
    if (text == shownRateTexts_[size_t(Channel)]) return shown;
    return pose::ParseRate(text).value_or(shown);
}

bool TPortDlg::fillFields(const QString& name, const QStringList& texts)
{
    for (int n = 1; n <= ChannelCount; ++n) {
        QComboBox* field = Cmbs[size_t(n)];
        const QSignalBlocker block(field);
        field->setCurrentIndex(-1);
        // Channel n takes texts[n-1]. Channels beyond the list become empty, and the index is
        // reset so that no template item stays chosen.
        field->setEditText(n <= texts.size() ? texts[n - 1] : QString());
    }
    // For example, a set of 20 texts fills channels 1..20, empties 21..24, reports 20 and returns
    // false.
    if (texts.size() >= ChannelCount) return true;
    reportShortSet(name, texts.size());
    return false;
}

// ============================================================ the chooser

QStringList TPortDlg::chooserEntries() const
{
    QStringList entries;
    for (int i = 0; i < ListMenu->count(); ++i) entries << ListMenu->itemText(i);
    return entries;
}

void TPortDlg::dropChoice()
{
    // Runs only while an entry is chosen. The text and the cursor position survive, so typing
    // continues where it was.
    if (ListMenu->currentIndex() < 0) return;
    QLineEdit* edit = ListMenu->lineEdit();
    const QString text = edit->text();
    const int cursor = edit->cursorPosition();
    const QSignalBlocker block(ListMenu);
    ListMenu->setCurrentIndex(-1);
    ListMenu->setEditText(text);
    edit->setCursorPosition(cursor);
}

void TPortDlg::ListMenuCloseUp()
{
    // Outside the set modes, a close-up of the chooser loads nothing.
    if (setMode()) LoadSet(ListMenu->currentIndex());
}

void TPortDlg::DelBtnClick()
{
    if (setMode()) DeleteSet(ListMenu->currentIndex());
}

void TPortDlg::LoadSet(int Index)
{
    // Index -1 (the list closed without a pick) and out-of-range indexes are ignored.
    if (Index < 0 || Index >= ListMenu->count()) return;
    {
        const QSignalBlocker block(ListMenu);
        ListMenu->setCurrentIndex(Index);
    }
    const QString name = ListMenu->itemText(Index);
    fillFields(name, pattern_.Texts(setKind(), name));
}

bool TPortDlg::acceptNewName(const QString& name) const
{
    const bool link = setKind() == TSetKind::Link;
    // Only link sets need a name here, since SaveSet handles an empty conversion name before
    // calling this.
    if (link && name.isEmpty()) {
        MsgBox(mkWarning, mbsOk, 0, 0, QStringLiteral("名前を入力してください"));
        return false;
    }
    // A name that the file would give back as another key (or as none) is
    // refused, so no set is lost at the next start.
    if ((link && name == links::LinkSetupEntry) || !UsableSetName(name)) {
        MsgBox(mkWarning, mbsOk, 0, 0, QStringLiteral("御指定の名前は使用できません"));
        return false;
    }
    // The name itself must also have a CP932 form.
    return storable({name});
}

bool TPortDlg::storable(const QStringList& texts) const
{
    for (const QString& text : texts) {
        QString bad;
        // On failure, bad receives the characters that could not be converted, and they are shown
        // in the message.
        if (!plat::toCp932(text, &bad)) {
            MsgBox(mkError, mbsOk, 0, 0, QStringLiteral("'%1' はファイルに保存できない文字です").arg(bad));
            return false;
        }
    }
    return true;
}

bool TPortDlg::SaveSet(int Index)
{
    const TSetKind kind = setKind();
    const QStringList texts = FieldTexts();
    // A negative index means the chooser holds a typed name rather than a chosen entry.
    if (Index < 0) {
        const QString name = ListMenu->currentText();
        // A conversion without a name is applied and not stored.
        if (kind == TSetKind::Conversion && name.isEmpty()) return true;
        if (!acceptNewName(name) || !storable(texts)) return false;
        {
            const QSignalBlocker block(ListMenu);
            // The new name goes to the end of the chooser. The chooser's order is the order
            // SetNames stores.
            ListMenu->addItem(name);
            Index = ListMenu->count() - 1;
            // The stored set is the chosen one now: saving again replaces it
            // rather than adding its name once more.
            ListMenu->setCurrentIndex(Index);
        }
        pattern_.SetNames(kind, chooserEntries());
        // The pose editor's link list is refilled so that the new name appears there too.
        if (kind == TSetKind::Link) FillLinkList();
    } else if (Index >= ListMenu->count() || !storable(texts)) {
        return false;
    }
    // The texts replace whatever the store held under this name.
    pattern_.SetTexts(kind, ListMenu->itemText(Index), texts);
    if (kind == TSetKind::Link) showFixedLinkEntry();
    return true;
}

void TPortDlg::DeleteSet(int Index)
{
    if (Index < 0 || Index >= ListMenu->count()) return;
    const TSetKind kind = setKind();
    const QString name = ListMenu->itemText(Index);
    // Anything but Yes leaves the store, the chooser and the fields unchanged.
    if (MsgBox(mkWarning, mbsYesNo, 0, 0, name + QStringLiteral("を削除しますか？")) != plat::mb::IdYes) return;
    // The set goes from the store first, then from the chooser. The remaining names are then
    // written back in chooser order.
    pattern_.Remove(kind, name);
    {
        const QSignalBlocker block(ListMenu);
        ListMenu->removeItem(Index);
    }
    emptyCombo(ListMenu);
    pattern_.SetNames(kind, chooserEntries());
    clearFields();
    if (kind == TSetKind::Link) {
        FillLinkList();
        showFixedLinkEntry();
        // After a link set is deleted, the pose editor is left with its refilled list, the fixed
        // entry chosen and no rules.
        clearLinkRules();
    }
}

void TPortDlg::OKBtnClick()
{
    // The index is read before SaveSet, which can add an entry and change it.
    const int index = ListMenu->currentIndex();
    switch (mode_) {
    case ConvertMode:
        // The opener converts the selected items with the fields once the
        // dialog has closed with OK.
        if (SaveSet(index)) accept();
        break;
    case LinkMode:
        // A failed check or a refused save keeps the dialog open.
        if (links::CheckLinkList(FieldTexts(), this) && SaveSet(index)) accept();
        break;
    // The name, rate and no-set modes store nothing. The openers read the fields after OK.
    default: accept(); break;
    }
}

// ============================================================ export and import

void TPortDlg::Button2Click()
{
    if (!setMode()) return;
    const TSetKind kind = setKind();
    const QStringList texts = FieldTexts();
    // Link sets are checked before export, as they are before OK.
    if (kind == TSetKind::Link && !links::CheckLinkList(texts, this)) return;
    const QString name = ListMenu->currentText();
    // An empty name silently cancels the export.
    if (name.isEmpty()) return;
    const int index = ListMenu->currentIndex();
    // The set goes into the store after the file: refuse what the store
    // would refuse before anything is written.
    if ((index < 0 && !acceptNewName(name)) || !storable(texts)) return;
    int filter = 1;
    const QString chosen =
        plat::getSaveFileName(this, SaveDialogCaption(), QString(), ChartFileFilter(), &filter);
    if (chosen.isEmpty()) return;
    const std::optional<QString> path = ConfirmSaveName(chosen, filter);
    if (!path) return;
    // An export into an existing file keeps its other contents.
    plat::IniFile file(*path);
    if (QFileInfo::exists(*path)) {
        const std::optional<QByteArray> bytes = ReadFileToOpen(*path);
        if (!bytes) return;
        file.loadFromBytes(*bytes);
    }
    // The set is written as one key, its name, in the section of its kind.
    file.writeString(ExportSection(kind), name, SetValue(texts));
    if (!FinishSaveFile(file)) return;
    // Once the file is written, the set is also stored under its name, as OK would do.
    SaveSet(index);
}

void TPortDlg::Button3Click()
{
    if (!setMode()) return;
    const TSetKind kind = setKind();
    const QString path = plat::getOpenFileName(this, OpenDialogCaption(), QString(), ChartFileFilter());
    if (path.isEmpty()) return;
    const std::optional<QByteArray> bytes = ReadFileToOpen(path);
    if (!bytes) return;
    plat::IniFile file;
    file.loadFromBytes(*bytes);
    const QString section = ExportSection(kind);
    // Only the section's first key is imported. Other keys in the file are ignored.
    const QStringList keys = file.keys(section);
    if (keys.isEmpty()) {
        MsgBox(mkError, mbsOk, 0, 0, QStringLiteral("%1 には設定がありません").arg(QFileInfo(path).fileName()));
        return;
    }
    const QString name = keys.front();
    int same = -1;
    for (int i = 0; i < ListMenu->count(); ++i) {
        if (ListMenu->itemText(i) != name) continue;
        same = i;
        // Declining to overwrite cancels the whole import.
        if (MsgBox(mkQuestion, mbsYesNo, 0, 0, QStringLiteral("同じ名称の設定がありますが、上書きしますか？")) !=
            plat::mb::IdYes)
            return;
    }
    const QStringList texts = SetEntries(file.readString(section, name, QString()));
    // An empty value imports nothing and shows no message.
    if (texts.isEmpty()) return;
    {
        const QSignalBlocker block(ListMenu);
        // A matching name selects its entry. Otherwise the index is -1 with the name typed, so
        // SaveSet treats it as a new name and checks it.
        ListMenu->setCurrentIndex(same);
        ListMenu->setEditText(name);
    }
    // A set with fewer texts than channels is shown but not stored.
    if (!fillFields(name, texts)) return;
    // An imported link set is checked as a saved one is.
    if (kind == TSetKind::Link && !links::CheckLinkList(FieldTexts(), this)) return;
    // Replaces the stored set of the same name, or adds the imported name as a new one.
    SaveSet(same);
}

// ============================================================ the pose editor's link list

void TPortDlg::FillLinkList()
{
    // Without a pose editor, nothing is filled.
    if (pose_) pose_->FillLinkList(pattern_.Names(TSetKind::Link));
}

void TPortDlg::showFixedLinkEntry()
{
    if (pose_) pose_->ChooseLinkSetup();
}

void TPortDlg::clearLinkRules()
{
    if (pose_) pose_->SetLinkRules({});
}

void TPortDlg::ApplyLink(int Index)
{
    if (!pose_) return;
    // No name for this index means no set is applied, and the pose editor's rules stay as they
    // were.
    const std::optional<QString> name = pose_->LinkSetName(Index);
    if (!name) return;
    const QStringList rules = pattern_.Texts(TSetKind::Link, *name);
    // Rules missing from a short set are emptied: the active set is never
    // a mix of the old and the new one.
    pose_->SetLinkRules(rules);
    // The error box comes after the rules are set, so the short set is already active when it is
    // reported.
    if (rules.size() < ChannelCount) reportShortSet(*name, rules.size());
}

void TPortDlg::LinkListCloseUp()
{
    if (!pose_) return;
    // The fixed entry opens the link-set editor. Any other entry applies the set at the pose
    // editor's current choice.
    if (pose_->LinkSetupChosen()) ExecuteMode(LinkMode);
    else ApplyLink(pose_->LinkChoice());
}

// ============================================================ the store

bool TPortDlg::SavePattern()
{
    QString error;
    // Save fills error with the reason when it fails. That reason and the store's path go to the
    // error box.
    if (pattern_.Save(&error)) return true;
    ReportNotSaved(pattern_.Path(), error);
    return false;
}
