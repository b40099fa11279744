#pragma once
// A hook: a call from a lower layer (the protocol, the chart, the main
// window) to a higher one (a window, a dialog) that the higher one fills in
// after it exists. Calling a hook that is not set does nothing and gives a
// default: the result type's value-initialised value, or the fallback given
// to callOr. A hook filled with an owner acts as unset once that owner is
// destroyed, so a form that goes away never leaves a dangling call behind.
//
//   plat::Hook<QSize()> canvasSize;
//   canvasSize = [this] { return size(); };       // or set(this, ...)
//   QSize s = canvasSize.callOr(QSize(640, 480));
//   if (canvasSize.isSet()) ...

#include <QObject>
#include <QPointer>

#include <functional>
#include <type_traits>
#include <utility>

namespace plat {

template <class Signature> class Hook;

template <class R, class... Args> class Hook<R(Args...)> {
    template <class F>
    static constexpr bool isCallable =
        !std::is_same_v<std::remove_cvref_t<F>, Hook> && std::is_invocable_r_v<R, std::decay_t<F>&, Args...>;

public:
    using Function = std::function<R(Args...)>;

    Hook() = default;
    // Any callable; an empty std::function leaves the hook unset.
    template <class F, std::enable_if_t<isCallable<F>, int> = 0> Hook(F&& f) : fn_(std::forward<F>(f)) {}
    template <class F, std::enable_if_t<isCallable<F>, int> = 0> Hook& operator=(F&& f)
    {
        set(std::forward<F>(f));
        return *this;
    }

    template <class F> void set(F&& f)
    {
        fn_ = Function(std::forward<F>(f));
        owner_.clear();
        owned_ = false;
    }
    // Set for the lifetime of owner only.
    template <class F> void set(const QObject* owner, F&& f)
    {
        fn_ = Function(std::forward<F>(f));
        owner_ = owner;
        owned_ = true;
    }
    void reset()
    {
        fn_ = nullptr;
        owner_.clear();
        owned_ = false;
    }

    bool isSet() const { return fn_ && (!owned_ || !owner_.isNull()); }
    explicit operator bool() const { return isSet(); }

    // The hook's result, or R{} (nothing for void) while it is not set.
    R call(Args... args) const
    {
        if (isSet()) return fn_(std::forward<Args>(args)...);
        if constexpr (!std::is_void_v<R>) return R{};
    }
    R operator()(Args... args) const { return call(std::forward<Args>(args)...); }

    // The hook's result, or fallback while it is not set.
    template <class D, class Q = R, std::enable_if_t<!std::is_void_v<Q>, int> = 0>
    R callOr(D&& fallback, Args... args) const
    {
        if (isSet()) return fn_(std::forward<Args>(args)...);
        return R(std::forward<D>(fallback));
    }

private:
    Function fn_;
    QPointer<const QObject> owner_;
    bool owned_ = false;
};

} // namespace plat
