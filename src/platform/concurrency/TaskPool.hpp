#pragma once
// A fixed set of worker threads with two priority lanes. Tasks take an optional
// std::stop_token and are expected to look at it now and then: cancelling a task that has
// not started keeps it from running, cancelling a running one only asks it to stop.
#include "platform/concurrency/TaskPriority.hpp"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorvel {

// The result of a task cancelled before it ran; tasks may throw it themselves to give up.
class TaskCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "task cancelled"; }
};

inline void throwIfCancelled(const std::stop_token& token) {
    if (token.stop_requested()) throw TaskCancelled();
}

namespace concurrency::detail {

class TaskBase {
public:
    virtual ~TaskBase() = default;
    // Exactly one party (a worker, a waiter, or cancel) wins the right to settle the task.
    bool claim() {
        bool expected = false;
        return claimed_.compare_exchange_strong(expected, true);
    }
    void cancel() {
        stop_.request_stop();
        if (claim()) abandon();
    }
    bool cancelRequested() const { return stop_.stop_requested(); }
    // Called by whoever won claim().
    virtual void run() = 0;

protected:
    virtual void abandon() = 0;
    std::stop_source stop_;

private:
    std::atomic<bool> claimed_{false};
};

template <class R>
class TaskResult : public TaskBase {
public:
    TaskResult() : future_(promise_.get_future().share()) {}
    const std::shared_future<R>& future() const { return future_; }

protected:
    void abandon() override {
        release();
        promise_.set_exception(std::make_exception_ptr(TaskCancelled()));
    }
    virtual void release() = 0;
    std::promise<R> promise_;

private:
    std::shared_future<R> future_;
};

template <class R, class F>
class TaskState final : public TaskResult<R> {
public:
    explicit TaskState(F fn) : fn_(std::move(fn)) {}

    void run() override {
        try {
            if constexpr (std::is_void_v<R>) {
                call();
                this->promise_.set_value();
            } else {
                this->promise_.set_value(call());
            }
        } catch (...) {
            this->promise_.set_exception(std::current_exception());
        }
        fn_.reset();
    }

private:
    R call() {
        if constexpr (std::is_invocable_v<F&, std::stop_token>)
            return (*fn_)(this->stop_.get_token());
        else
            return (*fn_)();
    }
    void release() override { fn_.reset(); }
    std::optional<F> fn_;
};

template <class F>
using TaskResultOf = typename std::conditional_t<std::is_invocable_v<F&, std::stop_token>,
                                                 std::invoke_result<F&, std::stop_token>, std::invoke_result<F&>>::type;

}  // namespace concurrency::detail

// Refers to one submitted task. Dropping the handle does not cancel the task.
template <class R>
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::shared_ptr<concurrency::detail::TaskResult<R>> state) : state_(std::move(state)) {}

    bool valid() const { return state_ != nullptr; }
    // Asks the task to stop; if it has not started it never will, and its result is TaskCancelled.
    void cancel() const {
        if (state_) state_->cancel();
    }
    bool isCancelRequested() const { return state_ && state_->cancelRequested(); }
    bool isDone() const {
        return state_ && state_->future().wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    // Waits for the result; a task nobody has started yet runs on the calling thread instead,
    // so tasks that wait for other tasks cannot starve the pool.
    void wait() const {
        if (!state_) throw std::future_error(std::future_errc::no_state);
        if (state_->claim()) state_->run();
        state_->future().wait();
    }
    // The task's value (a reference for non-void results), or its exception rethrown.
    decltype(auto) get() const {
        wait();
        return state_->future().get();
    }
    // Requires valid().
    const std::shared_future<R>& future() const { return state_->future(); }

private:
    std::shared_ptr<concurrency::detail::TaskResult<R>> state_;
};

class TaskPool {
public:
    // threads == 0: one per hardware thread, at least two.
    explicit TaskPool(std::size_t threads = 0);
    // Cancels queued tasks, asks running ones to stop, and waits for them.
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // The process-wide pool.
    static TaskPool& shared();

    // Cancels the queued tasks, asks the running ones to stop and waits for them; tasks
    // submitted meanwhile are cancelled. The pool takes new tasks afterwards. A program calls it
    // on the shared pool as it ends, before the function-local statics its tasks use (caches
    // first used on a worker) are destroyed ahead of the pool. Never call it from a task.
    void cancelAll();

    // `fn` is called as fn(std::stop_token) when it accepts one, else as fn().
    template <class F>
    TaskHandle<concurrency::detail::TaskResultOf<std::decay_t<F>>> submit(TaskPriority priority, F&& fn) {
        using Fn = std::decay_t<F>;
        using R = concurrency::detail::TaskResultOf<Fn>;
        auto state = std::make_shared<concurrency::detail::TaskState<R, Fn>>(Fn(std::forward<F>(fn)));
        enqueue(priority, state);
        return TaskHandle<R>(std::move(state));
    }

    std::size_t threadCount() const { return workers_.size(); }

private:
    void enqueue(TaskPriority priority, std::shared_ptr<concurrency::detail::TaskBase> task);
    void work(std::size_t index);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<concurrency::detail::TaskBase>> userInitiated_;
    std::deque<std::shared_ptr<concurrency::detail::TaskBase>> utility_;
    std::vector<std::shared_ptr<concurrency::detail::TaskBase>> running_;  // per worker
    bool stopping_ = false;
    int cancellingAll_ = 0;
    std::condition_variable settled_;  // a worker finished its task
    std::vector<std::thread> workers_;
};

}  // namespace quorvel
