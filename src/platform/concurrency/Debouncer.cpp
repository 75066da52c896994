#include "platform/concurrency/Debouncer.hpp"

#include <utility>

namespace quorvel {

Debouncer::Debouncer(MainExecutor& executor, double delaySeconds) : executor_(executor), delay_(delaySeconds) {}

Debouncer::~Debouncer() { timer_.cancel(); }

void Debouncer::schedule(std::function<void()> action) {
    timer_.cancel();
    action_ = std::move(action);
    timer_ = executor_.postAfter(delay_, [this] { fire(); });
}

void Debouncer::cancel() {
    timer_.cancel();
    action_ = nullptr;
}

bool Debouncer::flush() {
    if (!action_) return false;
    timer_.cancel();
    fire();
    return true;
}

void Debouncer::fire() {
    // The action may schedule again or even destroy this debouncer: touch nothing after it.
    auto action = std::move(action_);
    action_ = nullptr;
    if (action) action();
}

}  // namespace quorvel
