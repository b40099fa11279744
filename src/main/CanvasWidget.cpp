/*
 * Turns Qt mouse events into the editor's button, shift-state and position callbacks, and paints a
 * picture that is rendered lazily by a renderer callback whenever it has been marked stale. A
 * mouse adapter runs the press, move, release and double-click callbacks before event() sees each
 * event. event() uses the held buttons and an in-press flag to report a lost mouse when a window
 * block arrives while a button is down, deferring the report until the press handler returns.
 * Drags are accepted only from inside the application and are passed to the drag-over and drop
 * callbacks.
 */
#include "CanvasWidget.h"

#include "platform/Adapters.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>

TCanvasWidget::TCanvasWidget(QWidget* parent) : QWidget(parent)
{
    // Moves arrive with no button held as well, which the editor's position text and wire line
    // need.
    setMouseTracking(true);
    setAcceptDrops(true);
    // Qt does not clear the background first, so paintEvent fills the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* mouse = new plat::MouseAdapter(this);
    mouse->onPress = [this](QMouseEvent* e) {
        // The buttons after each event are kept so that a later WindowBlocked can tell whether a
        // press was under way.
        held_ = e->buttons();
        // Cleared in event() once this handler has returned, so while it is true a press handler
        // is still running.
        inPress_ = true;
        TMouseButton b;
        if (!button(e, b) || !onMouseDown) return;
        TShiftState s = shiftState(e->modifiers(), e->buttons());
        if (e->type() == QEvent::MouseButtonDblClick) s |= ssDouble;
        const QPoint pos = e->position().toPoint();
        onMouseDown(b, s, pos.x(), pos.y());
    };
    mouse->onMove = [this](QMouseEvent* e) {
        held_ = e->buttons();
        if (!onMouseMove) return;
        const QPoint pos = e->position().toPoint();
        onMouseMove(shiftState(e->modifiers(), e->buttons()), pos.x(), pos.y());
    };
    mouse->onRelease = [this](QMouseEvent* e) {
        held_ = e->buttons();
        TMouseButton b;
        if (!button(e, b) || !onMouseUp) return;
        const QPoint pos = e->position().toPoint();
        onMouseUp(b, shiftState(e->modifiers(), e->buttons()), pos.x(), pos.y());
    };
    // Only the left button double-clicks in the editor's sense; a double
    // right or middle press is just another press.
    mouse->onDoubleClick = [this](QMouseEvent* e) {
        held_ = e->buttons();
        inPress_ = true;
        if (e->button() == Qt::LeftButton && onDblClick) onDblClick();
    };
}

bool TCanvasWidget::event(QEvent* event)
{
    // The mouse adapter's handlers have run when the event gets here.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        inPress_ = false;
        // A window block that came during the press handler, such as a dialog it opened, was held
        // back and is reported now that the handler has finished.
        if (lostInPress_) {
            lostInPress_ = false;
            if (onMouseLost) onMouseLost();
        }
        break;
    case QEvent::WindowBlocked:
        // Blocked with no button held means no press was lost.
        if (held_ == Qt::NoButton) break;
        held_ = Qt::NoButton;
        // While a press handler runs, the loss waits until that press ends; otherwise it is
        // reported at once.
        if (inPress_)
            lostInPress_ = true;
        else if (onMouseLost)
            onMouseLost();
        break;
    default: break;
    }
    return QWidget::event(event);
}

void TCanvasWidget::setPicture(const QImage& image)
{
    picture_ = image;
    stale_ = false;
    update();
}

const QImage& TCanvasWidget::picture() const
{
    // Renders at the widget's current size, at most once per invalidation; picture_ and stale_
    // change even in this const call.
    if (stale_ && renderer_) {
        stale_ = false;
        picture_ = renderer_(width(), height());
    }
    return picture_;
}

void TCanvasWidget::setRenderer(std::function<QImage(int, int)> renderer)
{
    renderer_ = std::move(renderer);
    invalidate();
}

void TCanvasWidget::invalidate()
{
    stale_ = true;
    update();
}

void TCanvasWidget::setCanvasSize(int width, int height)
{
    setFixedSize(width, height);
}

TShiftState TCanvasWidget::shiftState(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons)
{
    TShiftState s = 0;
    if (mods & Qt::ShiftModifier) s |= ssShift;
    if (mods & Qt::AltModifier) s |= ssAlt;
    if (mods & Qt::ControlModifier) s |= ssCtrl;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

void TCanvasWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The base colour shows wherever the picture does not cover the widget.
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.drawImage(0, 0, picture());
}

bool TCanvasWidget::button(QMouseEvent* event, TMouseButton& out)
{
    switch (event->button()) {
    case Qt::LeftButton: out = TMouseButton::mbLeft; return true;
    case Qt::RightButton: out = TMouseButton::mbRight; return true;
    case Qt::MiddleButton: out = TMouseButton::mbMiddle; return true;
    // Any other button gives no callback.
    default: return false;
    }
}

void TCanvasWidget::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag with no source comes from another application and is refused.
    if (!event->source()) {
        event->ignore();
        return;
    }
    dragMoveEvent(event);
}

void TCanvasWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (!event->source()) {
        event->ignore();
        return;
    }
    const QPoint pos = event->position().toPoint();
    // With no onDragOver set, every drag from inside the application is accepted.
    if (!onDragOver || onDragOver(event->source(), pos.x(), pos.y())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TCanvasWidget::dropEvent(QDropEvent* event)
{
    if (!event->source()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QPoint pos = event->position().toPoint();
    if (onDragDrop) onDragDrop(event->source(), pos.x(), pos.y());
}
