#pragma once
// Rendering of the chart document and the editor's transient marks (rubber
// band, wire in progress) into a canvas image. QPainter on a QImage, no
// antialiasing, and GDI's rules: rectangles exclude their right and bottom
// edge, lines their end pixel.
//
// An image may show any part of the canvas: its pixel (0, 0) is the canvas
// point origin. Only what falls on the image (and a margin around it) is
// drawn, so the cost follows the image, not the canvas.
//
// Coordinates are 32-bit values from files and edits; everything derived from
// them (centres, corners, midpoints) is computed in 64 bits and clipped to a
// margin around the image before it reaches QPainter, so extreme positions
// neither overflow nor make the painter work on huge shapes.
//
// An image of part of the canvas shows exactly what a picture of the whole
// canvas shows there. The lines (links, wire, rubber band, flag pole) are
// stepped here, pixel by pixel, with QPainter's own fixed-point rule for a
// 1-pixel pen with flat ends, so a line gives the same pixels, dots included,
// wherever it starts or ends and however an image cuts it; boxes, arrowheads,
// the flag and the names go to QPainter on a scratch image with a frame
// around the image, wide enough that QPainter never cuts them.

#include "chart/ChartDocument.h"
#include "platform/Colors.h"

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QPoint>
#include <cstdint>
#include <functional>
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
    // What a kept shape picture is drawn from: its kind (0 rounded box, 1
    // triangle), its geometry, its fill and its outline.
    struct StampKey {
        int kind = 0;
        int v[6] = {};
        QRgb fill = 0, pen = 0;
        bool operator==(const StampKey&) const = default;
    };

    TChartPainter(const TChartDocument& doc, const TEditorMarks& marks, const QPalette& palette);

    // The part of the canvas that image covers, its pixel (0, 0) at canvas
    // point origin: filled with the window colour and the chart drawn on it.
    // The image keeps its size and memory (the scratch image of the thread
    // is kept too).
    void Render(QImage& image, QPoint origin);
    // A fresh image of the part area of the canvas.
    QImage Render(const QRect& area);
    // A fresh image of the canvas from (0, 0) of the given size.
    QImage Render(int width, int height);

    // The drawing order: links, items, start flag, rubber band, wire.
    void DrawChart(QImage& bitmap, QPoint origin = QPoint(0, 0));

    void DrawLinks(QPainter& p);
    void DrawArrowHead(QPainter& p, int32_t originItem, const TChartLink& link, TPoint64 s, TPoint64 e);
    void DrawItems(QPainter& p);
    void DrawItem(QPainter& p, int index);
    void DrawStartFlag(QPainter& p);
    void DrawRubberBand(QPainter& p);
    void DrawWire(QPainter& p);

private:
    // The chart on scratch, whose frame surrounds the part of the given
    // size at canvas point origin.
    void draw(QImage& scratch, QSize size, QPoint origin);
    bool itemExists(int32_t index) const;
    // Scratch image coordinates of a canvas point (after the culling that
    // keeps them near the image).
    QPoint toImage(TPoint64 q) const;
    bool offImage(TPoint64 q) const;
    // Line from a to b in the pen's colour and style, without the pixel of
    // the end further down (further right, for lines of 45 degrees or
    // flatter): QPainter's rule for a 1-pixel flat-ended pen.
    void line(TPoint64 a, TPoint64 b);
    // GDI Rectangle(l, t, r, b): outline and fill of [l, r) x [t, b).
    void rect(QPainter& p, int64_t l, int64_t t, int64_t r, int64_t b, bool rounded);
    void setPen(QPainter& p, const QColor& colour, bool dotted);
    // A rounded box (as rect takes it) or a triangle in the painter's pen
    // and brush, copied from a picture of the same shape drawn once; false,
    // with nothing drawn, when the pen or brush is not a plain opaque one or
    // the shape is too large to keep.
    bool stampRoundedBox(QPainter& p, const QRect& box);
    bool stampTriangle(QPainter& p, const QPoint (&pts)[3]);
    // bounds: the scratch pixels the shape can cover, StampBorder more on
    // every side; shape draws it moved by the given offset.
    bool stamp(QPainter& p, StampKey key, const QRect& bounds, const std::function<void(QPainter&, QPoint)>& shape);
    static constexpr int StampBorder = 2;
    // The largest shape kept, and the memory all kept shapes may take.
    static constexpr int MaxStamp = 256;
    static constexpr qsizetype MaxStampBytes = 4 << 20;

    const TChartDocument& doc_;
    const TEditorMarks& marks_;
    QColor window_, highlight_, highlightText_;
    // The scratch image being drawn, the size of the image inside its frame
    // and the canvas point of that image's pixel (0, 0).
    uchar* bits_ = nullptr;
    qsizetype bytesPerLine_ = 0;
    int width_ = 0, height_ = 0;
    int scratchWidth_ = 0, scratchHeight_ = 0;
    int64_t originX_ = 0, originY_ = 0;
    // The pen of the lines.
    QRgb penColour_ = 0;
    bool dotted_ = false;
    // The pen the painter holds, when it is one setPen gave it.
    bool painterPenSet_ = false;
    QRgb painterPenColour_ = 0;
    bool painterPenDotted_ = false;
    bool painterPenOpaque_ = false;
};

size_t qHash(const TChartPainter::StampKey& key, size_t seed = 0);
