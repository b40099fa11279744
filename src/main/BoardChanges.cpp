#include "main/BoardChanges.h"

void TBoardChanges::Run(int key, std::function<void()> work)
{
    if (running_) {
        for (auto& [queuedKey, queuedWork] : queued_)
            if (queuedKey == key) {
                queuedWork = std::move(work);
                return;
            }
        queued_.emplace_back(key, std::move(work));
        return;
    }
    // Also when the work throws: the next change starts afresh, and what
    // was queued behind the failed work is dropped with it.
    struct Running {
        TBoardChanges& changes;
        ~Running()
        {
            changes.running_ = false;
            changes.queued_.clear();
        }
    } running{*this};
    running_ = true;
    work();
    while (!queued_.empty()) {
        const std::function<void()> next = std::move(queued_.front().second);
        queued_.erase(queued_.begin());
        next();
    }
}
