#pragma once
// The keyboard and the wheel as a user works them: a key goes to the control
// that has the focus (as in a real window), a wheel turn to the control
// under the pointer. Forms are tested with these beside the mouse, since a
// change by the keyboard or the wheel must do what the same change by the
// mouse does.

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <cstdlib>

QT_BEGIN_NAMESPACE
// The class QEvent lets mark an event as one from the window system, for
// the wheel below and for tests that stage the window system's own events
// (Qt's test library defines it the same way; these tests do not use that
// library).
class QSpontaneKeyEvent {
public:
    static void setSpontaneous(QEvent* e) { e->setSpontaneous(); }
};
QT_END_NAMESPACE

namespace userinput {

// Runs the event loop until done() holds, 10 s at most.
template <class F> bool pumpUntil(F done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.hasExpired(ms)) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Activates the window of w and gives w the keyboard focus, as a click or
// Tab would; false when it could not get it.
inline bool focus(QWidget* w)
{
    QWidget* window = w->window();
    window->activateWindow();
    // The offscreen platform does not activate again a window that was
    // hidden and shown while it kept the platform's focus: the application
    // is told directly then, as the window system would tell it.
    if (!pumpUntil([window] { return window->isActiveWindow(); }, 1000)) QApplication::setActiveWindow(window);
    if (!pumpUntil([window] { return window->isActiveWindow(); })) return false;
    w->setFocus(Qt::TabFocusReason);
    return pumpUntil([w] { return w->hasFocus(); });
}

// Presses and releases key on the focused control (nothing happens when no
// control has the focus: the caller checks focus() first).
inline void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QWidget* target = QApplication::focusWidget();
    if (!target) return;
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &down);
    // The press may have moved the focus (an arrow in a radio group): the
    // release goes where the focus is now, as the window system sends it.
    target = QApplication::focusWidget();
    if (!target) return;
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &up);
}

// One wheel notch per step over the middle of w, away from the user
// (positive) or towards the user (negative), delivered as the window system
// delivers it: to w's window at that point, which hands it to the control
// found there, gives that control the focus when its policy takes the focus
// by the wheel, and passes an ignored turn on to the parents. What the
// notches queue runs when the caller next runs the event loop. False when
// w's window is not shown.
inline bool wheel(QWidget* w, int notches)
{
    QWidget* top = w->window();
    QWindow* handle = top->windowHandle();
    if (!handle || !top->isVisible()) return false;
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    const QPointF inWindow = w->mapTo(top, at);
    const QPointF global = w->mapToGlobal(at);
    for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent e(inWindow, global, QPoint(), QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton,
                      QGuiApplication::keyboardModifiers(), Qt::NoScrollPhase, false);
        // sendEvent would mark the event as the program's own, and Qt then
        // neither gives the focus by the wheel nor passes the event on.
        QSpontaneKeyEvent::setSpontaneous(&e);
        QApplication::instance()->notify(handle, &e);
    }
    return true;
}

} // namespace userinput
