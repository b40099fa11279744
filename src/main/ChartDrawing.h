#pragma once
// Rendering of the chart document and the editor's transient marks (rubber
// band, wire in progress) into a canvas image. QPainter on a QImage, no
// antialiasing, and GDI's rules: rectangles exclude their right and bottom
// edge, lines their end pixel.
//
// Coordinates are 32-bit values from files and edits; everything derived from
// them (centres, corners, midpoints) is computed in 64 bits and clipped to a
// margin around the image before it reaches QPainter, so extreme positions
// neither overflow nor make the painter work on huge shapes.

#include "chart/ChartDocument.h"
#include "platform/Colors.h"

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QPoint>
#include <cstdint>
#include <vector>

class QPainter;

// What the canvas editor draws besides the document.
struct TEditorMarks {
    bool BandActive = false;
    QPoint PressPoint;
    QPoint DragPoint;
    bool Wiring = false;
    std::vector<QPoint> WirePoints;
};

// A 64-bit point: the centre of an item near the 32-bit limit does not fit
// in an int.
struct TPoint64 {
    int64_t x = 0;
    int64_t y = 0;
    friend bool operator==(const TPoint64&, const TPoint64&) = default;
};

// The centre of an item: (Left + Width div 2, Top + Height div 2).
TPoint64 ItemCentre(const TChartItem& item);

// The colour a stored Windows colour value stands for (system colours through
// the platform's table).
QColor ColorOf(int32_t value);

// White (0xFFFFFF) or black (0x000000) text for a fill colour value: the
// platform's rule, shared with every form.
using plat::ContrastTextColor;

// Direction of a segment in radians, [0, 2 pi) with y downward; -1 for a
// segment whose ends coincide.
float SegmentAngle(TPoint64 s, TPoint64 e);

// The three points of the arrowhead on the segment from s to e, in drawing
// order P1, P2, tip.
struct TArrowHead {
    TPoint64 p1, p2, tip;
};
TArrowHead ArrowHeadPoints(TPoint64 s, TPoint64 e);

class TChartPainter {
public:
    TChartPainter(const TChartDocument& doc, const TEditorMarks& marks, const QPalette& palette);

    // A fresh image of the given size filled with the window colour and the
    // whole chart drawn on it.
    QImage Render(int width, int height);

    // The drawing order: links, items, start flag, rubber band, wire.
    void DrawChart(QImage& bitmap);

    void DrawLinks(QPainter& p);
    void DrawArrowHead(QPainter& p, int32_t originItem, const TChartLink& link, TPoint64 s, TPoint64 e);
    void DrawItems(QPainter& p);
    void DrawItem(QPainter& p, int index);
    void DrawStartFlag(QPainter& p);
    void DrawRubberBand(QPainter& p);
    void DrawWire(QPainter& p);

private:
    bool itemExists(int32_t index) const;
    // Line from a to b without its end pixel, clipped to the image margin.
    void line(QPainter& p, TPoint64 a, TPoint64 b);
    // GDI Rectangle(l, t, r, b): outline and fill of [l, r) x [t, b).
    void rect(QPainter& p, int64_t l, int64_t t, int64_t r, int64_t b, bool rounded);
    void setPen(QPainter& p, const QColor& colour, bool dotted);

    const TChartDocument& doc_;
    const TEditorMarks& marks_;
    QColor window_, highlight_, highlightText_;
    int width_ = 0, height_ = 0;
};
