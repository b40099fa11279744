/*
 * Edits branch items with ten radio buttons whose tags 0..9 index BranchCodes. Opening an item
 * checks the button whose code BranchConditionOf finds in the item's words. A mouse release on a
 * button fills every word of the item with that code through the editor context. The buttons are
 * stored at indexes 1..10, so tag t is RadBtns[t + 1].
 */
#include "CompDlg.h"

#include "main/FormHooks.h"
#include "platform/Guard.h"

#include <QButtonGroup>
#include <QFrame>
#include <QVBoxLayout>

namespace {

// In tag order, matching BranchCodes entry for entry.
const char* const Captions[BranchConditionCount] = {
    "ループカウンタが0でなければジャンプする",
    "AD1の変化量＞比較レジスタならジャンプする",
    "AD2の変化量＞比較レジスタならジャンプする",
    "AD3の変化量＞比較レジスタならジャンプする",
    "PA1の変化量＞比較レジスタならジャンプする",
    "PA2の変化量＞比較レジスタならジャンプする",
    "PA3の変化量＞比較レジスタならジャンプする",
    "PA4の変化量＞比較レジスタならジャンプする",
    "ボタン入力＝比較レジスタならジャンプ",
    "（ボタン入力 AND 比較レジスタ）<>0ならジャンプ",
};

} // namespace

int BranchConditionOf(const TChannelWords& words)
{
    const TWordSplit common = WordsBase(words);
    // The first tag whose code equals the common base wins; anything else gives -1.
    for (int tag = 0; tag < BranchConditionCount; ++tag)
        if (common.Base == BranchCodes[size_t(tag)]) return tag;
    return -1;
}

TCompDlg::TCompDlg(QWidget* parent) : TFixedItemEditor(parent)
{
    setObjectName(QStringLiteral("CompDlg"));
    setWindowTitle(QStringLiteral("Branch"));

    auto* outer = new QVBoxLayout(this);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    outer->addWidget(Panel1);
    auto* column = new QVBoxLayout(Panel1);
    group_ = new QButtonGroup(this);
    for (int n = 1; n <= BranchConditionCount; ++n) {
        const int tag = n - 1;
        auto* button = new plat::RadioButton(QString::fromUtf8(Captions[tag]), Panel1);
        button->setObjectName(QStringLiteral("RadBtn%1").arg(n));
        // The Tag property and the button-group id both equal the tag, one less than the name's
        // number.
        button->setProperty("Tag", tag);
        button->onMouseUp = plat::guard([this, tag](const plat::MouseUp& up) { RadBtnMouseUp(tag, up); });
        group_->addButton(button, tag);
        column->addWidget(button);
        RadBtns[size_t(n)] = button;
    }
    FixSize();
}

void TCompDlg::Connect(TItemEditorHooks& hooks, TEditorContext context)
{
    ConnectEditor(hooks, std::move(context), [this](int32_t index) { ShowItem(index); });
}

plat::RadioButton* TCompDlg::RadBtn(int n) const
{
    return n >= 1 && n <= BranchConditionCount ? RadBtns[size_t(n)] : nullptr;
}

void TCompDlg::ShowItem(int32_t Item)
{
    // When the item cannot be opened, the window and its checks stay as they were.
    if (!OpenItem(Item)) return;
    activateWindow();
    setWindowTitle(Context.Item()->Name);
    // Clearing first means an item with no condition shows no check at all.
    ClearChecks();
    LoadItem();
}

void TCompDlg::ClearChecks() { plat::uncheckAll(group_); }

void TCompDlg::LoadItem()
{
    const TChartItem* item = Context.Item();
    if (!item) return;
    const int tag = BranchConditionOf(item->Prm);
    if (tag >= 0) plat::checkButton(group_, RadBtns[size_t(tag + 1)]);
}

void TCompDlg::RadBtnMouseUp(int Tag, const plat::MouseUp& Up)
{
    // A release outside the button is ignored; any mouse button counts inside it, but only the
    // left one checks the button here.
    if (!Up.inside || Tag < 0 || Tag >= BranchConditionCount) return;
    // Qt's own click leaves out the right and bottom edges: a left release
    // there counts all the same, and the button shows it.
    if (Up.button == Qt::LeftButton) plat::checkButton(group_, RadBtns[size_t(Tag + 1)]);
    const TChannelWord base = BranchCodes[size_t(Tag)];
    // Fills every word of the item with the base, replacing whatever any word held before.
    Context.Store([base](TChartItem& item) { item.Prm.fill(base); });
}
