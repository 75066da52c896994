#pragma once
// Lets at most `limit` thumbnail decodes run at once across the program. A caller asks for a
// slot with a continuation; the continuation is posted to the main executor once the slot
// is the caller's: at once when one is free, else when a holder releases one, which then
// passes straight to the longest waiter (first come, first served). Unlike AsyncGate it
// never blocks a thread, so a hundred waiting grid cells cost a hundred closures.
//
// Threading: acquire and release run on the main executor's thread (checked).
#include <cstddef>
#include <deque>
#include <functional>

namespace quorvel {

class MainExecutor;

class ThumbnailDecodeGate {
public:
    static constexpr std::size_t kDefaultLimit = 6;

    explicit ThumbnailDecodeGate(MainExecutor& executor, std::size_t limit = kDefaultLimit);
    ThumbnailDecodeGate(const ThumbnailDecodeGate&) = delete;
    ThumbnailDecodeGate& operator=(const ThumbnailDecodeGate&) = delete;

    // Posts `holdsSlot` once the caller holds a slot. Whoever runs it must release() the
    // slot exactly once, also when it then decides to do nothing.
    void acquire(std::function<void()> holdsSlot);
    // Gives a slot back: to the first waiter when there is one, else to the free count.
    void release();

    std::size_t limit() const { return limit_; }
    std::size_t active() const { return active_; }
    std::size_t waiting() const { return waiters_.size(); }

private:
    MainExecutor& executor_;
    const std::size_t limit_;
    std::size_t active_ = 0;
    std::deque<std::function<void()>> waiters_;
};

}  // namespace quorvel
