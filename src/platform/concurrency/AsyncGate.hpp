#pragma once
// Lets at most N holders through at a time ("six decodes at a time"). Holders are permits
// that give their place back when they go away.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <stop_token>

namespace quorvel {

class AsyncGate {
public:
    class Permit {
    public:
        Permit() = default;
        Permit(Permit&& other) noexcept : gate_(other.gate_) { other.gate_ = nullptr; }
        Permit& operator=(Permit&& other) noexcept;
        ~Permit() { release(); }
        explicit operator bool() const { return gate_ != nullptr; }
        void release();

    private:
        friend class AsyncGate;
        explicit Permit(AsyncGate* gate) : gate_(gate) {}
        AsyncGate* gate_ = nullptr;
    };

    // limit is at least 1.
    explicit AsyncGate(std::size_t limit);
    AsyncGate(const AsyncGate&) = delete;
    AsyncGate& operator=(const AsyncGate&) = delete;

    // Blocks until a place is free; gives an empty permit if `token` is stopped first.
    Permit acquire(std::stop_token token = {});
    // A permit if a place is free now, else an empty one.
    Permit tryAcquire();

    std::size_t limit() const { return limit_; }
    std::size_t inUse() const;

private:
    void release();

    const std::size_t limit_;
    mutable std::mutex mutex_;
    std::condition_variable_any freed_;
    std::size_t inUse_ = 0;
};

}  // namespace quorvel
