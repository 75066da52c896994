#pragma once
// A process-wide gate for full-size renders: each render acquires the bytes it expects to
// hold and waits while the budget is spent, so several parallel exports stay inside the
// machine's memory.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>

namespace quorvel {

class MemoryBudget {
public:
    // Returns its bytes when destroyed (movable, not copyable).
    class Token {
    public:
        Token() = default;
        Token(Token&& o) noexcept : budget_(o.budget_), bytes_(o.bytes_) { o.budget_ = nullptr, o.bytes_ = 0; }
        Token& operator=(Token&& o) noexcept;
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
        ~Token() { release(); }
        std::size_t bytes() const { return bytes_; }
        void release();

    private:
        friend class MemoryBudget;
        Token(MemoryBudget* b, std::size_t n) : budget_(b), bytes_(n) {}
        MemoryBudget* budget_ = nullptr;
        std::size_t bytes_ = 0;
    };

    explicit MemoryBudget(std::size_t capacity);
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    // Blocks until `bytes` are free. A request above the capacity is capped at the capacity,
    // so a very large render still runs (alone) instead of waiting forever.
    Token acquire(std::size_t bytes);
    // The same without waiting: nothing when the bytes are not free now.
    std::optional<Token> tryAcquire(std::size_t bytes);

    std::size_t capacity() const { return capacity_; }
    std::size_t inUse() const;
    // The most bytes held at once since the budget was made (never above the capacity).
    std::size_t peakInUse() const;

    // The process's budget: half of the physical memory (at least 256 MB).
    static MemoryBudget& shared();

private:
    void give(std::size_t bytes);
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::size_t used_ = 0;
    std::size_t peak_ = 0;
};

}  // namespace quorvel
