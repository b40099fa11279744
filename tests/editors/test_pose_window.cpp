// The pose editor's window: the layout in the settings file at start and
// exit, the popup menu and its targets, panel colours, dragging with the
// hold switch, and the background picture.
#include "FileSizeLimit.h"
#include "PoseFixture.h"
#include "UnreadableFile.h"

#include "chart/SettingsFile.h"
#include "platform/Colors.h"
#include "platform/IniFile.h"

#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QImage>
#include <QScreen>
#include <QWindow>
#include <sys/stat.h>

namespace {

namespace mb = plat::mb;
using Window = PoseFixture;

plat::IniFile settings()
{
    plat::IniFile ini(SettingsFilePath());
    ini.load();
    return ini;
}
QString key(const char* name) { return settings().readString(SettingsSection(), QString::fromLatin1(name), "<none>"); }

TEST_F(Window, FirstRunWritesEveryKeyOfThePanelsAsShown)
{
    // The editor was created on a first run and never shown.
    dlg->VCHClick(26);  // the command panel hidden
    dlg->SetChannelName(2, QStringLiteral("左肩,前"));
    dlg.reset();
    const plat::IniFile ini = settings();
    EXPECT_EQ(ini.keys(SettingsSection()).size(), 30);
    EXPECT_EQ(key("Form"), "508,336,-2147483633");
    EXPECT_EQ(key("Bmp"), "");
    EXPECT_EQ(key("Background"), "0");
    EXPECT_EQ(key("CH1"), "1,0,0,-2147483633,0,1,CH1");
    EXPECT_EQ(key("CH2"), "1,0,24,-2147483633,0,1,\"左肩,前\"");
    EXPECT_EQ(key("CH24"), "1,254,264,-2147483633,0,1,CH24");
    EXPECT_EQ(key("SPEED"), "1,0,288,-2147483633");
    EXPECT_EQ(key("CMD"), "0,0,312,-2147483633");
    EXPECT_EQ(key("LINK"), "1,254,288,-2147483633");

    makeEditor();
    EXPECT_EQ(dlg->ChannelName(2), QStringLiteral("左肩,前"));
    EXPECT_FALSE(plat::visible(dlg->Panel(26)));
}

// A settings file that could not be read when the editor was made (here
// one whose read fails): its layout is not written when the editor goes,
// though a good copy has taken the file's place meanwhile.
TEST_F(Window, ASettingsFileUnreadAtCreationGetsNoLayout)
{
    dlg.reset();
    QFile::remove(SettingsFilePath());  // made by the first editor
    makeUnreadable(Unreadable::ReadError, SettingsFilePath(), QByteArray());
    makeEditor();
    const QByteArray good = "[VLM3]\r\nGrid=1\r\nCH1=1,0,0,-2147483633,0,1,Right arm\r\n\r\n";
    ASSERT_TRUE(QFile::remove(SettingsFilePath()));
    home.writeFile("config/velmora3/VLM3.ini", good);
    dlg->VCHClick(26);
    dlg.reset();
    EXPECT_EQ(home.readFile("config/velmora3/VLM3.ini"), good);
}

TEST_F(Window, StoredLayoutIsTheEditorsAtCreation)
{
    dlg.reset();
    home.writeFile("config/velmora3/VLM3.ini",
                   "[VLM3]\r\nCommPort=2\r\nForm=600,380,255\r\nBackground=0\r\n"
                   "CH5=1,300,100,65535,4,0.5,\"Hand R\"\r\nCH6=0,1,2,3,1,-1,Six\r\n"
                   "LINK=1,10,20,16711680\r\n");
    makeEditor();
    EXPECT_EQ(dlg->size(), QSize(600, 380));
    EXPECT_EQ(dlg->PanelColor(0), 255);
    EXPECT_EQ(dlg->Panel(5)->pos(), QPoint(300, 100));
    EXPECT_EQ(dlg->ChannelColor(5), 65535);
    EXPECT_EQ(dlg->ChannelFontColor(5), plat::clBlack);
    EXPECT_EQ(plat::fontColor(radio(5 + 72)), plat::clBlack);
    EXPECT_EQ(dlg->ChannelName(5), "Hand R");
    EXPECT_EQ(dlg->Rate(5), 0.5f);
    EXPECT_EQ(dlg->Rate(6), -1.0f);
    EXPECT_FALSE(plat::visible(dlg->Panel(6)));
    EXPECT_EQ(dlg->Panel(27)->pos(), QPoint(10, 20));
    EXPECT_EQ(plat::fontColor(dlg->Label(27)), plat::clWhite);
    // The kind is kept, but the panel shows kind 0 until a pose is opened.
    EXPECT_EQ(dlg->Kind(5), 4);
    EXPECT_FALSE(plat::visible(edit(5)));

    dlg.reset();
    EXPECT_EQ(key("CommPort"), "2");
    EXPECT_EQ(key("CH5"), "1,300,100,65535,4,0.5,\"Hand R\"");
    EXPECT_EQ(key("CH6"), "0,1,2,3,1,-1,Six");
}

// The channel look that the other dialogs read is what the editor shows,
// from the settings file on and after a rename, the colour menu and a rate;
// the other panels' colours stay out of it.
TEST_F(Window, ChannelLookIsWhatTheEditorShows)
{
    dlg.reset();
    home.writeFile("config/velmora3/VLM3.ini",
                   "[VLM3]\r\nCH5=1,300,100,65535,4,0.5,\"Hand R\"\r\nCH6=0,1,2,3,1,-1,Six\r\n");
    makeEditor();
    auto colour = [this](int target, const char* entry) {
        for (QAction* a : dlg->ColorEntries)
            if (a->objectName() == entry) {
                dlg->PrmMenuPopup(target);
                dlg->PrmMenuChosen(a);
            }
    };
    dlg->SetChannelName(7, QStringLiteral("a\tb"));
    colour(8, "N14");   // red
    colour(25, "N11");  // the speed panel black
    colour(0, "N22");   // the window
    ASSERT_TRUE(dlg->SetRate(9, 0.25f));

    const TChannelLook& look = dlg->Look();
    for (int n = 1; n <= 24; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(look.Name(n), dlg->Label(n)->text());
        EXPECT_EQ(look.Color(n), plat::controlColor(dlg->Panel(n)));
        EXPECT_EQ(look.FontColor(n), plat::fontColor(dlg->Label(n)));
    }
    EXPECT_EQ(look.Font(), dlg->Label(1)->font());
    struct Expected {
        int channel;
        const char* name;
        int32_t color, font;
        float rate;
    };
    const Expected expected[] = {{5, "Hand R", 65535, plat::clBlack, 0.5f}, {6, "Six", 3, plat::clWhite, -1.0f},
                                 {7, "a b", plat::clBtnFace, plat::ContrastTextColor(plat::clBtnFace), 1.0f},
                                 {8, "CH8", 255, plat::clWhite, 1.0f}, {9, "CH9", plat::clBtnFace,
                                 plat::ContrastTextColor(plat::clBtnFace), 0.25f}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.channel);
        EXPECT_EQ(look.Name(e.channel), QString::fromUtf8(e.name));
        EXPECT_EQ(look.Color(e.channel), e.color);
        EXPECT_EQ(look.FontColor(e.channel), e.font);
        EXPECT_EQ(look.Rate(e.channel), e.rate);
    }
    for (int outside : {0, 25, 27}) {
        EXPECT_EQ(look.Name(outside), QString());
        EXPECT_EQ(look.Color(outside), plat::clBtnFace);
    }
}

TEST_F(Window, UnwritableSettingsFileKeepsTheBuiltInLayoutAndWritesNothing)
{
    dlg.reset();
    ASSERT_TRUE(QFile::remove(home.configDir() + "/VLM3.ini"));
    ASSERT_TRUE(QDir().mkpath(home.configDir() + "/VLM3.ini"));  // a folder where the file belongs
    makeEditor();
    EXPECT_EQ(dlg->Panel(13)->pos(), QPoint(254, 0));
    EXPECT_EQ(dlg->ChannelName(13), "CH13");
    dlg.reset();
    EXPECT_TRUE(QFileInfo(home.configDir() + "/VLM3.ini").isDir());
}

TEST_F(Window, LayoutTheDiskCannotTakeIsReportedAndTheOldFileStays)
{
    // The disk has room for the file as it was, not for the layout: the
    // write at the end fails after the file was found writable.
    dlg.reset();
    const QByteArray old = "[VLM3]\r\nGrid=1\r\n\r\n";
    home.writeFile("config/velmora3/VLM3.ini", old);
    makeEditor();
    const QString path = SettingsFilePath();
    {
        FileSizeLimit nearlyFull(rlim_t(old.size()) + 16);
        ASSERT_TRUE(nearlyFull.ok());
        script.expect(plat::DialogKind::Message, [&](const plat::DialogRequest& r) {
            const QString start = NotSavedText(path, path + ": ");
            EXPECT_EQ(r.title, "エラー");
            EXPECT_TRUE(r.text.startsWith(start)) << r.text.toStdString();
            EXPECT_GT(r.text.size(), start.size()) << "no reason given";
            plat::DialogAnswer a;
            a.result = mb::IdOk;
            return a;
        });
        dlg.reset();
    }
    EXPECT_TRUE(script.done());
    EXPECT_EQ(home.readFile("config/velmora3/VLM3.ini"), old);
    EXPECT_EQ(QDir(home.configDir()).entryList(QDir::Files | QDir::Hidden), QStringList{"VLM3.ini"});
}

TEST_F(Window, NamesNeverCarryControlCharacters)
{
    dlg->SetChannelName(1, QStringLiteral("a\tb\r\n[VLM3]\x7f"));
    EXPECT_EQ(dlg->ChannelName(1), QStringLiteral("a b  [VLM3] "));
    EXPECT_EQ(dlg->Label(1)->textFormat(), Qt::PlainText);
    dlg->SetChannelName(3, QStringLiteral("<b>A&B</b>"));
    dlg->PrmMenuPopup(3);
    EXPECT_EQ(dlg->VCH(3)->text(), QStringLiteral("<b>A&&B</b>"));
    dlg.reset();
    const plat::IniFile ini = settings();
    EXPECT_EQ(ini.keys(SettingsSection()).size(), 30);
    EXPECT_EQ(key("CH1"), "1,0,0,-2147483633,0,1,\"a b  [VLM3] \"");
}

// ---------------------------------------------------------------- popup

struct TargetCase {
    const char* name;
    int target;
    bool serial;
    std::vector<const char*> shown;
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class PopupTargets : public PoseFixture, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(PopupTargets, ShowTheEntriesOfTheTarget)
{
    const TargetCase& c = GetParam();
    if (c.serial) dlg->SetServoRanges(QByteArray::fromHex("ffffff"));
    dlg->PrmMenuPopup(c.target);
    EXPECT_EQ(dlg->PrmMenu->property("Tag").toInt(), c.target);
    QStringList shown;
    for (QAction* a : dlg->PrmMenu->actions())
        if (a->isVisible()) shown << (a->menu() ? a->menu()->objectName() : a->objectName());
    QStringList expected;
    for (const char* s : c.shown) expected << QString::fromLatin1(s);
    EXPECT_EQ(shown, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, PopupTargets,
    ::testing::Values(
        TargetCase{"Background", 0, false,
                   {"VisibleMenu", "ColorMenu", "RateBtn", "N26", "N27", "N1", "PmImage", "Background", "N3",
                    "HoldSwitch"}},
        TargetCase{"PwmChannel", 1, false,
                   {"MenuType1", "N2", "MenuType2", "N4", "MenuType3", "MenuType4", "MenuType5", "MenuType6", "N6",
                    "MenuType7", "MenuType8", "N7", "VisibleMenu", "ColorMenu", "PmName", "RateBtn", "N26", "N27",
                    "N1", "HoldSwitch"}},
        TargetCase{"SerialChannel", 24, true,
                   {"MenuType1", "N2", "MenuType2", "N4", "MenuType3", "MenuType9", "MenuType10", "N6", "MenuType7",
                    "MenuType8", "N7", "VisibleMenu", "ColorMenu", "PmName", "RateBtn", "N26", "N27", "N1",
                    "HoldSwitch"}},
        TargetCase{"SpeedPanel", 25, false,
                   {"VisibleMenu", "ColorMenu", "RateBtn", "N26", "N27", "N1", "HoldSwitch"}},
        TargetCase{"LinkPanel", 27, false,
                   {"VisibleMenu", "ColorMenu", "RateBtn", "N26", "N27", "N1", "HoldSwitch"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Window, RightClickTargetsThePanelUnderTheMouse)
{
    popupOn(radio(9), [](QMenu*) { return nullptr; });
    EXPECT_EQ(dlg->PrmMenu->property("Tag").toInt(), 9);
    popupOn(dlg->Label(25), [](QMenu*) { return nullptr; });
    EXPECT_EQ(dlg->PrmMenu->property("Tag").toInt(), 25);
    dlg->resize(700, 500);
    script.expectMenu([](QMenu*) { return nullptr; });
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(690, 490), dlg->mapToGlobal(QPoint(690, 490)));
    QApplication::sendEvent(dlg.get(), &e);
    EXPECT_EQ(dlg->PrmMenu->property("Tag").toInt(), 0);
    EXPECT_TRUE(script.done());
}

TEST_F(Window, ViewEntriesShowAndHidePanels)
{
    dlg->PrmMenuPopup(0);
    EXPECT_TRUE(dlg->VCH(3)->isChecked());
    EXPECT_EQ(dlg->VCH(25)->text(), "SPEED");
    EXPECT_EQ(dlg->VCH(26)->text(), "COMMAND");
    EXPECT_EQ(dlg->VCH(27)->text(), "LINK");
    popupEntry(dlg->Panel(3), dlg->VCH(3));
    EXPECT_FALSE(plat::visible(dlg->Panel(3)));
    EXPECT_FALSE(dlg->VCH(3)->isChecked());
    // A menu that toggled the check mark itself changes nothing more.
    popupOn(dlg.get(), [this](QMenu*) {
        dlg->VCH(3)->setChecked(true);
        return dlg->VCH(3);
    });
    EXPECT_TRUE(plat::visible(dlg->Panel(3)));
    EXPECT_TRUE(dlg->VCH(3)->isChecked());
}

// ---------------------------------------------------------------- colours

struct ColourCase {
    const char* entry;
    int target;
    int32_t colour;
    int32_t text;
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.entry << " on " << c.target; }

class ColourMenu : public PoseFixture, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ColourMenu, ColoursThePanelWithAReadableLabel)
{
    const ColourCase& c = GetParam();
    QAction* entry = dlg->ColorMenu->findChild<QAction*>(QString::fromLatin1(c.entry));
    if (!entry)
        for (QAction* a : dlg->ColorEntries)
            if (a->objectName() == c.entry) entry = a;
    ASSERT_NE(entry, nullptr);
    dlg->PrmMenuPopup(c.target);
    dlg->PrmMenuChosen(entry);
    EXPECT_EQ(dlg->PanelColor(c.target), c.colour);
    if (c.target >= 1) {
        EXPECT_EQ(plat::fontColor(dlg->Label(c.target)), c.text);
    }
    for (int row = 0; c.target >= 1 && c.target <= 24 && row < 6; ++row) {
        EXPECT_EQ(plat::fontColor(radio(c.target + 24 * row)), c.text);
    }
    if (c.target >= 1 && c.target <= 24) {
        EXPECT_EQ(plat::fontColor(slb(c.target)), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, ColourMenu,
                         ::testing::Values(ColourCase{"N14", 3, 255, plat::clWhite},
                                           ColourCase{"N21", 3, 65535, plat::clBlack},
                                           ColourCase{"N11", 24, 0, plat::clWhite},
                                           ColourCase{"N8", 25, 16777215, plat::clBlack},
                                           ColourCase{"N16", 27, 8388608, plat::clWhite},
                                           ColourCase{"N22", 0, 16776960, 0},
                                           ColourCase{"N25", 5, -2147483633, plat::clBlack}),
                         [](const auto& info) { return std::string(info.param.entry) + "_" + std::to_string(info.param.target); });

TEST_F(Window, OtherColourAsksTheColourDialog)
{
    QAction* other = dlg->ColorEntries.back();
    EXPECT_EQ(other->objectName(), "N24");
    EXPECT_EQ(other->property("Tag").toInt(), -1);
    script.expectColor(QColor(10, 20, 30));
    dlg->PrmMenuPopup(4);
    dlg->PrmMenuChosen(other);
    EXPECT_EQ(dlg->ChannelColor(4), 10 + 256 * 20 + 65536 * 30);
    EXPECT_EQ(QColorDialog::customColor(0), QColor(212, 208, 200));
    EXPECT_EQ(QColorDialog::customColor(15), QColor(Qt::white));

    script.expectColor(QColor());  // cancelled
    dlg->PrmMenuChosen(other);
    EXPECT_EQ(dlg->ChannelColor(4), plat::clBtnFace);
    EXPECT_TRUE(script.done());
}

// ---------------------------------------------------------------- drag

TEST_F(Window, PanelsMoveOnlyWhenNotHeldAndStopAtZero)
{
    QFrame* panel = dlg->Panel(5);
    QLabel* label = dlg->Label(5);
    ASSERT_EQ(panel->pos(), QPoint(0, 96));
    auto dragLabel = [&](QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier,
                         Qt::MouseButtons buttons = Qt::LeftButton) {
        mouse(label, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        mouse(label, QEvent::MouseMove, to, Qt::NoButton, buttons, mods);
        mouse(label, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    };
    EXPECT_TRUE(dlg->PanelsHeld());
    dragLabel({5, 5}, {45, 25});
    EXPECT_EQ(panel->pos(), QPoint(0, 96));

    popupEntry(label, dlg->HoldSwitch);
    EXPECT_FALSE(dlg->PanelsHeld());
    EXPECT_FALSE(dlg->HoldSwitch->isChecked());
    dragLabel({5, 5}, {45, 25});  // the label's offset in the panel counts on both ends
    EXPECT_EQ(panel->pos(), QPoint(40, 116));
    dragLabel({5, 5}, {-100, -300});
    EXPECT_EQ(panel->pos(), QPoint(0, 0));
    dragLabel({5, 5}, {400, 5});  // beyond the right edge is allowed
    EXPECT_EQ(panel->pos(), QPoint(395, 0));
    dragLabel({5, 5}, {45, 45}, Qt::ShiftModifier);
    dragLabel({5, 5}, {45, 45}, Qt::NoModifier, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(panel->pos(), QPoint(395, 0));
    // A press on the panel itself, and the panel comes to the front.
    mouse(panel, QEvent::MouseButtonPress, {200, 10}, Qt::LeftButton, Qt::LeftButton);
    mouse(panel, QEvent::MouseMove, {210, 12}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(panel->pos(), QPoint(405, 2));
    EXPECT_EQ(dlg->children().indexOf(panel) > dlg->children().indexOf(dlg->Panel(27)), true);

    dlg.reset();
    EXPECT_EQ(key("CH5"), "1,405,2,-2147483633,0,1,CH5");
    makeEditor();
    EXPECT_TRUE(dlg->PanelsHeld());  // not stored
}

// ---------------------------------------------------------------- place

TEST_F(Window, ReopensWhereItWasHidden)
{
    auto settled = [this](QPoint client) {
        return board.pumpUntil([&] { return dlg->isVisible() && dlg->geometry().topLeft() == client; });
    };
    auto at = [](QPoint p) { return QStringLiteral("%1,%2").arg(p.x()).arg(p.y()).toStdString(); };
    const int i = openPose();
    const QRect first = dlg->geometry();
    const QRect firstFrame = dlg->frameGeometry();
    ASSERT_NE(firstFrame, first) << "the window has a frame";

    // Hidden (the main window was activated) and opened again: the same
    // place, frame and client area alike.
    dlg->hide();
    dlg->ShowPose(i);
    EXPECT_TRUE(settled(first.topLeft())) << "reopened at " << at(dlg->geometry().topLeft()) << ", first at "
                                          << at(first.topLeft());
    EXPECT_EQ(at(dlg->frameGeometry().topLeft()), at(firstFrame.topLeft()));

    // The window system moves it (the user drags its title bar); hidden and
    // reopened, it comes back where the user put it, and stays there.
    const QPoint moved(40, 30);
    ASSERT_NE(moved, firstFrame.topLeft());
    dlg->windowHandle()->setFramePosition(moved);
    const QPoint movedClient = moved + (first.topLeft() - firstFrame.topLeft());
    ASSERT_TRUE(settled(movedClient));
    for (int reopening = 1; reopening <= 2; ++reopening) {
        dlg->hide();
        dlg->ShowPose(i);
        EXPECT_TRUE(settled(movedClient)) << "reopening " << reopening << " at " << at(dlg->geometry().topLeft());
        EXPECT_EQ(at(dlg->frameGeometry().topLeft()), at(moved));
    }
    // Only the client size is stored, as before.
    EXPECT_EQ(dlg->CurrentLayout().ClientWidth, first.width());
    EXPECT_EQ(dlg->CurrentLayout().ClientHeight, first.height());
}

// ---------------------------------------------------------------- picture

class Picture : public PoseFixture {
protected:
    QString picture(const char* name, const char* format, QSize size = QSize(320, 200))
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(QColor(30, 120, 200));
        const QString path = home.file(QString::fromLatin1(name));
        EXPECT_TRUE(img.save(path, format));
        return path;
    }
    // "背景画の設定" on the window's background, the file dialog answered with
    // path; a picture that fails to load is answered by OK to the message,
    // and so is the warning of a place that cannot be kept (warning: its
    // text).
    void choose(const QString& path, bool fails = false, const QString& warning = QString())
    {
        script.expectMenu([this](QMenu*) { return dlg->PmImage; });
        script.expectOpenFile(path);
        if (fails) script.expectMessage(QStringLiteral("エラー"), QStringLiteral("指定の背景画像がありません"), mb::IdOk);
        if (!warning.isEmpty()) script.expectMessage(QStringLiteral("警告"), warning, mb::IdOk);
        contextMenu(dlg.get());
    }
};

TEST_F(Picture, JpegAndBitmapAreShownAndSizeTheWindow)
{
    const QString jpeg = picture("robot.jpg", "JPEG", QSize(320, 200));
    choose(jpeg);
    EXPECT_TRUE(dlg->BackgroundShown());
    EXPECT_TRUE(dlg->Background->isChecked());
    EXPECT_EQ(dlg->BmpPath, jpeg);
    EXPECT_EQ(dlg->BackgroundPicture.size(), QSize(320, 200));
    EXPECT_EQ(dlg->size(), QSize(320, 200));
    const plat::DialogRequest& open = script.seen().back();
    EXPECT_EQ(open.kind, plat::DialogKind::OpenFile);
    EXPECT_EQ(open.filter, "*.jpg (*.jpg);;*.jpeg (*.jpeg);;*.bmp (*.bmp);;*.* (*)");

    const QString bmp = picture("ROBOT.BMP", "BMP", QSize(200, 150));
    choose(bmp);
    EXPECT_TRUE(dlg->BackgroundShown());
    EXPECT_EQ(dlg->size(), QSize(200, 150));

    popupEntry(dlg.get(), dlg->Background);
    EXPECT_FALSE(dlg->BackgroundShown());
    dlg.reset();
    EXPECT_EQ(key("Bmp"), bmp);
    EXPECT_EQ(key("Background"), "0");
    EXPECT_EQ(key("Form"), "200,150,-2147483633");
    EXPECT_TRUE(script.done());
}

// The settings file keeps the picture's place in CP932. A place with a
// character that CP932 has not ("é", "图") is shown now, with a warning that
// names the character and the place and says that the next start will not
// show it; the place is stored as before, the character as "?". A place
// that CP932 holds ("写真") is not warned about, nor is a picture that does
// not load (its own error is enough).
TEST_F(Picture, APlaceTheSettingsFileCannotKeepIsSaid)
{
    struct Case {
        const char* folder;
        const char* lost;  // the character warned about; "" none
        const char* format;
    } cases[] = {{"图片", "图", "JPEG"}, {"写真", "", "JPEG"}, {"café", "", "PNG"}, {"café", "é", "JPEG"}};
    QString path;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const QString folder = home.file(QString::fromUtf8(c.folder));
        ASSERT_TRUE(QDir().mkpath(folder));
        path = folder + "/robot.jpg";
        QImage img(QSize(120, 80), QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        ASSERT_TRUE(img.save(path, c.format));
        const QString lost = QString::fromUtf8(c.lost);
        const bool loads = QByteArray(c.format) == "JPEG";
        choose(path, !loads, lost.isEmpty() ? QString() : pose::PicturePlaceNotKeptText(path, lost));
        EXPECT_TRUE(script.done());
        EXPECT_EQ(dlg->BackgroundShown(), loads);
        EXPECT_EQ(dlg->BmpPath, path);
    }
    const QString text = pose::PicturePlaceNotKeptText(path, QStringLiteral("é"));
    EXPECT_TRUE(text.contains(path));
    EXPECT_TRUE(text.contains(QStringLiteral("「é」")));
    dlg.reset();
    EXPECT_EQ(key("Bmp"), QString(path).replace(QStringLiteral("é"), QStringLiteral("?")));
    EXPECT_EQ(key("Background"), "1");
}

TEST_F(Picture, PngIsReadAsJpegAndRefused)
{
    const QString jpeg = picture("first.jpg", "JPEG", QSize(300, 100));
    choose(jpeg);
    const QString png = picture("robot.png", "PNG");
    choose(png, true);
    EXPECT_FALSE(dlg->BackgroundShown());
    EXPECT_FALSE(dlg->Background->isChecked());
    EXPECT_EQ(dlg->BmpPath, png);  // kept, though it failed
    EXPECT_EQ(dlg->BackgroundPicture.size(), QSize(300, 100));  // the picture held before
    EXPECT_EQ(dlg->size(), QSize(300, 100));
    EXPECT_TRUE(script.done());
}

TEST_F(Picture, FailedFirstLoadKeepsTheWindowSize)
{
    const QSize before = dlg->size();
    const QString fake = home.file("fake.jpg");
    home.writeFile("fake.jpg", "not a picture");
    script.expectMessage(QStringLiteral("エラー"), QStringLiteral("指定の背景画像がありません"), mb::IdOk);
    EXPECT_FALSE(dlg->LoadBackground(fake));
    EXPECT_EQ(dlg->size(), before);

    const QString fifo = home.file("pipe.jpg");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    script.expectMessage(QStringLiteral("エラー"), QStringLiteral("指定の背景画像がありません"), mb::IdOk);
    EXPECT_FALSE(dlg->LoadBackground(fifo));  // returns at once
    EXPECT_EQ(dlg->size(), before);

    EXPECT_FALSE(dlg->LoadBackground(home.file("gone.jpg")));  // silently
    EXPECT_FALSE(dlg->LoadBackground(QString()));
    EXPECT_TRUE(script.done());
}

TEST_F(Picture, FileLargerThanAPhotographIsRefusedUnread)
{
    // A real bitmap with a sparse tail: read whole, each would load. The
    // file named in the settings file is refused at start-up with the
    // message of a picture that cannot be read, before it is read.
    struct Case {
        const char* name;
        qint64 size;
        bool loads;
    } cases[] = {
        {"AtTheLimit", pose::MaxPictureBytes, true},
        {"OneByteMore", pose::MaxPictureBytes + 1, false},
        {"OneAndAHalfGigabytes", qint64(1536) << 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString bmp = picture("big.bmp", "BMP", QSize(64, 48));
        {
            QFile f(bmp);
            ASSERT_TRUE(f.resize(c.size));
        }
        dlg.reset();
        home.writeFile("config/velmora3/VLM3.ini", ("[VLM3]\r\nBmp=" + bmp + "\r\nBackground=1\r\n").toUtf8());
        if (!c.loads)
            script.expectMessage(QStringLiteral("エラー"), QStringLiteral("指定の背景画像がありません"), mb::IdOk);
        makeEditor();
        EXPECT_TRUE(script.done());
        EXPECT_EQ(dlg->BackgroundPicture.size(), c.loads ? QSize(64, 48) : QSize(0, 0));
        EXPECT_EQ(dlg->BmpPath, bmp);  // kept, though refused
    }
}

TEST_F(Picture, CancelledChoiceChangesNothing)
{
    choose(QString());
    EXPECT_TRUE(dlg->BmpPath.isEmpty());
    EXPECT_FALSE(dlg->BackgroundShown());
}

TEST_F(Picture, StoredPictureIsLoadedAtStartButTheStoredSizeWins)
{
    const QString jpeg = picture("start.jpg", "JPEG", QSize(400, 300));
    dlg.reset();
    home.writeFile("config/velmora3/VLM3.ini",
                   ("[VLM3]\r\nBmp=" + jpeg + "\r\nBackground=1\r\nForm=500,320,-2147483633\r\n").toUtf8());
    makeEditor();
    EXPECT_TRUE(dlg->BackgroundShown());
    EXPECT_EQ(dlg->BackgroundPicture.size(), QSize(400, 300));
    EXPECT_EQ(dlg->size(), QSize(500, 320));

    // A picture larger than the screen gives a window that fits on it.
    const QString huge = picture("huge.bmp", "BMP", QSize(1600, 1200));
    choose(huge);
    const QSize screen = dlg->screen()->availableGeometry().size();
    EXPECT_LE(dlg->width(), screen.width());
    EXPECT_LE(dlg->height(), screen.height());
}

} // namespace
