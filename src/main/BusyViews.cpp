/*
 * Coalesces the main window's caption, status line and wait cursor around board commands. The
 * protocol's caption and busy hooks call SetCaption and CommandBusy: the busy caption is queued
 * onto the event loop and taken down by restore_; status texts wait in pendingText_ and
 * applyStatus writes them at most every IntervalMs while busy; cursorTimer_ pushes the wait cursor
 * and endWait pops it. Flush, called when a flow ends, settles all three at once.
 */
#include "main/BusyViews.h"

#include "protocol/Cmd.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>
#include <chrono>

TBusyViews::TBusyViews(QWidget* window, QLineEdit* status, LineFormat line, Clock clock)
    : QObject(window), window_(window), status_(status), clock_(std::move(clock)), line_(std::move(line))
{
    // Only differences of this clock are used, so its epoch does not matter.
    if (!clock_) {
        clock_ = [] {
            return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count());
        };
    }
    restore_.setSingleShot(true);
    restore_.setInterval(IntervalMs);
    connect(&restore_, &QTimer::timeout, this, [this] { restoreCaption(); });
    statusTimer_.setSingleShot(true);
    connect(&statusTimer_, &QTimer::timeout, this, [this] { applyStatus(); });
    cursorTimer_.setSingleShot(true);
    cursorTimer_.setInterval(WaitCursorMs);
    // Precise, because the default coarse timer may fire a few percent late.
    cursorTimer_.setTimerType(Qt::PreciseTimer);
    connect(&cursorTimer_, &QTimer::timeout, this, [this] {
        // The wait may have ended meanwhile, or the cursor may already be pushed; a second push
        // would need a second restore.
        if (!waiting_ || cursorShown_) return;
        cursorShown_ = true;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    });
    waitEnd_.setSingleShot(true);
    waitEnd_.setInterval(IntervalMs);
    connect(&waitEnd_, &QTimer::timeout, this, [this] { endWait(); });
    // A command's wait serves the event loop without blocking in it: the
    // loop goes idle only outside the commands.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { idle(); });
}

TBusyViews::~TBusyViews()
{
    if (cursorShown_) QGuiApplication::restoreOverrideCursor();
}

void TBusyViews::CommandBusy(bool busy)
{
    if (busy) {
        // A command that begins within IntervalMs of the last one goes on with the same wait, so
        // the cursor delay does not start again.
        waitEnd_.stop();
        if (!waiting_) {
            waiting_ = true;
            cursorTimer_.start();
        }
    } else if (waiting_) {
        waitEnd_.start();
    }
}

void TBusyViews::idle()
{
    if (waiting_ && !cmd::CommandBusy()) endWait();
}

void TBusyViews::endWait()
{
    waitEnd_.stop();
    cursorTimer_.stop();
    waiting_ = false;
    if (!cursorShown_) return;
    cursorShown_ = false;
    QGuiApplication::restoreOverrideCursor();
}

void TBusyViews::SetCaption(const QString& caption)
{
    wanted_ = caption;
    if (caption == cmd::AppTitle + cmd::BusySuffix) {
        if (busyShown_) {
            restore_.stop();
        } else if (!busyPosted_) {
            // Queued, not a timer: whatever the wait for the board runs
            // after it finds the busy caption up.
            busyPosted_ = true;
            QMetaObject::invokeMethod(this, [this] { showBusy(); }, Qt::QueuedConnection);
        }
        return;
    }
    if (busyShown_) {
        if (!restore_.isActive()) restore_.start();
    } else if (window_->windowTitle() != caption) {
        window_->setWindowTitle(caption);
    }
}

void TBusyViews::showBusy()
{
    busyPosted_ = false;
    // The caption may have turned plain again before the queued call ran; then nothing shows.
    if (wanted_ != cmd::AppTitle + cmd::BusySuffix || busyShown_) return;
    busyShown_ = true;
    window_->setWindowTitle(wanted_);
}

void TBusyViews::restoreCaption()
{
    restore_.stop();
    if (!busyShown_) return;
    busyShown_ = false;
    // When the last request was still the busy caption (Flush during a burst), the plain title is
    // put up instead.
    window_->setWindowTitle(wanted_ == cmd::AppTitle + cmd::BusySuffix ? cmd::AppTitle : wanted_);
    // A text held back during the burst shows together with the plain title.
    if (statusPending_) applyStatus();
}

bool TBusyViews::busy() const { return busyShown_ || cmd::CommandBusy(); }

void TBusyViews::ShowStatus(const QString& text)
{
    pendingText_ = text;
    pendingGiven_ = QDateTime::currentMSecsSinceEpoch();
    statusPending_ = true;
    // With no text shown yet, the interval counts as over. Example: a text shown at 1000 and
    // another given at 1020 while busy gives since 20 and a timer of 30 ms.
    const qint64 since = statusShownAt_ ? clock_() - *statusShownAt_ : IntervalMs;
    if (!busy() || since >= IntervalMs) {
        applyStatus();
    } else if (!statusTimer_.isActive()) {
        statusTimer_.start(int(IntervalMs - std::max<qint64>(0, since)));
    }
}

void TBusyViews::applyStatus()
{
    statusTimer_.stop();
    if (!statusPending_) return;
    statusPending_ = false;
    statusShownAt_ = clock_();
    // pendingGiven_ is wall-clock time for the line's timestamp; clock_ only measures intervals.
    status_->setText(line_ ? line_(QDateTime::fromMSecsSinceEpoch(pendingGiven_), pendingText_) : pendingText_);
    status_->setCursorPosition(0);
}

void TBusyViews::Flush()
{
    // While a command still runs, the caption and the wait stay; only the status line is settled.
    if (!cmd::CommandBusy()) {
        restoreCaption();
        endWait();
    }
    applyStatus();
}
