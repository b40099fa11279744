#pragma once
// Board protocol: one exchange per board command.
//
// Every command is a wake byte 0x0D answered by one byte, then the request
// frame (opcode, selector or 0x00, parameters, payload, check byte) and a
// reply of fixed length: the single byte 0x06 for a write, data bytes plus
// their check byte for a read, nothing for a live command. Byte strings are
// QByteArray throughout, one byte per element, 16-bit values high byte first.
//
// The protocol never touches a window. Everything it needs of the main
// window and the dialogs goes through CmdHooks (below); the main window and
// the dialogs fill them once at start-up. Every hook is safe while unset: an
// unset hook does nothing (or gives the stated default), a null port makes
// every command fail at once as a closed port does.
//
// Everything here runs on the user-interface thread and raises nothing of
// its own. Only one exchange runs at a time: a command started from a handler
// that runs inside another command's wait fails at once without sending.

#include "platform/Hook.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

class TCommX;

namespace cmd {

// ---------------------------------------------------------------- hooks

struct CmdHooks {
    // The main window's serial component (CommX1). Null: every command fails
    // at once, live commands give their fixed result.
    TCommX* CommX1 = nullptr;

    // Main window caption. Commands set it to AppTitle + BusySuffix while
    // they run and back to AppTitle on every way out.
    plat::Hook<void(const QString& caption)> setCaption;

    // A board command begins (true) or has ended (false): told once around
    // the outermost command, nested ones included, after the caption.
    plat::Hook<void(bool busy)> busyChanged;

    // TVelmora3.ShowStatus: the status line (the main window adds the time).
    plat::Hook<void(const QString& text)> showStatus;

    // Panel 1 of StaBar: the board's sleep state ("スリープ" / "再生中").
    plat::Hook<void(const QString& text)> setStatusPanel1;

    // The CommPort choice: the chosen entry's index (0 "OFF", n "COMn") and
    // the number of entries (21: "OFF", "COM1".."COM20"). Unset: index 0.
    plat::Hook<int()> commPortIndex;
    plat::Hook<int()> commPortCount;

    // Empties the main window's RecvBuffer (OpenBoardPort does this).
    plat::Hook<void()> clearRecvBuffer;

    // TTableDlg.SetRow(Header, Slot, Add = False): refresh one slot-table row
    // after a header write. Header is the 42 header bytes.
    plat::Hook<void(const QByteArray& header, int slot)> setTableRow;

    // Transmitter packet: TPropoDlg.ButtonValue := buttons,
    // TPropoDlg.Measured[0..3] := inputs, then TPropoDlg.ShowValues.
    plat::Hook<void(int buttons, const std::array<int, 4>& inputs)> propoValues;
    // The data dialog's CntEdit text (the button word in decimal).
    plat::Hook<void(const QString& text)> dataCntText;

    // Analog packet: Edit3 (supply voltage, "00.00V").
    plat::Hook<void(const QString& text)> adSupplyText;
    // Analog packet, input 0..2: TAdDlg.Measured[input] := raw, and the text
    // of Edit4/Edit5/Edit6 ("0.00V").
    plat::Hook<void(int input, int raw, const QString& text)> adInputValue;
    // Analog packet, last step: when the analog dialog is visible,
    // TAdDlg.ShowReference(AdChannel's tab index). The hook makes the test.
    plat::Hook<void()> adShowReference;
};

// The hooks every routine of the protocol uses. Filled by the main window
// (and by test fixtures); copy-assign a whole struct to replace them.
CmdHooks& hooks();

// ------------------------------------------------------- frame constants

inline constexpr char WakeByte = 0x0D;
inline constexpr char AckByte = 0x06;
inline constexpr uint8_t selWrite = 0x01;
inline constexpr uint8_t selStored = 0x02;
inline constexpr int MaxReplyLen = 256;

// The application title held by the program for its captions, and the busy
// suffix shown while a board command runs.
inline const QString AppTitle = QStringLiteral("Velmora 3");
inline const QString BusySuffix = QStringLiteral(" [通信中]");

// Receive time-out of the board exchanges and of the serial-servo parameter
// commands, milliseconds.
inline constexpr int BoardTimeOut = 300;
inline constexpr int ZvmTimeOut = 500;
// Attempts per Transact from the main window's creation on.
inline constexpr int DefaultRetryCount = 5;

// Attempts of one Transact (at least one is always made).
extern int RetryCount;

// Status texts of OpenBoardPort.
inline const QString PortReadyText = QStringLiteral(" 設定完了");
inline const QString PortUnusableText = QStringLiteral("は使用できません");
inline const QString PortClosedText = QStringLiteral("シリアルポートを閉じました");

// ------------------------------------------------------ frames and bytes

// Appends the check byte (sum of all bytes mod 256); an empty S stays empty.
void AppendChecksum(QByteArray& S);
// True when S has at least 2 bytes and its last byte is the check byte of
// the rest. S keeps its length; after a mismatch its last byte is the
// computed check byte.
bool VerifyChecksum(QByteArray& S);
// The selector byte: 0x01 for WriteFlag, plus 0x02 for StoredFlag.
uint8_t SelectorByte(bool WriteFlag, bool StoredFlag);
// A 16-bit value from its high and its low byte, and the high and the low
// byte of a value (of its low 16 bits).
constexpr uint16_t WordOf(uint8_t high, uint8_t low) { return uint16_t(high << 8 | low); }
constexpr uint8_t HighByte(int value) { return uint8_t(value >> 8); }
constexpr uint8_t LowByte(int value) { return uint8_t(value); }
// Appends a 16-bit value high byte first (only its low 16 bits).
void AppendWord(QByteArray& S, int value);
// Reads the 16-bit value at S[pos], high byte first.
int WordAt(const QByteArray& S, int pos);
// A fresh request: the opcode alone, or the opcode and one more byte (the
// selector, 0x00 or a parameter).
QByteArray Opcode(int opcode);
QByteArray Opcode(int opcode, uint8_t second);
// The byte at S[pos]; a position outside S reads as 0, in WordAt too.
inline uint8_t byteAt(const QByteArray& S, int pos) { return pos >= 0 && pos < S.size() ? uint8_t(S[pos]) : 0; }

// ------------------------------------------------------------ exchange

// One exchange. ReplyLen 0..256 (outside: fails without sending, Request
// unchanged, Reply empty). On return:
//   complete reply                  Request = Reply = the reply
//   no complete reply, last attempt Request and Reply empty
//   live command (ReplyLen 0)       Request and Reply empty
//   wake byte not answered, nested  Request unchanged, Reply empty
// A port closed or reopened (OpenBoardPort) while the exchange waits ends it
// with Request and Reply empty; no attempt goes to the new port.
void Transact(QByteArray& Request, int ReplyLen, QByteArray& Reply);

// True while a Transact is in progress.
bool TransactBusy();

// True while a board command runs (a BusyCaption exists).
bool CommandBusy();

// Shows the busy caption for its lifetime; the caption goes back to the
// application title on every way out. The outermost one also tells
// busyChanged.
class BusyCaption {
public:
    BusyCaption();
    ~BusyCaption();
    BusyCaption(const BusyCaption&) = delete;
    BusyCaption& operator=(const BusyCaption&) = delete;
};

// The three kinds of command routine. Each shows the busy caption, appends
// the check byte to Request and runs Transact.
//  read:  True when the whole reply came and its check byte is right;
//         Request then holds the data bytes and the check byte.
//  write: True when the reply is exactly AckByte; Request holds the reply.
//  live:  sends without awaiting a reply.
// A read or write whose complete reply fails that judgement waits one
// receive time-out more before it returns, sending and reading nothing:
// the rest of a wrong answer (what a stray byte or a packet pushed out of
// the reply) has then come, and the next exchange's purge drops it instead
// of taking it for its own answers. A sound reply ends the command at once.
bool RunRead(QByteArray& Request, int DataLen);
// Reply := Request (a fresh request), then RunRead.
bool ReadInto(QByteArray& Reply, QByteArray Request, int DataLen);
bool RunWrite(QByteArray& Request);
void RunLive(QByteArray Request);

// ----------------------------------------------------- port and board

// Reads the board's 64 identification bytes (FF FF; reply 64 + check byte).
// On True Info holds the 64 bytes without the check byte.
bool ReadBoardInfo(QByteArray& Info);

// (Re)opens CommX1 on the CommPort entry (entry 0 closes it) and reports on
// the status line. Never raises; sends nothing to the board.
void OpenBoardPort();

} // namespace cmd
