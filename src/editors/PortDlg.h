#pragma once
// The channel table dialog: one modal dialog with a field per channel (24
// rows, each labelled with its channel) that serves four jobs, chosen by its
// mode before it is shown:
//
//   ConvertMode (2, "Convert")       a conversion set for the selected chart
//                                     items (the canvas popup's "変換")
//   NameMode    (3, "名称変更")       the 24 channel names, read from the board
//   RateMode    (4, "度数レートの変更") the pose editor's 24 display rates
//   LinkMode    (5, "指定動作の設定")   a link set (the pose editor's LINK list)
//
// In the two set modes the dialog keeps the named sets of "PATTERN.ini"
// (NamedSets.h): the chooser ListMenu picks a stored set or takes a typed
// new name; OK stores the fields under it, "削除" deletes it, "保存" exports
// it into a one-set file and "開く" imports one. The store stays in memory
// for the whole run and is written back once, when the main window has
// accepted its closing.
//
// The dialog also fills the pose editor's link list (the link-set names and
// the fixed entry "組み合わせの設定") and answers its close-up: the fixed
// entry opens link mode, a set name loads that set into the pose editor's
// link rules (ApplyLink). It reaches the list and the rules through the
// pose editor's link-list methods, and labels its rows from the pose
// editor's channel look.
//
// Openers (the pose editor's "名前" and "表示レート設定", the main window's
// conversion) call ExecuteMode and then read the fields: FieldText,
// NameRead, ChosenRate, FieldTexts.

#include "editors/NamedSets.h"
#include "platform/Adapters.h"
#include "platform/Hook.h"
#include "chart/ChartDocument.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>

class TPrmDlg;
class QComboBox;
class QLabel;
class QPushButton;
class QStyle;

class TPortDlg : public QDialog {
    Q_OBJECT
public:
    // The modes (TPortDlg.Mode); 0 after creation: every button but OK does
    // nothing, OK closes with OK.
    static constexpr int NoMode = 0;
    static constexpr int ConvertMode = 2;
    static constexpr int NameMode = 3;
    static constexpr int RateMode = 4;
    static constexpr int LinkMode = 5;

    // Reads "PATTERN.ini" from the configuration folder.
    explicit TPortDlg(QWidget* parent = nullptr);

    // Fills the main window's conversion hook (conversionDialog runs the
    // dialog in conversion mode), the compiler's conversionTexts (its 24
    // fields) and atExit (writes "PATTERN.ini"; the main window calls it
    // once it has accepted its closing); takes pose as the pose editor whose
    // channels label the rows, fills its link list, answers the list's
    // close-up and runs its name and rate modes (its ChannelTable hook).
    void Connect(plat::Hook<bool()>& conversionDialog, plat::Hook<QStringList()>& conversionTexts,
                 plat::Hook<void()>& atExit, TPrmDlg& pose);

    // Sets the mode (2..5) and shows the dialog modally, the keyboard focus
    // in the set chooser (set modes) or in CH1's field. True when it was
    // closed with OK. False at once for another mode, and while an earlier
    // call still runs (the name mode's 24 board reads pump the event loop:
    // a second opening would start them again).
    bool ExecuteMode(int Mode);
    int Mode() const { return mode_; }

    // ---- The mode setters (ExecuteMode calls them) ------------------------

    // Conversion and link mode: the chooser filled from the store (nothing
    // chosen, empty text), the fields empty with the mode's keyword
    // templates, the rows labelled with the pose editor's channel names.
    // Link mode also empties the pose editor's link rules.
    void SetConvertMode();
    void SetLinkMode();
    // Name mode: the fields hold the names read from the board (empty where
    // the read failed); rows "CH1".."CH24". In this mode and the rate mode
    // the fields are plain edits, without a drop-down button.
    void SetNameMode();
    // Rate mode: the fields hold the pose editor's rates as "0.###".
    void SetRateMode();

    // ---- What the openers read after OK -----------------------------------

    // The text of field Channel (1..24); empty for another channel.
    QString FieldText(int Channel) const;
    // The 24 field texts, channel 1 first.
    QStringList FieldTexts() const;
    // Name mode: true when the board gave the channel's name.
    bool NameRead(int Channel) const;
    // Rate mode: the rate the field stands for. The rate shown at opening
    // when the field still holds its text (so an untouched rate is not
    // rounded to three decimals) or when the text is no number; else the
    // typed rate.
    float ChosenRate(int Channel) const;

    // ---- The pose editor's link list ---------------------------------------
    // Nothing before Connect gave the pose editor.

    // The link list := the stored link-set names, then "組み合わせの設定".
    void FillLinkList();
    // The pose editor's choice of link-list entry Index (not the fixed
    // entry): its set's 24 rules become the pose editor's link rules. A set
    // shorter than 24 rules fills what it holds, empties the others and
    // shows the error box. Index -1 does nothing.
    void ApplyLink(int Index);
    // OnCloseUp of the link list: the fixed entry opens link mode, another
    // entry ApplyLink.
    void LinkListCloseUp();

    // ---- Handlers (also run by the tests) ----------------------------------

    void ListMenuCloseUp();
    void DelBtnClick();
    void OKBtnClick();
    void Button2Click(); // export
    void Button3Click(); // import

    // Writes the store back to "PATTERN.ini" (atomically); the shutdown
    // step. When it cannot be written the error box says so, naming the
    // file and the reason (the changes of this run are lost, the old file
    // stays whole), and the result is false.
    bool SavePattern();
    // The store in memory.
    const TNamedSets& Pattern() const { return pattern_; }

    // ---- Controls, named as their objects ----------------------------------

    QComboBox* Cmb(int Channel) const;
    QLabel* PortName(int Channel) const;
    plat::CloseUpComboBox* ListMenu = nullptr;
    QLabel* ListLabel = nullptr;
    QPushButton* DelBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* Button1 = nullptr; // "キャンセル"
    QPushButton* Button2 = nullptr; // "保存"
    QPushButton* Button3 = nullptr; // "開く"

protected:
    // Enter in the set chooser goes to the dialog (its default button, OK):
    // the combo box itself would choose the entry equal to the typed name.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool setMode() const { return mode_ == ConvertMode || mode_ == LinkMode; }
    TSetKind setKind() const { return mode_ == LinkMode ? TSetKind::Link : TSetKind::Conversion; }
    void enterSetMode(int mode, const QString& caption, TSetKind kind, const QStringList& templates);
    void showChooser(bool shown);
    void setTemplates(const QStringList& templates);
    void setPlainFields(const std::array<QString, ChannelCount + 1>& texts);
    void clearFields();
    void labelRows(bool channelNumbers);
    QStringList chooserEntries() const;
    // The chooser shows no entry but keeps its text (typing into it).
    void dropChoice();

    // Load, save and delete the set of chooser entry Index (-1: none, or a
    // typed name for the save).
    void LoadSet(int Index);
    bool SaveSet(int Index);
    void DeleteSet(int Index);
    // Refuses a typed set name that cannot be stored, with its message.
    bool acceptNewName(const QString& name) const;
    // Refuses texts that the file cannot hold (characters without a CP932
    // form), with the message.
    bool storable(const QStringList& texts) const;
    // Fields := texts; false (after the error box) when there are fewer
    // than 24.
    bool fillFields(const QString& name, const QStringList& texts);
    void showFixedLinkEntry();
    void clearLinkRules();

    QPointer<TPrmDlg> pose_;
    int mode_ = NoMode;
    bool running_ = false;
    TNamedSets pattern_;
    // The style of the fields in the name and rate modes (plain edits).
    QStyle* plainStyle_ = nullptr;
    std::array<QComboBox*, ChannelCount + 1> Cmbs{};
    std::array<QLabel*, ChannelCount + 1> PortNames{};
    std::array<bool, ChannelCount + 1> nameRead_{};
    std::array<float, ChannelCount + 1> shownRates_{};
    std::array<QString, ChannelCount + 1> shownRateTexts_{};
};

// The program's one channel table dialog, set by the program while it exists.
inline TPortDlg* PortDlg = nullptr;
