#pragma once
// The core's own main loop, for running without a UI toolkit (benchmark mode, tools, tests
// of threaded code). The thread that calls run() is the loop's thread.
#include "platform/concurrency/JobQueue.hpp"
#include "platform/concurrency/MainExecutor.hpp"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace quorvel {

class RunLoopExecutor final : public MainExecutor {
public:
    // Until run() is called, the creating thread counts as the loop's thread.
    RunLoopExecutor();

    void post(Job job) override;
    TimerHandle postAfter(double seconds, Job job) override;
    bool isCurrent() const override;

    // Runs jobs and timers (on the steady clock) until stop() is called. A stop() requested
    // before run() makes the next run() return at once.
    void run();
    // Thread-safe; the loop finishes the job in hand and returns from run().
    void stop();
    // Runs every job that is ready now, including jobs they post, without waiting for
    // timers still ahead. Returns how many ran.
    std::size_t runUntilIdle();

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    JobQueue queue_;
    bool stopRequested_ = false;
    std::atomic<std::thread::id> owner_;
};

}  // namespace quorvel
