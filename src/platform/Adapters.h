#pragma once
// Adapters from Qt's control signals to the control events the forms are
// written against, so that every form reacts the same way:
//
// - Scroll bars react to what the user does (onUserScroll), never to
//   valueChanged; the program moves a bar with setBarPosition, which emits
//   nothing.
// - CloseUpComboBox emits closeUp() when its drop-down list closes, queued so
//   that the choice is already applied, and also when it did not change.
// - Radio buttons of one QButtonGroup can be left with none checked
//   (uncheckAll, checkButton).
// - A double-click on a widget runs the double-click handler, then the press
//   handler (MouseAdapter), as the design's controls do.
// - KeyPreview lets a form see each key press before the focused control,
//   once per key.

#include <QComboBox>
#include <QObject>
#include <QPointer>
#include <functional>

class QAbstractButton;
class QAbstractSlider;
class QButtonGroup;
class QKeyEvent;
class QMouseEvent;
class QWidget;

namespace plat {

// Calls handler(position, action) on every user action on the bar (arrow,
// page, drag, wheel, key): position is the bar's sliderPosition(), the place
// the action moves it to. Programmatic changes do not call it. The
// connection ends with context.
QMetaObject::Connection onUserScroll(QAbstractSlider* bar, QObject* context,
                                     std::function<void(int position, int action)> handler);
// Moves the bar without emitting any signal (value and slider position).
void setBarPosition(QAbstractSlider* bar, int position);

// A combo box that reports the closing of its drop-down list.
class CloseUpComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CloseUpComboBox(QWidget* parent = nullptr);
    void showPopup() override;
    void hidePopup() override;

signals:
    // The list closed; currentIndex() is the choice (unchanged when the user
    // picked the same entry or none).
    void closeUp();

private:
    bool open_ = false;
};

// Unchecks every button of an exclusive group (Qt alone never leaves an
// exclusive group without a checked button). Emits nothing.
void uncheckAll(QButtonGroup* group);
// Checks button (unchecking the others), or none when button is null. Emits
// nothing.
void checkButton(QButtonGroup* group, QAbstractButton* button);

// Delivers a widget's mouse events to handlers in the design's order. A
// double-click calls onDoubleClick, then onPress with the same event (its
// type MouseButtonDblClick marks the double click). Handlers that are not set
// are skipped; the widget itself still gets the events.
class MouseAdapter : public QObject {
    Q_OBJECT
public:
    explicit MouseAdapter(QWidget* widget);
    std::function<void(QMouseEvent*)> onPress;
    std::function<void(QMouseEvent*)> onMove;
    std::function<void(QMouseEvent*)> onRelease;
    std::function<void(QMouseEvent*)> onDoubleClick;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The key preview of a form: handler sees every key press meant for the form
// or any of its controls before the control does, once per key (not again
// while the key event travels up to the parents). When the handler returns
// true the key is used up and the control never sees it. Lives as long as
// the form.
class KeyPreview : public QObject {
    Q_OBJECT
public:
    KeyPreview(QWidget* form, std::function<bool(QKeyEvent*)> handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* form_;
    std::function<bool(QKeyEvent*)> handler_;
    // The key event last handed to the handler and the widget it was on, to
    // recognise the same event passed on to a parent.
    const QEvent* lastEvent_ = nullptr;
    QPointer<QWidget> lastReceiver_;
};

} // namespace plat
