#pragma once
// The main window's caption, status line and mouse cursor while board
// commands run.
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
//            once. Each text keeps the time at which it was given; the line
//            is written out (the main window puts that time before the
//            text) only when it shows, so the texts a burst passes over
//            cost next to nothing between two exchanges with the board.
//   cursor   A wait for the board that lasts longer than WaitCursorMs shows
//            the wait cursor over every window of the program. Commands
//            that follow one another make one wait; it ends once no
//            command runs and either the event loop goes idle (waits for
//            the user: a dialog opened, the flow is over) or IntervalMs
//            have passed, or at once when a board flow ends. So the live
//            commands of a dragged bar, each short, never show it, while a
//            board that does not answer, or a long chain of commands, does.
//            The cursor is put back on every way out, also when the views
//            are destroyed.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class QLineEdit;
class QWidget;

class TBusyViews : public QObject {
public:
    static constexpr int IntervalMs = 50;
    static constexpr int WaitCursorMs = 300;

    // How a status text given at a time is written on the line; unset, the
    // text as it was given.
    using LineFormat = std::function<QString(const QDateTime& given, const QString& text)>;
    // A steady clock in milliseconds that measures the status line's
    // interval; unset, the machine's. A test holds it still to see a burst
    // coalesced however slowly the machine runs.
    using Clock = std::function<qint64()>;

    // window: whose caption; status: the status line.
    TBusyViews(QWidget* window, QLineEdit* status, LineFormat line = {}, Clock clock = {});
    ~TBusyViews() override;

    // The protocol's caption hook: busy + " [通信中]" or the title.
    void SetCaption(const QString& caption);
    // TVelmora3::ShowStatus: the status line's new text, given now.
    void ShowStatus(const QString& text);
    // The protocol's busy hook: the outermost board command begins (true)
    // or has ended (false).
    void CommandBusy(bool busy);
    // A board flow has ended: the caption, the status line and the cursor
    // as they should be now.
    void Flush();
    // The wait cursor is shown.
    bool WaitCursorShown() const { return cursorShown_; }

private:
    void showBusy();
    void restoreCaption();
    void applyStatus();
    bool busy() const;
    void endWait();
    void idle();

    QWidget* window_;
    QLineEdit* status_;
    QString wanted_;          // the caption the commands asked for last
    bool busyShown_ = false;  // the busy caption is up
    bool busyPosted_ = false; // showBusy is queued
    QTimer restore_;          // brings the title back
    QTimer statusTimer_;      // the next status text may show
    Clock clock_;
    std::optional<qint64> statusShownAt_; // clock_ when a text last showed
    LineFormat line_;
    QString pendingText_;
    qint64 pendingGiven_ = 0; // ms since the epoch
    bool statusPending_ = false;
    bool waiting_ = false;     // a wait for the board is on
    bool cursorShown_ = false; // the wait cursor is pushed
    QTimer cursorTimer_;       // the wait has lasted long enough
    QTimer waitEnd_;           // no command since IntervalMs
};
