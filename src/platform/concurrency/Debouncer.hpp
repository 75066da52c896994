#pragma once
// Runs an action once things have been quiet for a while: every schedule() restarts the
// delay and replaces the action. Lives on the executor's thread.
#include "platform/concurrency/MainExecutor.hpp"

#include <functional>

namespace quorvel {

class Debouncer {
public:
    Debouncer(MainExecutor& executor, double delaySeconds);
    // A pending action is dropped.
    ~Debouncer();
    Debouncer(const Debouncer&) = delete;
    Debouncer& operator=(const Debouncer&) = delete;

    // Runs `action` `delay()` seconds from now unless schedule() or cancel() comes first.
    void schedule(std::function<void()> action);
    // Drops the pending action, if any.
    void cancel();
    // Runs the pending action now instead of later; false when nothing was pending.
    bool flush();
    bool isPending() const { return static_cast<bool>(action_); }

    double delay() const { return delay_; }

private:
    void fire();

    MainExecutor& executor_;
    double delay_;
    std::function<void()> action_;
    TimerHandle timer_;
};

}  // namespace quorvel
