#pragma once
// The branch item editor: chooses the condition of a branch item, one of ten
// conditional jumps of the board program. The condition is the base that all
// 24 words of the item hold (offset 0); the compiler adds the target line.
//
// A mouse release over a condition writes its base into all 24 words of the
// item at once (through the editor context: into the item the editor was
// opened on, and nowhere once it is gone), whichever button was released.
// A key that checks a condition (Space, an arrow from the checked one) is a
// left click and writes it too. Hiding writes nothing; nothing goes to the
// board.

#include "chart/ChannelWords.h"
#include "editors/FixedItemEditor.h"
#include "platform/Adapters.h"

#include <array>
#include <cstdint>

class QButtonGroup;
class QFrame;
struct TItemEditorHooks;

// The branch bases by the tag of their button (0..9).
inline constexpr int BranchConditionCount = 10;
inline constexpr std::array<TChannelWord, BranchConditionCount> BranchCodes = {
    cwJumpIfLoop, cwJumpIfAd1, cwJumpIfAd2, cwJumpIfAd3,       cwJumpIfPa1,
    cwJumpIfPa2,  cwJumpIfPa3, cwJumpIfPa4, cwJumpIfButtonsEq, cwJumpIfButtonsAnd,
};

// The tag of the condition that 24 words hold: the one whose base all of
// them share; -1 when they share none or a base that is no condition.
int BranchConditionOf(const TChannelWords& words);

class TCompDlg : public TFixedItemEditor {
    Q_OBJECT
public:
    explicit TCompDlg(QWidget* parent = nullptr);

    // Takes the editor context and fills the main window's hooks of the
    // branch editor.
    void Connect(TItemEditorHooks& hooks, TEditorContext context);

    // Opens the editor on item Item (the main window's HitItem): the item's
    // name as caption, its condition checked (none when it has none).
    void ShowItem(int32_t Item);
    void ClearChecks();
    void LoadItem();
    // A mouse release on the button with Tag (0..9): over the button, the
    // condition goes into the item, whichever mouse button it was.
    void RadBtnMouseUp(int Tag, const plat::MouseUp& Up);

    // RadBtn1..RadBtn10 (null outside).
    plat::RadioButton* RadBtn(int n) const;

private:
    QFrame* Panel1 = nullptr;
    QButtonGroup* group_ = nullptr;
    std::array<plat::RadioButton*, BranchConditionCount + 1> RadBtns{};
};

// The program's one branch editor, set by the program while it exists.
inline TCompDlg* CompDlg = nullptr;
