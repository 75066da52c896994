#pragma once
// The main loop as the core sees it: run this now-ish, or after a delay. The core's own
// loop (RunLoopExecutor), the UI toolkit's loop and the test executor all implement it.
#include <atomic>
#include <functional>
#include <memory>

namespace quorvel {

// Refers to one delayed job. Copies refer to the same job; a default handle refers to none.
class TimerHandle {
public:
    TimerHandle() = default;

    // Stops the job from running if it has not started yet; true when this call did so.
    bool cancel();
    // Neither started, nor cancelled.
    bool isPending() const;
    bool isCancelled() const;

    // For executors: creates the shared state, and claims the job just before running it
    // (false: it was cancelled, skip it).
    static TimerHandle make();
    bool claim();

private:
    enum : int { pending, cancelled, started };
    std::shared_ptr<std::atomic<int>> state_;
};

class MainExecutor {
public:
    using Job = std::function<void()>;
    virtual ~MainExecutor() = default;

    // Runs `job` on the loop's thread after the jobs posted before it.
    virtual void post(Job job) = 0;
    // Runs `job` on the loop's thread once `seconds` have passed (<= 0: as soon as possible,
    // after jobs already due). Jobs due at the same time run in the order they were posted.
    virtual TimerHandle postAfter(double seconds, Job job) = 0;
    // The calling thread is the loop's thread.
    virtual bool isCurrent() const = 0;
};

}  // namespace quorvel
