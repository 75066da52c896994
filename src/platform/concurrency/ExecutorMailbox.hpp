#pragma once
// The way back to the main executor for background work that may outlive the object that
// started it. The owner creates a mailbox on its executor, hands a shared_ptr to its tasks,
// and closes it when it goes (before the executor goes); tasks post through it, and a post
// after the close is dropped. The executor is only touched under the mailbox's lock, so once
// close() has returned no task can reach it.
//
// Jobs posted before the close still run later: they check that their owner is alive
// themselves (a weak reference), as every completion does.
#include "platform/concurrency/MainExecutor.hpp"

#include <mutex>
#include <utility>

namespace quorvel {

class ExecutorMailbox {
public:
    explicit ExecutorMailbox(MainExecutor& executor) : executor_(&executor) {}
    ExecutorMailbox(const ExecutorMailbox&) = delete;
    ExecutorMailbox& operator=(const ExecutorMailbox&) = delete;

    // Any thread. False (the job dropped) once closed.
    bool post(MainExecutor::Job job) {
        std::lock_guard lock(mutex_);
        if (!executor_) return false;
        executor_->post(std::move(job));
        return true;
    }
    // Any thread; waits for a post under way.
    void close() {
        std::lock_guard lock(mutex_);
        executor_ = nullptr;
    }

private:
    std::mutex mutex_;
    MainExecutor* executor_;
};

}  // namespace quorvel
