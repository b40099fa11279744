#pragma once
// The main window with the forms of its own library and below (slot table,
// information box, data dialog, item property and display settings dialogs),
// created and connected in the program's order, in a temporary home; and
// mouse input on the real canvas widget. The editor and settings forms are
// not there: the main window reaches them only through its hooks, which
// stay unset (tests/program builds every form).

#include "DialogScript.h"
#include "TempDir.h"
#include "chart/DataDlg.h"
#include "chart/TableDlg.h"
#include "main/FormDlg.h"
#include "main/InfoDlg.h"
#include "main/ItemProperty.h"
#include "main/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

class MainFixture : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    void TearDown() override { destroyForms(); }

    void start(const QStringList& args = {})
    {
        destroyForms();
        createForms(args);
    }

    // Creates the forms; w is the main window afterwards.
    virtual void createForms(const QStringList& args)
    {
        w = own(std::make_unique<TVelmora3>(args));
        auto* table = own(std::make_unique<TTableDlg>());
        auto* info = own(std::make_unique<TInfoDlg>());
        auto* data = own(std::make_unique<TDataDlg>());
        auto* property = own(std::make_unique<TItemProperty>());
        auto* display = own(std::make_unique<TFormDlg>());
        w->Connect(*table);
        info->Connect(*w);
        w->Connect(*data);
        property->Connect(*w);
        display->Connect(*w);
    }
    // Destroys them in the reverse order of creation.
    virtual void destroyForms()
    {
        while (!owned.empty()) owned.pop_back();
        w = nullptr;
    }

    template <class T> T* find(const char* name) const
    {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    QWidget* canvas() const { return find<QWidget>("Image1"); }

    void clickTool(const char* name) { find<QToolButton>(name)->click(); }

    void mouse(QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const QPointF local(x, y);
        QMouseEvent e(type, local, canvas()->mapToGlobal(local), button, buttons, mods);
        QApplication::sendEvent(canvas(), &e);
    }
    void press(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonPress, x, y, b, b, mods);
    }
    void release(int x, int y, Qt::MouseButton b = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonRelease, x, y, b, Qt::NoButton);
    }
    void drag(int x, int y) { mouse(QEvent::MouseMove, x, y, Qt::NoButton, Qt::LeftButton); }
    void hover(int x, int y) { mouse(QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton); }
    void click(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        press(x, y, mods);
        release(x, y);
    }
    // What a widget gets: press, release, double-click, release.
    void doubleClick(int x, int y)
    {
        click(x, y);
        mouse(QEvent::MouseButtonDblClick, x, y, Qt::LeftButton, Qt::LeftButton);
        release(x, y);
    }

    // An item of the given type at (x, y), 50 x 30, appended directly.
    int addItem(int x, int y, TItemType type = itPose, int32_t colour = 0xFFFFFF)
    {
        const int i = w->Chart.AppendItems(1);
        TChartItem& it = w->Chart.Items[size_t(i)];
        it.Left = x;
        it.Top = y;
        it.Width = 50;
        it.Height = 30;
        it.Type = type;
        it.Color = colour;
        return i;
    }
    int addLink(int origin, int final, std::vector<QPoint> bends = {}, TLinkKind kind = lkMain)
    {
        const int i = w->Chart.AppendLinks(1);
        TChartLink& l = w->Chart.Links[size_t(i)];
        l.Origin = origin;
        l.Final = final;
        l.Points = std::move(bends);
        l.Kind = kind;
        return i;
    }

    // The settings file of the temporary home.
    QString iniPath() const { return QDir(home.configDir()).filePath("VLM3.ini"); }
    void writeIni(const QByteArray& text)
    {
        QDir().mkpath(home.configDir());
        QFile f(iniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray readIni() const
    {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TempHome home;
    TVelmora3* w = nullptr;

private:
    template <class T> T* own(std::unique_ptr<T> form)
    {
        T* raw = form.get();
        owned.push_back(std::move(form));
        return raw;
    }
    std::vector<std::unique_ptr<QWidget>> owned;
};
