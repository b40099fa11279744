#pragma once
// The board writes of one dialog or item editor, one after the other.
//
// A board exchange serves the event loop while it waits for the board's
// answer, so a key, a wheel turn or a click can reach the dialog meanwhile:
// a held arrow key on a list, a quick turn of the wheel, Space on a box. The
// handler it runs must not talk to the board then (the protocol refuses a
// second exchange, and the handler would take that for a failed write and
// show the controls from a reading that is about to change). Run() does the
// work at once, or, while other work of the same dialog runs, after that
// work has ended. Work queued under a key that is already waiting takes its
// place and runs once: it reads the controls and fields as they are by
// then, so the board gets the user's last choice.
//
// A work that puts controls back (after a refused write) or shows what the
// board answered (the result of AUTO) must not undo such a later change
// before the queued work has read it. The handlers therefore note each
// change of a part (a control, a field) with Touch(key, part), where key is
// the work that writes it; the work under key takes every change noted
// under it when it starts. Changed(key, part) tells a put-back or a result
// which parts hold a change that no work has taken yet: those it leaves as
// the user set them.

#include <functional>
#include <utility>
#include <vector>

class TBoardChanges {
public:
    void Run(int key, std::function<void()> work);

    // The user changed part of what the work under key writes; its work
    // follows (at once, queued, or on the release that ends the change).
    void Touch(int key, int part = 0);
    // True when part of key changed since the last work under key started.
    bool Changed(int key, int part = 0) const;

private:
    // The work under key starts: it reads the changes noted under key.
    void take(int key);

    bool running_ = false;
    std::vector<std::pair<int, std::function<void()>>> queued_;
    std::vector<std::pair<int, int>> changed_;  // (key, part)
};
