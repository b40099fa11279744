#include "CanvasWidget.h"

#include "platform/Adapters.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>

TCanvasWidget::TCanvasWidget(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAcceptDrops(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* mouse = new plat::MouseAdapter(this);
    mouse->onPress = [this](QMouseEvent* e) {
        held_ = e->buttons();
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
        if (lostInPress_) {
            lostInPress_ = false;
            if (onMouseLost) onMouseLost();
        }
        break;
    case QEvent::WindowBlocked:
        if (held_ == Qt::NoButton) break;
        held_ = Qt::NoButton;
        if (inPress_)
            lostInPress_ = true;
        else if (onMouseLost)
            onMouseLost();
        break;
    case QEvent::ParentChange:
        watchParent();
        checkCoverage();
        break;
    default: break;
    }
    return QWidget::event(event);
}

void TCanvasWidget::setPicture(const QImage& image)
{
    picture_ = image;
    area_ = QRect(QPoint(0, 0), image.size());
    stale_ = false;
    update();
}

const QImage& TCanvasWidget::picture() const
{
    if (stale_ && renderer_) {
        stale_ = false;
        const QRect area = areaFor(visibleArea());
        // The image of the last rendering is drawn over when it has the
        // size; only a new size (a resized window or canvas) allocates.
        if (picture_.size() != area.size() || picture_.format() != QImage::Format_RGB32)
            picture_ = QImage(area.size(), QImage::Format_RGB32);
        area_ = area;
        ++renderings_;
        renderer_(picture_, area.topLeft());
    }
    return picture_;
}

QRect TCanvasWidget::pictureArea() const
{
    picture();
    return area_;
}

QRect TCanvasWidget::visibleArea() const
{
    const QWidget* parent = parentWidget();
    if (!parent) return rect();
    return QRect(-pos(), parent->size()) & rect();
}

QRect TCanvasWidget::areaFor(const QRect& visible) const
{
    // The visible part and the border around it, moved back inside the
    // canvas where it would stick out: the picture keeps its size while the
    // canvas scrolls. A canvas without a visible part (a window not laid out
    // yet) gets at least a pixel.
    const auto span = [this](int start, int length, int total, int& outStart, int& outLength) {
        outLength = std::clamp(length + 2 * border_, std::min(total, 1), total);
        outStart = std::clamp(start - border_, 0, total - outLength);
    };
    int x = 0, y = 0, w = 0, h = 0;
    span(visible.x(), visible.width(), width(), x, w);
    span(visible.y(), visible.height(), height(), y, h);
    return QRect(x, y, w, h);
}

void TCanvasWidget::checkCoverage()
{
    if (!stale_ && renderer_ && !area_.contains(visibleArea())) stale_ = true;
}

void TCanvasWidget::watchParent()
{
    if (watched_ == parentWidget()) return;
    if (watched_) watched_->removeEventFilter(this);
    watched_ = parentWidget();
    if (watched_) watched_->installEventFilter(this);
}

bool TCanvasWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == watched_ && event->type() == QEvent::Resize) checkCoverage();
    return QWidget::eventFilter(watched, event);
}

void TCanvasWidget::moveEvent(QMoveEvent* event)
{
    checkCoverage();
    QWidget::moveEvent(event);
}

void TCanvasWidget::resizeEvent(QResizeEvent* event)
{
    checkCoverage();
    QWidget::resizeEvent(event);
}

void TCanvasWidget::setRenderer(TRenderer renderer, int border)
{
    renderer_ = std::move(renderer);
    border_ = std::max(border, 0);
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

void TCanvasWidget::paintEvent(QPaintEvent* event)
{
    const QImage& image = picture();
    QPainter p(this);
    const QRect exposed = event->rect();
    const QRect shown = exposed & area_ & QRect(area_.topLeft(), image.size());
    if (!shown.isEmpty()) p.drawImage(shown.topLeft(), image, shown.translated(-area_.topLeft()));
    // What the picture does not cover (nothing, once it is drawn) shows the
    // window colour.
    for (const QRect& r : QRegion(exposed) - QRegion(shown)) p.fillRect(r, palette().color(QPalette::Base));
}

bool TCanvasWidget::button(QMouseEvent* event, TMouseButton& out)
{
    switch (event->button()) {
    case Qt::LeftButton: out = TMouseButton::mbLeft; return true;
    case Qt::RightButton: out = TMouseButton::mbRight; return true;
    case Qt::MiddleButton: out = TMouseButton::mbMiddle; return true;
    default: return false;
    }
}

void TCanvasWidget::dragEnterEvent(QDragEnterEvent* event)
{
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
