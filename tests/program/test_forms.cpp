// The program's forms together: their order, their globals, the hooks they
// fill, the board dialogs they register, and the main window opening and
// hiding the real editors.
#include "ProgramFixture.h"
#include "ProtocolFixture.h"

#include "editors/CompDlg.h"
#include "editors/HomeDlg.h"
#include "editors/MixDlg.h"
#include "editors/NamedSets.h"
#include "editors/PortDlg.h"
#include "editors/PrmDlg.h"
#include "editors/SetDlg.h"
#include "main/BoardDialog.h"
#include "main/BoardFlows.h"
#include "main/Icons.h"
#include "platform/Colors.h"
#include "protocol/Cmd.h"
#include "protocol/MotionCommands.h"
#include "protocol/SystemWord.h"
#include "settings/AdDlg.h"
#include "settings/OptDlg.h"
#include "settings/PropoDlg.h"
#include "settings/ZVMDlg.h"
#include "settings/ZVMPrm.h"

#include <QCheckBox>
#include <QLabel>
#include <QTreeWidgetItem>
#include <QKeyEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QToolBar>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

using Forms = ProgramFixture;

bool contains(const std::vector<QWidget*>& forms, const QObject* form)
{
    return std::find(forms.begin(), forms.end(), form) != forms.end();
}

// The seventeen forms in their fixed order of creation, the main window
// first. A board dialog added to the program is the one other kind of form
// there may be: a form outside the seventeen must own a registered board
// dialog.
TEST_F(Forms, SeventeenFormsInOrder)
{
    const QStringList names = {"Velmora3", "OptDlg", "HomeDlg", "PrmDlg", "TableDlg", "InfoDlg",
                               "DataDlg", "AdDlg", "PropoDlg", "ZVMDlg", "ZVMPrm", "ItemProperty",
                               "FormDlg", "CompDlg", "SetDlg", "PortDlg", "MixDlg"};
    const auto all = forms->all();
    QStringList fixed;
    for (QWidget* f : all) {
        if (names.contains(f->objectName())) {
            fixed << f->objectName();
            continue;
        }
        SCOPED_TRACE(f->objectName().toStdString());
        const auto& dialogs = w->Flows->Dialogs();
        EXPECT_TRUE(std::any_of(dialogs.begin(), dialogs.end(), [f](const TBoardDialog& d) { return d.Owner == f; }))
            << "a form that is none of the seventeen and has no board dialog";
    }
    EXPECT_EQ(fixed, names);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(), w);
    EXPECT_EQ(Velmora3, w);
}

// Every form but the main window is reached by the others: the main
// window's own forms and the slot table's through TMainForms, the others
// through their globals, which name them while they exist.
TEST_F(Forms, GlobalsNameTheFormsWhileTheyExist)
{
    const auto all = forms->all();
    const auto globals = forms->globals();
    std::vector<QWidget*> reached;
    for (const auto& global : globals) {
        QWidget* g = global();
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(contains(all, g)) << g->objectName().toStdString();
        reached.push_back(g);
    }
    QWidget* own[] = {w->Forms.TableDlg, w->Forms.InfoDlg, w->Forms.DataDlg, w->Forms.ItemProperty,
                      w->Forms.FormDlg};
    for (QWidget* f : own) {
        EXPECT_TRUE(contains(all, f));
        EXPECT_FALSE(contains(reached, f));
        reached.push_back(f);
    }
    for (QWidget* f : all) {
        if (f == w) continue;
        EXPECT_EQ(std::count(reached.begin(), reached.end(), f), 1) << f->objectName().toStdString();
    }
    EXPECT_EQ(reached.size() + 1, all.size());

    destroyForms();
    for (const auto& global : globals) EXPECT_EQ(global(), nullptr);
    EXPECT_EQ(Velmora3, nullptr);
    // The hooks the forms filled went with them.
    EXPECT_FALSE(cmd::hooks().propoValues.isSet());
    EXPECT_FALSE(cmd::hooks().setTableRow.isSet());
}

#define HOOK(h) std::pair<const char*, bool>(#h, (h).isSet())

TEST_F(Forms, EveryHookIsSetOnceTheFormsExist)
{
    const BoardFlowHooks& f = w->Flows->Hooks;
    const TFormHooks& e = w->FormHooks;
    const cmd::CmdHooks& c = cmd::hooks();
    const CompilerHooks& k = w->Compiler.Hooks;
    const ChartHooks& d = w->Chart.Hooks;
    ASSERT_NE(w->Forms.TableDlg, nullptr);
    ASSERT_NE(w->Forms.FormDlg, nullptr);
    ASSERT_NE(w->Forms.InfoDlg, nullptr);
    const auto& table = w->Forms.TableDlg->hooks;
    const TFormDlgHooks& display = w->Forms.FormDlg->Hooks;
    const std::pair<const char*, bool> hooks[] = {
        HOOK(e.PoseEditor.Show), HOOK(e.PoseEditor.Hide), HOOK(e.SettingEditor.Show), HOOK(e.SettingEditor.Hide),
        HOOK(e.BranchEditor.Show), HOOK(e.BranchEditor.Hide), HOOK(e.MixingEditor.Show),
        HOOK(e.MixingEditor.Hide), HOOK(e.ConversionDialog), HOOK(e.AtExit),
        HOOK(f.GetMotionList), HOOK(f.GetScenarioList), HOOK(f.TableWindow), HOOK(f.PrmHomeAction),
        HOOK(f.PrmTrimAction), HOOK(PrmDlg->ChannelTable), HOOK(PrmDlg->LinkListClosed), HOOK(f.BusyChanged),
        HOOK(f.HoldWindowMessages), HOOK(f.DialogRegistered),
        HOOK(c.setCaption), HOOK(c.busyChanged), HOOK(c.showStatus), HOOK(c.setStatusPanel1),
        HOOK(c.commPortIndex), HOOK(c.commPortCount), HOOK(c.clearRecvBuffer), HOOK(c.setTableRow),
        HOOK(c.propoValues), HOOK(c.dataCntText), HOOK(c.adSupplyText), HOOK(c.adInputValue),
        HOOK(c.adShowReference),
        HOOK(k.QvdClear), HOOK(k.QvdAdd), HOOK(k.ListClear), HOOK(k.ListAdd), HOOK(k.ConversionTexts),
        HOOK(d.canvasSize), HOOK(d.setCanvasSize), HOOK(d.clientSize), HOOK(d.setClientSize), HOOK(d.changed),
        HOOK(d.setCanvasCaption), HOOK(d.setToolMode), HOOK(d.pressPoint), HOOK(d.mousePoint),
        HOOK(d.showStatus), HOOK(d.dialogOwner),
        HOOK(table.motDelBtnClick), HOOK(table.setMainEnabled),
        HOOK(display.canvasSize), HOOK(display.setCanvasSize), HOOK(display.grid), HOOK(display.setGrid),
        HOOK(display.barVisible), HOOK(display.setBarVisible),
        HOOK(w->Forms.InfoDlg->ReadBoardInfo),
    };
    for (const auto& [name, set] : hooks) EXPECT_TRUE(set) << name;
    EXPECT_EQ(c.CommX1, w->CommX1.get());
    for (const TItemEditor* editor : {static_cast<TItemEditor*>(PrmDlg), static_cast<TItemEditor*>(SetDlg),
                                      static_cast<TItemEditor*>(CompDlg), static_cast<TItemEditor*>(MixDlg)}) {
        SCOPED_TRACE(editor->objectName().toStdString());
        EXPECT_EQ(editor->Context.Chart(), &w->Chart);
        EXPECT_TRUE(editor->Context.SyncChecked.isSet());
        EXPECT_TRUE(editor->Context.HideEditors.isSet());
    }
    EXPECT_NE(w->Forms.DataDlg, nullptr);
    EXPECT_NE(w->Forms.ItemProperty, nullptr);
}

#undef HOOK

// The five board dialogs are registered in their fixed order, each by the
// form whose dialog it shows. Every registered board dialog (an added one
// too) belongs to one of the program's forms and has its button in the tool
// bar before the table button, in the order of registration; every step is
// filled in.
TEST_F(Forms, EveryBoardDialogIsRegisteredWithItsButtonAndItsSteps)
{
    struct Row {
        const char* button;
        const char* hint;
        QWidget* form;
    };
    const Row rows[] = {{"HomeBtn", "トリム調整", HomeDlg},
                        {"OptionBtn", "オプション", OptDlg},
                        {"AdBtn", "アナログ", AdDlg},
                        {"ZVMBtn", "ＺＶＭ", ZVMDlg},
                        {"OptionMenu3", "受信機", PropoDlg}};
    const auto& dialogs = w->Flows->Dialogs();
    // The five in this order, added ones before, between or after them.
    size_t next = 0;
    for (const TBoardDialog& d : dialogs) {
        if (next == std::size(rows) || d.ButtonName != rows[next].button) continue;
        SCOPED_TRACE(rows[next].button);
        EXPECT_EQ(d.Owner, rows[next].form);
        EXPECT_EQ(d.Hint, QString::fromUtf8(rows[next].hint));
        ++next;
    }
    EXPECT_EQ(next, std::size(rows)) << "missing or out of order: " << (next < std::size(rows) ? rows[next].button : "");

    const auto all = forms->all();
    QStringList bar;
    for (QAction* a : w->ToolsMenu->actions())
        if (QWidget* b = w->ToolsMenu->widgetForAction(a)) bar << b->objectName();
    QStringList expectedBar;
    for (const TBoardDialog& d : dialogs) {
        SCOPED_TRACE(d.ButtonName.toStdString());
        expectedBar << d.ButtonName;
        EXPECT_TRUE(contains(all, d.Owner));
        EXPECT_NE(d.Owner, w);
        auto* b = w->findChild<QToolButton*>(d.ButtonName);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->parentWidget(), w->ToolsMenu);
        EXPECT_FALSE(d.Hint.isEmpty());
        EXPECT_EQ(d.Hint, b->toolTip());
        EXPECT_EQ(b->size(), QSize(33, 20));
        EXPECT_EQ(b->iconSize(), QSize(16, 16));
        EXPECT_TRUE(b->autoRaise());
        EXPECT_FALSE(b->isCheckable());
        EXPECT_FALSE(b->icon().isNull());
        EXPECT_EQ(b->icon().pixmap(QSize(16, 16)).toImage(), glyphIcon(d.Glyph).pixmap(QSize(16, 16)).toImage());
        ASSERT_FALSE(d.Steps.empty());
        for (const TBoardStep& step : d.Steps) {
            SCOPED_TRACE(step.Name.toStdString());
            EXPECT_FALSE(step.Name.isEmpty());
            if (step.Role == TBoardStep::TRole::SwitchOff) continue;
            EXPECT_TRUE(step.Run);
            if (step.Role == TBoardStep::TRole::SwitchOn) {
                EXPECT_TRUE(step.Off);
            }
        }
    }
    expectedBar << QStringLiteral("TableBtn");
    EXPECT_EQ(bar, expectedBar);
}

// With the board dialogs' buttons too.
TEST_F(Forms, EveryCommandButtonIsVisibleAtTheStartUpSize) { expectEveryBarControlShown(); }

TEST_F(Forms, ActivationHidesItemEditorsButNotTheSlotTable)
{
    QWidget* hidden[] = {PrmDlg, CompDlg, SetDlg, w->Forms.FormDlg, w->Forms.InfoDlg, MixDlg};
    for (QWidget* f : hidden) f->show();
    w->Forms.TableDlg->show();
    w->FormActivate();
    for (QWidget* f : hidden) EXPECT_FALSE(f->isVisible()) << f->objectName().toStdString();
    EXPECT_TRUE(w->Forms.TableDlg->isVisible());
    w->Forms.TableDlg->hide();
}

TEST_F(Forms, DoubleClickOpensTheEditorOfTheItemType)
{
    struct Row {
        TItemType type;
        TItemEditor* editor;
    };
    const Row rows[] = {{itPose, PrmDlg}, {itSetting, SetDlg}, {itBranch, CompDlg}, {itMixing, MixDlg}};
    for (const Row& r : rows) {
        w->Chart.ClearChart();
        addItem(100, 100, r.type);
        addItem(300, 100, r.type);
        doubleClick(310, 110);
        EXPECT_TRUE(r.editor->isVisible()) << int(r.type);
        EXPECT_EQ(r.editor->Context.Index(), 1) << int(r.type);
        EXPECT_TRUE(r.editor->Context.IsCurrent()) << int(r.type);
        r.editor->hide();
        EXPECT_FALSE(r.editor->Context.IsCurrent()) << int(r.type);
    }
}

TEST_F(Forms, DoubleClickOnMotionItemOpensNothing)
{
    addItem(100, 100, itMotion);
    doubleClick(110, 110);
    for (QWidget* f : forms->all()) {
        if (f != w) {
            EXPECT_FALSE(f->isVisible()) << f->objectName().toStdString();
        }
    }
}

TEST_F(Forms, DoubleClickActsOnlyOnItsOwnPress)
{
    // An earlier select press hit the pose item; the double-click's own
    // first press placed a new item. The old hit must not open the editor.
    addItem(100, 100, itPose);
    click(110, 110);
    clickTool("SetItem1Btn");
    press(400, 300);
    release(400, 300);
    mouse(QEvent::MouseButtonDblClick, 400, 300, Qt::LeftButton, Qt::LeftButton);
    release(400, 300);
    EXPECT_FALSE(PrmDlg->isVisible());
}

TEST_F(Forms, OpenEditorStoresOnlyUntilTheMainWindowIsActivated)
{
    addItem(100, 100, itPose);
    doubleClick(110, 110);
    ASSERT_TRUE(PrmDlg->isVisible());
    w->Sync->setChecked(true);
    EXPECT_TRUE(PrmDlg->Context.Sync());
    EXPECT_TRUE(PrmDlg->Context.Store([](TChartItem& item) { item.Speed = 42; }));
    EXPECT_EQ(w->Chart.Items[0].Speed, 42);

    // The editor's own hide-all is the main window's.
    PrmDlg->Context.HideAll();
    EXPECT_FALSE(PrmDlg->isVisible());
    EXPECT_FALSE(PrmDlg->Context.Store([](TChartItem& item) { item.Speed = 7; }));
    EXPECT_EQ(w->Chart.Items[0].Speed, 42);
}

// The setting editor writes its item when it is hidden. A press on another
// item hides it before the press moves the hit item or the chart changes, so
// its words land in its own item and nowhere else, whether or not the main
// window's activation follows.
TEST_F(Forms, SettingEditorCommitsIntoItsOwnItemBeforeAPressActs)
{
    const int setting = addItem(100, 100, itSetting);
    const int other = addItem(300, 100, itPose);
    w->Chart.Items[size_t(setting)].Prm.fill(cwTeach);
    w->Chart.Items[size_t(other)].Prm.fill(0x4000);
    TChannelWords untouched = w->Chart.Items[size_t(other)].Prm;

    doubleClick(110, 110);
    ASSERT_TRUE(SetDlg->isVisible());
    SetDlg->RadBtn(13)->setChecked(true);
    press(310, 110);
    EXPECT_FALSE(SetDlg->isVisible());
    release(310, 110);
    w->FormActivate();
    EXPECT_EQ(w->Chart.Items[size_t(other)].Prm, untouched);
    TChannelWords returned{};
    returned.fill(cwReturn);
    EXPECT_EQ(w->Chart.Items[size_t(setting)].Prm, returned);

    // The popup's delete of the pose hit by the right press.
    const int third = addItem(500, 100, itPose);
    doubleClick(110, 110);
    ASSERT_TRUE(SetDlg->isVisible());
    SetDlg->RadBtn(12)->setChecked(true);
    DialogScript script;
    script.expectMenu([this](QMenu*) { return w->ItemDel; });
    w->Chart.Items[size_t(setting)].Selected = false;
    press(510, 110, Qt::NoModifier, Qt::RightButton);
    release(510, 110, Qt::RightButton);
    EXPECT_TRUE(script.done());
    ASSERT_EQ(w->Chart.Items.size(), 2u) << third;
    TChannelWords called{};
    called.fill(0xE05A);
    EXPECT_EQ(w->Chart.Items[size_t(setting)].Prm, called);

    // A chart key: Delete of the selected pose renumbers the items after
    // the editor has written into the setting item.
    doubleClick(110, 110);
    ASSERT_TRUE(SetDlg->isVisible());
    SetDlg->RadBtn(1)->setChecked(true);
    w->Chart.Items[size_t(setting)].Selected = false;
    w->Chart.Items[size_t(other)].Selected = true;
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(canvas(), &del);
    EXPECT_FALSE(SetDlg->isVisible());
    ASSERT_EQ(w->Chart.Items.size(), 1u);
    TChannelWords taught{};
    taught.fill(cwTeach);
    EXPECT_EQ(w->Chart.Items[0].Prm, taught);
}

// Slot names may hold quotes and commas: entry s is still slot s.
TEST_F(Forms, SettingEditorListsEverySlotByItsRow)
{
    cmd::TSlotHeader header;
    header.Count = 3;
    header.Name = QByteArray("a\"b,c d");
    w->Forms.TableDlg->SetRow(header.Encode(), 2, false);
    addItem(100, 100, itSetting);
    w->Chart.Items[0].Prm.fill(0xE005 + 40);
    doubleClick(110, 110);
    ASSERT_TRUE(SetDlg->isVisible());
    ASSERT_EQ(SetDlg->DjpList->count(), 85);
    EXPECT_TRUE(SetDlg->DjpList->itemText(2).startsWith(QStringLiteral("M3 a\"b,c d")));
    EXPECT_TRUE(SetDlg->DjpList->itemText(84).startsWith(QStringLiteral("S5")));
    EXPECT_EQ(SetDlg->DjpList->currentIndex(), 40);
    SetDlg->hide();
    TChannelWords jump{};
    jump.fill(0xE005 + 40);
    EXPECT_EQ(w->Chart.Items[0].Prm, jump);
}

TEST_F(Forms, ConversionEntryRunsTheChannelTableDialog)
{
    addItem(100, 100, itPose);
    w->Chart.Items[0].Selected = true;
    w->Chart.Items[0].Prm.fill(0x1234);
    DialogScript script;
    // Cancel converts nothing.
    script.expectModal([](QDialog* d) {
        EXPECT_EQ(d, static_cast<QDialog*>(PortDlg));
        PortDlg->Cmb(1)->setEditText("ADD(1)");
        return int(QDialog::Rejected);
    });
    w->PopupEntryChosen(w->MirMenu);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(w->Chart.Items[0].Prm[0], 0x1234);

    // The dialog opens in conversion mode with empty fields; its OK stores
    // the named set, and the items are converted once.
    script.expectModal([](QDialog*) {
        EXPECT_EQ(PortDlg->Mode(), TPortDlg::ConvertMode);
        EXPECT_EQ(PortDlg->FieldTexts(), QStringList(24, QString()));
        PortDlg->ListMenu->setEditText("plus");
        PortDlg->Cmb(1)->setEditText("ADD(100)");
        PortDlg->Cmb(2)->setEditText("Reverse");
        PortDlg->OKBtnClick();
        return PortDlg->result();
    });
    w->PopupEntryChosen(w->MirMenu);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(w->Chart.Items[0].Prm[0], 0x1234 + 100);
    EXPECT_EQ(w->Chart.Items[0].Prm[1], 0x8000 - 0x1234);
    EXPECT_EQ(w->Chart.Items[0].Prm[2], 0x1234);
    EXPECT_EQ(PortDlg->Pattern().Names(TSetKind::Conversion), QStringList{"plus"});
}

TEST_F(Forms, PoseEditorsRateButtonOpensTheChannelTableInRateMode)
{
    ASSERT_TRUE(PrmDlg->SetRate(1, 0.12345f));
    ASSERT_TRUE(PrmDlg->SetRate(2, 1.0f));
    DialogScript script;
    script.expectModal([](QDialog* d) {
        EXPECT_EQ(d, static_cast<QDialog*>(PortDlg));
        EXPECT_EQ(PortDlg->Mode(), TPortDlg::RateMode);
        PortDlg->Cmb(2)->setEditText("0.5");
        return int(QDialog::Rejected);
    });
    PrmDlg->RateBtnClick();
    ASSERT_TRUE(script.done());
    EXPECT_EQ(PrmDlg->Rate(2), 1.0f);

    // OK takes the typed rate; the untouched field keeps its rate unrounded.
    script.expectModal([](QDialog*) {
        PortDlg->Cmb(2)->setEditText("0.5");
        PortDlg->OKBtnClick();
        return PortDlg->result();
    });
    PrmDlg->RateBtnClick();
    ASSERT_TRUE(script.done());
    EXPECT_EQ(PrmDlg->Rate(1), 0.12345f);
    EXPECT_EQ(PrmDlg->Rate(2), 0.5f);
}

TEST_F(Forms, PatternFileIsWrittenWhenTheClosingIsAccepted)
{
    const QString pattern = QDir(home.configDir()).filePath("PATTERN.ini");
    const auto storeSet = [] { EXPECT_TRUE(storeLinkSet()); };
    w->show();
    storeSet();
    {
        DialogScript script;
        script.expectMessage("確認", "終了して構いませんでしょうか？", plat::mb::IdNo);
        w->close();
    }
    EXPECT_FALSE(QFile::exists(pattern));
    // Destroying the forms writes nothing either: only the accepted closing.
    start();
    storeSet();
    start();
    EXPECT_FALSE(QFile::exists(pattern));

    w->show();
    storeSet();
    {
        DialogScript script;
        script.expectMessage("確認", "終了して構いませんでしょうか？", plat::mb::IdYes);
        w->close();
    }
    QFile file(pattern);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("[NewLink]\r\nNewLinkList=walk\r\n\r\n[NewLinkList]\r\nwalk=\"FREE\",\"\","));
    file.close();
    start();
    EXPECT_EQ(PrmDlg->LinkList->itemText(0), "walk");
}

// Every dialog that lists channels copies the pose editor's channel names
// and colours each time it opens: a channel renamed and recoloured in the
// pose editor shows so in each of them, and again after the next change.
TEST_F(Forms, DialogsThatListChannelsShowThePoseEditorsLatestNamesAndColours)
{
    struct Shown {
        QString text;
        QColor fill;
        QColor ink;
    };
    auto ofWidget = [](const QWidget* widget, const QString& text) {
        return Shown{text, plat::colorFromTColor(plat::controlColor(widget)),
                     plat::colorFromTColor(plat::fontColor(widget))};
    };
    addItem(100, 100, itMixing);
    struct Row {
        const char* dialog;
        std::function<Shown(int channel)> open;
    };
    const Row rows[] = {
        {"MixDlg",
         [&](int n) {
             w->FormHooks.MixingEditor.Show(0);
             const Shown shown = ofWidget(MixDlg->MixLabel(n), MixDlg->MixLabel(n)->text());
             MixDlg->hide();
             return shown;
         }},
        {"PortDlg",
         [&](int n) {
             Shown shown;
             DialogScript script;
             script.expectModal([&](QDialog*) {
                 shown = ofWidget(PortDlg->PortName(n), PortDlg->PortName(n)->text());
                 EXPECT_EQ(PortDlg->PortName(n)->font(), PrmDlg->Label(n)->font());
                 return int(QDialog::Rejected);
             });
             PrmDlg->RateBtnClick();
             EXPECT_TRUE(script.done());
             return shown;
         }},
        {"HomeDlg",
         [&](int n) {
             HomeDlg->SetTrimData(QByteArray(48, char(0x40)));
             const QLabel* label = HomeDlg->Label(n);
             return Shown{label->text(), plat::colorFromTColor(plat::controlColor(HomeDlg->Panel(n))),
                          plat::colorFromTColor(plat::fontColor(label))};
         }},
        {"AdDlg",
         [&](int n) {
             AdDlg->LoadFromBoard();  // no board: the names come first
             return ofWidget(AdDlg->PortName(n), AdDlg->PortName(n)->text());
         }},
        {"ZVMDlg",
         [&](int n) {
             ZVMDlg->FillList();
             const QTreeWidgetItem* row = ZVMDlg->ZVMList->topLevelItem(n - 1);
             return Shown{row->text(TZVMDlg::colName), row->background(TZVMDlg::colName).color(),
                          row->foreground(TZVMDlg::colName).color()};
         }},
        {"OptDlg",
         [&](int n) {
             OptDlg->ShowZvmMask(QByteArray(3, 0));
             return ofWidget(OptDlg->ZVM_C[size_t(n)], OptDlg->ZVM_C[size_t(n)]->text());
         }},
    };
    // Through the editor's colour menu on the channel's panel.
    auto colour = [](int n, int32_t value) {
        PrmDlg->PrmMenuPopup(n);
        for (QAction* entry : PrmDlg->ColorEntries)
            if (entry->property("Tag").toInt() >= 0 && entry->property("Color").toInt() == value)
                PrmDlg->N24Click(entry);
        ASSERT_EQ(PrmDlg->ChannelColor(n), value);
    };
    const struct Change {
        int channel;
        const char* name;
        int32_t color;
        QColor fill, ink;
    } changes[] = {{7, "右腕", 255, QColor(255, 0, 0), Qt::white}, {7, "左脚", 65535, QColor(255, 255, 0), Qt::black},
                   {24, "首", 16711680, QColor(0, 0, 255), Qt::white}};
    for (const Change& c : changes) {
        PrmDlg->SetChannelName(c.channel, QString::fromUtf8(c.name));
        colour(c.channel, c.color);
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.dialog) + " " + c.name);
            const Shown shown = r.open(c.channel);
            EXPECT_EQ(shown.text, QString::fromUtf8(c.name));
            EXPECT_EQ(shown.fill, c.fill);
            EXPECT_EQ(shown.ink, c.ink);
            // Its neighbour keeps the first run's look.
            EXPECT_EQ(r.open(c.channel - 1).text, QStringLiteral("CH%1").arg(c.channel - 1));
        }
    }
}

// A tool bar button of a board dialog shows no dialog but its own form. Without
// a board the flows of these stop at their first command, before their dialog
// (the analog dialog, too, loads from the board first).
TEST_F(Forms, BoardDialogsOfTheToolBarAreTheProgramsForms)
{
    const QStringList stopFirst = {"AdBtn", "ZVMBtn", "HomeBtn", "OptionBtn", "OptionMenu3"};
    for (const TBoardDialog& d : w->Flows->Dialogs()) {
        SCOPED_TRACE(d.ButtonName.toStdString());
        std::vector<const QObject*> shown;
        const plat::DialogHandler previous = plat::setDialogHandler([&](const plat::DialogRequest& r) {
            shown.push_back(r.kind == plat::DialogKind::Modal ? r.widget : nullptr);
            plat::DialogAnswer rejected;
            rejected.result = QDialog::Rejected;
            return rejected;
        });
        w->findChild<QToolButton*>(d.ButtonName)->click();
        plat::setDialogHandler(previous);
        if (stopFirst.contains(d.ButtonName)) {
            EXPECT_TRUE(shown.empty());
        }
        for (const QObject* s : shown) EXPECT_EQ(s, d.Owner);
        EXPECT_FALSE(w->Flows->FlowBusy());
    }
}

TEST_F(Forms, MainWindowsHomeAndTrimButtonsMoveTheRobotAndLeaveThePoseEditor)
{
    ProtocolFixture board;
    ASSERT_TRUE(board.ready()) << board.statusLines.join('\n').toStdString();
    std::array<uint16_t, 24> home{};
    home.fill(16400);
    home[5] = 0x8002;
    board.sim().setChannelValues(boardsim::Record::HomePosition, home);
    addItem(100, 100, itPose);
    w->Chart.Items[0].Prm[0] = 16500;
    w->Chart.Items[0].Speed = 42;
    doubleClick(110, 110);
    ASSERT_TRUE(PrmDlg->isVisible());
    const TChannelWords before = w->Chart.Items[0].Prm;
    auto livePose = [&] { return ProtocolFixture::toQ(board.sim().motionLine(boardsim::Copy::Working, 0, 0)); };
    auto expectedPose = [&](bool trim) {
        QByteArray line(1, char(100));
        for (uint16_t v : home) cmd::AppendWord(line, trim && v < 0x8000 ? 0x4000 : v);
        return line;
    };

    clickTool("HomePosBtn");
    EXPECT_EQ(livePose(), expectedPose(false));
    clickTool("SpeedButton2");
    EXPECT_EQ(livePose(), expectedPose(true));
    // The main window's pause button carries the name of the editor's trim
    // button: it is still not the editor's own.
    PrmDlg->SpeedButton1Click(w->SpeedButton1);
    EXPECT_EQ(livePose(), expectedPose(true));
    EXPECT_EQ(w->Chart.Items[0].Prm, before);
    EXPECT_EQ(w->Chart.Items[0].Speed, 42);
    EXPECT_FALSE(board.sim().systemWord(boardsim::Copy::Working) & cmd::swSleep);
}

} // namespace
