#pragma once
// Monotonic time in seconds, injected wherever code measures intervals, so tests can
// move time by hand.
#include <mutex>

namespace quorvel {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds on a monotonic scale with an arbitrary origin; never goes backwards.
    virtual double now() const = 0;
};

// The process's steady clock.
class SteadyClock final : public Clock {
public:
    double now() const override;
    static SteadyClock& shared();
};

// A clock that moves only when told to. Thread-safe.
class FakeClock final : public Clock {
public:
    explicit FakeClock(double start = 0.0) : now_(start) {}
    double now() const override;
    // Moves forward by `seconds` (negative values are ignored: time never goes back).
    void advance(double seconds);
    // Jumps to `time` if it lies ahead.
    void advanceTo(double time);

private:
    mutable std::mutex mutex_;
    double now_;
};

}  // namespace quorvel
