/*
 * Runs queued jobs on the calling thread against a clock that moves only by hand. Posts fill the
 * queue under the mutex, drain() empties what is due, and advance() alternates between moving the
 * clock to the next timer and draining.
 */
#include "platform/concurrency/ManualExecutor.hpp"

#include <algorithm>

namespace quorvel {

ManualExecutor::ManualExecutor(double startTime) : clock_(startTime), owner_(std::this_thread::get_id()) {}

void ManualExecutor::post(Job job) {
    std::lock_guard lock(mutex_);
    queue_.post(std::move(job));
}

TimerHandle ManualExecutor::postAfter(double seconds, Job job) {
    std::lock_guard lock(mutex_);
    return queue_.postAt(clock_.now() + std::max(seconds, 0.0), std::move(job));
}

bool ManualExecutor::isCurrent() const { return std::this_thread::get_id() == owner_; }

std::size_t ManualExecutor::drain() {
    std::size_t ran = 0;
    for (;;) {
        std::optional<Job> job;
        {
            // The lock covers only the taking of a job, so a running job can post again without
            // deadlock.
            std::lock_guard lock(mutex_);
            queue_.promoteDue(clock_.now());
            job = queue_.takeReady();
        }
        if (!job) return ran;
        (*job)();
        ++ran;
    }
}

std::size_t ManualExecutor::advance(double seconds) {
    const double target = clock_.now() + std::max(seconds, 0.0);
    std::size_t ran = drain();
    for (;;) {
        std::optional<double> due;
        {
            std::lock_guard lock(mutex_);
            due = queue_.nextDue();
        }
        if (!due || *due > target) break;
        // From 10, advance(5) with timers at 12 and 14 stops at 12, 14 and then 15; a job at 12
        // that posts with delay 1 runs at 13.
        clock_.advanceTo(*due);
        ran += drain();
    }
    clock_.advanceTo(target);
    return ran + drain();
}

std::size_t ManualExecutor::pendingCount() const {
    std::lock_guard lock(mutex_);
    return queue_.pendingCount();
}

std::optional<double> ManualExecutor::nextDueTime() {
    std::lock_guard lock(mutex_);
    return queue_.nextDue();
}

}  // namespace quorvel
