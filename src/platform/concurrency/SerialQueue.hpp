#pragma once
// A named FIFO of jobs run one at a time on the queue's own thread.
#include "platform/concurrency/TaskPriority.hpp"

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace quorvel {

class SerialQueue {
public:
    explicit SerialQueue(std::string name, TaskPriority priority = TaskPriority::utility);
    // Runs the jobs already queued, then ends the thread.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& name() const { return name_; }
    TaskPriority priority() const { return priority_; }

    // Queues `job` behind everything queued before it. An exception escaping `job` ends the
    // process, as it would on any thread.
    void async(std::function<void()> job);

    // Runs `fn` in queue order and returns its result (or rethrows its exception). Called from
    // one of this queue's own jobs it runs at once, since waiting for itself would never end.
    template <class F>
    std::invoke_result_t<F&> sync(F&& fn) {
        using R = std::invoke_result_t<F&>;
        if (isCurrent()) return fn();
        std::packaged_task<R()> task(std::forward<F>(fn));
        auto result = task.get_future();
        async([&task] { task(); });
        return result.get();
    }

    // Blocks until every job queued so far (and those they queue) has run. Must not be called
    // from the queue itself (throws std::logic_error).
    void waitUntilIdle();

    // The calling code is one of this queue's jobs.
    bool isCurrent() const;
    // The queue whose job is running on this thread, if any.
    static SerialQueue* current();

private:
    void work();

    std::string name_;
    TaskPriority priority_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace quorvel
