#include "Adapters.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

namespace plat {

ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent)
{
    // actionTriggered comes only from user actions (and triggerAction), after
    // sliderPosition() has moved and before the value follows it.
    connect(this, &QAbstractSlider::actionTriggered, this, &ScrollBar::action);
    // A VCL scroll bar is a tab stop and takes the focus when clicked, so
    // its keys work; Qt's takes none.
    setFocusPolicy(Qt::StrongFocus);
}

void ScrollBar::action(int action)
{
    if (action == SliderNoAction || applying_) return;
    ++actions_;
    if (isSliderDown() && action == SliderMove) dragProposal_ = sliderPosition();
    report(sliderPosition(), false);
}

void ScrollBar::report(int position, bool end)
{
    if (!onScroll) return;
    // A copy: the handler may replace onScroll while it runs.
    const std::function<void(int&, bool)> handler = onScroll;
    const QPointer<ScrollBar> self(this);
    const int before = sliderPosition();
    handler(position, end);
    // A handler that talks to the board serves the event loop while it
    // waits, so the user may scroll the bar again meanwhile: that later
    // scroll was reported and stands, and this one's position is old.
    if (!self || position == sliderPosition() || sliderPosition() != before) return;
    // Inside an action the value follows sliderPosition() when the action
    // ends; outside one, setSliderPosition sets the value itself through an
    // action of its own, which is no user scroll.
    applying_ = true;
    setSliderPosition(position);
    applying_ = false;
}

void ScrollBar::endScroll() { report(sliderPosition(), true); }

void ScrollBar::mousePressEvent(QMouseEvent* event)
{
    const int before = actions_;
    QScrollBar::mousePressEvent(event);
    // An arrow or the track steps at once; the thumb only goes down.
    if (actions_ != before || isSliderDown()) {
        mouseScroll_ = true;
        dragProposal_ = sliderPosition();
    }
}

void ScrollBar::mouseReleaseEvent(QMouseEvent* event)
{
    const bool dragging = isSliderDown();
    // The bar stops repeating and lets the thumb go first, so that nothing
    // moves after the end of the scroll.
    QScrollBar::mouseReleaseEvent(event);
    if (!mouseScroll_ || event->buttons() != Qt::NoButton) return;
    mouseScroll_ = false;
    if (dragging && dragProposal_ != sliderPosition()) report(dragProposal_, false);
    endScroll();
}

void ScrollBar::keyPressEvent(QKeyEvent* event)
{
    const int before = actions_;
    const int key = event->key();
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        // Qt's scroll bar runs these the wrong way (its inverted controls
        // turn them round too); the arrow moves the thumb its way.
        const bool add = (key == Qt::Key_Right) != isRightToLeft();
        triggerAction(add ? SliderSingleStepAdd : SliderSingleStepSub);
        event->accept();
    } else {
        QScrollBar::keyPressEvent(event);
    }
    if (actions_ != before) scrollKey_ = key;
}

void ScrollBar::keyReleaseEvent(QKeyEvent* event)
{
    QScrollBar::keyReleaseEvent(event);
    if (event->isAutoRepeat() || scrollKey_ == 0 || event->key() != scrollKey_) return;
    scrollKey_ = 0;
    endScroll();
}

void ScrollBar::wheelEvent(QWheelEvent* event)
{
    const int before = actions_;
    QScrollBar::wheelEvent(event);
    if (actions_ != before) endScroll();
}

#ifndef QT_NO_CONTEXTMENU
void ScrollBar::contextMenuEvent(QContextMenuEvent* event)
{
    const int before = actions_;
    QScrollBar::contextMenuEvent(event);
    if (actions_ != before) endScroll();
}
#endif

void setBarPosition(QAbstractSlider* bar, int position)
{
    const QSignalBlocker block(bar);
    bar->setValue(position);
    bar->setSliderPosition(bar->value());
}

CloseUpComboBox::CloseUpComboBox(QWidget* parent) : QComboBox(parent)
{
    // Qt's default (WheelFocus) lets a wheel turn give the box the focus
    // before the box sees the turn, so every box under a passing pointer
    // would follow it. The focus comes from a click or Tab only; a form may
    // still take it away altogether (NoFocus).
    setFocusPolicy(Qt::StrongFocus);
}

void CloseUpComboBox::showPopup()
{
    // Before the list opens, so that a handler that fills it is in time.
    const QPointer<CloseUpComboBox> self(this);
    emit dropDown();
    if (!self) return;
    open_ = true;
    QComboBox::showPopup();
}

void CloseUpComboBox::hidePopup()
{
    QComboBox::hidePopup();
    if (!open_) return;
    open_ = false;
    // Choosing with the keyboard hides the list before the choice is set, so
    // the event comes from the event loop, after the choice.
    queueCloseUp();
}

void CloseUpComboBox::queueCloseUp()
{
    // Qt reports the choice in an open list after hiding it, and a held
    // arrow key changes the choice many times before the event loop runs:
    // one close-up sees the last choice.
    if (pending_) return;
    pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            pending_ = false;
            emit closeUp();
        },
        Qt::QueuedConnection);
}

void CloseUpComboBox::choseWhileClosed(int before)
{
    if (!open_ && currentIndex() != before) queueCloseUp();
}

void CloseUpComboBox::keyPressEvent(QKeyEvent* event)
{
    // On the closed box the arrows, Home, End, Page Up/Down and typed
    // letters choose an entry without opening the list; a key that opens
    // it (F4, Alt+Down, Space) chooses nothing yet.
    const int before = currentIndex();
    QComboBox::keyPressEvent(event);
    choseWhileClosed(before);
}

void CloseUpComboBox::wheelEvent(QWheelEvent* event)
{
    // The closed box follows the wheel only while it has the keyboard
    // focus, so that a turn meant for what lies beneath (a scroll area) or a
    // pointer passing over a list changes no choice. Ignored, the turn goes
    // on to the parents.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    const int before = currentIndex();
    QComboBox::wheelEvent(event);
    choseWhileClosed(before);
}

void setDropDownRows(QComboBox* box, int rows)
{
    box->setMaxVisibleItems(rows);
    // The style sheet property asks the box's style for the scrolled list
    // below the box. In Fusion the closed box then looks a little flatter,
    // as a style sheet draws it; its size and behaviour stay.
    box->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
}

namespace {
// An arrow of the up-down control: tells it about a release after the button
// has handled it.
class ArrowButton : public QToolButton {
public:
    ArrowButton(QWidget* parent, std::function<void()> onRelease) : QToolButton(parent), onRelease_(std::move(onRelease)) {}

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QToolButton::mouseReleaseEvent(event);
        if (event->buttons() == Qt::NoButton) onRelease_();
    }

private:
    std::function<void()> onRelease_;
};

// Auto-repeat of a held arrow: the first repeat waits longer.
constexpr int kRepeatDelayMs = 400;
constexpr int kRepeatIntervalMs = 80;
} // namespace

UpDown::UpDown(QWidget* parent) : QWidget(parent)
{
    const auto release = [this] {
        repeat_.stop();
        emit released();
    };
    up_ = new ArrowButton(this, release);
    down_ = new ArrowButton(this, release);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (auto [b, arrow, name] : {std::tuple{up_, Qt::UpArrow, "Up"}, std::tuple{down_, Qt::DownArrow, "Down"}}) {
        b->setArrowType(arrow);
        b->setObjectName(QLatin1String(name));
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        layout->addWidget(b);
        // pressed: the left button went down on the arrow, or the pointer came
        // back onto it while held; released: let go, or moved off it.
        connect(b, &QToolButton::pressed, this, [this, b = b] {
            held_ = b == up_ ? Next : Prev;
            repeat_.start(kRepeatDelayMs);
            step();
        });
        connect(b, &QToolButton::released, &repeat_, &QTimer::stop);
    }
    connect(&repeat_, &QTimer::timeout, this, [this] {
        repeat_.setInterval(kRepeatIntervalMs);
        step();
    });
}

void UpDown::setRange(int minimum, int maximum)
{
    min_ = minimum;
    max_ = std::max(minimum, maximum);
    position_ = std::clamp(position_, min_, max_);
}

void UpDown::setPosition(int position) { position_ = std::clamp(position, min_, max_); }

void UpDown::step()
{
    position_ = std::clamp(position_ + (held_ == Next ? 1 : -1), min_, max_);
    emit clicked(held_);
}

bool insideInclusive(const QWidget* control, QPoint pos)
{
    return pos.x() >= 0 && pos.x() <= control->width() && pos.y() >= 0 && pos.y() <= control->height();
}

bool visible(const QWidget* control) { return !control->isHidden(); }

void uncheckAll(QButtonGroup* group) { checkButton(group, nullptr); }

void checkButton(QButtonGroup* group, QAbstractButton* button)
{
    const bool exclusive = group->exclusive();
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) {
        const QSignalBlocker block(b);
        b->setChecked(b == button);
    }
    group->setExclusive(exclusive);
}

MouseAdapter::MouseAdapter(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }

bool MouseAdapter::eventFilter(QObject* watched, QEvent* event)
{
    auto call = [event](const std::function<void(QMouseEvent*)>& f) {
        if (f) f(static_cast<QMouseEvent*>(event));
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress: call(onPress); break;
    case QEvent::MouseMove: call(onMove); break;
    case QEvent::MouseButtonRelease: call(onRelease); break;
    case QEvent::MouseButtonDblClick:
        call(onDoubleClick);
        call(onPress);
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

KeyPreview::KeyPreview(QWidget* form, std::function<bool(QKeyEvent*)> handler)
    : QObject(form), form_(form), handler_(std::move(handler))
{
    // Key events go to the focused control, so the form watches them all
    // from the application.
    qApp->installEventFilter(this);
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (w != form_ && !form_->isAncestorOf(w)) return false;
    // An ignored key travels on to the parent as the same event: the handler
    // has seen it already.
    const bool passedOn = event == lastEvent_ && lastReceiver_ && lastReceiver_->parentWidget() == w;
    lastEvent_ = event;
    lastReceiver_ = w;
    if (passedOn || !handler_) return false;
    return handler_(static_cast<QKeyEvent*>(event));
}

} // namespace plat
