#pragma once
// The pose editor alone on a chart of its own, in a temporary home, with the
// board protocol wired to the board simulator; the editor's SYNC box is the
// fixture's `sync`, the chart's status line the fixture's `statuses`.
// Helpers drive the editor's controls as a user does (by object name,
// through real Qt events) and read what the board received.

#include "DialogScript.h"
#include "ProtocolFixture.h"
#include "TempDir.h"

#include "editors/PrmDlg.h"
#include "protocol/Cmd.h"
#include "protocol/SettingsCommands.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <ostream>

class PoseFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(board.ready()) << board.statusLines.join('\n').toStdString();
        chart.Hooks.showStatus = [this](const QString& s) { statuses << s; };
        makeEditor();
        board.sim().clearLog();
    }
    void TearDown() override { dlg.reset(); }

    // A new editor (reading the settings file of the temporary home) on the
    // fixture's chart.
    void makeEditor()
    {
        dlg.reset();
        dlg = std::make_unique<TPrmDlg>();
        dlg->Context = TEditorContext(chart);
        dlg->Context.SyncChecked = [this] { return sync; };
    }

    // A pose item with the given words and speed; its index.
    int addPose(const TChannelWords& words = {}, int speed = 100)
    {
        const int i = chart.AppendItems(1);
        chart.Items[size_t(i)].Type = itPose;
        chart.Items[size_t(i)].Name = QStringLiteral("POS%1").arg(i + 1);
        chart.Items[size_t(i)].Prm = words;
        chart.Items[size_t(i)].Speed = uint8_t(speed);
        return i;
    }
    // Opens the editor on a new pose without talking to the board, then
    // lets SYNC be as the test wants it.
    int openPose(const TChannelWords& words = {}, int speed = 100, bool withSync = true)
    {
        const int i = addPose(words, speed);
        sync = false;
        dlg->ShowPose(i);
        sync = withSync;
        board.sim().clearLog();
        return i;
    }
    const TChartItem& item(int i = 0) const { return chart.Items[size_t(i)]; }
    TChannelWord word(int channel, int i = 0) const { return item(i).Prm[size_t(channel - 1)]; }

    template <class T> T* find(const QString& name) const
    {
        T* c = dlg->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name.toStdString();
        return c;
    }
    QLineEdit* edit(int n) const { return find<QLineEdit>(QStringLiteral("Edit%1").arg(n)); }
    plat::ScrollBar* scroll(int n) const { return find<plat::ScrollBar>(QStringLiteral("Scroll%1").arg(n)); }
    plat::ScrollBar* ssl(int n) const { return find<plat::ScrollBar>(QStringLiteral("SSL%1").arg(n)); }
    QLabel* slb(int n) const { return find<QLabel>(QStringLiteral("SLB%1").arg(n)); }
    plat::RadioButton* radio(int tag) const { return find<plat::RadioButton>(QStringLiteral("CkBtn%1").arg(tag)); }

    // A drag step of a bar to position (what the thumb proposes).
    static void drag(QAbstractSlider* bar, int position) { bar->setSliderPosition(position); }
    // Types text into an edit and presses key.
    static void type(QLineEdit* e, const QString& text, int key = Qt::Key_Return)
    {
        e->setText(text);
        QKeyEvent press(QEvent::KeyPress, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QApplication::sendEvent(e, &press);
    }
    static void mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, mods);
        QApplication::sendEvent(w, &e);
    }
    // A click: press at pos, release at releasePos.
    static void click(QWidget* w, QPoint pos, QPoint releasePos, Qt::MouseButton button = Qt::LeftButton)
    {
        mouse(w, QEvent::MouseButtonPress, pos, button, button);
        mouse(w, QEvent::MouseButtonRelease, releasePos, button, Qt::NoButton);
    }
    // A right click on w opens the popup menu; choose picks the entry.
    void popupOn(QWidget* w, std::function<QAction*(QMenu*)> choose)
    {
        script.expectMenu(std::move(choose));
        contextMenu(w);
    }
    // The right click itself (the menu must be expected first).
    static void contextMenu(QWidget* w, QPoint pos = QPoint(2, 2))
    {
        QContextMenuEvent e(QContextMenuEvent::Mouse, pos, w->mapToGlobal(pos));
        QApplication::sendEvent(w, &e);
    }
    void popupEntry(QWidget* w, QAction* entry)
    {
        popupOn(w, [entry](QMenu*) { return entry; });
    }

    // The opcodes the board received, as "E9 FC FD", once every command
    // sent so far has arrived: a read of the alarm setting marks the end of
    // what came before it and is left out. The requests stay in `requests`
    // for frames(); the log starts anew.
    QString received()
    {
        QByteArray marker;
        EXPECT_TRUE(cmd::ReadAlarmSetting(marker));
        requests = board.sim().entries(boardsim::LogKind::Request);
        EXPECT_FALSE(requests.empty());
        if (!requests.empty()) requests.pop_back();
        board.sim().clearLog();
        return opcodes(requests);
    }
    // What the board received after a command ended on fault: received(),
    // or after a hang-up, when the board can be asked nothing, its log as it
    // stands.
    QString receivedAfter(const boardsim::Fault& fault)
    {
        if (fault.kind != boardsim::FaultKind::HangUp) return received();
        return opcodes(board.sim().entries(boardsim::LogKind::Request));
    }
    static QString opcodes(const std::vector<boardsim::LogEntry>& entries)
    {
        QStringList ops;
        for (const auto& e : entries) ops << QStringLiteral("%1").arg(e.opcode, 2, 16, QChar(u'0')).toUpper();
        return ops.join(u' ');
    }
    // The frames of one opcode among the requests of the last received().
    std::vector<boardsim::Bytes> frames(int opcode) const
    {
        std::vector<boardsim::Bytes> f;
        for (const auto& e : requests)
            if (e.opcode == opcode) f.push_back(e.bytes);
        return f;
    }
    // The frame of SetServoLive for channel n (1..24) and word.
    static boardsim::Bytes liveFrame(int n, int word)
    {
        return boardsim::BoardSim::frame({0xFE, 0x00, uint8_t(n - 1), 0x01, uint8_t(word >> 8), uint8_t(word & 0xFF)});
    }
    // Waits until the board has received count requests of opcode.
    bool waitRequests(int opcode, size_t count)
    {
        return board.sim().waitFor(
            [&](const std::vector<boardsim::LogEntry>& log) {
                size_t n = 0;
                for (const auto& e : log)
                    if (e.kind == boardsim::LogKind::Request && e.opcode == opcode) ++n;
                return n >= count;
            },
            std::chrono::seconds(10));
    }

    std::vector<boardsim::LogEntry> requests;
    TempHome home;
    ProtocolFixture board;
    DialogScript script;
    TChartDocument chart;
    QStringList statuses;
    bool sync = false;
    std::unique_ptr<TPrmDlg> dlg;
};
