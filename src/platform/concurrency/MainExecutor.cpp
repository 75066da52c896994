/*
 * Settles whether a delayed job runs or is cancelled through one shared atomic that leaves pending
 * at most once, so of a racing cancel() and claim() just one wins.
 */
#include "platform/concurrency/MainExecutor.hpp"

namespace quorvel {

TimerHandle TimerHandle::make() {
    TimerHandle handle;
    handle.state_ = std::make_shared<std::atomic<int>>(pending);
    return handle;
}

bool TimerHandle::cancel() {
    if (!state_) return false;
    int expected = pending;
    return state_->compare_exchange_strong(expected, cancelled);
}

bool TimerHandle::claim() {
    // Plain posts carry an empty handle and can't be cancelled.
    if (!state_) return true;
    int expected = pending;
    return state_->compare_exchange_strong(expected, started);
}

bool TimerHandle::isPending() const { return state_ && state_->load() == pending; }

bool TimerHandle::isCancelled() const { return state_ && state_->load() == cancelled; }

}  // namespace quorvel
