#pragma once
// The canvas Image1: shows the chart picture at its top-left corner and turns
// Qt's mouse events into the editor's press, move, release and double-click
// calls with VCL-style shift states.
//
// The picture comes from a renderer: invalidate marks it stale, and it is
// drawn again when it is next needed (a paint, or picture()), so any number
// of changes between two paints cost one rendering.
//
// Qt delivers a double-click to a widget as press, release, double-click,
// release; the platform's mouse adapter turns the double-click into the
// double-click call followed by a press marked ssDouble, so the double-click
// acts on what the first press hit.
//
// The canvas loses the mouse when a modal window blocks its window while a
// button pressed on it is held: the release then goes to the other window.
// onMouseLost tells it, after the press handlers when the dialog opened
// inside one of them (a double-click that opens a dialog), else at once.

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

    // The picture shown, until the next invalidate; the widget takes the
    // picture's size only through setCanvasSize.
    void setPicture(const QImage& image);
    // The picture, rendered first when it is stale.
    const QImage& picture() const;
    void setCanvasSize(int width, int height);
    // Draws the picture for the widget's current size.
    void setRenderer(std::function<QImage(int width, int height)> renderer);
    // The picture is stale: rendered again before it is next shown or read.
    void invalidate();

    std::function<void(TMouseButton, TShiftState, int, int)> onMouseDown;
    std::function<void(TShiftState, int, int)> onMouseMove;
    std::function<void(TMouseButton, TShiftState, int, int)> onMouseUp;
    std::function<void()> onDblClick;
    // A button was held on the canvas and its release will not come.
    std::function<void()> onMouseLost;
    // A drag from inside the program over the canvas (source: the widget it
    // started on): false refuses it. A drop calls onDragDrop. Drags from
    // other programs (files) are left to the window.
    std::function<bool(QObject* source, int, int)> onDragOver;
    std::function<void(QObject* source, int, int)> onDragDrop;

    static TShiftState shiftState(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    static bool button(QMouseEvent* event, TMouseButton& out);
    std::function<QImage(int, int)> renderer_;
    mutable QImage picture_;
    mutable bool stale_ = false;
    // The buttons held as the canvas's last mouse event had them.
    Qt::MouseButtons held_ = Qt::NoButton;
    // The press handlers of an event are running; the mouse was lost
    // meanwhile.
    bool inPress_ = false;
    bool lostInPress_ = false;
};
