#pragma once
// The servo parameter editor: edits the parameter block of one servo behind
// the board's serial-servo interface, in one of two layouts (a serial servo's
// 29-byte block, a PWM servo's 17-byte block; see ZvmParams.h).
//
// The servo list reads the block, sets the caption, calls LoadBlock, shows
// the form modally and, however it was closed, takes the block back with
// ControlsToSerialBlock or ControlsToPwmBlock and writes it to the servo.
// The form has no buttons and sends nothing to the board itself.
//
// Created once at start-up with its lists filled; laid out anew and loaded
// for each servo. The controls keep their state between uses until the next
// load.
//
// The bars take the focus by Tab and by a click; the arrow keys, Page
// Up/Down and Home/End move them as the mouse and the wheel do.

#include "settings/ZvmParams.h"

#include <QByteArray>
#include <QDialog>

#include <array>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QScrollBar;

class TZVMPrm : public QDialog {
    Q_OBJECT
public:
    explicit TZVMPrm(QWidget* parent = nullptr);
    // Fills nothing: the serial-servo list opens it, the main window needs
    // nothing of it.
    void Connect() {}

    // ArrangeLayout(Serial), then the block into the controls. Block is the
    // block as read (a trailing check byte is ignored).
    void LoadBlock(bool Serial, const QByteArray& Block);
    // The controls of the serial / PWM layout written into Block in place:
    // only the bytes and bits a control shows change; a trailing check byte
    // is not touched.
    void ControlsToSerialBlock(QByteArray& Block) const;
    void ControlsToPwmBlock(QByteArray& Block) const;

    // Shows the panels of one layout, places them and sizes the form.
    void ArrangeLayout(bool Serial);
    void SerialBlockToControls(const QByteArray& Block);
    void PwmBlockToControls(const QByteArray& Block);
    // The edit of the bar with this Tag (1..11) := the bar's position in
    // decimal, × 10 for LimitL and LimitR (Tags 7 and 8).
    void ScrollBarChange(int Tag);

    // What the controls show, in the codec's terms.
    zvm::TSioControls SerialControls() const;
    zvm::TPwmControls PwmControls() const;

    // The form's client height in each layout.
    static constexpr int SerialHeight = 387;
    static constexpr int PwmHeight = 303;
    static constexpr int PanelWidth = 254;
    static constexpr int PanelHeight = 24;
    static constexpr int GainPanelHeight = 84;

    // Rows of the form.
    QFrame *StrPanel1 = nullptr, *SpdPanel1 = nullptr, *StrPanel2 = nullptr, *SpdPanel2 = nullptr,
           *StrPanel3 = nullptr, *SpdPanel3 = nullptr;
    QFrame* GainPanel = nullptr;
    QFrame *PunchPn = nullptr, *DeadBandPn = nullptr, *DampingPn = nullptr, *ReversePn = nullptr,
           *DontPWMPn = nullptr;
    QFrame *ProtecPnS = nullptr, *ProtecPnP = nullptr, *PowFreePnS = nullptr, *PowFreePnP = nullptr;
    QFrame *LimitLPn = nullptr, *LimitRPn = nullptr, *OffSetPn = nullptr;

    // Read-only edits beside the bars, Edit1..Edit11 by the bars' Tags.
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr,
              *Edit6 = nullptr, *Edit7 = nullptr, *Edit8 = nullptr, *Edit9 = nullptr, *Edit10 = nullptr,
              *Edit11 = nullptr;

    // The eleven bars, Tags 1..11 in this order.
    QScrollBar *StrScr1 = nullptr, *SpdrScr1 = nullptr, *StrScr2 = nullptr, *SpdrScr2 = nullptr,
               *StrScr3 = nullptr, *SpdrScr3 = nullptr;
    QScrollBar *LimitL = nullptr, *LimitR = nullptr, *ProtecScr = nullptr, *PowFreeScr = nullptr,
               *OffSet = nullptr;

    // Level lists.
    QComboBox *Stretch1 = nullptr, *Speed1 = nullptr, *Stretch2 = nullptr, *Speed2 = nullptr,
              *Stretch3 = nullptr, *Speed3 = nullptr;
    QComboBox *Punch = nullptr, *DeadBand = nullptr, *Damping = nullptr, *Reverse = nullptr,
              *DontPWM = nullptr, *ProtecP = nullptr, *PowFreeP = nullptr;

    static constexpr int BarCount = 11;
    // Tag of LimitL and LimitR, whose edits show ten times the position.
    static constexpr int LimitLTag = 7, LimitRTag = 8;

private:
    QFrame* panel(const char* name, const QString& caption, int height = PanelHeight);
    QScrollBar* bar(QFrame* row, const char* editName, const char* barName, int tag,
                    const zvm::TBarRange& range);
    QComboBox* list(QFrame* row, const char* name, const QStringList& items);
    void setBar(QScrollBar* bar, const zvm::TBarRange& range, int position);
    void showAllBarValues();

    // Bars and edits by Tag - 1.
    std::array<QScrollBar*, BarCount> Bars{};
    std::array<QLineEdit*, BarCount> Edits{};
};

// The program's one servo parameter editor, set by the program while it exists.
inline TZVMPrm* ZVMPrm = nullptr;
