#pragma once
// The setter rule of the view-state objects: an equal value is stored silently, a different
// one is stored and then announced. Floating-point values use ==, so NaN always announces.
#include <QObject>

#include <utility>

namespace quorvel::detail {

template <class Owner, class T, class U>
void storeIfChanged(Owner* owner, T& field, U&& value, void (Owner::*signal)()) {
    if (field == value) return;
    field = std::forward<U>(value);
    emit(owner->*signal)();
}

}  // namespace quorvel::detail
