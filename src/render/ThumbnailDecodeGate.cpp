/*
 * Counts the decode slots in use and queues the continuations that found none free. Both acquire
 * and release post a continuation instead of calling it, so it never runs inside the caller's own
 * call.
 */
#include "render/ThumbnailDecodeGate.hpp"

#include "platform/base/Check.hpp"
#include "platform/concurrency/MainExecutor.hpp"

#include <utility>

namespace quorvel {

ThumbnailDecodeGate::ThumbnailDecodeGate(MainExecutor& executor, std::size_t limit)
    : executor_(executor), limit_(limit) {}

void ThumbnailDecodeGate::acquire(std::function<void()> holdsSlot) {
    QUORVEL_CHECK(executor_.isCurrent());
    if (active_ >= limit_) {
        waiters_.push_back(std::move(holdsSlot));
        return;
    }
    ++active_;
    executor_.post(std::move(holdsSlot));
}

void ThumbnailDecodeGate::release() {
    QUORVEL_CHECK(executor_.isCurrent());
    if (!waiters_.empty()) {
        // The slot changes hands; `active_` stays.
        std::function<void()> next = std::move(waiters_.front());
        waiters_.pop_front();
        executor_.post(std::move(next));
        return;
    }
    // Reached only with no waiters; the test keeps the unsigned count from wrapping below zero.
    if (active_ > 0) --active_;
}

}  // namespace quorvel
