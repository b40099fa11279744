#pragma once
// The main window: tool bars, port choice, status line and status bar, the
// EDIT and LIST tabs, the canvas with its editor, and the chart document the
// whole program works on. Its one instance is the global Velmora3.

#include "chart/ChartDocument.h"
#include "chart/Compiler.h"
#include "main/CanvasEditor.h"
#include "main/CanvasWidget.h"
#include "main/ChartDrawing.h"
#include "main/EditorContext.h"
#include "main/FormHooks.h"
#include "platform/Files.h"

#include <QByteArray>
#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class TBoardFlows;
struct TBoardDialog;
class TBusyViews;
class TCommX;
namespace wm {
class WindowMessageServer;
}
namespace plat {
class CloseUpComboBox;
}
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QLocale;
class QMenu;
class QScrollArea;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;

// The time format of the status line: the locale's long time format as a
// Windows desktop has it, without a time zone ("H:mm:ss" in Japanese,
// "h:mm:ss AP" in American English).
QString StatusTimeFormat(const QLocale& locale);

class TVelmora3;
// The main window, while it exists.
inline TVelmora3* Velmora3 = nullptr;

class TVelmora3 : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window and runs FormCreate. args are the command-line
    // arguments after the program name.
    explicit TVelmora3(const QStringList& args = {}, QWidget* parent = nullptr);
    ~TVelmora3() override;

    // ---- Editor state (read and written by other forms) ----
    TChartDocument Chart;
    // The compiler's state lives for the whole run beside the chart.
    TCompiler Compiler{Chart};
    // The canvas editor of the chart: tool, hit fields (the item editors
    // edit the item at Canvas.HitItem), rubber band and wire.
    TCanvasEditor Canvas{Chart};
    QByteArray RecvBuffer;
    // The forms of this window's library and below, and the hooks to the
    // editors and dialogs above it (FormHooks.h).
    TMainForms Forms;
    TFormHooks FormHooks;
    // Publishes a form of this library or below in Forms until it is
    // destroyed.
    template <class T> void Publish(T* TMainForms::*slot, T& form)
    {
        Forms.*slot = &form;
        connect(&form, &QObject::destroyed, this, [this, slot] { Forms.*slot = nullptr; });
    }

    // ---- Controls ----
    QToolBar *ToolBar1 = nullptr, *ToolsMenu = nullptr, *CommMenu = nullptr, *PartsMenu = nullptr,
             *CommandMenu = nullptr, *ToolBar2 = nullptr;
    QToolButton *OpenBtn = nullptr, *SaveBtn = nullptr, *FormBtn = nullptr, *InfoBtn = nullptr,
                *ExitBtn = nullptr;
    QToolButton *SelectBtn = nullptr, *SetStartBtn = nullptr, *SetItem1Btn = nullptr, *SetItem2Btn = nullptr,
                *SetItem4Btn = nullptr, *SetItem3Btn = nullptr, *Link1Btn = nullptr, *Link2Btn = nullptr,
                *CompileBtn = nullptr;
    QCheckBox* GridSw = nullptr;
    QToolButton *HomePosBtn = nullptr, *SpeedButton2 = nullptr, *MotWriteBtn = nullptr, *MotReadBtn = nullptr,
                *MotDelBtn = nullptr, *MotStpBtn = nullptr, *SpeedButton1 = nullptr, *MotRunBtn = nullptr;
    // The board dialogs' buttons (BoardDialog.h) come before TableBtn in
    // ToolsMenu as the dialogs are registered.
    QToolButton* TableBtn = nullptr;
    QCheckBox* Sync = nullptr;
    plat::CloseUpComboBox* CommPort = nullptr;
    QLineEdit* Edit2 = nullptr;
    QStatusBar* StaBar = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget *Sheet1 = nullptr, *Sheet2 = nullptr, *TabSheet1 = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    TCanvasWidget* Image1 = nullptr;
    QTreeWidget *Qvd = nullptr, *List = nullptr;
    QMenu* PopupMenu = nullptr;
    QButtonGroup* ToolGroup = nullptr;
    // The serial component: 115200 baud, no flow control, the port device
    // from the settings file's "Ports" section.
    std::unique_ptr<TCommX> CommX1;
    // Messages from other programs (play a slot, choose the port), listened
    // for from the window's creation on.
    wm::WindowMessageServer* MessageServer = nullptr;
    // The board flows behind the command and tool buttons; one at a time.
    std::unique_ptr<TBoardFlows> Flows;
    // A board flow runs: opening a file, the compile button and the chart
    // commands of the popup and the keys do nothing meanwhile.
    bool FlowBusy() const;

    // ---- Window ----
    void ShowStatus(const QString& text);
    // Text of status bar panel 0..2.
    void SetStatusPanel(int index, const QString& text);
    QString StatusPanel(int index) const;
    // The canvas editor's grid.
    void SetGrid(int32_t width, int32_t height);
    // Canvas size, each side limited to 1..MaxCanvasSize.
    void SetCanvasSize(int64_t width, int64_t height);
    int CanvasWidth() const;
    int CanvasHeight() const;
    // The caption of the canvas tab ("EDIT " + the data name).
    void SetSheetCaption(const QString& caption);
    QString SheetCaption() const;
    // A board command or a board flow runs: a close request waits for its
    // end.
    bool BoardCommandRunning() const;

    // ---- Canvas: tool buttons, popup menu, keys and drop ----
    // A tool button: the canvas editor's tool of its "Tag".
    void MenuClick(QToolButton* sender);
    QAction *N21 = nullptr, *N20 = nullptr, *CopyMenu = nullptr, *PasteMenu = nullptr, *MirMenu = nullptr,
            *N23 = nullptr, *N24 = nullptr, *N25 = nullptr, *N19 = nullptr, *ColorMenu = nullptr,
            *PropertyMenu = nullptr, *PointAddBtn = nullptr, *PointDelBtn = nullptr, *Separate0 = nullptr,
            *ItemDel = nullptr, *N22 = nullptr;
    // The colour entries, in menu order; their "Tag" property tells them
    // apart (-1: the colour dialog).
    QMenu* ColorSubMenu = nullptr;
    std::vector<QAction*> ColorEntries;
    // Runs the canvas editor's command of a popup entry (null: nothing).
    void PopupEntryChosen(QAction* entry);
    // A colour entry: the canvas editor's colour command for its Tag.
    void ColorMenuClick(QAction* sender);
    // Drag of the slot table's rows over the canvas: false refuses.
    bool Image1DragOver(QObject* sender, QObject* source, int32_t x, int32_t y);
    void Image1DragDrop(QObject* sender, QObject* source, int32_t x, int32_t y);

    // ---- Drawing ----
    // The canvas picture is stale: drawn again before it is next shown.
    void RedrawChart();
    // The picture the canvas shows, drawn first when it is stale.
    const QImage& CanvasImage() const;

    // ---- Handlers ----
    void OpenBtnClick();
    void SaveBtnClick();
    void FormBtnClick();
    void InfoBtnClick();
    void ExitBtnClick();
    void CommPortCloseUp();
    // The protocol's OpenBoardPort for the chosen entry; when the port
    // cannot be used, the status line also names the device and the reason.
    void OpenBoardPort();
    // The slot table and the data dialog of the chart library, which know
    // no main window: this window connects them (Forms, the flows' slot
    // lists, the erase flow, the slot-table rows of header writes, the
    // button word of the transmitter packets).
    void Connect(TTableDlg& table);
    void Connect(TDataDlg& data);
    // A context for an item editor: this window's chart, Sync and hide-all.
    TEditorContext NewEditorContext();
    // Hides the item editors, the display settings dialog and the
    // information box; no item editor stores into its item afterwards.
    void HideEditors();
    // Status packets the board sends unasked.
    void CommX1Receive(int receiveSize);
    void ScrollBox1Resize();
    void FormActivate();
    // Port choice from another program or the settings: entries outside
    // 0..20 become 0 ("OFF").
    void SetCommPortIndex(int index);

signals:
    // The window accepted its closing: the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildPopupMenu();
    // The canvas editor's hooks to this window's controls and forms.
    void connectCanvas();
    // The popup's entries for what the press hit, then the menu itself.
    void showChartPopup(TPopupHit hit, bool propertyEnabled);
    // Fills the protocol's hooks with this window's port, caption, status
    // line and bar, port choice and receive buffer.
    void connectProtocol();
    void startMessageServer();
    // Creates the board flows and connects the command and tool buttons.
    void connectFlows();
    // The tool button of a registered board dialog, before TableBtn.
    void addDialogButton(const TBoardDialog& dialog);
    void FormCreate(const QStringList& args);
    // Closing: the question and the shutdown order; false keeps the window.
    bool FormClose();
    // Closes the window when a close request waited for a board command or
    // flow that has now ended.
    void closeIfPending();
    // The caption and the status line, coalesced while board commands run.
    TBusyViews* BusyViews = nullptr;
    // Double-click on empty canvas: the data dialog for the chart itself.
    void DataDialogForChart();
    // Double-click on an item: the editor of its type, shown modeless.
    void OpenItemEditor(int32_t index);
    // "変換": the conversion dialog; on OK its command texts.
    bool chooseConversion(QStringList& commandTexts);

    bool closePending_ = false;
    bool closing_ = false;
    // A settings file that could not be read at start-up, left as it is
    // until the window is gone (the pose editor writes its layout after the
    // closing).
    plat::KeptFile settingsKept_;
};
