/*
 * Keeps a count of reserved bytes, not memory itself: acquire and tryAcquire raise used_ under the
 * mutex and return a Token, whose release goes through give to lower it and wake waiters. A Token
 * holds a plain pointer to its budget, so the budget must outlive it.
 */
#include "platform/imaging/MemoryBudget.hpp"

#include <unistd.h>

#include <algorithm>

namespace quorvel {

MemoryBudget::Token& MemoryBudget::Token::operator=(Token&& o) noexcept {
    if (this != &o) {
        // Bytes already held go back first; overwriting them would leave used_ raised for good.
        release();
        budget_ = o.budget_;
        bytes_ = o.bytes_;
        o.budget_ = nullptr;
        o.bytes_ = 0;
    }
    return *this;
}

void MemoryBudget::Token::release() {
    if (budget_) budget_->give(bytes_);
    budget_ = nullptr;
    bytes_ = 0;
}

MemoryBudget::MemoryBudget(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

MemoryBudget::Token MemoryBudget::acquire(std::size_t bytes) {
    const std::size_t n = std::min(bytes, capacity_);
    std::unique_lock lock(mutex_);
    // used_ never exceeds capacity_, so the unsigned subtraction cannot wrap. With capacity 100
    // and 70 used, a request for 40 waits until at most 60 are used.
    freed_.wait(lock, [&] { return capacity_ - used_ >= n; });
    used_ += n;
    peak_ = std::max(peak_, used_);
    return Token(this, n);
}

std::optional<MemoryBudget::Token> MemoryBudget::tryAcquire(std::size_t bytes) {
    const std::size_t n = std::min(bytes, capacity_);
    std::lock_guard lock(mutex_);
    if (capacity_ - used_ < n) return std::nullopt;
    used_ += n;
    peak_ = std::max(peak_, used_);
    return Token(this, n);
}

std::size_t MemoryBudget::inUse() const {
    std::lock_guard lock(mutex_);
    return used_;
}

std::size_t MemoryBudget::peakInUse() const {
    std::lock_guard lock(mutex_);
    return peak_;
}

void MemoryBudget::give(std::size_t bytes) {
    {
        std::lock_guard lock(mutex_);
        used_ -= bytes;
    }
    // Waiters need different amounts, so all recheck; waking just one could pick a request that
    // still does not fit.
    freed_.notify_all();
}

MemoryBudget& MemoryBudget::shared() {
    static MemoryBudget budget([] {
        const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
        const std::size_t physical = pages > 0 && size > 0 ? std::size_t(pages) * std::size_t(size) : 0;
        return std::max<std::size_t>(physical / 2, std::size_t(256) << 20);
    }());
    return budget;
}

}  // namespace quorvel
