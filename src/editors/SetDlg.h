#pragma once
// The setting item editor: chooses what a setting item tells the board
// (take a taught position, set the loop counter or the compare register,
// calibrate an analog input, change the output cycle, switch the sensor
// controls, jump to or call a board slot, return from a call). The choice
// and its value are one word (editors/SettingCodes.h), written into all 24
// words of the item.
//
// Unlike the other item editors it writes only when it is hidden (by its
// close box or the main window's hide-all), so every opening rewrites the
// item's words. It writes through the editor context: into the item it was
// opened on and nowhere once that item is gone or renumbered. Being
// minimised or destroyed is no hide that writes.
//
// A value control checks its setting when the user changes it, however he
// does: the bar by the mouse, a key or the wheel, a list by its drop-down or
// by a key or the wheel on the closed list, a sensor box by the mouse or
// Space. So the hide writes the setting whose value the editor shows.

#include "editors/FixedItemEditor.h"
#include "editors/SettingCodes.h"
#include "platform/Adapters.h"

#include <QLineEdit>
#include <array>
#include <cstdint>

class QButtonGroup;
class QHideEvent;
struct TItemEditorHooks;
struct TMainForms;

class TSetDlg : public TFixedItemEditor {
    Q_OBJECT
public:
    explicit TSetDlg(QWidget* parent = nullptr);

    // Takes the editor context and fills the main window's hooks of the
    // setting editor; the slot lists come from the slot table of forms.
    void Connect(TItemEditorHooks& hooks, TEditorContext context, const TMainForms& forms);

    // Opens the editor on item Item (the main window's HitItem): the slot
    // lists from the slot table, the sensor captions from the sensor
    // triggers, the controls reset, then the item's setting checked with its
    // value.
    void ShowItem(int32_t Item);
    // The commit: the word of the checked setting (0xFBF1 when none) with
    // the values the controls hold now into all 24 words of the item.
    void FormHide();
    // The setting and value the controls give at this moment.
    TSettingChoice ShownChoice() const;

    // The six sensor boxes to and from a mask (bit k: box k + 1).
    void SetSensorBits(int Bits);
    int GetSensorBits() const;

    // Value handlers.
    void NumBarScroll(int& Position, bool End);
    void Edit1KeyUp(int Key);
    void Edit2KeyUp(int Key);
    void SckMouseDown();
    // A box toggled by a click, the mouse's or the keyboard's (Space).
    void SckClick();

    // The radio button of setting n (1..6, 11..13), null for any other n.
    QRadioButton* RadBtn(int n) const;
    plat::CheckBox* Sck(int n) const;  // 1..6

    plat::ScrollBar* NumBar = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    plat::CloseUpComboBox* AdList = nullptr;
    plat::CloseUpComboBox* CycleList = nullptr;
    plat::CloseUpComboBox* DjpList = nullptr;
    plat::CloseUpComboBox* CallList = nullptr;

protected:
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void check(int n);
    void fillSlotLists();
    void showSensorCaptions();
    void resetControls();
    void showChoice(const TSettingChoice& choice);

    // The main window's forms, where the slot table is found.
    const TMainForms* forms_ = nullptr;
    QButtonGroup* group_ = nullptr;
    std::array<QRadioButton*, 14> RadBtns{};          // by number, 7..10 unused
    std::array<plat::CheckBox*, SensorSwitchCount + 1> Scks{};  // 1..6
};

// The program's one setting editor, set by the program while it exists.
inline TSetDlg* SetDlg = nullptr;
