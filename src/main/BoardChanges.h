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

#include <functional>
#include <utility>
#include <vector>

class TBoardChanges {
public:
    void Run(int key, std::function<void()> work);

private:
    bool running_ = false;
    std::vector<std::pair<int, std::function<void()>>> queued_;
};
