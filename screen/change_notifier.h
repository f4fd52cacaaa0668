#pragma once

#include <functional>

// How an owner of the screen changes what it shows: the change is applied
// and then its owner is told, by the one callback it was given; once the
// owner is disposed, nothing at all, neither the change nor the telling, so
// that a coroutine resuming after the screen's end touches nothing.
class ChangeNotifier {
public:
    // `onChanged` may be empty: the changes are applied all the same.
    explicit ChangeNotifier(std::function<void()> onChanged);

    // Applies `change` and tells the owner, while alive.
    void change(const std::function<void()>& change);
    // Tells the owner without a change of fields (the figures' tick), while
    // alive.
    void tell() const;
    // From now on nothing is applied and nobody is told.
    void end() { _alive = false; }
    bool alive() const { return _alive; }

private:
    std::function<void()> _onChanged;
    bool _alive = true;
};
