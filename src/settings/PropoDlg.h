#pragma once
// The transmitter input dialog: the references of the four transmitter
// inputs PA1..PA4 the board receives, with their present values and the
// receiver's button input while the board streams them.
//
// While the dialog is open each change goes to the board's working copy (a
// bar when it is let go, AUTO at once); the stored copy is written by
// StoreToBoard after the dialog has closed. The present values come only
// from the transmitter status packets, which never write to the board.
// There is no OK or Cancel and no message: a failed working write leaves the
// value shown. A bar reports its keys and the wheel as scrolls; a change
// made while the write of another one waits for the board is written after
// it, and a bar moved during AUTO keeps the user's value (AUTO's reading
// back leaves it).

#include "main/BoardChanges.h"
#include "platform/Adapters.h"

#include <QDialog>
#include <array>
#include <cstdint>

class QLineEdit;
class QPushButton;
namespace cmd {
struct CmdHooks;
}
struct TBoardDialog;

class TPropoDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int InputCount = 4;
    static constexpr int BarMax = 127;

    explicit TPropoDlg(QWidget* parent = nullptr);
    // Fills the display of the transmitter status packets.
    void Connect(cmd::CmdHooks& packets);
    // The tool button and the board steps around the dialog.
    TBoardDialog BoardDialog();

    // References := the stored copy; false when the read fails.
    bool LoadFromBoard();
    // Redisplays everything: the button input, and per input its bar and
    // reference, its present value and present value minus reference.
    void ShowValues();
    // The four references to the stored copy.
    bool StoreToBoard();
    // A transmitter status packet: the button word and the four inputs,
    // then ShowValues.
    void TakePacket(int buttons, const std::array<int, InputCount>& inputs);

    // Handlers, by input 0..3.
    void PScrBarScroll(int input, int& position, bool end);
    void ACBtnClick(int input);

    std::array<uint8_t, InputCount> Reference{};
    std::array<uint8_t, InputCount> Measured{};
    uint16_t ButtonValue = 0;

    std::array<plat::ScrollBar*, InputCount> PScrBar{};
    std::array<QLineEdit*, InputCount> PCal{};
    std::array<QLineEdit*, InputCount> PAdc{};
    std::array<QLineEdit*, InputCount> PRif{};
    std::array<QPushButton*, InputCount> ACBtn{};
    QLineEdit* BEdit = nullptr;

private:
    // Writes the references to the working copy (0xFF where the board is to
    // take the present value).
    static bool writeWorking(const std::array<uint8_t, InputCount>& refs);
    // References := the working copy, but for an input whose bar moved
    // since the references were last written.
    bool readWorking();

    TBoardChanges changes_;
};

// The program's one transmitter input dialog, set by the program while it exists.
inline TPropoDlg* PropoDlg = nullptr;
