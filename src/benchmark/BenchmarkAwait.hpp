#pragma once
// The small coroutine kit the benchmark run is written with: a detached task that runs on
// the main executor, and awaitables that resume it there once a service's completion
// callback fires or a job on the task pool finishes. The executor keeps serving the window
// while the run waits; nothing busy-waits or sleeps.
#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/TaskPool.hpp"

namespace quorvel::benchmark {

// Starts at once and frees itself at its end; an escaping exception ends the process.
struct DetachedTask {
    struct promise_type {
        DetachedTask get_return_object() noexcept { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
};

// Awaits a callback-style operation: `start` is given the completion to call (once, on any
// thread); the coroutine resumes on the executor with the value, never inside `start`.
template <class T>
class CallbackAwaiter {
public:
    CallbackAwaiter(MainExecutor& executor, std::function<void(std::function<void(T)>)> start)
        : executor_(&executor), start_(std::move(start)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        start_([this, handle](T value) {
            value_ = std::move(value);
            executor_->post([handle] { handle.resume(); });
        });
    }
    T await_resume() { return std::move(*value_); }

private:
    MainExecutor* executor_;
    std::function<void(std::function<void(T)>)> start_;
    std::optional<T> value_;
};

// Runs `job` as a user-initiated task of the pool and resumes on the executor with its
// value, or rethrows its exception there.
template <class T>
class PoolAwaiter {
public:
    PoolAwaiter(MainExecutor& executor, TaskPool& pool, std::function<T()> job)
        : executor_(&executor), pool_(&pool), job_(std::move(job)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        pool_->submit(TaskPriority::userInitiated, [this, handle] {
            try {
                value_ = job_();
            } catch (...) {
                error_ = std::current_exception();
            }
            executor_->post([handle] { handle.resume(); });
        });
    }
    T await_resume() {
        if (error_) std::rethrow_exception(error_);
        return std::move(*value_);
    }

private:
    MainExecutor* executor_;
    TaskPool* pool_;
    std::function<T()> job_;
    std::optional<T> value_;
    std::exception_ptr error_;
};

}  // namespace quorvel::benchmark
