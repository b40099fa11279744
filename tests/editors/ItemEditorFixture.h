#pragma once
// One of the mixing, branch and setting editors alone on a chart of its own,
// with the board protocol wired to the board simulator; the editor's SYNC
// box is the fixture's `sync`. Helpers drive the controls as a user does
// (real Qt events) and tell what the board received.

#include "ProtocolFixture.h"

#include "chart/ChartDocument.h"
#include "main/EditorContext.h"
#include "protocol/SettingsCommands.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

template <class Editor>
class ItemEditorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(board.ready()) << board.statusLines.join('\n').toStdString();
        dlg = std::make_unique<Editor>();
        dlg->Context = TEditorContext(chart);
        dlg->Context.SyncChecked = [this] { return sync; };
        board.sim().clearLog();
    }
    void TearDown() override { dlg.reset(); }

    int addItem(TItemType type, TChannelWord word, int speed = 100)
    {
        const int i = chart.AppendItems(1);
        TChartItem& item = chart.Items[size_t(i)];
        item.Type = type;
        item.Name = QStringLiteral("ITEM%1").arg(i + 1);
        item.Prm.fill(word);
        item.Speed = uint8_t(speed);
        return i;
    }
    const TChannelWords& words(int i) const { return chart.Items[size_t(i)].Prm; }
    static TChannelWords allOf(TChannelWord w)
    {
        TChannelWords words{};
        words.fill(w);
        return words;
    }

    // The requests the board received since the log was last cleared, once
    // all of them have arrived: a read of the alarm setting marks their end
    // and is left out. The log starts anew.
    std::vector<boardsim::LogEntry> received()
    {
        QByteArray marker;
        EXPECT_TRUE(cmd::ReadAlarmSetting(marker));
        std::vector<boardsim::LogEntry> requests = board.sim().entries(boardsim::LogKind::Request);
        EXPECT_FALSE(requests.empty());
        if (!requests.empty()) requests.pop_back();
        board.sim().clearLog();
        return requests;
    }

    // Runs the event loop until done() holds (10 s at most).
    template <class F> static bool waitUntil(F done)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.hasExpired(10000)) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    static void mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    static void click(QWidget* w, QPoint releasePos = QPoint(4, 4), Qt::MouseButton button = Qt::LeftButton)
    {
        mouse(w, QEvent::MouseButtonPress, QPoint(4, 4), button, button);
        mouse(w, QEvent::MouseButtonRelease, releasePos, button, Qt::NoButton);
    }
    static void key(QWidget* w, int k, QEvent::Type type = QEvent::KeyPress)
    {
        QKeyEvent e(type, k, k == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    static void keyStroke(QWidget* w, int k)
    {
        key(w, k, QEvent::KeyPress);
        key(w, k, QEvent::KeyRelease);
    }

    TChartDocument chart;
    ProtocolFixture board;
    bool sync = false;
    std::unique_ptr<Editor> dlg;
};
