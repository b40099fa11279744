#pragma once
// Exceptions never leave an event handler: a handler that may throw (a board
// error from the serial component, a failed allocation, any other
// std::exception) runs inside guarded(), which shows the error through the
// message seam (an error box with OK, no owner, the exception's text as
// plain text) and returns. Every form wraps its handlers with it:
//
//   connect(OpenBtn, &QPushButton::clicked, this, plat::guard([this] { OpenBtnClick(); }));
//   bar->onScroll = plat::guard([this](int& pos, bool end) { ScrollScroll(pos, end); });

#include <concepts>
#include <functional>
#include <utility>

namespace plat {

// Runs handler; an exception it throws is shown and stops there. True when
// the handler ran to its end.
bool guarded(const std::function<void()>& handler);

// handler wrapped in guarded(), taking the arguments handler takes. A
// connect may pass a signal's arguments or fewer, as to any slot.
template <class F>
auto guard(F handler)
{
    return [handler = std::move(handler)]<class... Args>(Args&&... args) -> void
        requires std::invocable<F&, Args&&...>
    {
        guarded([&] { std::invoke(handler, std::forward<Args>(args)...); });
    };
}

} // namespace plat
