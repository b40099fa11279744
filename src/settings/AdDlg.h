#pragma once
// The analog input dialog: the board's three analog inputs AD1..AD3, each
// with a reference value, a real-time mixing row (a gain for each of the 24
// channels) and two sensor triggers that play a motion when the change of
// the input (measured minus reference) exceeds a level. Below the tabs it
// shows the supply voltage and the three input voltages that the board
// streams while the dialog is open.
//
// One set of controls under the tabs "入力１".."入力３" always shows the
// selected input. The dialog's tool button (BoardDialog) runs
// LoadFromBoard (the stored copies), switches the analog stream on, shows
// the dialog modally, switches the stream off and runs StoreToBoard (the
// stored copies again). While the dialog is open every change goes to the
// board's working copy at once: the reference live on every scroll event,
// a gain when its list closes, a trigger when its motion list closes or its
// level bar is let go. A list moved with the keys or the wheel closes as
// after the mouse, and a bar reports its keys and the wheel as scrolls. A
// change made while the write of another one waits for the board is
// written after it; a reference scrolled during AUTO keeps the user's value
// (AUTO's reading back leaves it). There is no OK or Cancel.
//
// The trigger levels and motions are the program's shared trigger state
// (editors/SensorTriggers.h): the setting editor builds its sensor captions
// from what this dialog last loaded or the user last set here.
//
// The analog status packets (protocol/StatusPackets) write the measured
// values into this dialog through the protocol's packet hooks, which
// Connect sets; a packet only changes what the dialog shows.

#include "editors/SensorTriggers.h"
#include "main/BoardChanges.h"
#include "protocol/BoardRecords.h"

#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <array>
#include <cstdint>

struct TBoardDialog;
struct TMainForms;
class TChannelLook;
namespace cmd {
struct CmdHooks;
}
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;

namespace plat {
class CloseUpComboBox;
class ScrollBar;
} // namespace plat

namespace analog {

inline constexpr int InputCount = SensorInputCount;  // AD1..AD3
inline constexpr int LinesPerInput = 2;              // trigger lines of one input
inline constexpr int ReferenceMax = 1023;            // the reference bar 0..1023
inline constexpr int LevelMax = 1023;                // the level bars -1023..1023
// SetAdReferenceLive with this value lets the board take the input's
// present reading as its reference.
inline constexpr int AutoReference = 0xFFFF;

// The trigger record (18 bytes): the slot bytes of triggers 0..5, then six
// level words, high byte first: bit 15 negative, bit 14 enabled, bits 0..9
// the magnitude.
inline constexpr uint16_t LevelNegative = 0x8000;
inline constexpr uint16_t LevelEnabled = 0x4000;
inline constexpr uint16_t LevelMagnitude = 0x03FF;

// Levels and motion choices of a trigger record (at least 18 bytes; a
// shorter one changes nothing): a slot byte of 85 or more and a clear
// enabling bit show "OFF" (0); the level is kept either way.
void DecodeTriggers(const QByteArray& Record, TSensorTriggerSet& Triggers);
// Patches a trigger record read from the board: a trigger with a motion
// gets its slot byte and the enabling bit, an "OFF" trigger keeps the slot
// byte read; every level word is written anew. The record is made 18 bytes
// long first (a read reply's check byte dropped).
void EncodeTriggers(QByteArray& Record, const TSensorTriggerSet& Triggers);
// The level word of a level (-1023..1023, limited to it) and its enabling bit.
uint16_t LevelWord(int Level, bool Enabled);

} // namespace analog

class TAdDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAdDlg(QWidget* parent = nullptr);

    // Fills the protocol's analog packet hooks; keeps the main window's
    // forms for the slot table's rows and the channel look for the channel
    // names, colours and font (either may be missing: "OFF" and the slot
    // labels alone, plain channel labels).
    void Connect(cmd::CmdHooks& packets, const TMainForms& forms, const TChannelLook* look);
    // The tool button and the board steps around the dialog.
    TBoardDialog BoardDialog();

    // ---- Fields ------------------------------------------------------------

    // References and last measured raw values of AD1..AD3 (measured 0 until
    // the first packet).
    std::array<uint16_t, analog::InputCount> Reference{};
    std::array<uint16_t, analog::InputCount> Measured{};
    // The gain-list entry (0..126, 63 "OFF") of channel 1..24 (index 0..23)
    // in the mixing row of each input.
    std::array<std::array<uint8_t, cmd::ChannelCount>, analog::InputCount> MixIndex;
    // The six triggers: the program's shared trigger state.
    TSensorTriggerSet& Triggers;
    static constexpr int TriggerIndex(int Input, int Line) { return SensorTriggerIndex(Input, Line); }

    // The selected tab, 0..2.
    int Input() const;

    // ---- Board -------------------------------------------------------------

    // The channel names and colours, then the stored references, the three
    // stored mixing rows and the stored triggers, each shown for the
    // selected tab; false at the first failed read (what was read before it
    // stays).
    bool LoadFromBoard();
    // The references and the three rows to the stored copy, then the
    // triggers (the working record patched); false at the first failure.
    bool StoreToBoard();

    // ---- Inner operations --------------------------------------------------

    // Reference[i] := bytes 2i, 2i + 1 of a reference reply (at least 6
    // bytes; a shorter one changes nothing).
    void SetReferences(const QByteArray& Reply);
    QByteArray GetReferenceBlock() const;
    // Row Input from 24 gain bytes (a shorter reply changes nothing).
    void DecodeMixing(int Input, const QByteArray& Row);
    QByteArray EncodeMixing(int Input) const;
    void ShowReference(int Input);
    void ShowMixing(int Input);
    void ShowTriggers(int Input);

    // ---- Handlers (also run by the tests) ----------------------------------

    void AdChannelChange(int Index);
    void ScrollBar1Scroll(int& Position, bool End);
    void AutoCalBtnClick();
    // Channel 1..24: its gain list closed.
    void ComboBoxCloseUp(int Channel);
    // Line 0..1: its motion list closed.
    void MotListCloseUp(int Line);
    // Line 0..1: a scroll event of its level bar.
    void SensScrollScroll(int Line, int& Position, bool End);

    // ---- Controls ----------------------------------------------------------

    QTabBar* AdChannel = nullptr;
    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox3 = nullptr;
    QLineEdit *CalEdit = nullptr, *AdcEdit = nullptr, *RifEdit = nullptr;
    plat::ScrollBar* ScrollBar1 = nullptr;
    QPushButton* AutoCalBtn = nullptr;
    // Edit1, Edit2: the levels; Edit3 the supply voltage; Edit4..Edit6 AD1..AD3.
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr,
              *Edit6 = nullptr;
    // Channel 1..24 (null outside).
    QLabel* PortName(int Channel) const;
    plat::CloseUpComboBox* ComboBox(int Channel) const;
    // Line 0..1 (null outside).
    plat::ScrollBar* SensScroll(int Line) const;
    plat::CloseUpComboBox* MotList(int Line) const;
    QLineEdit* LevelEdit(int Line) const;

private:
    void FormCreate();
    QGroupBox* buildReferenceGroup();
    QGroupBox* buildMixingGroup();
    QGroupBox* buildTriggerGroup();
    QWidget* buildMeasuredPanel();
    void copyChannelNames();
    // The motion choices: "OFF", then the 85 rows of the slot table.
    QStringList motionChoices() const;
    // ReadSensorTriggers (working), patched, WriteSensorTriggers to the
    // working or the stored copy.
    bool writeTriggers(bool Stored);

    const TMainForms* forms_ = nullptr;
    QPointer<const TChannelLook> look_;
    std::array<QLabel*, cmd::ChannelCount + 1> PortNames{};
    std::array<plat::CloseUpComboBox*, cmd::ChannelCount + 1> ComboBoxes{};
    std::array<plat::ScrollBar*, analog::LinesPerInput> SensScrolls{};
    std::array<plat::CloseUpComboBox*, analog::LinesPerInput> MotLists{};
    std::array<QLineEdit*, analog::LinesPerInput> LevelEdits{};
    TBoardChanges changes_;
};

// The program's one analog input dialog, set by the program while it exists.
inline TAdDlg* AdDlg = nullptr;
