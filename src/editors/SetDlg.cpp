/*
 * Builds the setting editor's form: one radio button per setting in the grid's first column, each
 * value control in its setting's row, and the six sensor boxes below the last button. Opening an
 * item through ShowItem, the callback Connect gives the editor context, refills the slot lists,
 * redraws the sensor captions, resets the controls and then shows the decoded setting with its
 * value. Each value handler first checks its own setting's button through check(), so the group's
 * checked id follows the control last changed. On a hide that is not spontaneous, ShownChoice
 * reads the checked id and its control, and FormHide stores the encoded word into the item.
 */
#include "SetDlg.h"

#include "chart/TableDlg.h"
#include "editors/SensorTriggers.h"
#include "main/FormHooks.h"
#include "platform/Adapters.h"
#include "platform/Guard.h"
#include "platform/Numbers.h"
#include "protocol/BoardRecords.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QRadioButton>
#include <algorithm>

namespace {

// The buttons in the order the form shows them, each with its caption
// (empty: the caption of the form itself).
struct ButtonRow {
    int number;
    const char* caption;
};
// Entry i becomes grid row i, so the value controls placed at rows 1..6 sit beside LoopCount,
// Compare, Calibrate, Cycle, JumpSlot and CallSlot, and the sensor grid goes to row 9 under the
// last button.
constexpr ButtonRow buttonRows[] = {
    {1, "教示で測定した値をパラメータにセットする"},
    {2, "ループカウンタにループ回数をセットする"},
    {3, "比較レジスタに数値をセットする"},
    {4, "アナログ入力の基準値を校正する"},
    {5, "出力周期を変更する"},
    {11, "モーション・シナリオにジャンプする"},
    {12, "モーション・シナリオを呼び出す"},
    {13, "呼び出しから戻る"},
    {6, "センサーコントロールの切換"},
};

// The setting of each button and back.
TSetting settingOf(int number)
{
    // Button numbers are not contiguous (1..6, 11..13); any other number, including the -1 that
    // QButtonGroup::checkedId gives when nothing is checked, yields None.
    switch (number) {
    case 1: return TSetting::Teach;
    case 2: return TSetting::LoopCount;
    case 3: return TSetting::Compare;
    case 4: return TSetting::Calibrate;
    case 5: return TSetting::Cycle;
    case 6: return TSetting::Sensors;
    case 11: return TSetting::JumpSlot;
    case 12: return TSetting::CallSlot;
    case 13: return TSetting::Return;
    default: return TSetting::None;
    }
}
int buttonOf(TSetting setting)
{
    // Linear search over the nine rows; None and any setting without a row give 0, which
    // showChoice treats as nothing to check.
    for (const ButtonRow& r : buttonRows)
        if (settingOf(r.number) == setting) return r.number;
    return 0;
}

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// The compare value of an edit's text: 0 when it is no integer, clamped.
int32_t compareValue(const QString& text)
{
    // Unparsable text becomes 0 before clamping, so "abc" gives 0 and "20000" gives 16383.
    return std::clamp(plat::strToIntDef(text, 0), CompareMin, CompareMax);
}

plat::CloseUpComboBox* newList(QWidget* parent, const QString& name, const QStringList& entries = {})
{
    auto* list = new plat::CloseUpComboBox(parent);
    list->setObjectName(name);
    list->addItems(entries);
    return list;
}

} // namespace

TSetDlg::TSetDlg(QWidget* parent) : TFixedItemEditor(parent)
{
    setObjectName(QStringLiteral("SetDlg"));
    setWindowTitle(QStringLiteral("Setting"));

    auto* grid = new QGridLayout(this);
    group_ = new QButtonGroup(this);
    int row = 0;
    for (const ButtonRow& r : buttonRows) {
        auto* button = new QRadioButton(QString::fromUtf8(r.caption), this);
        button->setObjectName(QStringLiteral("RadBtn%1").arg(r.number));
        button->setProperty("Tag", r.number);
        group_->addButton(button, r.number);
        // Indexed by button number, so slots 0 and 7..10 stay null; RadBtn returns that null entry
        // for those numbers.
        RadBtns[size_t(r.number)] = button;
        grid->addWidget(button, row++, 0);
    }

    NumBar = new plat::ScrollBar(Qt::Horizontal, this);
    NumBar->setObjectName(QStringLiteral("NumBar"));
    NumBar->setRange(LoopCountMin, LoopCountMax);
    NumBar->setMinimumWidth(160);
    plat::setBarPosition(NumBar, 10);
    NumBar->onScroll = plat::guard([this](int& position, bool end) { NumBarScroll(position, end); });
    Edit1 = new QLineEdit(QStringLiteral("10"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFixedWidth(56);
    auto* loop = new QHBoxLayout;
    loop->addWidget(NumBar);
    loop->addWidget(Edit1);
    grid->addLayout(loop, 1, 1);

    Edit2 = new QLineEdit(QStringLiteral("0"), this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setFixedWidth(72);
    grid->addWidget(Edit2, 2, 1, Qt::AlignLeft);
    // Key releases on both edits come back through eventFilter, which routes them to Edit1KeyUp
    // and Edit2KeyUp.
    for (QLineEdit* e : {Edit1, Edit2}) e->installEventFilter(this);

    AdList = newList(this, QStringLiteral("AdList"), {"AD1", "AD2", "AD3"});
    CycleList = newList(this, QStringLiteral("CycleList"),
                        {"15ms", "17.5ms", "20ms", "22.5ms", "25ms", "27.5ms", "30ms", "32.5ms"});
    DjpList = newList(this, QStringLiteral("DjpList"));
    CallList = newList(this, QStringLiteral("CallList"));
    for (plat::CloseUpComboBox* list : {DjpList, CallList}) {
        list->setMinimumWidth(240);
        plat::setDropDownRows(list, 30);
    }
    grid->addWidget(AdList, 3, 1, Qt::AlignLeft);
    grid->addWidget(CycleList, 4, 1, Qt::AlignLeft);
    grid->addWidget(DjpList, 5, 1);
    grid->addWidget(CallList, 6, 1);
    // A list checks its setting when it drops down, and when a key or the
    // wheel chose an entry on the closed list (which drops nothing down):
    // the setting the hide writes is always the one whose value the user
    // changed last.
    const std::pair<plat::CloseUpComboBox*, int> selects[] = {{AdList, 4}, {CycleList, 5}, {DjpList, 11}, {CallList, 12}};
    for (const auto& [list, number] : selects) {
        connect(list, &plat::CloseUpComboBox::dropDown, this, plat::guard([this, n = number] { check(n); }));
        connect(list, &plat::CloseUpComboBox::closeUp, this, plat::guard([this, n = number] { check(n); }));
    }

    auto* sensors = new QGridLayout;
    for (int n = 1; n <= SensorSwitchCount; ++n) {
        auto* box = new plat::CheckBox(this);
        box->setObjectName(QStringLiteral("Sck%1").arg(n));
        box->setProperty("Tag", n);
        // The filter sees the box's mouse presses, which eventFilter turns into SckMouseDown, so a
        // press checks setting 6 before the box toggles.
        box->installEventFilter(this);
        // Space on the focused box toggles it as a click does, without a
        // mouse press: the click checks the sensor setting too.
        box->onMouseUp = plat::guard([this](const plat::MouseUp&) { SckClick(); });
        Scks[size_t(n)] = box;
        // Two columns: box n goes to row (n - 1) / 2, column (n - 1) % 2, so box 3 lands at row 1,
        // column 0.
        sensors->addWidget(box, (n - 1) / 2, (n - 1) % 2);
    }
    grid->addLayout(sensors, row, 0, 1, 2);
    showSensorCaptions();
    FixSize();
}

void TSetDlg::Connect(TItemEditorHooks& hooks, TEditorContext context, const TMainForms& forms)
{
    // The slot table is connected after this editor: it is looked up there
    // whenever the lists are filled.
    forms_ = &forms;
    // ShowItem becomes the callback through which the context opens this editor on an item.
    ConnectEditor(hooks, std::move(context), [this](int32_t index) { ShowItem(index); });
}

QRadioButton* TSetDlg::RadBtn(int n) const
{
    return n >= 0 && size_t(n) < RadBtns.size() ? RadBtns[size_t(n)] : nullptr;
}

plat::CheckBox* TSetDlg::Sck(int n) const
{
    return n >= 1 && n <= SensorSwitchCount ? Scks[size_t(n)] : nullptr;
}

void TSetDlg::check(int n)
{
    if (QRadioButton* button = RadBtn(n)) plat::checkButton(group_, button);
}

void TSetDlg::fillSlotLists()
{
    // Entry s is slot s: the slot table's row s (No, name and date), taken
    // row by row so that a name never changes which slot an entry is.
    const TTableDlg* table = forms_ ? forms_->TableDlg : nullptr;
    QStringList entries;
    for (int slot = 0; slot < cmd::SlotCount; ++slot) {
        // Without a slot table each entry falls back to the slot's own label, keeping the count at
        // cmd::SlotCount so indexes still match slots.
        if (!table) {
            entries << cmd::SlotLabel(slot);
            continue;
        }
        entries << table->RowText(slot, TTableDlg::colNo) + u' ' + table->RowText(slot, TTableDlg::colName) + u' ' +
                       table->RowText(slot, TTableDlg::colDate);
    }
    for (plat::CloseUpComboBox* list : {DjpList, CallList}) {
        // Clearing resets the current index, which is why ShowItem calls resetControls and
        // showChoice after this.
        list->clear();
        list->addItems(entries);
    }
}

void TSetDlg::showSensorCaptions()
{
    const TSensorTriggerSet& triggers = SensorTriggers();
    for (int i = 0; i < SensorSwitchCount; ++i) {
        plat::CheckBox* box = Scks[size_t(i + 1)];
        // Boxes are unchecked here and get their state only from SetSensorBits when the item holds
        // a Sensors setting.
        box->setChecked(false);
        box->setText(SensorCaption(triggers, i));
    }
}

void TSetDlg::resetControls()
{
    // Leaves no button checked, so an item whose words decode to None hides as NoSettingWord
    // unless the user picks a setting.
    plat::uncheckAll(group_);
    plat::setBarPosition(NumBar, 1);
    Edit1->setText(QStringLiteral("1"));
    Edit2->setText(QStringLiteral("0"));
    for (plat::CloseUpComboBox* list : {DjpList, CallList, AdList}) list->setCurrentIndex(0);
}

void TSetDlg::showChoice(const TSettingChoice& choice)
{
    const int number = buttonOf(choice.Setting);
    if (!number) return;
    check(number);
    // Cannot be null here: a nonzero number comes from buttonRows, and every row's number has a
    // button.
    RadBtn(number)->setFocus();
    const int32_t v = choice.Value;
    switch (choice.Setting) {
    case TSetting::LoopCount:
        plat::setBarPosition(NumBar, v);
        Edit1->setText(plat::intToStr(v));
        break;
    case TSetting::Compare: Edit2->setText(plat::intToStr(v)); break;
    case TSetting::Calibrate: AdList->setCurrentIndex(v); break;
    case TSetting::Sensors: SetSensorBits(v); break;
    case TSetting::Cycle: CycleList->setCurrentIndex(v); break;
    case TSetting::JumpSlot: DjpList->setCurrentIndex(v); break;
    case TSetting::CallSlot: CallList->setCurrentIndex(v); break;
    default: break;
    }
}

void TSetDlg::ShowItem(int32_t Item)
{
    // Stops when the context refuses the item; otherwise the steps below run in this order so the
    // item's choice is applied last, after the list refill and the reset.
    if (!OpenItem(Item)) return;
    activateWindow();
    fillSlotLists();
    showSensorCaptions();
    setWindowTitle(Context.Item()->Name);
    resetControls();
    showChoice(DecodeSetting(Context.Item()->Prm));
}

TSettingChoice TSetDlg::ShownChoice() const
{
    const int number = group_->checkedId();
    const TSetting setting = settingOf(number);
    switch (setting) {
    // LoopCount reads the bar, not Edit1: text typed without Enter never reached the bar and is
    // not written.
    case TSetting::LoopCount: return {setting, NumBar->value()};
    // Compare reads the edit's text at hide time, parsed and clamped by compareValue.
    case TSetting::Compare: return {setting, compareValue(Edit2->text())};
    case TSetting::Calibrate: return {setting, AdList->currentIndex()};
    case TSetting::JumpSlot: return {setting, DjpList->currentIndex()};
    case TSetting::CallSlot: return {setting, CallList->currentIndex()};
    case TSetting::Sensors: return {setting, GetSensorBits()};
    case TSetting::Cycle: return {setting, CycleList->currentIndex()};
    default: return {setting, 0};
    }
}

void TSetDlg::FormHide()
{
    // The word is computed once and the same word fills every word of the item; with nothing
    // checked it is NoSettingWord.
    const TChannelWord word = SettingCode(ShownChoice());
    Context.Store([word](TChartItem& item) { item.Prm.fill(word); });
}

void TSetDlg::hideEvent(QHideEvent* event)
{
    // A hide by the window system (minimising) is no hide of the editor:
    // it stays open on its item and writes nothing.
    if (!event->spontaneous()) plat::guarded([this] { FormHide(); });
    TFixedItemEditor::hideEvent(event);
}

void TSetDlg::SetSensorBits(int Bits)
{
    // Bit k drives box k + 1: Bits = 5 (binary 101) checks boxes 1 and 3 and clears the rest.
    for (int k = 0; k < SensorSwitchCount; ++k) Scks[size_t(k + 1)]->setChecked(Bits & (1 << k));
}

int TSetDlg::GetSensorBits() const
{
    int bits = 0;
    for (int k = 0; k < SensorSwitchCount; ++k)
        if (Scks[size_t(k + 1)]->isChecked()) bits |= 1 << k;
    return bits;
}

void TSetDlg::NumBarScroll(int& Position, bool)
{
    // Checks LoopCount first, then mirrors the position into Edit1; the bar itself already holds
    // the value ShownChoice reads.
    check(2);
    Edit1->setText(plat::intToStr(Position));
}

void TSetDlg::Edit1KeyUp(int Key)
{
    // Only Enter commits the text to the bar; other keys leave the bar, and so the written count,
    // unchanged.
    if (!isEnter(Key)) return;
    check(2);
    int32_t n = plat::strToIntDef(Edit1->text(), NumBar->value());
    // Unparsable or out-of-range text, say "300", falls back to the bar's current value, which is
    // then shown again in the edit.
    if (n < LoopCountMin || n > LoopCountMax) n = NumBar->value();
    Edit1->setText(plat::intToStr(n));
    plat::setBarPosition(NumBar, n);
}

void TSetDlg::Edit2KeyUp(int Key)
{
    // Any key release in Edit2 checks Compare, since its text is read directly at hide; Enter also
    // rewrites it normalised, so "-2000" becomes "-1023".
    check(3);
    if (isEnter(Key)) Edit2->setText(plat::intToStr(compareValue(Edit2->text())));
}

void TSetDlg::SckMouseDown() { check(6); }

void TSetDlg::SckClick() { check(6); }

bool TSetDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == Edit1) plat::guarded([&] { Edit1KeyUp(key); });
        if (watched == Edit2) plat::guarded([&] { Edit2KeyUp(key); });
    } else if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        // The search starts after the unused slot 0, so a null entry never matches; the filter
        // returns the base result, so the press still reaches the box.
        if (std::find(Scks.begin() + 1, Scks.end(), watched) != Scks.end()) plat::guarded([this] { SckMouseDown(); });
    }
    return TFixedItemEditor::eventFilter(watched, event);
}
