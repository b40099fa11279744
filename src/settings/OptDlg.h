#pragma once
// The board options dialog: six option bits of the stored system word, the
// motions the board plays on the start switch, at power-on and at low supply
// voltage, the low-voltage threshold, the output cycle, and the serial-servo
// and ZVM channel masks.
//
// There is no OK or Cancel: every change goes to the board at once, and
// closing the window writes nothing. The dialog patches no copy of its own:
// each change reads the record it patches again, changes its own fields and
// writes it back, so the fields it does not show survive (what it keeps of
// the board's settings only says what its controls show). No
// message box is shown. The controls show what the board holds: a change
// stays only once the board took it; after a failed exchange every control
// of the options, the slot lists and the threshold (or the boxes of the
// mask written) shows the board's setting again and the status line says
// "通信失敗". A box ticked with Space and a list moved with the keys or
// the wheel write as the mouse does (the adapters report them as a release
// and a close-up). A change made while the write of another one waits for
// the board (a held key, a quick wheel, a second click) is written after
// it, and that write's put-back leaves it standing: the controls the later
// change touched keep the user's choice until their own write.

#include "main/BoardChanges.h"
#include "platform/Adapters.h"

#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <array>
#include <cstdint>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class TPrmDlg;
class TTableDlg;
struct TBoardDialog;
struct TMainForms;

// Tenths of a volt of the low-voltage threshold and the board's raw value
// (units of 0.01539 V), both rounded halves to even; and the display of
// tenths as "00.0V" (at least two integer digits, one decimal).
int AlarmTenthsFromRaw(int raw);
int AlarmRawFromTenths(int tenths);
QString AlarmVoltageText(int tenths);

class TOptDlg : public QDialog {
    Q_OBJECT
public:
    explicit TOptDlg(QWidget* parent = nullptr);
    // Takes the slot table of the main window's forms (looked up at each
    // load) and the pose editor as its sources.
    void Connect(const TMainForms& forms, TPrmDlg* pose);
    // The tool button and the board steps around the dialog.
    TBoardDialog BoardDialog();
    // The slot table the slot lists come from (null: the one of the forms
    // Connect gave) and the pose editor whose channel look gives the boxes'
    // names and colours and which follows the serial-servo mask (either may
    // be missing: the lists then hold the slot labels alone, the boxes keep
    // their captions).
    void SetSources(const TTableDlg* table, TPrmDlg* pose);

    // Fills every control from the board; false at the first failed read,
    // the controls after it left as they were.
    bool LoadFromBoard();

    // The stored system word patched from the controls, written to the
    // stored copy and, only when that succeeded, with the same value to the
    // working copy. True when both writes succeeded. The controls are left
    // as they are; the callers put them back after a failure.
    bool WriteOptions();
    // The options, then the alarm record with the chosen slot and the
    // threshold of the up-down; after a failure the controls show the
    // board's settings again.
    void StoreAlarm();
    // The threshold from the board's raw value: the up-down (clamped to its
    // range) and the display (as read).
    void ShowAlarmVoltage(int Raw);
    void ShowSerialServoMask(const QByteArray& Mask);
    void ShowZvmMask(const QByteArray& Mask);
    QByteArray GetSerialServoMask() const;
    QByteArray GetZvmMask() const;

    // Handlers. Each one's board work waits for the work of another
    // change that runs (its exchange serves the event loop). The boxes and
    // lists name the control, the masks the channel 1..24.
    void CheckMouseUp(plat::CheckBox* Box);
    void CycleListCloseUp();
    void BtnListCloseUp(QComboBox* List);
    void AlarmListCloseUp();
    void AlmVoltBtnClick();
    void AlmVoltBtnMouseUp();
    void SSV_CMouseUp(int Channel);
    void ZVM_CMouseUp(int Channel);

    // Threshold range of the up-down, tenths of a volt.
    static constexpr int AlarmMin = 55, AlarmMax = 150, AlarmStart = 60;
    // Output cycles: 15 ms + 2.5 ms x index.
    static constexpr int CycleCount = 8;

    plat::CheckBox* Check5 = nullptr;
    plat::CheckBox* Check1 = nullptr;
    plat::CheckBox* Check7 = nullptr;
    plat::CloseUpComboBox* BtnList = nullptr;
    plat::CloseUpComboBox* StartList = nullptr;
    plat::CloseUpComboBox* AlarmList = nullptr;
    plat::UpDown* AlmVoltBtn = nullptr;
    QLineEdit* AlmVoltEdit = nullptr;
    plat::CloseUpComboBox* CycleList = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QGroupBox* GroupBox6 = nullptr;
    QLabel* Label1 = nullptr;
    // Indexed by channel 1..24 (0 unused).
    std::array<plat::CheckBox*, 25> SSV_C{};
    std::array<plat::CheckBox*, 25> ZVM_C{};

private:
    // The boxes checked by Mask, but for the channels changed under the
    // mask write untouchedOf since it started (none when -1); showMask also
    // gives them the channels' names and colours.
    void checkMask(const std::array<plat::CheckBox*, 25>& boxes, const QByteArray& Mask, int untouchedOf = -1);
    void showMask(const std::array<plat::CheckBox*, 25>& boxes, const QByteArray& Mask);
    static QByteArray maskOf(const std::array<plat::CheckBox*, 25>& boxes);
    void fillSlotLists();
    const TTableDlg* slotTable() const;
    // The controls from the settings the board holds (heldWord_,
    // heldStart_, heldAlarm_), writing nothing: the option boxes and the
    // cycle, the start-switch and power-on lists, the alarm list and the
    // threshold. Untouched leaves out a control the user changed since
    // its write last started: a write of it is still to come.
    enum class Show { All, Untouched };
    bool shows(Show which, int key, int part) const;
    void showOptions(Show which = Show::All);
    void showStartMotions(Show which = Show::All);
    void showAlarm(Show which = Show::All);
    // After a failed exchange: those controls back to the board's settings
    // (but for the ones changed meanwhile), and "通信失敗" on the status
    // line.
    void showHeldAfterFailure();
    // The handlers' board work.
    void writeOptionWord();
    void writeStartMotions();
    void storeAlarm();
    void writeSerialServoMask();
    void writeZvmMask();

    const TTableDlg* table_ = nullptr;
    QPointer<TPrmDlg> pose_;
    const TMainForms* forms_ = nullptr;
    // The masks the board holds as far as the dialog knows: as loaded, then
    // as last written with success. A failed write puts the boxes back to it.
    QByteArray serialServoMask_ = QByteArray(3, 0);
    QByteArray zvmMask_ = QByteArray(3, 0);
    // The same for the other settings: the stored system word, the start
    // motions and the alarm setting (record bytes, no check byte), as
    // loaded, then as last read or written with success.
    uint16_t heldWord_ = 0;
    QByteArray heldStart_ = QByteArray(2, 0);
    QByteArray heldAlarm_ = QByteArray(3, 0);
    TBoardChanges changes_;
};

// The program's one options dialog, set by the program while it exists.
inline TOptDlg* OptDlg = nullptr;
