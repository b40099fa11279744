// The channel table dialog on its own beside a pose editor, in a temporary
// home, against the board simulator: named link and conversion sets stored,
// found again after a restart, exported and imported, the names it refuses,
// the set chooser and the pose editor's link list worked with the keys and
// the wheel, the name mode against a board that answers, fails or stays
// silent, and the rate mode (also in a German locale).
#include "CaseName.h"
#include "DialogScript.h"
#include "GermanLocale.h"
#include "ProtocolFixture.h"
#include "SaveNames.h"
#include "TempDir.h"
#include "UserInput.h"

#include "editors/LinkRules.h"
#include "editors/NamedSets.h"
#include "editors/PortDlg.h"
#include "editors/PrmDlg.h"
#include "chart/Compiler.h"
#include "main/FormHooks.h"
#include "platform/IniFile.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <memory>

using boardsim::Fault;
using plat::mb::IdNo;
using plat::mb::IdOk;
using plat::mb::IdYes;

namespace {

const QString Refused = QStringLiteral("御指定の名前は使用できません");
const QString Overwrite = QStringLiteral("同じ名称の設定がありますが、上書きしますか？");

class ChannelTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(board.ready()) << board.statusLines.join('\n').toStdString();
        prm = std::make_unique<TPrmDlg>();
        prm->Context = TEditorContext(chart);
        makeDialog();
        board.sim().clearLog();
    }
    void TearDown() override
    {
        port.reset();
        prm.reset();
    }

    // A new dialog, as at start-up: it reads PATTERN.ini and, connected to
    // the pose editor, fills its link list.
    void makeDialog()
    {
        port.reset();
        port = std::make_unique<TPortDlg>();
        port->Connect(forms.ConversionDialog, compiler.ConversionTexts, forms.AtExit, *prm);
    }
    // The program ends (the store is written) and starts again.
    void restart()
    {
        ASSERT_TRUE(port->SavePattern());
        makeDialog();
    }

    QString pattern() const { return home.configDir() + QStringLiteral("/PATTERN.ini"); }
    QByteArray readPattern() const
    {
        QFile f(pattern());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writePattern(const QByteArray& bytes) const
    {
        QDir().mkpath(home.configDir());
        QFile f(pattern());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    void setFields(const QStringList& texts)
    {
        for (int n = 1; n <= ChannelCount; ++n) port->Cmb(n)->setEditText(n <= texts.size() ? texts[n - 1] : QString());
    }
    // Types text into the set chooser as a user does, key by key, over its
    // whole text or (append) after it.
    void typeName(const QString& text, bool append = false)
    {
        QLineEdit* edit = port->ListMenu->lineEdit();
        if (append) edit->end(false);
        else edit->selectAll();
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    }
    void pressEnter()
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(port->ListMenu->lineEdit(), &press);
    }
    void choose(int index)
    {
        port->ListMenu->setCurrentIndex(index);
        port->ListMenuCloseUp();
    }
    QStringList chooser() const
    {
        QStringList names;
        for (int i = 0; i < port->ListMenu->count(); ++i) names << port->ListMenu->itemText(i);
        return names;
    }
    QStringList linkList() const
    {
        QStringList names;
        for (int i = 0; i < prm->LinkList->count(); ++i) names << prm->LinkList->itemText(i);
        return names;
    }
    QStringList activeRules() const
    {
        QStringList rules;
        for (int n = 1; n <= ChannelCount; ++n) rules << prm->LinkRule(n);
        return rules;
    }
    // Clicks OK; true when the dialog closed with OK.
    bool clickOk()
    {
        port->setResult(QDialog::Rejected);
        port->OKBtnClick();
        return port->result() == QDialog::Accepted;
    }
    // Opens the dialog in a mode; act works it while it is shown.
    bool open(int mode, std::function<int()> act)
    {
        script.expectModal([act](QDialog*) { return act(); });
        const bool ok = port->ExecuteMode(mode);
        EXPECT_TRUE(script.done());
        return ok;
    }
    // Stores a link set under a typed name through the dialog's OK.
    void storeLinkSet(const QString& name, const QStringList& rules)
    {
        EXPECT_TRUE(open(TPortDlg::LinkMode, [&] {
            typeName(name);
            setFields(rules);
            return clickOk() ? QDialog::Accepted : QDialog::Rejected;
        }));
    }

    static QStringList padded(QStringList texts)
    {
        while (texts.size() < ChannelCount) texts << QString();
        return texts;
    }

    TempHome home;
    ProtocolFixture board;
    DialogScript script;
    TChartDocument chart;
    // The main window's hook groups the dialog fills.
    TFormHooks forms;
    CompilerHooks compiler;
    std::unique_ptr<TPrmDlg> prm;
    std::unique_ptr<TPortDlg> port;
};

// ---- named sets in the store ------------------------------------------------

TEST_F(ChannelTable, LinkSetStoredIsFoundAfterARestart)
{
    const QStringList walk = padded({"MOV(10)", "PRM(-200)", "", "TCH"});
    storeLinkSet("walk", walk);
    EXPECT_EQ(port->Pattern().Names(TSetKind::Link), QStringList{"walk"});
    EXPECT_EQ(linkList(), (QStringList{"walk", links::LinkSetupEntry}));
    // The link list shows the fixed entry; no set is active.
    EXPECT_EQ(prm->LinkList->currentIndex(), 1);
    EXPECT_EQ(activeRules(), QStringList(ChannelCount, QString()));

    // Only in memory until the program ends.
    EXPECT_FALSE(QFileInfo::exists(pattern()));
    restart();
    const QByteArray file = readPattern();
    EXPECT_TRUE(file.contains("[NewLink]\r\nNewLinkList=walk\r\n\r\n[NewLinkList]\r\nwalk=\"MOV(10)\",\"PRM(-200)\",\"\","
                              "\"TCH\",\"\","))
        << file.toStdString();
    EXPECT_EQ(linkList(), (QStringList{"walk", links::LinkSetupEntry}));

    // Picking it in the pose editor's list makes it the active set.
    prm->LinkList->setCurrentIndex(0);
    port->LinkListCloseUp();
    EXPECT_EQ(activeRules(), walk);

    // Loaded in the dialog, edited and stored again under the chosen name:
    // still one set.
    EXPECT_TRUE(open(TPortDlg::LinkMode, [&] {
        EXPECT_EQ(activeRules(), QStringList(ChannelCount, QString())); // link mode empties them
        EXPECT_EQ(chooser(), QStringList{"walk"});
        EXPECT_EQ(port->ListMenu->currentIndex(), -1);
        choose(0);
        EXPECT_EQ(port->FieldTexts(), walk);
        port->Cmb(3)->setEditText("FREE");
        return clickOk() ? QDialog::Accepted : QDialog::Rejected;
    }));
    QStringList edited = walk;
    edited[2] = "FREE";
    EXPECT_EQ(port->Pattern().Names(TSetKind::Link), QStringList{"walk"});
    EXPECT_EQ(port->Pattern().Texts(TSetKind::Link, "walk"), edited);
}

// The user works the pose editor's own link list: its close-up reaches the
// dialog, which loads the chosen set into the editor's rules or, for the
// fixed entry, opens link mode. A dialog made anew (the next start) answers
// the list instead of the old one.
TEST_F(ChannelTable, PoseEditorsLinkListLoadsASetOrOpensLinkMode)
{
    const QStringList walk = padded({"MOV(10)", "TCH"});
    const QStringList run = padded({"", "FREE", "SET(2)"});
    storeLinkSet("walk", walk);
    storeLinkSet("run", run);
    restart();
    ASSERT_EQ(linkList(), (QStringList{"walk", "run", links::LinkSetupEntry}));
    ASSERT_EQ(prm->LinkList->currentIndex(), -1);

    // Drops the pose editor's list down, chooses an entry and closes it.
    auto pick = [this](int index) {
        prm->LinkList->showPopup();
        prm->LinkList->setCurrentIndex(index);
        prm->LinkList->hidePopup();
    };
    pick(1);
    EXPECT_TRUE(board.pumpUntil([&] { return activeRules() == run; }));
    EXPECT_EQ(prm->LinkChoice(), 1);
    EXPECT_EQ(prm->LinkSetName(1), QStringLiteral("run"));
    pick(0);
    EXPECT_TRUE(board.pumpUntil([&] { return activeRules() == walk; }));

    prm->SetChannelName(2, "右腕");
    bool shown = false;
    script.expectModal([&](QDialog* d) {
        shown = true;
        EXPECT_EQ(d->windowTitle(), "指定動作の設定");
        EXPECT_EQ(port->PortName(2)->text(), "右腕");
        EXPECT_EQ(activeRules(), QStringList(ChannelCount, QString()));
        return int(QDialog::Rejected);
    });
    pick(2);
    EXPECT_TRUE(board.pumpUntil([&] { return shown; }));
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(prm->LinkSetupChosen());
    EXPECT_FALSE(prm->LinkSetName(2));
    EXPECT_EQ(activeRules(), QStringList(ChannelCount, QString()));
}

TEST_F(ChannelTable, BadRuleKeepsTheDialogOpenAndStoresNothing)
{
    EXPECT_FALSE(open(TPortDlg::LinkMode, [&] {
        typeName("walk");
        setFields(padded({"MOV(1)", "", "", "", "(5)", "SET(9)"}));
        script.expectMessage("", links::BadLinkRowMessage(5), IdOk);
        EXPECT_FALSE(clickOk());
        return QDialog::Rejected;
    }));
    EXPECT_TRUE(port->Pattern().Names(TSetKind::Link).isEmpty());
}

TEST_F(ChannelTable, ConversionWithoutANameIsNotStored)
{
    EXPECT_TRUE(open(TPortDlg::ConvertMode, [&] {
        EXPECT_EQ(port->windowTitle(), "Convert");
        setFields({"ADD(100)"});
        return clickOk() ? QDialog::Accepted : QDialog::Rejected;
    }));
    EXPECT_EQ(port->FieldText(1), "ADD(100)");
    EXPECT_TRUE(port->Pattern().Names(TSetKind::Conversion).isEmpty());
    EXPECT_FALSE(port->Pattern().Ini().sectionExists("CnvList"));
}

TEST_F(ChannelTable, TypingLeavesNoChoiceAndEnterInsertsNothing)
{
    storeLinkSet("walk", padded({"FREE"}));
    storeLinkSet("run", padded({"TCH"}));
    EXPECT_TRUE(open(TPortDlg::LinkMode, [&] {
        choose(0);
        // Typing after the chosen name makes it a new name ...
        typeName("2", true);
        EXPECT_EQ(port->ListMenu->currentIndex(), -1);
        EXPECT_EQ(port->ListMenu->currentText(), "walk2");
        // ... and a typed name equal to an entry chooses nothing on Enter.
        typeName("run");
        pressEnter();
        EXPECT_EQ(port->ListMenu->currentIndex(), -1);
        EXPECT_EQ(chooser(), (QStringList{"walk", "run"}));
        // OK then stores the typed name as a new entry: equal names share
        // their key.
        setFields(padded({"SET(1)"}));
        return clickOk() ? QDialog::Accepted : QDialog::Rejected;
    }));
    EXPECT_EQ(port->Pattern().Names(TSetKind::Link), (QStringList{"walk", "run", "run"}));
    EXPECT_EQ(port->Pattern().Texts(TSetKind::Link, "run"), padded({"SET(1)"}));
}

TEST_F(ChannelTable, DeleteAsksThenEmptiesEverything)
{
    storeLinkSet("walk", padded({"FREE"}));
    storeLinkSet("run", padded({"TCH"}));
    prm->LinkList->setCurrentIndex(1);
    port->LinkListCloseUp();
    ASSERT_EQ(prm->LinkRule(1), "TCH");
    EXPECT_FALSE(open(TPortDlg::LinkMode, [&] {
        choose(1);
        script.expectMessage("", "runを削除しますか？", IdNo);
        port->DelBtnClick();
        EXPECT_EQ(chooser(), (QStringList{"walk", "run"}));
        script.expectMessage("", "runを削除しますか？", IdYes);
        port->DelBtnClick();
        EXPECT_EQ(chooser(), QStringList{"walk"});
        EXPECT_EQ(port->ListMenu->currentIndex(), -1);
        EXPECT_EQ(port->ListMenu->currentText(), "");
        EXPECT_EQ(port->FieldTexts(), QStringList(ChannelCount, QString()));
        return QDialog::Rejected;
    }));
    EXPECT_EQ(linkList(), (QStringList{"walk", links::LinkSetupEntry}));
    EXPECT_EQ(prm->LinkList->currentIndex(), 1);
    EXPECT_EQ(activeRules(), QStringList(ChannelCount, QString()));
    restart();
    EXPECT_EQ(port->Pattern().Names(TSetKind::Link), QStringList{"walk"});
    EXPECT_TRUE(port->Pattern().Texts(TSetKind::Link, "run").isEmpty());
}

TEST_F(ChannelTable, FixedLinkEntryOpensLinkModeAndCancelLeavesNoActiveSet)
{
    storeLinkSet("walk", padded({"FREE"}));
    prm->LinkList->setCurrentIndex(0);
    port->LinkListCloseUp();
    ASSERT_EQ(prm->LinkRule(1), "FREE");
    prm->SetChannelName(1, "右腕");
    prm->LinkList->setCurrentIndex(1);
    script.expectModal([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "指定動作の設定");
        EXPECT_EQ(port->PortName(1)->text(), "右腕");
        EXPECT_EQ(port->PortName(1)->font(), prm->Label(1)->font());
        EXPECT_TRUE(port->ListMenu->isVisibleTo(d));
        EXPECT_EQ(port->Cmb(1)->count(), 8); // the keyword templates
        EXPECT_EQ(port->Cmb(1)->currentText(), "");
        return int(QDialog::Rejected);
    });
    port->LinkListCloseUp();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(activeRules(), QStringList(ChannelCount, QString()));
    EXPECT_EQ(prm->LinkList->currentIndex(), 1);
}

// ---- the keys and the wheel on the closed lists ---------------------------------

struct ClosedListInput {
    const char* what;
    std::function<void(QWidget*)> act;  // on the list, which has the focus
    int index;                          // the choice afterwards
};
void PrintTo(const ClosedListInput& c, std::ostream* os) { *os << c.what; }

auto pressKey(int key, const char* text = "")
{
    return [key, text](QWidget*) { userinput::press(key, Qt::NoModifier, QString::fromLatin1(text)); };
}
auto turnWheel(int notches)
{
    return [notches](QWidget* w) { userinput::wheel(w, notches); };
}

// Two stored link sets, "walk" and "run", in the pose editor's link list.
class LinkSets : public ChannelTable {
protected:
    const QStringList walk = padded({"MOV(10)", "TCH"});
    const QStringList run = padded({"", "FREE", "SET(2)"});
    void SetUp() override
    {
        ChannelTable::SetUp();
        storeLinkSet("walk", walk);
        storeLinkSet("run", run);
        prm->FillLinkList(port->Pattern().Names(TSetKind::Link));
    }
    // The rules of the set of entry index (-1: none: nothing loaded).
    QStringList rulesOf(int index) const
    {
        return index == 0 ? walk : index == 1 ? run : QStringList(ChannelCount, QString());
    }
};

class ClosedLists : public LinkSets, public ::testing::WithParamInterface<ClosedListInput> {};

// A choice made with the keys or the wheel on the closed set chooser loads
// the set, as the same choice in the open list does; what chooses nothing
// loads nothing.
TEST_P(ClosedLists, ChooserLoadsTheSetChosen)
{
    const ClosedListInput& c = GetParam();
    EXPECT_FALSE(open(TPortDlg::LinkMode, [&] {
        port->show();
        EXPECT_TRUE(userinput::focus(port->ListMenu));
        c.act(port->ListMenu);
        EXPECT_EQ(port->ListMenu->currentIndex(), c.index);
        EXPECT_TRUE(board.pumpUntil([&] { return port->FieldTexts() == rulesOf(c.index); }));
        QApplication::processEvents();
        EXPECT_EQ(port->FieldTexts(), rulesOf(c.index));
        EXPECT_FALSE(port->ListMenu->view()->isVisible());
        return int(QDialog::Rejected);
    }));
}

// The pose editor's link list does the same: the set becomes the active
// rules.
TEST_P(ClosedLists, PoseEditorsLinkListAppliesTheSetChosen)
{
    const ClosedListInput& c = GetParam();
    prm->show();
    ASSERT_TRUE(userinput::focus(prm->LinkList));
    c.act(prm->LinkList);
    EXPECT_EQ(prm->LinkChoice(), c.index);
    EXPECT_TRUE(board.pumpUntil([&] { return activeRules() == rulesOf(c.index); }));
    QApplication::processEvents();
    EXPECT_EQ(activeRules(), rulesOf(c.index));
}

INSTANTIATE_TEST_SUITE_P(Inputs, ClosedLists,
                         ::testing::Values(ClosedListInput{"down", pressKey(Qt::Key_Down), 0},
                                           ClosedListInput{"down twice", [](QWidget*) {
                                                               userinput::press(Qt::Key_Down);
                                                               userinput::press(Qt::Key_Down);
                                                           }, 1},
                                           ClosedListInput{"page down", pressKey(Qt::Key_PageDown), 0},
                                           ClosedListInput{"wheel towards", turnWheel(-1), 0},
                                           ClosedListInput{"up with nothing chosen", pressKey(Qt::Key_Up), -1},
                                           ClosedListInput{"wheel away with nothing chosen", turnWheel(1), -1}),
                         [](const auto& info) { return caseName(info.param.what); });

// End and a typed letter on the pose editor's closed link list choose too:
// the fixed entry opens link mode, "r" makes "run" the active set.
TEST_F(LinkSets, PoseEditorsLinkListTakesEndAndTypedLetters)
{
    prm->show();
    ASSERT_TRUE(userinput::focus(prm->LinkList));
    userinput::press(Qt::Key_R, Qt::NoModifier, QStringLiteral("r"));
    EXPECT_EQ(prm->LinkChoice(), 1);
    EXPECT_TRUE(board.pumpUntil([&] { return activeRules() == run; }));

    bool linkMode = false;
    script.expectModal([&](QDialog* d) {
        linkMode = d->windowTitle() == "指定動作の設定";
        return int(QDialog::Rejected);
    });
    userinput::press(Qt::Key_End);
    EXPECT_TRUE(prm->LinkSetupChosen());
    EXPECT_TRUE(board.pumpUntil([&] { return script.done(); }));
    EXPECT_TRUE(linkMode);
    EXPECT_EQ(activeRules(), QStringList(ChannelCount, QString()));
}

// Typing into the closed chooser writes a new name: it chooses no set and
// loads nothing, and Enter is the dialog's OK, which stores the fields
// under the typed name.
TEST_F(LinkSets, TypingIntoTheClosedChooserNamesANewSetAndEnterStoresIt)
{
    EXPECT_TRUE(open(TPortDlg::LinkMode, [&] {
        port->show();
        EXPECT_TRUE(userinput::focus(port->ListMenu));
        userinput::press(Qt::Key_Down);
        EXPECT_TRUE(board.pumpUntil([&] { return port->FieldTexts() == walk; }));
        for (QChar ch : QStringLiteral("2")) userinput::press(Qt::Key_2, Qt::NoModifier, QString(ch));
        EXPECT_EQ(port->ListMenu->currentIndex(), -1);
        EXPECT_EQ(port->ListMenu->currentText(), "walk2");
        QApplication::processEvents();
        EXPECT_EQ(port->FieldTexts(), walk);
        port->Cmb(2)->setEditText("FREE");
        port->setResult(QDialog::Rejected);
        userinput::press(Qt::Key_Return);
        return port->result();
    }));
    QStringList edited = walk;
    edited[1] = "FREE";
    EXPECT_EQ(port->Pattern().Names(TSetKind::Link), (QStringList{"walk", "run", "walk2"}));
    EXPECT_EQ(port->Pattern().Texts(TSetKind::Link, "walk2"), edited);
    EXPECT_EQ(port->Pattern().Texts(TSetKind::Link, "walk"), walk);
}

TEST_F(ChannelTable, WithoutAModeOnlyOkActs)
{
    EXPECT_EQ(port->Mode(), TPortDlg::NoMode);
    // No message, file dialog or question: the script fails on any.
    port->ListMenuCloseUp();
    port->DelBtnClick();
    port->Button2Click();
    port->Button3Click();
    EXPECT_TRUE(clickOk());
    EXPECT_FALSE(port->ExecuteMode(1));
    EXPECT_TRUE(script.seen().empty());
}

// ---- the fields and the focus of each mode ----------------------------------

struct FieldsCase {
    const char* what;
    int mode;
    bool lists; // the fields have a drop-down list of templates
};

void PrintTo(const FieldsCase& c, std::ostream* os) { *os << c.what; }

class ModeFields : public ChannelTable, public ::testing::WithParamInterface<FieldsCase> {};

TEST_P(ModeFields, HaveADropDownOnlyInTheSetModesAndTypingStartsAtTheTop)
{
    const FieldsCase& c = GetParam();
    // The last opening ended in CH3's field.
    port->Cmb(3)->setFocus();
    EXPECT_FALSE(open(c.mode, [&] {
        port->show();
        EXPECT_TRUE(board.pumpUntil([&] { return port->isActiveWindow(); }));
        // Typed keys go to the set chooser, or to CH1's field.
        QWidget* focus = QApplication::focusWidget();
        EXPECT_NE(focus, nullptr);
        if (focus) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, QStringLiteral("w"));
            QApplication::sendEvent(focus, &press);
        }
        EXPECT_EQ(port->ListMenu->currentText(), c.lists ? "w" : "");
        EXPECT_EQ(port->FieldText(1).endsWith(u'w'), !c.lists);
        EXPECT_FALSE(port->FieldText(3).endsWith(u'w'));

        for (int n : {1, 3, 24}) {
            QComboBox* field = port->Cmb(n);
            EXPECT_EQ(field->count(), c.lists ? 8 : 0) << n;
            // Where the drop-down button of a combo box stands: a plain
            // field's edit reaches there, and a press there opens no list.
            const QPoint end(field->width() - 4, field->height() / 2);
            EXPECT_EQ(field->childAt(end), c.lists ? nullptr : field->lineEdit()) << n;
            QWidget* target = field->childAt(end) ? field->childAt(end) : field;
            const QPoint at = target->mapFrom(field, end);
            QMouseEvent down(QEvent::MouseButtonPress, QPointF(at), target->mapToGlobal(QPointF(at)),
                             Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &down);
            QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at), target->mapToGlobal(QPointF(at)),
                           Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(target, &up);
            if (c.lists) {
                EXPECT_TRUE(board.pumpUntil([&] { return field->view()->isVisible(); })) << n;
                EXPECT_EQ(field->view()->model()->index(0, 0).data().toString(), field->itemText(0));
                field->hidePopup();
            } else {
                EXPECT_FALSE(field->view()->isVisible()) << n;
            }
        }
        port->hide();
        return int(QDialog::Rejected);
    }));
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeFields,
                         ::testing::Values(FieldsCase{"conversion", TPortDlg::ConvertMode, true},
                                           FieldsCase{"link", TPortDlg::LinkMode, true},
                                           FieldsCase{"names", TPortDlg::NameMode, false},
                                           FieldsCase{"rates", TPortDlg::RateMode, false}),
                         [](const auto& info) { return caseName(info.param.what); });

// ---- names that cannot be stored ---------------------------------------------

struct NameCase {
    const char* what;
    const char* name;
    const char* message; // empty: stored
};

class RefusedNames : public ChannelTable, public ::testing::WithParamInterface<NameCase> {};

TEST_P(RefusedNames, AreRefusedWithTheirMessage)
{
    const NameCase& c = GetParam();
    const QString name = QString::fromUtf8(c.name);
    const QString message = QString::fromUtf8(c.message);
    const bool ok = open(TPortDlg::LinkMode, [&] {
        port->ListMenu->setEditText(name);
        setFields(padded({"FREE"}));
        if (!message.isEmpty()) script.expectMessage("", message, IdOk);
        return clickOk() ? QDialog::Accepted : QDialog::Rejected;
    });
    EXPECT_EQ(ok, message.isEmpty());
    restart();
    EXPECT_EQ(port->Pattern().Names(TSetKind::Link), message.isEmpty() ? QStringList{name} : QStringList{});
    if (message.isEmpty()) {
        EXPECT_EQ(port->Pattern().Texts(TSetKind::Link, name), padded({"FREE"}));
    }
}

const NameCase nameCases[] = {
    {"the fixed entry", "組み合わせの設定", "御指定の名前は使用できません"},
    {"empty", "", "名前を入力してください"},
    {"an equals sign", "a=b", "御指定の名前は使用できません"},
    {"a leading blank", " walk", "御指定の名前は使用できません"},
    {"a trailing blank", "walk ", "御指定の名前は使用できません"},
    {"a leading semicolon", ";walk", "御指定の名前は使用できません"},
    {"a leading bracket", "[walk]", "御指定の名前は使用できません"},
    {"a control character", "wa\tlk", "御指定の名前は使用できません"},
    {"a blank inside", "slow walk", ""},
    {"a comma and a quote", "a,\"b\"", ""},
    {"japanese", "歩行", ""},
};

INSTANTIATE_TEST_SUITE_P(Names, RefusedNames, ::testing::ValuesIn(nameCases),
                         [](const auto& info) { return caseName(info.param.what); });

// ---- short and missing sets ---------------------------------------------------

TEST_F(ChannelTable, ShortStoredSetFillsWhatItHasThenReports)
{
    writePattern(
        "[NewLink]\r\nNewLinkList=short,gone\r\n\r\n[NewLinkList]\r\nshort=\"FREE\",\"TCH\"\r\n\r\n");
    makeDialog();
    prm->SetLinkRules(QStringList(ChannelCount, QStringLiteral("MOV(1)")));
    script.expectMessage("", "「short」の設定は 2 チャンネル分しかありません", IdOk);
    prm->LinkList->setCurrentIndex(0);
    port->LinkListCloseUp();
    EXPECT_EQ(activeRules(), padded({"FREE", "TCH"}));
    // A name without its key empties every rule.
    script.expectMessage("", "「gone」の設定は 0 チャンネル分しかありません", IdOk);
    prm->LinkList->setCurrentIndex(1);
    port->LinkListCloseUp();
    EXPECT_EQ(activeRules(), QStringList(ChannelCount, QString()));

    EXPECT_FALSE(open(TPortDlg::LinkMode, [&] {
        script.expectMessage("", "「short」の設定は 2 チャンネル分しかありません", IdOk);
        choose(0);
        EXPECT_EQ(port->FieldTexts(), padded({"FREE", "TCH"}));
        return QDialog::Rejected;
    }));
    EXPECT_TRUE(script.done());
}

// ---- export and import ---------------------------------------------------------

TEST_F(ChannelTable, TwoSetsExportedIntoOneFileBringBackTheFirst)
{
    const QString file = home.file("sets.QVD");
    const QStringList walk = padded({"MOV(10)", "", "SET(2)"});
    const QStringList run = padded({"MOV(-5)"});
    EXPECT_FALSE(open(TPortDlg::LinkMode, [&] {
        typeName("walk");
        setFields(walk);
        script.expectSaveFile(file);
        port->Button2Click();
        typeName("run");
        setFields(run);
        script.expectSaveFile(file);
        port->Button2Click();
        return QDialog::Rejected;
    }));
    // Both exports stored their set too.
    EXPECT_EQ(port->Pattern().Names(TSetKind::Link), (QStringList{"walk", "run"}));
    plat::IniFile exported(file);
    exported.load();
    EXPECT_EQ(exported.keys("LinkFile"), (QStringList{"walk", "run"}));
    EXPECT_EQ(exported.readString("LinkFile", "run", ""), SetValue(run));

    // Imported into a fresh store: the first set only, under its name.
    writePattern("");
    makeDialog();
    EXPECT_TRUE(open(TPortDlg::LinkMode, [&] {
        script.expectOpenFile(file);
        port->Button3Click();
        EXPECT_EQ(port->ListMenu->currentText(), "walk");
        EXPECT_EQ(port->FieldTexts(), walk);
        return QDialog::Accepted;
    }));
    EXPECT_EQ(port->Pattern().Names(TSetKind::Link), QStringList{"walk"});
    EXPECT_EQ(port->Pattern().Texts(TSetKind::Link, "walk"), walk);
    EXPECT_EQ(linkList(), (QStringList{"walk", links::LinkSetupEntry}));

    // Again with the name stored: asked, No changes nothing, Yes overwrites
    // the entry of that name whatever was chosen.
    storeLinkSet("other", padded({"TCH"}));
    EXPECT_FALSE(open(TPortDlg::LinkMode, [&] {
        choose(1);
        setFields(padded({"FREE"}));
        script.expectOpenFile(file).expectMessage("", Overwrite, IdNo);
        port->Button3Click();
        EXPECT_EQ(port->ListMenu->currentText(), "other");
        script.expectOpenFile(file).expectMessage("", Overwrite, IdYes);
        port->Button3Click();
        EXPECT_EQ(port->ListMenu->currentIndex(), 0);
        return QDialog::Rejected;
    }));
    EXPECT_EQ(port->Pattern().Names(TSetKind::Link), (QStringList{"walk", "other"}));
    EXPECT_EQ(port->Pattern().Texts(TSetKind::Link, "walk"), walk);
}

TEST_F(ChannelTable, ReplacedExtensionAsksBeforeOverwriting)
{
    home.writeFile("set.QVD", "[Keep]\r\nx=1\r\n\r\n");
    const QString chosen = home.file("set.txt");
    EXPECT_FALSE(open(TPortDlg::ConvertMode, [&] {
        port->ListMenu->setEditText("mirror");
        setFields({"Reverse"});
        script.expectSaveFile(chosen).expectMessage("", "set.QVD は既に存在します。上書きしてもよろしいですか？",
                                                    plat::mb::IdCancel);
        port->Button2Click();
        EXPECT_EQ(home.readFile("set.QVD"), "[Keep]\r\nx=1\r\n\r\n");
        script.expectSaveFile(chosen).expectMessage("", "set.QVD は既に存在します。上書きしてもよろしいですか？",
                                                    IdOk);
        port->Button2Click();
        return QDialog::Rejected;
    }));
    EXPECT_FALSE(QFileInfo::exists(chosen));
    // The file's other contents stay.
    EXPECT_EQ(home.readFile("set.QVD"),
              "[Keep]\r\nx=1\r\n\r\n[CnvFile]\r\nmirror=" + SetValue(padded({"Reverse"})).toUtf8() + "\r\n\r\n");
    EXPECT_EQ(port->Pattern().Names(TSetKind::Conversion), QStringList{"mirror"});
}

class SetExport : public ChannelTable, public ::testing::WithParamInterface<SaveNameCase> {};

TEST_P(SetExport, WritesTheNameTheChosenFilterGives)
{
    const SaveNameCase& c = GetParam();
    EXPECT_FALSE(open(TPortDlg::ConvertMode, [&] {
        port->ListMenu->setEditText("mirror");
        setFields({"Reverse"});
        runSaveName(c, home.file("saves"), script, [&] { port->Button2Click(); }, "[CnvFile]\r\nmirror=");
        return QDialog::Rejected;
    }));
    // The set is stored when its file was written.
    EXPECT_EQ(port->Pattern().Names(TSetKind::Conversion).size(), QString::fromLatin1(c.written).isEmpty() ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Names, SetExport, ::testing::ValuesIn(saveNameCases()), saveNameCaseName);

TEST_F(ChannelTable, ImportOfAnUncheckedOrShortSetStoresNothing)
{
    home.writeFile("bad.QVD", "[LinkFile]\r\nbad=\"FREE\",\"SET(7)\"" + QByteArray(",\"\"").repeated(22) +
                                  "\r\n\r\n");
    home.writeFile("short.QVD", "[LinkFile]\r\nshort=\"FREE\",\"TCH\"\r\n\r\n");
    home.writeFile("none.QVD", "[Other]\r\nx=1\r\n\r\n");
    EXPECT_FALSE(open(TPortDlg::LinkMode, [&] {
        script.expectOpenFile(home.file("bad.QVD")).expectMessage("", links::BadLinkRowMessage(2), IdOk);
        port->Button3Click();
        script.expectOpenFile(home.file("short.QVD"))
            .expectMessage("", "「short」の設定は 2 チャンネル分しかありません", IdOk);
        port->Button3Click();
        EXPECT_EQ(port->FieldTexts(), padded({"FREE", "TCH"}));
        script.expectOpenFile(home.file("none.QVD")).expectMessage("", "none.QVD には設定がありません", IdOk);
        port->Button3Click();
        return QDialog::Rejected;
    }));
    EXPECT_TRUE(port->Pattern().Names(TSetKind::Link).isEmpty());
}

// ---- name mode ------------------------------------------------------------------

TEST_F(ChannelTable, NameModeShowsTheBoardsNamesAndMarksFailedReads)
{
    board.sim().setPortName(0, "abc");
    board.sim().setPortName(1, std::string(32, 'x'));
    board.sim().setPortName(3, "\x95\xe0\x8d\x73"); // "歩行" in CP932
    board.faultAt(3, Fault::mute());
    EXPECT_TRUE(open(TPortDlg::NameMode, [&] {
        EXPECT_EQ(port->windowTitle(), "名称変更");
        EXPECT_FALSE(port->ListMenu->isVisibleTo(port.get()));
        EXPECT_EQ(port->PortName(5)->text(), "CH5");
        return QDialog::Accepted;
    }));
    EXPECT_EQ(port->FieldText(1), "abc");
    EXPECT_EQ(port->FieldText(2), QString(32, 'x'));
    EXPECT_EQ(port->FieldText(3), "");
    EXPECT_EQ(port->FieldText(4), "歩行");
    for (int n = 1; n <= ChannelCount; ++n) EXPECT_EQ(port->NameRead(n), n != 3) << n;
}

TEST_F(ChannelTable, NameModeAgainstASilentBoardCannotStartTwice)
{
    board.sim().addFault(Fault::silent(boardsim::kForever));
    // A second opening while the reads pump the event loop is refused.
    bool second = true;
    board.whenBoardLogs([](const boardsim::LogEntry& e) { return e.kind == boardsim::LogKind::Wake; },
                        [&](const boardsim::LogEntry&) {
                            ProtocolFixture::onUiThread([&] { second = port->ExecuteMode(TPortDlg::NameMode); });
                            board.clearBoardWatches();
                        });
    EXPECT_FALSE(open(TPortDlg::NameMode, [&] {
        EXPECT_EQ(port->FieldTexts(), QStringList(ChannelCount, QString()));
        return QDialog::Rejected;
    }));
    EXPECT_FALSE(second);
    EXPECT_EQ(board.sim().count(boardsim::LogKind::Wake), size_t(ChannelCount));
    for (int n = 1; n <= ChannelCount; ++n) EXPECT_FALSE(port->NameRead(n));
}

TEST_F(ChannelTable, PoseEditorsNamesWhileTheDialogIsOpenReadNothingAndReportNothing)
{
    // The status texts live in the hook itself, which the chart keeps.
    auto statuses = std::make_shared<QStringList>();
    chart.Hooks.showStatus = [statuses](const QString& text) { *statuses << text; };
    EXPECT_FALSE(open(TPortDlg::ConvertMode, [&] {
        // Refused: the names of no earlier reading count as failed.
        EXPECT_FALSE(prm->ChannelTable(pose::TChannelTableMode::Names).Shown);
        prm->PmNameClick();
        return QDialog::Rejected;
    }));
    EXPECT_EQ(board.sim().count(boardsim::LogKind::Request), 0u);
    EXPECT_EQ(*statuses, QStringList{});
}

// ---- rate mode ------------------------------------------------------------------

class RateMode : public ChannelTable {
protected:
    // Opens rate mode with the rates, lets edit change the fields, and
    // gives the rates chosen after OK.
    void run(const std::function<void()>& edit)
    {
        prm->SetRate(1, 1.5f);
        prm->SetRate(2, 2.0f);
        prm->SetRate(3, 0.12345f);
        prm->SetRate(4, -1.0f);
        prm->SetRate(5, 0.0004f);
        prm->SetRate(6, 0.0005f);
        prm->SetRate(7, 1234.5678f);
        EXPECT_TRUE(open(TPortDlg::RateMode, [&] {
            EXPECT_EQ(port->windowTitle(), "度数レートの変更");
            EXPECT_EQ(port->FieldTexts().mid(0, 8),
                      (QStringList{"1.5", "2", "0.123", "-1", "0", "0.001", "1234.568", "1"}));
            edit();
            return QDialog::Accepted;
        }));
    }
    void check()
    {
        run([&] {
            port->Cmb(2)->setEditText("0.5");
            port->Cmb(4)->setEditText("abc");
            port->Cmb(8)->setEditText("1,5");
            port->Cmb(9)->setEditText("-2.25");
        });
        // Untouched fields keep their exact rate; a text that is no number
        // keeps the old one.
        EXPECT_EQ(port->ChosenRate(1), 1.5f);
        EXPECT_EQ(port->ChosenRate(2), 0.5f);
        EXPECT_EQ(port->ChosenRate(3), 0.12345f);
        EXPECT_EQ(port->ChosenRate(4), -1.0f);
        EXPECT_EQ(port->ChosenRate(5), 0.0004f);
        EXPECT_EQ(port->ChosenRate(7), 1234.5678f);
        EXPECT_EQ(port->ChosenRate(8), 1.0f);
        EXPECT_EQ(port->ChosenRate(9), -2.25f);
    }
};

TEST_F(RateMode, ShowsThreeDecimalsAndKeepsUntouchedRates) { check(); }

TEST_F(RateMode, InAGermanLocale)
{
    GermanLocale german;
    if (!german.active()) GTEST_SKIP() << german.reason();
    check();
}

} // namespace
