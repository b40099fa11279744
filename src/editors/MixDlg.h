#pragma once
// The mixing item editor: edits the 24 channel words of a mixing item. Each
// channel row chooses a mixing source ("OFF", the analog and transmitter
// inputs) and a signed gain; the pair is the channel's mixing word
// (chart/MixWords.h).
//
// Whenever any of the 48 lists closes its drop-down, chosen or not, all 24
// rows are written into the item (through the editor context, so into the
// item the editor was opened on, and nowhere once it is gone) and, while
// the main window's SYNC box is checked, the item goes to the board as the
// live pose. A choice made on a closed list (a key, typing, the wheel) is a
// close-up too. Hiding the editor writes nothing. A close-up that comes
// while the live pose is on its way to the board (the exchange serves the
// event loop: a held key, a quick wheel) is stored at once and sent after
// it, once for any number of close-ups meanwhile, so the board ends on the
// item as it stands.

#include "chart/ChartDocument.h"
#include "chart/MixWords.h"
#include "editors/FixedItemEditor.h"
#include "main/BoardChanges.h"
#include "platform/Adapters.h"

#include <QLabel>
#include <QPointer>
#include <array>
#include <cstdint>

class TChannelLook;
struct TItemEditorHooks;

class TMixDlg : public TFixedItemEditor {
    Q_OBJECT
public:
    explicit TMixDlg(QWidget* parent = nullptr);

    // Takes the editor context and fills the main window's hooks of the
    // mixing editor; the row labels copy look (null: "CH1".."CH24" on plain
    // labels).
    void Connect(TItemEditorHooks& hooks, TEditorContext context, const TChannelLook* look);

    // Opens the editor on item Item (the main window's HitItem): the item's
    // name as caption, the pose editor's channel names and colours on the
    // row labels, each row from the item's word; with SYNC the item is sent
    // as the live pose.
    void ShowMix(int32_t Item);
    // Row Channel (1..24) := the source and gain of Word.
    void DecodeMix(TChannelWord Word, int Channel);
    // The mixing word of row Channel (1..24).
    TChannelWord EncodeMix(int Channel) const;
    // A list closed its drop-down: all 24 rows into the item; with SYNC the
    // item to the board.
    void MixCloseUp();
    // The edited item (its speed byte and 24 words) to the board as the live
    // pose; the result is not looked at.
    void SendMix();

    // Row controls of channel 1..24 (null outside).
    QLabel* MixLabel(int Channel) const;
    plat::CloseUpComboBox* MixNum(int Channel) const;
    plat::CloseUpComboBox* MixList(int Channel) const;

private:
    static bool validChannel(int n) { return n >= 1 && n <= ChannelCount; }
    void showChannelLabels();
    // SendMix with SYNC, after the live pose under way if there is one.
    void sendLive();

    QPointer<const TChannelLook> look_;
    std::array<QLabel*, ChannelCount + 1> MixLabels{};
    std::array<plat::CloseUpComboBox*, ChannelCount + 1> MixNums{};
    std::array<plat::CloseUpComboBox*, ChannelCount + 1> MixLists{};
    // The editor's exchanges with the board, one after the other.
    TBoardChanges changes_;
};

// The program's one mixing editor, set by the program while it exists.
inline TMixDlg* MixDlg = nullptr;
