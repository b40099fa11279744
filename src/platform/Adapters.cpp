#include "Adapters.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>

namespace plat {

QMetaObject::Connection onUserScroll(QAbstractSlider* bar, QObject* context,
                                     std::function<void(int, int)> handler)
{
    // actionTriggered comes only from user actions, after sliderPosition()
    // has moved and before the value follows.
    return QObject::connect(bar, &QAbstractSlider::actionTriggered, context,
                            [bar, handler = std::move(handler)](int action) {
                                if (action != QAbstractSlider::SliderNoAction)
                                    handler(bar->sliderPosition(), action);
                            });
}

void setBarPosition(QAbstractSlider* bar, int position)
{
    const QSignalBlocker block(bar);
    bar->setValue(position);
    bar->setSliderPosition(bar->value());
}

CloseUpComboBox::CloseUpComboBox(QWidget* parent) : QComboBox(parent) {}

void CloseUpComboBox::showPopup()
{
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
    QMetaObject::invokeMethod(this, &CloseUpComboBox::closeUp, Qt::QueuedConnection);
}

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
