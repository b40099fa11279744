#pragma once
// Adapters from Qt's control signals to the control events the forms are
// written against, so that every form reacts the same way:
//
// - ScrollBar reports what the user does (onScroll), each move with its
//   position and the end of each scroll; the program moves a bar with
//   setBarPosition, which emits nothing, or with setValue, which emits
//   valueChanged only (a control's change event, never a user scroll).
// - CloseUpComboBox emits dropDown() before its list opens and closeUp()
//   when it closes, queued so that the choice is already applied, and also
//   when it did not change. A choice made on the closed box (the arrow
//   keys, Home/End, typing, the wheel) is a choice too: closeUp() follows it.
//   The closed box follows the wheel only while it has the keyboard focus
//   (a click or Tab gave it); the wheel never gives it the focus, and over
//   a box without it the turn goes on to what lies beneath.
// - UpDown is a pair of auto-repeating arrow buttons that step a position
//   within a range, with an event on each step and on the mouse release.
// - RadioButton and CheckBox report the mouse release after the button has
//   taken the click (onMouseUp), with an inclusive hit test: a release on
//   the right or bottom edge is on the button. A click by the keyboard
//   (Space, an arrow that moves the check within a group) is reported as a
//   left release on the button, so that it does what the mouse does.
// - visible(): a control is Visible while it is not hidden itself, whether
//   or not its form is shown.
// - Radio buttons of one QButtonGroup can be left with none checked
//   (uncheckAll, checkButton).
// - A double-click on a widget runs the double-click handler, then the press
//   handler (MouseAdapter).
// - KeyPreview lets a form see each key press before the focused control,
//   once per key.

#include <QCheckBox>
#include <QGuiApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <functional>
#include <utility>

class QAbstractButton;
class QAbstractSlider;
class QButtonGroup;
class QKeyEvent;
class QToolButton;
class QWidget;

namespace plat {

// A scroll bar that reports each scroll and its end. onScroll(position, end) is
// called
// - for every user action that moves the thumb (arrow or track click and
//   its auto-repeat, each step of a drag, a key, the wheel, the bar's own
//   context menu), with the position the action proposes, end false;
// - at the end of each scroll, end true, with the bar's position: after the
//   mouse button that started it is released (the bar has already stopped
//   repeating), after the key is released (not on auto-repeat), after each
//   wheel event and each context-menu action.
// The handler may change position (it is passed by reference): the bar then
// goes there instead, so putting back value() makes the event move
// nothing; unless the bar moved while the handler ran (a scroll reported
// from inside the handler's wait, or the handler's own setBarPosition),
// which stands. When a handler held the thumb back during a drag, the release
// reports the thumb's last proposed position once more before the end, so
// the bar ends where the user let go. Nothing the program does calls it:
// setValue, setRange and setBarPosition are no scrolls.
class ScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit ScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);
    std::function<void(int& position, bool end)> onScroll;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
#ifndef QT_NO_CONTEXTMENU
    void contextMenuEvent(QContextMenuEvent* event) override;
#endif

private:
    void action(int action);
    void report(int position, bool end);
    void endScroll();

    int actions_ = 0;          // user actions so far, to tell whether an event scrolled
    bool applying_ = false;    // the bar is being moved to a handler's position
    bool mouseScroll_ = false; // a press on the bar started a scroll
    int scrollKey_ = 0;        // the key whose press scrolled, until released
    int dragProposal_ = 0;     // the last position a drag step proposed
};

// Moves the bar without emitting any signal (value and slider position).
void setBarPosition(QAbstractSlider* bar, int position);

// A combo box that reports the opening and the closing of its drop-down list.
// Its focus policy is Qt::StrongFocus (a form may set Qt::NoFocus); a wheel
// turn over the closed box without the focus changes nothing and is ignored.
class CloseUpComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CloseUpComboBox(QWidget* parent = nullptr);
    void showPopup() override;
    void hidePopup() override;

signals:
    // The list is about to open (a handler may still change the entries).
    void dropDown();
    // The list closed; currentIndex() is the choice (unchanged when the user
    // picked the same entry or none). Also after a key or a wheel turn on the
    // closed box changed the choice: once for changes in a row that come
    // before the event loop runs again.
    void closeUp();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void queueCloseUp();
    void choseWhileClosed(int before);

    bool open_ = false;
    bool pending_ = false; // a closeUp is queued and has not run yet
};

// A drop-down count: the list opens below the box with at most
// rows entries and scrolls the rest. Some Qt styles (Fusion among them)
// otherwise open it over the box as tall as the screen and ignore the count.
void setDropDownRows(QComboBox* box, int rows);

// An up-down control: two arrow buttons above each other. A press on an
// arrow steps the position by one towards the arrow (the upper one up) and
// repeats while the button is held (pausing while the pointer is off it);
// the position stays within minimum..maximum (no wrap). clicked() comes
// after every step, also at a limit where the position stays; released()
// when a mouse button pressed on the control is let go, after the last step.
// setPosition and setRange emit nothing.
class UpDown : public QWidget {
    Q_OBJECT
public:
    enum Button { Next, Prev }; // the upper (up) and the lower (down) arrow

    explicit UpDown(QWidget* parent = nullptr);
    void setRange(int minimum, int maximum);
    int minimum() const { return min_; }
    int maximum() const { return max_; }
    // Clamped to the range.
    void setPosition(int position);
    int position() const { return position_; }
    QToolButton* button(Button which) const { return which == Next ? up_ : down_; }

signals:
    void clicked(plat::UpDown::Button button);
    void released();

private:
    void step();

    QToolButton* up_;
    QToolButton* down_;
    QTimer repeat_;
    Button held_ = Next; // the arrow being held while repeat_ runs
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
};

// A mouse release as a release handler sees it: the button let go, the
// point in the control's coordinates and whether it lies on the control,
// edges included (0 <= x <= width, 0 <= y <= height).
struct MouseUp {
    Qt::MouseButton button = Qt::NoButton;
    Qt::KeyboardModifiers modifiers;
    QPoint pos;
    bool inside = false;
};
bool insideInclusive(const QWidget* control, QPoint pos);

// A button that calls onMouseUp after it has handled a release (a left click
// has checked or toggled it by then), for every mouse button, wherever the
// pointer was let go: the release goes to the button the press was on.
//
// A click that comes from no mouse release is the keyboard's: Space on the
// focused button, an arrow key that moves the check to the next button of
// an exclusive group (Qt clicks that button), a mnemonic. It is reported as
// a left release in the middle of the button, after the click has checked
// or toggled it, so that the handler does what the same mouse click does.
// The program's setChecked is no click and reports nothing.
template <class Button>
class MouseUpButton : public Button {
public:
    template <class... Args>
    explicit MouseUpButton(Args&&... args) : Button(std::forward<Args>(args)...)
    {
        QObject::connect(this, &QAbstractButton::clicked, this, [this] { keyClick(); });
    }
    std::function<void(const MouseUp&)> onMouseUp;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The click this release makes is reported below, as the release.
        releasing_ = true;
        Button::mouseReleaseEvent(event);
        releasing_ = false;
        if (!onMouseUp) return;
        const QPoint pos = event->position().toPoint();
        report(MouseUp{event->button(), event->modifiers(), pos, insideInclusive(this, pos)});
    }

private:
    void keyClick()
    {
        if (releasing_ || !onMouseUp) return;
        report(MouseUp{Qt::LeftButton, QGuiApplication::keyboardModifiers(), this->rect().center(), true});
    }
    void report(const MouseUp& up)
    {
        // A copy: the handler may replace onMouseUp while it runs.
        const std::function<void(const MouseUp&)> handler = onMouseUp;
        handler(up);
    }

    bool releasing_ = false;
};
using RadioButton = MouseUpButton<QRadioButton>;
using CheckBox = MouseUpButton<QCheckBox>;

// Whether a control counts as visible: yes unless the control itself is
// hidden; a control on a form that is not shown is still Visible.
bool visible(const QWidget* control);

// Unchecks every button of an exclusive group (Qt alone never leaves an
// exclusive group without a checked button). Emits nothing.
void uncheckAll(QButtonGroup* group);
// Checks button (unchecking the others), or none when button is null. Emits
// nothing.
void checkButton(QButtonGroup* group, QAbstractButton* button);

// Delivers a widget's mouse events to handlers in a fixed order. A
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
