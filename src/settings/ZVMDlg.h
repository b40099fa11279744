#pragma once
// The serial-servo list: one row per channel 1..24 with the parameter block
// of the servo behind the board's serial-servo interface (the ZVM function)
// on that channel. A channel with the ZVM function drives a serial servo
// ("SIO", a 29-byte block) when its bit of the serial-servo mask is set and
// a PWM servo ("PWM", a 17-byte block) otherwise (ZvmParams.h).
//
// The dialog's tool button (BoardDialog) reads both masks (ReadChannelMasks),
// switches the stored system word to the serial-servo mode, fills the rows
// without parameters (FillList), shows the dialog modally and switches the
// mode off again, however the flow ends once the switch-on was tried. The
// servos answer only once the board's working word shows the mode, that is
// after the board was switched off and on while the dialog is open: reading
// all servos and editing one check it first and otherwise ask the user to
// do so.
//
// A double-click edits the selected servo in the servo parameter editor
// (ZVMPrm) and writes the block back when the editor closes; dragging a row
// onto another servo of the same kind copies the whole block to it (rows
// never move). A row shows a block only once the servo took it: after a
// failed write the edited row shows the block as read, a drop's target row
// stays as it was. The dialog is disabled while it talks to the board; the
// parameter editor is a window of its own and stays usable. A failed board
// exchange says "通信失敗" on the status line, as the board flows do.
//
// Channel n of the rows (1..24) is n - 1 in the board commands.

#include "protocol/BoardRecords.h"

#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <QTreeWidget>

#include <array>
#include <cstdint>
#include <functional>

class QToolBar;
class QToolButton;
class TChannelLook;
struct TBoardDialog;

// The list view of the servo list: report rows, whole-row selection, read
// only. A press on an empty part clears the selection; a double-click
// anywhere calls onDblClick. Rows are dragged within the list only, and a
// drop never moves or adds a row: the dialog decides through onDragOver
// (false refuses, the mouse shows it) and onDragDrop, with the drag's
// source and the point in viewport coordinates.
class TZvmListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TZvmListView(QWidget* parent = nullptr);

    std::function<void()> onDblClick;
    std::function<bool(QObject* source, int x, int y)> onDragOver;
    std::function<void(QObject* source, int x, int y)> onDragDrop;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    Qt::DropActions supportedDropActions() const override;
};

class TZVMDlg : public QDialog {
    Q_OBJECT
public:
    explicit TZVMDlg(QWidget* parent = nullptr);
    // Takes the channel look (SetChannelLook).
    void Connect(const TChannelLook* look);
    // The channel names and colours of the rows; null: "CH1".."CH24" on
    // the list's own colours.
    void SetChannelLook(const TChannelLook* look);
    // The tool button and the board steps around the dialog.
    TBoardDialog BoardDialog();

    // Columns of ZVMList.
    enum Column {
        colNo, colName, colServo, colStretch1, colSpeed1, colStretch2, colSpeed2, colStretch3, colSpeed3,
        colPunch, colDeadBand, colDamping, colReverse, colProtection, colPowerFree, colLimitL, colLimitR,
        colOffSet, colSio, ColumnCount
    };

    QToolBar* Panel7 = nullptr;
    QToolButton* SioReadBtn = nullptr;
    TZvmListView* ZVMList = nullptr;

    // 1 = the channel has the ZVM function / drives a serial servo; index
    // 0 is channel 1. The masks of the last opening.
    std::array<uint8_t, cmd::ChannelCount> ZvmChannels{};
    std::array<uint8_t, cmd::ChannelCount> SerialChannels{};

    // Reads the ZVM channel mask, then the serial-servo mask, into the
    // channel flags; false when either read fails.
    bool ReadChannelMasks();
    // 24 rows of No, Name and, for a channel with the ZVM function, its
    // servo kind; nothing is read.
    void FillList();
    // True when the board's working system word has the serial-servo mode;
    // when it has not, the warning "電源を再投入してＺＶＭモードに切り替えてください"
    // first. False without a message when the word cannot be read (the
    // status line then says "通信失敗").
    bool CheckZvmMode();
    // Disable / enable the whole dialog for its board traffic.
    void BeginBusy();
    void EndBusy();
    // Rewrite one row from a block (a trailing check byte is ignored).
    void ShowSerialRow(QTreeWidgetItem* Item, const QByteArray& Block);
    void ShowPwmRow(QTreeWidgetItem* Item, const QByteArray& Block);

    // Read all servos.
    void SioReadBtnClick();
    // Edit the selected servo.
    void ZVMListDblClick();
    // A drop is accepted only from this list, from a selected row with the
    // ZVM function onto a row with the ZVM function of the same servo kind
    // (the row itself included).
    bool ZVMListDragOver(QObject* Sender, QObject* Source, int X, int Y) const;
    // Copies the dragged servo's whole block to the servo under the point.
    void ZVMListDragDrop(QObject* Sender, QObject* Source, int X, int Y);

    // The warning of CheckZvmMode.
    static const QString ZvmModeWarning;

private:
    QPointer<const TChannelLook> look_;
    bool hasZvm(int channel) const;
    bool isSerial(int channel) const;
    // The channel (1..24) of a row of ZVMList, 0 for none.
    int channelOf(const QTreeWidgetItem* row) const;
    int selectedChannel() const;
    // A row's No, Name (with the channel's colours) and Servo.
    void showChannel(QTreeWidgetItem* row, int channel);
    // No, Name, Servo and the columns both kinds show alike.
    void showBlockRow(QTreeWidgetItem* row, const QByteArray& Block, bool serial);
    // The row of channel from a block of its kind.
    void showRow(int channel, bool serial, const QByteArray& Block);
    // Reads the servo of channel: on success Block holds the block and its
    // check byte.
    bool readServo(int channel, bool serial, QByteArray& Block) const;
    // Writes Block (without a check byte beyond the block) to the servo.
    bool writeServo(int channel, bool serial, const QByteArray& Block) const;
    // "通信失敗" on the status line: a board exchange of the list failed.
    void commFailed() const;
};

// The program's one serial-servo list, set by the program while it exists.
inline TZVMDlg* ZVMDlg = nullptr;
