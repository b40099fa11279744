#pragma once
// The main window with the forms of its own library and below (slot table,
// information box, data dialog, item property and display settings dialogs),
// created and connected in the program's order, in a temporary home; and
// mouse input on the real canvas widget. The editor and settings forms are
// not there: the main window reaches them only through its hooks, which
// stay unset (tests/program builds every form).

#include "CanvasInput.h"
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
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

class MainFixture : public ::testing::Test, protected CanvasInput {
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
    QWidget* canvas() override { return find<QWidget>("Image1"); }
    TChartDocument& chart() override { return w->Chart; }

    void clickTool(const char* name) { find<QToolButton>(name)->click(); }

    // Shown at the start-up size, every control of the tool bars is visible
    // within the window, none in a bar's overflow menu.
    void expectEveryBarControlShown()
    {
        w->show();
        QCoreApplication::processEvents();
        ASSERT_EQ(w->size(), QSize(650, 580));
        for (QToolBar* bar : {w->ToolBar1, w->ToolsMenu, w->CommMenu, w->PartsMenu, w->CommandMenu}) {
            SCOPED_TRACE(bar->objectName().toStdString());
            // Buttons that do not fit go into the bar's overflow menu "»".
            if (auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
                EXPECT_FALSE(more->isVisible());
            }
            const QRect inWindow(QPoint(0, 0), w->size());
            for (QWidget* control : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (control->objectName().isEmpty() || control->objectName().startsWith(QLatin1String("qt_")))
                    continue;
                SCOPED_TRACE(control->objectName().toStdString());
                EXPECT_TRUE(control->isVisible());
                const QRect r(control->mapTo(w, QPoint(0, 0)), control->size());
                EXPECT_TRUE(inWindow.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
            }
        }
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
