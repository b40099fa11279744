#pragma once
// The settings dialogs' tests working the real controls, beside
// UserInput.h: a click of the left button, a choice on a closed list
// followed until its close-up has run, and Tab from one control to the next.

#include "UserInput.h"
#include "platform/Adapters.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace forminput {

// A press and release of the left button at a point of w.
inline void leftClick(QWidget* w, QPoint at)
{
    for (auto [type, held] : {std::pair{QEvent::MouseButtonPress, Qt::LeftButton},
                              std::pair{QEvent::MouseButtonRelease, Qt::NoButton}}) {
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
}

// Runs act, which changes the choice of the closed list, and waits for the
// close-up that follows it (the dialog's handler, connected first, has run
// by then).
inline void thenCloseUp(plat::CloseUpComboBox* list, const std::function<void()>& act)
{
    bool closed = false;
    const QMetaObject::Connection c = QObject::connect(list, &plat::CloseUpComboBox::closeUp, [&] { closed = true; });
    act();
    EXPECT_TRUE(userinput::pumpUntil([&] { return closed; })) << "no close-up after the choice";
    QObject::disconnect(c);
}

// Gives from the focus, then presses Tab: true when the focus went on to
// to, as the user reaches a control with the keyboard.
inline bool tabFrom(QWidget* from, QWidget* to)
{
    if (!userinput::focus(from)) return false;
    userinput::press(Qt::Key_Tab);
    return userinput::pumpUntil([to] { return to->hasFocus(); }, 2000);
}

} // namespace forminput
