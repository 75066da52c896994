#pragma once
// The small coroutine kit the benchmark run is written with: a detached task that runs on
// the main executor, steps of the run it awaits one at a time, and awaitables that resume it
// there once a service's completion callback fires or a job on the task pool finishes. The
// executor keeps serving the window while the run waits; nothing busy-waits or sleeps.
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

// One step of the run: a coroutine that starts when awaited, resumes its awaiter on the
// thread it ends on (the executor, where every awaitable here resumes) and gives its value
// or rethrows its exception there. Await each step once, as a named local.
template <class T>
class Step {
public:
    struct promise_type {
        std::optional<T> value;
        std::exception_ptr error;
        std::coroutine_handle<> awaiter;

        Step get_return_object() noexcept { return Step(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct Resume {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> self) noexcept {
                const std::coroutine_handle<> next = self.promise().awaiter;
                return next ? next : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        Resume final_suspend() noexcept { return {}; }
        void return_value(T v) { value = std::move(v); }
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };

    Step(Step&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;
    Step& operator=(Step&&) = delete;
    ~Step() {
        if (handle_) handle_.destroy();
    }

    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiter) noexcept {
        handle_.promise().awaiter = awaiter;
        return handle_;
    }
    T await_resume() {
        promise_type& p = handle_.promise();
        if (p.error) std::rethrow_exception(p.error);
        return std::move(*p.value);
    }

private:
    explicit Step(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
    std::coroutine_handle<promise_type> handle_;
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
