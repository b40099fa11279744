#pragma once
// The trim dialog: the 24 servo trims of the board, one trim bar and one
// edit per channel. Every bar move and every Enter in an edit goes to the
// board at once as a live trim command, so the robot shows its effect. The
// trims are saved to a trim file and loaded back from one; a loaded file
// also goes straight into the board's working copy, each value first
// brought into its channel's trim range.
//
// The dialog's tool button (BoardDialog) reads the serial-servo mask and the
// stored trims (SetTrimRanges, SetTrimData), shows the dialog modally and
// writes GetTrimData back to the stored copy however the dialog was closed:
// there is no OK or Cancel. Each filling copies the pose editor's window
// size, its channel panels' places and visibility, the channel colours,
// names and label colours (from its channel look), and the place and colour
// of its command panel, where this dialog keeps its load and save buttons.
//
// A trim is a servo position; 16384 is no trim. The edits show the offset
// from it. The bars' range is the channel's trim range: SerialTrimRange
// when its bit of the serial-servo mask is set, else PwmTrimRange.
//
// The trim file is INI text: section "TrimData", keys "CH1".."CH24", each
// the channel's trim position in decimal. A saved file holds nothing else.
// On loading, a missing section or key, a value that is no decimal integer
// and a value outside 0..65535 (-1 among them) make the file unusable, and
// so does a file larger than MaxTrimFileSize.

#include "editors/PoseChannels.h"
#include "protocol/BoardRecords.h"

#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <array>
#include <optional>

class TPrmDlg;
struct TBoardDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;

namespace plat {
class IniFile;
class ScrollBar;
} // namespace plat

namespace trim {

// The position of a channel without trim; the edits show position - ZeroTrim.
inline constexpr int ZeroTrim = cwPosCenter;
inline constexpr pose::TServoRange SerialTrimRange{ZeroTrim - 4000, ZeroTrim + 4000}; // 12384..20384
inline constexpr pose::TServoRange PwmTrimRange{ZeroTrim - 345, ZeroTrim + 345};      // 16039..16729
// Panel26 of the dialog holds the load and save buttons.
inline constexpr int ButtonPanel = 26;

// A real trim file has some 300 bytes; a bigger file is no trim file.
inline constexpr qint64 MaxTrimFileSize = 8 * 1024;

inline const QString TrimSection = QStringLiteral("TrimData");
// "CH1".."CH24".
QString TrimKey(int Channel);

// The 24 trims of a trim file, checked in channel order; nothing when the
// section or any key is missing or a value is no decimal integer in
// 0..65535.
std::optional<cmd::TChannelValues> ReadTrims(const plat::IniFile& Ini);
// Replaces the whole content by section "TrimData" with the 24 trims.
void WriteTrims(plat::IniFile& Ini, const cmd::TChannelValues& Trims);

} // namespace trim

class THomeDlg : public QDialog {
    Q_OBJECT
public:
    explicit THomeDlg(QWidget* parent = nullptr);

    // Takes the pose editor's font and copies its layout from now on
    // (CopyLayoutOf).
    void Connect(const TPrmDlg& pose);
    // The pose editor whose window size, panels and channel look each
    // filling copies; null: none, the dialog keeps its own.
    void CopyLayoutOf(const TPrmDlg* pose);
    // The tool button and the board steps around the dialog.
    TBoardDialog BoardDialog();

    // Each bar's range by the serial-servo mask (bytes 0..2; a read reply
    // with its check byte may be passed); a bar keeps its position clamped
    // to its new range. A mask shorter than 3 bytes changes nothing.
    void SetTrimRanges(const QByteArray& Mask);
    // Shows the 48-byte trims (further bytes ignored; a shorter block
    // changes nothing): each bar takes its trim clamped to its range, each
    // edit the trim's own offset, so a trim beyond the range shows in the
    // edit while the bar stands at its end. Copies the pose editor's layout.
    void SetTrimData(const QByteArray& Block);
    // Block := the 48 bytes of the 24 bar positions, high byte first.
    void GetTrimData(QByteArray& Block) const;

    // ---- Handlers (also run by the tests) ----------------------------------

    // Every scroll event of a channel's bar, the end of the scroll too: the
    // bar goes to Position, the edit shows its offset, the board gets it.
    void ScrollScroll(int Channel, int& Position, bool End);
    // Enter in a channel's edit: the typed offset (the present one when the
    // text is no integer) puts the bar within its range; the edit shows the
    // bar's offset and the board gets the bar's position.
    void EditKeyDown(int Channel);
    void OpenBtnClick() { LoadTrimFile(); }
    void SaveBtnClick() { SaveTrimFile(); }
    // The open dialog, then the file's trims, each clamped to its bar's
    // range, shown and written to the board's working copy: sleep, the write
    // when the sleep succeeded, and the wake after the sleep in any case. A
    // failed sleep, write or wake says "通信失敗" on the status line; the
    // bars keep the file's trims.
    void LoadTrimFile();
    // The save dialog, then the file replaced by the 24 bar positions.
    void SaveTrimFile();

    // ---- Controls ----------------------------------------------------------

    // Panel1..Panel24 and Panel26; Label, Edit and Scroll 1..24. An index
    // outside gives null.
    QFrame* Panel(int Index) const;
    QLabel* Label(int Channel) const;
    QLineEdit* Edit(int Channel) const;
    plat::ScrollBar* Scroll(int Channel) const;
    QToolButton* OpenBtn = nullptr; // "ロードボタン"
    QToolButton* SaveBtn = nullptr; // "セーブボタン"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void buildChannelPanel(int n);
    void buildButtonPanel();
    // The edit of channel n := its bar's offset; the board gets the bar.
    void showAndSend(int n);
    void copyPoseLayout();
    // The 24 bar positions.
    cmd::TChannelValues barTrims() const;
    // Trims, each clamped to the range of its channel's bar.
    cmd::TChannelValues withinBars(cmd::TChannelValues trims) const;

    QPointer<const TPrmDlg> pose_;
    std::array<QFrame*, trim::ButtonPanel + 1> Panels{};
    std::array<QLabel*, cmd::ChannelCount + 1> Labels{};
    std::array<QLineEdit*, cmd::ChannelCount + 1> Edits{};
    std::array<plat::ScrollBar*, cmd::ChannelCount + 1> Scrolls{};
};

// The program's one trim dialog, set by the program while it exists.
inline THomeDlg* HomeDlg = nullptr;
