/*
 * Applies a change, then runs the callback unless the change itself has ended the notifier.
 */
#include "change_notifier.h"

ChangeNotifier::ChangeNotifier(std::function<void()> onChanged) : _onChanged(std::move(onChanged))
{
}

void ChangeNotifier::change(const std::function<void()>& change)
{
    if (!_alive)
        return;
    change();
    tell();
}

void ChangeNotifier::tell() const
{
    if (_alive && _onChanged)
        _onChanged();
}
