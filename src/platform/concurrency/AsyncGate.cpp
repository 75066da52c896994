/*
 * Counts the places in use under a mutex and hands out move-only permits, each pointing at its
 * gate for one counted place. Releasing a permit lowers the count and wakes one waiter, so the
 * gate must outlive its permits.
 */
#include "platform/concurrency/AsyncGate.hpp"

#include <algorithm>

namespace quorvel {

AsyncGate::Permit& AsyncGate::Permit::operator=(Permit&& other) noexcept {
    if (this != &other) {
        // Gives back the place already held; overwriting gate_ first would leave inUse_ too high
        // for good.
        release();
        gate_ = other.gate_;
        other.gate_ = nullptr;
    }
    return *this;
}

void AsyncGate::Permit::release() {
    if (gate_) {
        gate_->release();
        gate_ = nullptr;
    }
}

AsyncGate::AsyncGate(std::size_t limit) : limit_(std::max<std::size_t>(limit, 1)) {}

AsyncGate::Permit AsyncGate::acquire(std::stop_token token) {
    std::unique_lock lock(mutex_);
    // Returns the predicate's final value, so a stopped token still gets a permit when a place is
    // free.
    if (!freed_.wait(lock, token, [this] { return inUse_ < limit_; })) return Permit();
    ++inUse_;
    return Permit(this);
}

AsyncGate::Permit AsyncGate::tryAcquire() {
    std::lock_guard lock(mutex_);
    if (inUse_ >= limit_) return Permit();
    ++inUse_;
    return Permit(this);
}

std::size_t AsyncGate::inUse() const {
    std::lock_guard lock(mutex_);
    return inUse_;
}

void AsyncGate::release() {
    {
        std::lock_guard lock(mutex_);
        --inUse_;
    }
    freed_.notify_one();
}

}  // namespace quorvel
