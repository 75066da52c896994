/*
 * Runs posted jobs and timers one by one on the thread that calls run(), sleeping on a condition
 * variable in between. Posting and stop() change state under the mutex and then wake the loop,
 * which promotes due timers, runs one ready job and looks again.
 */
#include "platform/concurrency/RunLoopExecutor.hpp"

#include "platform/concurrency/Clock.hpp"

#include <algorithm>
#include <chrono>

namespace quorvel {

RunLoopExecutor::RunLoopExecutor() : owner_(std::this_thread::get_id()) {}

void RunLoopExecutor::post(Job job) {
    {
        std::lock_guard lock(mutex_);
        queue_.post(std::move(job));
    }
    wake_.notify_one();
}

TimerHandle RunLoopExecutor::postAfter(double seconds, Job job) {
    TimerHandle handle;
    {
        std::lock_guard lock(mutex_);
        handle = queue_.postAt(SteadyClock::shared().now() + std::max(seconds, 0.0), std::move(job));
    }
    wake_.notify_one();
    return handle;
}

bool RunLoopExecutor::isCurrent() const { return std::this_thread::get_id() == owner_.load(); }

void RunLoopExecutor::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wake_.notify_one();
}

void RunLoopExecutor::run() {
    // The loop's thread may differ from the constructing one, so isCurrent() follows whoever
    // called run() last.
    owner_ = std::this_thread::get_id();
    std::unique_lock lock(mutex_);
    while (!stopRequested_) {
        queue_.promoteDue(SteadyClock::shared().now());
        if (auto job = queue_.takeReady()) {
            // Jobs may call post() or stop(), which take this same mutex.
            lock.unlock();
            (*job)();
            job.reset();  // captured state dies outside the lock too
            lock.lock();
            continue;
        }
        if (auto due = queue_.nextDue()) {
            const double wait = *due - SteadyClock::shared().now();
            // An earlier timer posted meanwhile cuts the sleep short, and the next pass works out
            // the wait afresh.
            if (wait > 0) wake_.wait_for(lock, std::chrono::duration<double>(wait));
        } else {
            wake_.wait(lock);
        }
    }
    // Uses up the request so run() can be called again; a stop() made before run() ends that run
    // before any job.
    stopRequested_ = false;
}

std::size_t RunLoopExecutor::runUntilIdle() {
    std::size_t ran = 0;
    for (;;) {
        std::optional<Job> job;
        {
            std::lock_guard lock(mutex_);
            queue_.promoteDue(SteadyClock::shared().now());
            job = queue_.takeReady();
        }
        // Timers due later are left queued, not waited for.
        if (!job) return ran;
        (*job)();
        ++ran;
    }
}

}  // namespace quorvel
