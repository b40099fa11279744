#pragma once
// The canvas Image1: shows the chart picture at its top-left corner and turns
// Qt's mouse events into the editor's press, move, release and double-click
// calls with VCL-style shift states.
//
// Qt delivers a double-click to a widget as press, release, double-click,
// release; the platform's mouse adapter turns the double-click into the
// double-click call followed by a press marked ssDouble, so the double-click
// acts on what the first press hit.

#include <QImage>
#include <QWidget>
#include <functional>

// Shift state of a mouse event: held modifier keys and buttons, compared as
// whole sets.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 0x01, ssAlt = 0x02, ssCtrl = 0x04, ssLeft = 0x08, ssRight = 0x10,
                      ssMiddle = 0x20, ssDouble = 0x40;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

class TCanvasWidget : public QWidget {
    Q_OBJECT
public:
    explicit TCanvasWidget(QWidget* parent = nullptr);

    // The picture shown; the widget takes the picture's size only through
    // setCanvasSize.
    void setPicture(const QImage& image);
    const QImage& picture() const { return picture_; }
    void setCanvasSize(int width, int height);

    std::function<void(TMouseButton, TShiftState, int, int)> onMouseDown;
    std::function<void(TShiftState, int, int)> onMouseMove;
    std::function<void(TMouseButton, TShiftState, int, int)> onMouseUp;
    std::function<void()> onDblClick;

    static TShiftState shiftState(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static bool button(QMouseEvent* event, TMouseButton& out);
    QImage picture_;
};
