/*
 * A modal dialog for the main window's canvas size, grid spacing, four tool bars' visibility and
 * the file-type registration. FormActivate copies that state into the controls, and
 * ReWriteBtnClick writes it back and closes the dialog. The dialog reaches the main window only
 * through Hooks, which Connect fills with lambdas bound to a TVelmora3. The registration falls
 * back to ftreg when its hooks are unset. viewBoxes lists the check boxes in TToolBarId order, so
 * index i always means bar i.
 */
#include "FormDlg.h"

#include "main/FileTypeRegistration.h"
#include "main/MainWindow.h"
#include "platform/DialogSeam.h"
#include "platform/Numbers.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Both sides must reach this value, or ReWriteBtnClick applies nothing.
constexpr int MinCanvasSide = 100;

QLineEdit* numberEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setFixedWidth(60);
    return e;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

} // namespace

TFormDlg::TFormDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormDlg"));
    setWindowTitle(QStringLiteral("プロパティ"));

    FormWidth = numberEdit(this, "FormWidth");
    FormHeight = numberEdit(this, "FormHeight");
    GridX = numberEdit(this, "GridX");
    GridY = numberEdit(this, "GridY");
    FileIcon = checkBox(this, "FileIcon", QStringLiteral("QVDのファイルアイコンを表示する"));
    ViewCmdMenu = checkBox(this, "ViewCmdMenu", QStringLiteral("ツールメニュー"));
    ViewPartMenu = checkBox(this, "ViewPartMenu", QStringLiteral("パーツメニュー"));
    ViewCommMenu = checkBox(this, "ViewCommMenu", QStringLiteral("通信設定"));
    ViewToolMenu = checkBox(this, "ViewToolMenu", QStringLiteral("コマンドメニュー"));
    ReWriteBtn = new QPushButton(QStringLiteral("更新"), this);
    ReWriteBtn->setObjectName(QStringLiteral("ReWriteBtn"));
    // As the default button, it is triggered by Enter in any edit.
    ReWriteBtn->setDefault(true);

    auto* sizeBox = new QGroupBox(QStringLiteral("広さ"), this);
    auto* sizeGrid = new QGridLayout(sizeBox);
    sizeGrid->addWidget(new QLabel(QStringLiteral("横幅"), sizeBox), 0, 0);
    sizeGrid->addWidget(new QLabel(QStringLiteral("高さ"), sizeBox), 0, 1);
    sizeGrid->addWidget(FormWidth, 1, 0);
    sizeGrid->addWidget(FormHeight, 1, 1);

    auto* gridBox = new QGroupBox(QStringLiteral("グリッドの間隔"), this);
    auto* gridGrid = new QGridLayout(gridBox);
    gridGrid->addWidget(new QLabel(QStringLiteral("X"), gridBox), 0, 0);
    gridGrid->addWidget(new QLabel(QStringLiteral("Y"), gridBox), 0, 1);
    gridGrid->addWidget(GridX, 1, 0);
    gridGrid->addWidget(GridY, 1, 1);

    auto* viewBox = new QGroupBox(QStringLiteral("表示"), this);
    auto* viewLayout = new QVBoxLayout(viewBox);
    // The boxes are added in TToolBarId order, the same order used to read and write them.
    for (QCheckBox* c : viewBoxes()) viewLayout->addWidget(c);

    auto* top = new QHBoxLayout;
    top->addWidget(sizeBox);
    top->addWidget(gridBox);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ReWriteBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(FileIcon);
    layout->addWidget(viewBox);
    layout->addLayout(bottom);
    // The dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ReWriteBtn, &QPushButton::clicked, this, [this] { ReWriteBtnClick(); });
}

// Built on each call from the current pointers.
std::array<QCheckBox*, 4> TFormDlg::viewBoxes() const
{
    // Indexed by TToolBarId.
    return {ViewCmdMenu, ViewPartMenu, ViewCommMenu, ViewToolMenu};
}

void TFormDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restore. Only shows the
    // program asks for refill the controls, so edits in progress are kept.
    if (!event->spontaneous()) FormActivate();
}

void TFormDlg::FormActivate()
{
    // callOr gives zero sizes while the hooks are unset.
    const QSize canvas = Hooks.canvasSize.callOr(QSize(0, 0));
    const QSize grid = Hooks.grid.callOr(QSize(0, 0));
    FormWidth->setText(plat::intToStr(canvas.width()));
    FormHeight->setText(plat::intToStr(canvas.height()));
    GridX->setText(plat::intToStr(grid.width()));
    GridY->setText(plat::intToStr(grid.height()));
    // Shows the actual desktop registration state, not a stored setting.
    FileIcon->setChecked(IsFileAssociated());
    const auto boxes = viewBoxes();
    for (int i = 0; i < 4; ++i)
        boxes[i]->setChecked(Hooks.barVisible(TToolBarId(i)));
}

void TFormDlg::ReWriteBtnClick()
{
    // Text that is not a number becomes -1, which fails the check below.
    const int32_t w = plat::strToIntDef(FormWidth->text(), -1);
    const int32_t h = plat::strToIntDef(FormHeight->text(), -1);
    // A canvas smaller than 100 x 100 (or no number) applies nothing at all.
    if (w >= MinCanvasSide && h >= MinCanvasSide) {
        Hooks.setCanvasSize(w, h);
        const QSize grid = Hooks.grid.callOr(QSize(0, 0));
        // Grid text that is not a number keeps the current value: "abc" with an 8 × 8 grid stays
        // 8. No range is checked.
        const int32_t gx = plat::strToIntDef(GridX->text(), grid.width());
        const int32_t gy = plat::strToIntDef(GridY->text(), grid.height());
        Hooks.setGrid(gx, gy);
        // Every time, whether the state changed or not.
        SetFileAssociation(FileIcon->isChecked());
        const auto boxes = viewBoxes();
        // Writes each bar's visibility from the box at the same TToolBarId index.
        for (int i = 0; i < 4; ++i) Hooks.setBarVisible(TToolBarId(i), boxes[i]->isChecked());
    }
    // Closes with Accepted even when the size was rejected and nothing was applied.
    done(QDialog::Accepted);
}

int TFormDlg::Execute()
{
    FormActivate();
    // FormActivate runs here, and then again on the show event that the modal run produces.
    return plat::execModal(this);
}

void TFormDlg::SetFileAssociation(bool on)
{
    // A set hook replaces the desktop registration entirely; otherwise the running program is
    // registered with default options, which include the update tools.
    if (Hooks.setFileAssociation) Hooks.setFileAssociation(on);
    else ftreg::SetFileAssociation(on);
}

bool TFormDlg::IsFileAssociated() const
{
    return Hooks.isFileAssociated ? Hooks.isFileAssociated() : ftreg::IsFileAssociated();
}

void TFormDlg::Connect(TVelmora3& main)
{
    // Registers this dialog as the main window's FormDlg.
    main.Publish(&TMainForms::FormDlg, *this);
    TVelmora3* w = &main;
    // Each lambda keeps the raw window pointer, so the window must outlive this dialog's hooks.
    Hooks.canvasSize.set(w, [w] { return QSize(w->CanvasWidth(), w->CanvasHeight()); });
    Hooks.setCanvasSize.set(w, [w](int32_t width, int32_t height) { w->SetCanvasSize(width, height); });
    Hooks.grid.set(w, [w] { return QSize(w->Canvas.GridW, w->Canvas.GridH); });
    Hooks.setGrid.set(w, [w](int32_t width, int32_t height) { w->SetGrid(width, height); });
    auto bar = [w](TToolBarId id) -> QToolBar* {
        switch (id) {
        case TToolBarId::CommandMenu: return w->CommandMenu;
        case TToolBarId::PartsMenu: return w->PartsMenu;
        case TToolBarId::CommMenu: return w->CommMenu;
        case TToolBarId::ToolsMenu: return w->ToolsMenu;
        }
        // Reached only for a value outside the enum; callers then see a hidden bar and change
        // nothing.
        return nullptr;
    };
    // Hidden is asked rather than visible: the window itself may not be
    // shown yet.
    Hooks.barVisible.set(w, [bar](TToolBarId id) { return bar(id) && !bar(id)->isHidden(); });
    Hooks.setBarVisible.set(w, [bar](TToolBarId id, bool visible) {
        // A bar that is null is skipped.
        if (QToolBar* b = bar(id)) b->setVisible(visible);
    });
}
