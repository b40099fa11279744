#pragma once
// Mouse input on a canvas widget as a user makes it, and small charts built
// directly in a document: shared by the fixtures with and without the main
// window.

#include "chart/ChartDocument.h"
#include "main/CanvasEditor.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <ostream>
#include <vector>

inline void PrintTo(TToolMode mode, std::ostream* os) { *os << "tool " << int(mode); }

class CanvasInput {
protected:
    virtual ~CanvasInput() = default;
    virtual QWidget* canvas() = 0;
    virtual TChartDocument& chart() = 0;

    void mouse(QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const QPointF local(x, y);
        QMouseEvent e(type, local, canvas()->mapToGlobal(local), button, buttons, mods);
        QApplication::sendEvent(canvas(), &e);
    }
    void press(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonPress, x, y, b, b, mods);
    }
    void release(int x, int y, Qt::MouseButton b = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonRelease, x, y, b, Qt::NoButton);
    }
    void drag(int x, int y) { mouse(QEvent::MouseMove, x, y, Qt::NoButton, Qt::LeftButton); }
    void hover(int x, int y) { mouse(QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton); }
    void click(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        press(x, y, mods);
        release(x, y);
    }
    // What a widget gets: press, release, double-click, release.
    void doubleClick(int x, int y)
    {
        click(x, y);
        mouse(QEvent::MouseButtonDblClick, x, y, Qt::LeftButton, Qt::LeftButton);
        release(x, y);
    }

    // An item of the given type at (x, y), 50 x 30, appended directly.
    int addItem(int x, int y, TItemType type = itPose, int32_t colour = 0xFFFFFF)
    {
        const int i = chart().AppendItems(1);
        TChartItem& it = chart().Items[size_t(i)];
        it.Left = x;
        it.Top = y;
        it.Width = 50;
        it.Height = 30;
        it.Type = type;
        it.Color = colour;
        return i;
    }
    int addLink(int origin, int final, std::vector<QPoint> bends = {}, TLinkKind kind = lkMain)
    {
        const int i = chart().AppendLinks(1);
        TChartLink& l = chart().Links[size_t(i)];
        l.Origin = origin;
        l.Final = final;
        l.Points = std::move(bends);
        l.Kind = kind;
        return i;
    }
};
