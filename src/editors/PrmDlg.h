#pragma once
// The pose editor: edits the 24 channel words and the speed of one pose item
// of the chart, while the robot follows each change when the main window's
// SYNC box is checked.
//
// A modeless, sizeable window of 27 panels: 24 channel panels (name label,
// edit, position bar, parameter bar with its "SP"/"ST" label and six kind
// radios), the speed panel, the command-button panel and the link panel.
// Each channel has a kind (PoseChannels.h) that decides which of its
// controls show. The editor has no buffer and no cancel: every change goes
// at once into the item it was opened on (through the editor context, so a
// change made after the chart was replaced or the editor hidden goes
// nowhere) and, with SYNC, to the board as one live single-channel command.
// The editor's board exchanges run one after the other: a change made while
// one waits for the board (the wait serves the event loop: a held key, a
// quick wheel, a click) is stored and shown at once, and its channel goes to
// the board after it, once for any number of changes of that channel
// meanwhile, with the word the item then holds.
//
// The user arranges the window: panels are dragged (unless "パネルの固定"
// holds them), hidden and coloured, the window resized and coloured, and a
// picture may lie behind the panels. The layout, the channel names, kinds
// and rates are read from "VLM3.ini" when the editor is created and written
// back when it is destroyed (PoseLayout.h).
//
// The channel names, colours and rates live in the editor's channel look
// (Look(), ChannelLook.h), which the dialogs that list channels are given
// when they are connected. Other forms also copy the window size and panel
// places (Panel(n)) and reset the servo ranges (SetServoRanges); the channel
// table dialog fills the link list and answers it through the link-list
// methods. Channels count from 1 to 24, panels from 1 to 27, radios from 1
// to 144; an index outside its range does nothing and gives a default.

#include "chart/ChartDocument.h"
#include "editors/ChannelLook.h"
#include "editors/PoseActions.h"
#include "editors/PoseChannels.h"
#include "editors/PoseLayout.h"
#include "main/BoardChanges.h"
#include "main/ItemEditor.h"
#include "platform/Adapters.h"
#include "platform/Files.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

struct BoardFlowHooks;
struct TItemEditorHooks;
class QAbstractSlider;
class QAction;
class QButtonGroup;
class QContextMenuEvent;
class QEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMouseEvent;
class QPaintEvent;
class QToolButton;

using pose::TChannelKind;

class TPrmDlg : public TItemEditor {
    Q_OBJECT
public:
    explicit TPrmDlg(QWidget* parent = nullptr);
    // Writes the layout (SaveLayout).
    ~TPrmDlg() override;

    // Takes the editor context and fills the main window's hooks of the
    // pose editor, and the board flows' home and trim-position actions of
    // the main window's command buttons.
    void Connect(TItemEditorHooks& hooks, TEditorContext context, BoardFlowHooks& flows);

    // ---- The pose ----------------------------------------------------------

    // Opens the editor on item Index (the main window's HitItem): shows it,
    // reads the serial-servo mask for the bars' ranges (whatever SYNC is),
    // takes the item's name, speed and words into the controls; with SYNC
    // it takes the board's live pose for a new pose (24 words 0) and sends
    // the pose as the live pose. The part from the mask on runs after an
    // exchange of the editor that is under way.
    void ShowPose(int32_t Index);
    // The position bars' ranges by a serial-servo mask (bytes 0..2, a read
    // reply with its check byte may be passed): a set bit gives
    // SerialServoRange, a clear one PwmServoRange; each bar keeps its
    // position clamped to the new range. Edits, kinds and the item stay.
    // A mask shorter than 3 bytes changes nothing.
    void SetServoRanges(const QByteArray& Mask);
    // Line := the 49-byte motion line of the controls: the speed bar's
    // position, then GetChannelValue of channels 1..24, high byte first.
    void GetPoseData(QByteArray& Line) const;
    // The speed bar := byte 0 (clamped 1..255); every channel's word (bytes
    // 2i-1, 2i) goes into the item, the controls and the channel's kind.
    // Bytes after 48 are ignored; a line shorter than 49 bytes changes
    // nothing.
    void SetPoseData(const QByteArray& Line);
    // Kinds[Channel] := Kind; shows and hides the channel's controls and
    // colours its edit by the kind. Nothing else changes. A kind outside
    // 0..4 is kept and changes no control.
    void SetChannelType(int Channel, TChannelKind Kind);
    // Puts a word into the channel's controls without changing the kind.
    void ShowChannelValue(int Channel, TChannelWord Word);
    // The channel's word as the controls show it, by its kind.
    TChannelWord GetChannelValue(int Channel) const;
    // The kind of a word (pose::ValueKind).
    static TChannelKind ValueKind(TChannelWord Word) { return pose::ValueKind(Word); }

    // ---- Channels as the other dialogs copy them ---------------------------

    // The channels' names, colours, font colours, rates and label font, as
    // the dialogs that list channels read them. The editor keeps it up to
    // date; it lives as long as the editor.
    const TChannelLook& Look() const { return look_; }

    // The channel name: the caption of Label(Channel), "CH1".."CH24" at
    // first. SetChannelName turns control characters into blanks (a name
    // goes into the settings file and onto the board) and also renames the
    // channel's entry of the view submenu.
    QString ChannelName(int Channel) const;
    void SetChannelName(int Channel, const QString& Name);
    // The name as SetChannelName keeps it (control characters as blanks).
    static QString CleanChannelName(const QString& Name);
    // The channel colour (the colour of Panel(Channel)) and the font colour
    // of its label and radios (the contrast colour), as stored values.
    int32_t ChannelColor(int Channel) const;
    int32_t ChannelFontColor(int Channel) const;
    TChannelKind Kind(int Channel) const;
    // The display rate, 1 unless the settings file or the user set another.
    float Rate(int Channel) const;
    // Sets a rate, as the rate dialog does: a rate that is not finite is
    // refused (false, nothing changes); otherwise a servo or preset channel
    // shows its bar's position with the new rate and its edit is coloured
    // again.
    bool SetRate(int Channel, float Rate);
    // True when the channel's position bar has the serial-servo range.
    bool IsSerialServo(int Channel) const;

    // ---- The link list and the active link set -----------------------------
    // The channel table dialog keeps the link sets: it fills the list, and
    // on the list's close-up loads the chosen set into the rules or opens
    // its link mode for the fixed entry.

    // LinkList := the link-set names, then the fixed entry
    // "組み合わせの設定"; nothing chosen.
    void FillLinkList(const QStringList& SetNames);
    // The chosen entry of LinkList, -1 for none.
    int LinkChoice() const;
    // The name of the link set of entry Index; nothing for the fixed entry
    // or an index outside the list.
    std::optional<QString> LinkSetName(int Index) const;
    // True when the fixed entry is chosen.
    bool LinkSetupChosen() const;
    // LinkList shows the fixed entry, without a close-up.
    void ChooseLinkSetup();
    // OnCloseUp of LinkList (the channel table dialog fills it).
    plat::Hook<void()> LinkListClosed;
    // The active link set, one rule per channel (1..24). ShowPose keeps it.
    QString LinkRule(int Channel) const;
    void SetLinkRule(int Channel, const QString& Rule);
    // Rule n := Rules[n - 1]; the channels past the end of Rules get none.
    void SetLinkRules(const QStringList& Rules);

    // ---- Panels, colours and the window ------------------------------------

    // Panel1..Panel27 and Label1..Label27 (Label26 exists and stays hidden).
    QFrame* Panel(int Index) const;
    QLabel* Label(int Index) const;
    // The colour of panel Index, or of the window for Index 0.
    int32_t PanelColor(int Index) const;
    // Index 0: the window's colour. 1..24: the panel's colour, its label,
    // its six radios and its "SP"/"ST" label take the contrast colour as
    // font colour. 25..27: the panel's colour, its label the contrast colour.
    void SetPanelColor(int Index, int32_t Color);
    // "パネルの固定" checked: the panels are fixed (at every start).
    bool PanelsHeld() const { return holdPanels_; }
    // "背景の表示" checked: the picture is drawn behind the panels.
    bool BackgroundShown() const { return showBackground_; }

    // ---- Controls by index -------------------------------------------------

    QLineEdit* Edit(int Channel) const;
    plat::ScrollBar* Scroll(int Channel) const;
    plat::ScrollBar* SSL(int Channel) const;
    QLabel* SLB(int Channel) const;
    plat::RadioButton* CkBtn(int Tag) const;
    QAction* VCH(int Index) const;
    // The kind entry of the popup menu with Tag (0..9).
    QAction* MenuType(int Tag) const;

    // ---- Layout and background picture -------------------------------------

    // Reads the layout from "VLM3.ini" (the last step of the creation); when
    // the file cannot be written back unchanged, keeps the built-in layout.
    // A file that cannot be read is kept as it is while the editor lives.
    void LoadLayout();
    // Writes the layout into "VLM3.ini", keeping every other key; nothing
    // when the file cannot be written or could not be read at the creation
    // (the main window's save at the end has reported that file already). A write that fails after the file
    // was found writable shows the error box of ReportNotSaved.
    void SaveLayout();
    // The editor's layout as it stands (what SaveLayout writes), and putting
    // one on the editor (what LoadLayout does after reading the file).
    pose::TPoseLayout CurrentLayout() const;
    void ApplyLayout(const pose::TPoseLayout& Layout);
    // Loads the picture at Path into BackgroundPicture and sizes the client
    // area to it: a ".bmp" file as a Windows bitmap, any other as JPEG.
    // False for an empty path or a missing file (silently), and for a file
    // that is no regular file or does not load as that format (with the
    // message "指定の背景画像がありません"; the picture and the window size
    // stay as they were).
    bool LoadBackground(const QString& Path);
    QString BmpPath;
    QImage BackgroundPicture;
    // Where the last press on a panel happened, in the panel's coordinates.
    QPoint DragOrigin;

    // ---- Handlers (also run by the tests) ----------------------------------

    // A user scroll of a channel's position or parameter bar, with the
    // position the scroll proposes (changed by the handler where the bar
    // must go instead); End is the end of the scroll, which is ignored.
    void ScrollScroll(int Channel, int& Position, bool End);
    void SSLScroll(int Channel, int& Position, bool End);
    // Enter (Return or keypad Enter) in a channel's edit.
    void EditKeyDown(int Channel);
    // A mouse release on a radio: counts only for the left button released
    // over the radio.
    void CkBtnMouseUp(int Tag, const plat::MouseUp& Up);
    // The kind entry with Tag (0..9) on the channel the menu was opened on.
    void MenyTypeClick(int Tag);
    // Prepares the popup for target (0: the window's background, 1..27 a
    // panel): the view submenu, PrmMenu's Tag and the entries it shows.
    void PrmMenuPopup(int Target);
    // Opens the popup menu for Target at a global position and runs the
    // chosen entry.
    void OpenPrmMenu(int Target, const QPoint& GlobalPos);
    // Runs a popup entry (null: nothing).
    void PrmMenuChosen(QAction* Entry);
    void VCHClick(int Index);
    void SpeedBarChange();
    void SpeedEditKeyDown();
    void PanelMouseDown(int Index, const QPoint& PanelPoint);
    void PanelMouseMove(int Index, const QPoint& PanelPoint, Qt::MouseButtons Buttons,
                        Qt::KeyboardModifiers Modifiers);
    void HoldSwitchClick();
    // A colour entry of "色"; "そのほかの色" asks the colour dialog.
    void N24Click(QAction* Entry);
    void PmImageClick();
    void BackgroundClick();

    // ---- Board actions (PoseActions.cpp) -----------------------------------
    // None looks at SYNC (the link move excepted); a failed board command
    // ends its action. The home and trim poses, teach and the names then
    // say "通信失敗" on the status line (the chart's status hook); the
    // others end silently.

    // The get button: the serial-servo mask and the board's live pose, with
    // the editor's speed, become the editor's and the item's pose; a word
    // of the live pose that is no pose word (a teach code, a board
    // instruction) becomes 0.
    void GetBtnClick();
    // The set button: the pose of the controls becomes the live pose.
    void SetBtnClick();
    // The sleep button: toggles the board's sleep state.
    void SleepBtnClick();
    // The home pose and the trim pose (the home position with every servo
    // position at the centre), also run by the main window's buttons: sleep,
    // stop, the home position read, the pose sent at speed 100, pause off,
    // wake; each step only after the one before it succeeded, except that a
    // pose the board did not take still lets the board wake. The editor and
    // its item take the pose only when Sender is the editor's own button
    // (StopBtn, SpeedButton1) itself, and only once the board took it.
    // True when every step succeeded; with the editor's own button a
    // failure is reported on the status line (for the main window's
    // buttons their flow reports it).
    bool StopBtnClick(QObject* Sender);
    bool SpeedButton1Click(QObject* Sender);
    // The teach button, while an entry of LinkList is selected: the first
    // press frees the channels whose rule is "TCH" (on the board first; the
    // editor and its item follow only when the board took the line); the
    // next one (some of them free) takes the measured positions of every
    // free channel.
    void TchBtnClick();
    // The link-move buttons (LinkSubBtn backwards, LinkAddBtn forwards, by
    // the button's Tag), while an entry of LinkList is selected: every
    // channel's word of the item moved by its rule of LinkRules; with SYNC
    // the moved pose (speed byte 1) is sent first and the item changes
    // only when the board took it. The pressed button is disabled while
    // the move runs. A rule whose number cannot be read abandons the move.
    void LinkBtnClick(QToolButton* Sender);
    // The channel's new word by its rule of LinkRules applied to the
    // item's word in Direction (-1, +1), within the range of its position
    // bar; nothing when the rule's number cannot be read (or no item).
    std::optional<TChannelWord> ApplyLinkCommand(int Channel, int Direction) const;
    // "ホームポジションにする": the pose of the controls becomes the board's
    // home position.
    void N27Click();
    // "名前": the channel table dialog reads the names from the board and
    // shows them; on OK each channel whose name was read or typed is written
    // to the board, in channel order, up to the first failed write, and
    // takes a typed name in the editor once the board took it. A name that
    // could not be read (however the dialog was closed) or written is
    // reported on the status line. Refused while the dialog is open from
    // the editor.
    void PmNameClick();
    // "表示レート設定": the rates as the dialog gives them on OK; a field that
    // is no number keeps its rate. Refused while the dialog is open from
    // the editor.
    void RateBtnClick();
    // The channel table dialog in name or rate mode: prepared (the name
    // mode reads the 24 names from the board), shown modally, and what it
    // gave back. The channel table dialog fills it.
    plat::Hook<pose::TChannelTableFields(pose::TChannelTableMode mode)> ChannelTable;

    // ---- Controls, named as their objects ----------------------------------

    QLabel* Label25 = nullptr;      // "SPEED"
    QLineEdit* SpeedEdit = nullptr; // "255" at first
    plat::ScrollBar* SpeedBar = nullptr;
    QToolButton *SetBtn = nullptr, *GetBtn = nullptr, *StopBtn = nullptr, *SpeedButton1 = nullptr,
                *SleepBtn = nullptr, *TchBtn = nullptr, *LinkSubBtn = nullptr, *LinkAddBtn = nullptr;
    QLabel* Label27 = nullptr; // "LINK"
    plat::CloseUpComboBox* LinkList = nullptr;

    QMenu* PrmMenu = nullptr;
    QAction *MenuType1 = nullptr, *MenuType2 = nullptr, *MenuType3 = nullptr, *MenuType4 = nullptr,
            *MenuType5 = nullptr, *MenuType6 = nullptr, *MenuType7 = nullptr, *MenuType8 = nullptr,
            *MenuType9 = nullptr, *MenuType10 = nullptr;
    QAction *N2 = nullptr, *N4 = nullptr, *N6 = nullptr, *N7 = nullptr, *N26 = nullptr, *N1 = nullptr,
            *N3 = nullptr;
    QMenu* VisibleMenu = nullptr; // "表示": VCH1..VCH27
    QMenu* ColorMenu = nullptr;   // "色": ColorEntries
    // The 18 colour entries in menu order (N25, N8..N24); property "Tag" and
    // "Color" (the stored value; none for "そのほかの色", Tag -1).
    std::array<QAction*, 18> ColorEntries{};
    QAction *PmName = nullptr, *RateBtn = nullptr, *N27 = nullptr, *PmImage = nullptr, *Background = nullptr,
            *HoldSwitch = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildChannelPanel(int n);
    void buildSpeedPanel();
    void buildCommandPanel();
    void buildLinkPanel();
    void buildMenu();
    QFrame* newPanel(int index);

    // Writes word into the item's channel (false when the item is gone: the
    // chart was replaced or the editor hidden) and, with SYNC, sends it.
    void storeAndSend(int channel, TChannelWord word);
    bool storeWord(int channel, TChannelWord word);
    // With SYNC, the channel's word as the item holds it to the board, after
    // the exchange under way if there is one (sendLive); measure: a free or
    // preset word then reads the servo positions and shows the channel's.
    void sendLive(int channel, bool measure = false);
    void liveChannel(int channel, bool measure);
    // The kind menu's table entry: the channel's byte of the speed or
    // stretch table becomes its word, stored, shown and sent.
    void takeTableWord(int channel, bool stretch);
    // ShowPose's part from the serial-servo mask on.
    void showOpenedPose();
    bool storeSpeed(int speed);
    // The guard of the 48 bars: false when another bar handler runs up to
    // its store (the event then moves nothing); a handler's frame runs
    // after the guard, so a scroll made while it waits for the board stands.
    bool enterScroll(QAbstractSlider* bar, int& position);
    // A bar handler: the guard, the queue served, the bar moved to position;
    // showWord shows the bar's position and gives the channel's word, which
    // is stored and sent.
    void barScroll(int channel, plat::ScrollBar* bar, int& position, bool end,
                   const std::function<TChannelWord(int shown)>& showWord);
    // The edit of channel n := the display value of its position bar.
    void showDisplayValue(int n);
    void colourEdit(int n);
    // The target of the popup for a widget under the mouse: the panel it
    // lies on (1..27), or 0.
    int panelOf(const QWidget* widget) const;
    // The client size, kept within the screen; a null size keeps the window.
    void setClientSize(QSize size);
    bool parameterStretch(int n) const;
    // Connects the command buttons to their actions.
    void connectActions();
    // Runs the channel table dialog in mode and hands its fields to take
    // once it was shown, whichever way it was closed (take looks at
    // Accepted); nothing while an earlier run has not ended.
    void withChannelTable(pose::TChannelTableMode mode,
                          const std::function<void(const pose::TChannelTableFields&)>& take);
    // The home pose (trim false) or the trim pose; ownButton: the editor's
    // own button was pressed, so the editor takes the pose and reports a
    // failure itself. True when every step succeeded.
    bool homePose(bool ownButton, bool trim);
    // "通信失敗" on the status line.
    void reportFailure() const;

    std::array<QFrame*, pose::PanelCount + 1> Panels{};
    std::array<QLabel*, pose::PanelCount + 1> Labels{};
    std::array<QAction*, pose::PanelCount + 1> VCHs{};
    std::array<QLineEdit*, ChannelCount + 1> Edits{};
    std::array<plat::ScrollBar*, ChannelCount + 1> Scrolls{};
    std::array<plat::ScrollBar*, ChannelCount + 1> SSLs{};
    std::array<QLabel*, ChannelCount + 1> SLBs{};
    std::array<plat::RadioButton*, pose::RadioCount + 1> CkBtns{};
    std::array<QButtonGroup*, ChannelCount + 1> RadioGroups{};
    std::array<QAction*, 10> MenuTypes{};
    std::array<TChannelKind, ChannelCount + 1> Kinds{};
    std::array<QString, ChannelCount + 1> LinkRules;
    // The channels' names, colours and rates as the other dialogs read them.
    TChannelLook look_;

    bool ScrollBusy = false;
    // The editor's board exchanges, one after the other: a channel's under
    // its number, the opening's under OpeningKey.
    TBoardChanges changes_;
    static constexpr int OpeningKey = 0;
    // The channel table dialog is open (or preparing) from the editor.
    bool tableBusy_ = false;
    bool holdPanels_ = true;
    bool showBackground_ = false;
    // The settings file when LoadLayout could not read it: left as it is
    // while the editor lives, its layout not written.
    plat::KeptFile layoutKept_;
};

// The program's one pose editor, set by the program while it exists.
inline TPrmDlg* PrmDlg = nullptr;
