#pragma once
// The whole program's forms in a temporary home, and mouse input on the
// real canvas widget.

#include "CanvasInput.h"
#include "DialogScript.h"
#include "TempDir.h"
#include "main/MainWindow.h"
#include "main/ProgramForms.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

class MainFixture : public ::testing::Test, protected CanvasInput {
protected:
    void SetUp() override { start(); }

    void start(const QStringList& args = {})
    {
        forms.reset();
        forms = std::make_unique<TProgramForms>(args);
        w = forms->mainWindow();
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
    std::unique_ptr<TProgramForms> forms;
    TVelmora3* w = nullptr;
};
