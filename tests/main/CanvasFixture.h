#pragma once
// A bare chart document with its canvas editor on a real canvas widget:
// no main window and no other form. Mouse input goes to the widget; what the
// editor asks of its view (the pressed tool button, the position text, the
// dialogs of a double-click) is recorded.

#include "CanvasInput.h"
#include "DialogScript.h"
#include "main/CanvasEditor.h"

#include <gtest/gtest.h>

class CanvasFixture : public ::testing::Test, protected CanvasInput {
public:
    CanvasFixture()
    {
        Image1.setCanvasSize(DefaultCanvasWidth, DefaultCanvasHeight);
        ConnectCanvas(Canvas, Image1);
        TCanvasEditorHooks& h = Canvas.Hooks;
        h.showTool = [this](TToolMode mode) { shownTool = mode; };
        h.showPosition = [this](const QString& text) { position = text; };
        h.openChartData = [this] { ++chartDataOpened; };
        h.openItemEditor = [this](int32_t index) { openedEditors.push_back(index); };
    }

    // The canvas picture, drawn for the chart and the editor's marks.
    const QImage& picture() const { return Image1.picture(); }
    QPalette palette() const { return Image1.palette(); }

    TChartDocument Chart;
    TCanvasEditor Canvas{Chart};
    TCanvasWidget Image1;
    // The tool whose button the editor showed pressed last.
    TToolMode shownTool = TToolMode::tmSelect;
    QString position;
    int chartDataOpened = 0;
    std::vector<int32_t> openedEditors;

protected:
    QWidget* canvas() override { return &Image1; }
    TChartDocument& chart() override { return Chart; }
};
