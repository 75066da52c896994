#pragma once
// The test executor: nothing runs until the test drains it or moves its clock.
#include "platform/concurrency/Clock.hpp"
#include "platform/concurrency/JobQueue.hpp"
#include "platform/concurrency/MainExecutor.hpp"

#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>

namespace quorvel {

class ManualExecutor final : public MainExecutor {
public:
    explicit ManualExecutor(double startTime = 0.0);

    // Posting is thread-safe (background work may hand results back); running happens only
    // inside drain()/advance() on the calling thread.
    void post(Job job) override;
    TimerHandle postAfter(double seconds, Job job) override;
    // True on the thread that created the executor.
    bool isCurrent() const override;

    FakeClock& clock() { return clock_; }
    double now() const { return clock_.now(); }

    // Runs every job that is due now, including jobs those jobs post; returns how many ran.
    std::size_t drain();
    // Moves time forward, stopping at each timer's due time to run it (and whatever is then
    // due), and finally drains at the new time. Returns how many jobs ran.
    std::size_t advance(double seconds);
    // Jobs posted or timers not yet run and not cancelled.
    std::size_t pendingCount() const;
    // Due time of the earliest pending timer.
    std::optional<double> nextDueTime();

private:
    FakeClock clock_;
    mutable std::mutex mutex_;
    JobQueue queue_;
    std::thread::id owner_;
};

}  // namespace quorvel
