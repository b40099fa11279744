#pragma once
// The display settings dialog "プロパティ": canvas size, grid cell size,
// registration of the chart file type with the desktop, and which of the
// four dockable tool bars of the main window are shown. Modal; created once
// at start-up. It writes no file itself.
//
// The main window's state is reached through Hooks, which Connect fills.
// Unset hooks read as 0 / hidden and change nothing.

#include "platform/Hook.h"

#include <QDialog>
#include <QSize>
#include <array>
#include <cstdint>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TVelmora3;

// The four bars the dialog shows and hides, in the order of its check boxes.
enum class TToolBarId { CommandMenu = 0, PartsMenu = 1, CommMenu = 2, ToolsMenu = 3 };

struct TFormDlgHooks {
    // Image1's size; setCanvasSize resizes the canvas and its bitmap
    // (without redrawing the chart).
    plat::Hook<QSize()> canvasSize;
    plat::Hook<void(int32_t width, int32_t height)> setCanvasSize;
    // GridW, GridH and TVelmora3::SetGrid.
    plat::Hook<QSize()> grid;
    plat::Hook<void(int32_t width, int32_t height)> setGrid;
    // Visibility of CommandMenu, PartsMenu, CommMenu, ToolsMenu.
    plat::Hook<bool(TToolBarId bar)> barVisible;
    plat::Hook<void(TToolBarId bar, bool visible)> setBarVisible;
    // The file-type registration; unset: the desktop registration of
    // FileTypeRegistration.h for the running program.
    plat::Hook<bool()> isFileAssociated;
    plat::Hook<void(bool on)> setFileAssociation;
};

class TFormDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFormDlg(QWidget* parent = nullptr);

    TFormDlgHooks Hooks;
    // Fills Hooks from the main window and makes this its display settings
    // dialog.
    void Connect(TVelmora3& main);

    QLineEdit *FormWidth = nullptr, *FormHeight = nullptr;
    QLineEdit *GridX = nullptr, *GridY = nullptr;
    QCheckBox* FileIcon = nullptr;
    QCheckBox *ViewCmdMenu = nullptr, *ViewPartMenu = nullptr, *ViewCommMenu = nullptr, *ViewToolMenu = nullptr;
    QPushButton* ReWriteBtn = nullptr;

    // Fills the controls from the main window's state; runs each time the
    // dialog is shown.
    void FormActivate();
    // "更新": applies (when the canvas size is valid) and closes with OK.
    void ReWriteBtnClick();
    // FormActivate, then the dialog modally (through the dialog seam).
    int Execute();

    void SetFileAssociation(bool on);
    bool IsFileAssociated() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::array<QCheckBox*, 4> viewBoxes() const;
};
