#include "main/BoardChanges.h"

#include <algorithm>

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
    // was queued behind the failed work is dropped with it, the changes it
    // was to write with it (nothing will write them now).
    struct Running {
        TBoardChanges& changes;
        ~Running()
        {
            changes.running_ = false;
            for (const auto& queued : changes.queued_) changes.take(queued.first);
            changes.queued_.clear();
        }
    } running{*this};
    running_ = true;
    take(key);
    work();
    while (!queued_.empty()) {
        const int nextKey = queued_.front().first;
        const std::function<void()> next = std::move(queued_.front().second);
        queued_.erase(queued_.begin());
        take(nextKey);
        next();
    }
}

void TBoardChanges::Touch(int key, int part)
{
    if (!Changed(key, part)) changed_.emplace_back(key, part);
}

bool TBoardChanges::Changed(int key, int part) const
{
    return std::find(changed_.begin(), changed_.end(), std::pair{key, part}) != changed_.end();
}

void TBoardChanges::take(int key)
{
    std::erase_if(changed_, [key](const std::pair<int, int>& c) { return c.first == key; });
}
