#include "CanvasWidget.h"

#include <QMouseEvent>
#include <QPainter>

TCanvasWidget::TCanvasWidget(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TCanvasWidget::setPicture(const QImage& image)
{
    picture_ = image;
    repaint();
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
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.drawImage(0, 0, picture_);
}

bool TCanvasWidget::button(QMouseEvent* event, TMouseButton& out) const
{
    switch (event->button()) {
    case Qt::LeftButton: out = TMouseButton::mbLeft; return true;
    case Qt::RightButton: out = TMouseButton::mbRight; return true;
    case Qt::MiddleButton: out = TMouseButton::mbMiddle; return true;
    default: return false;
    }
}

void TCanvasWidget::mousePressEvent(QMouseEvent* event)
{
    TMouseButton b;
    if (!button(event, b) || !onMouseDown) return;
    const QPoint pos = event->position().toPoint();
    onMouseDown(b, shiftState(event->modifiers(), event->buttons()), pos.x(), pos.y());
}

void TCanvasWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!onMouseMove) return;
    const QPoint pos = event->position().toPoint();
    onMouseMove(shiftState(event->modifiers(), event->buttons()), pos.x(), pos.y());
}

void TCanvasWidget::mouseReleaseEvent(QMouseEvent* event)
{
    TMouseButton b;
    if (!button(event, b) || !onMouseUp) return;
    const QPoint pos = event->position().toPoint();
    onMouseUp(b, shiftState(event->modifiers(), event->buttons()), pos.x(), pos.y());
}

void TCanvasWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt has already delivered the second press; only the left button
    // double-clicks in the editor's sense.
    if (event->button() == Qt::LeftButton && onDblClick) onDblClick();
}
