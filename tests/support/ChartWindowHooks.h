#pragma once
// A stand-in for the main window's side of the chart document's hooks: the
// canvas and client sizes (the client can be limited, as a window on a small
// screen is), the canvas caption, the tool mode, the press and mouse points
// and a count of redraws (the document's change notices).

#include "chart/ChartDocument.h"

#include <algorithm>

struct ChartWindowHooks {
    QSize canvas{DefaultCanvasWidth, DefaultCanvasHeight};
    QSize client{650, 580};
    QSize maxClient{100000, 100000};
    QString caption;
    int toolMode = 0;
    QPoint press{0, 0};
    QPoint mouse{0, 0};
    int redraws = 0;

    void attach(TChartDocument& doc)
    {
        ChartHooks& h = doc.Hooks;
        h.canvasSize = [this] { return canvas; };
        h.setCanvasSize = [this](QSize s) { canvas = s; };
        h.clientSize = [this] { return client; };
        h.setClientSize = [this](QSize s) {
            client = QSize(std::min(s.width(), maxClient.width()),
                           std::min(s.height(), maxClient.height()));
        };
        h.changed = [this] { ++redraws; };
        h.setCanvasCaption = [this](const QString& c) { caption = c; };
        h.setToolMode = [this](int m) { toolMode = m; };
        h.pressPoint = [this] { return press; };
        h.mousePoint = [this] { return mouse; };
    }
};
