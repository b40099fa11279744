#pragma once
// The main window's caption and status line while board commands run.
//
// A transfer runs one command per line, each showing the busy caption and
// giving a status text ("12個目書込みました"): repainted as they come, the
// caption and the status line would take a repaint 200 times a second,
// between an answer of the board and the next request. A person sees no
// difference at 20 a second, so both are coalesced here:
//
//   caption  The busy caption ("Velmora 3 [通信中]") goes up when the event
//            loop next runs (inside the first wait for the board, before
//            anything queued after it) and stays while commands follow one
//            another; the plain title comes back 50 ms after the last
//            command, or at once when a board flow ends. A command that
//            never let the event loop run (a closed port fails at once)
//            leaves the plain title at once.
//   status   While the board is busy (a command runs or the busy caption
//            still shows), the line takes a new text at most every 50 ms;
//            the last text of a burst follows when the 50 ms are over, or
//            at once when a board flow ends. Otherwise every text shows at
//            once. Each text keeps the time at which it was given.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QLineEdit;
class QWidget;

class TBusyViews : public QObject {
public:
    static constexpr int IntervalMs = 50;

    // window: whose caption; status: the status line.
    TBusyViews(QWidget* window, QLineEdit* status);

    // The protocol's caption hook: busy + " [通信中]" or the title.
    void SetCaption(const QString& caption);
    // TVelmora3::ShowStatus: the status line's new text (the time it was
    // given + "> " + the message).
    void ShowStatus(const QString& line);
    // A board flow has ended: the caption and the status line as they
    // should be now.
    void Flush();

private:
    void showBusy();
    void restoreCaption();
    void applyStatus();
    bool busy() const;

    QWidget* window_;
    QLineEdit* status_;
    QString wanted_;          // the caption the commands asked for last
    bool busyShown_ = false;  // the busy caption is up
    bool busyPosted_ = false; // showBusy is queued
    QTimer restore_;          // brings the title back
    QTimer statusTimer_;      // the next status text may show
    QElapsedTimer sinceStatus_;
    QString pendingLine_;
    bool statusPending_ = false;
};
