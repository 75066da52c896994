#include "platform/concurrency/TaskPool.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvel {
namespace {

// Holds a pool's only worker until released, so the tasks queued behind it stay queued.
struct BlockedPool {
    TaskPool pool{1};
    std::latch started{1};
    std::latch release{1};
    TaskHandle<void> blocker = pool.submit(TaskPriority::utility, [this] {
        started.count_down();
        release.wait();
    });
    bool released = false;
    BlockedPool() { started.wait(); }
    ~BlockedPool() { unblock(); }
    void unblock() {
        if (!released) release.count_down();
        released = true;
    }
};

TEST(TaskPool, CancellationReachesARunningTask) {
    TaskPool pool(2);
    std::latch running(1);
    auto task = pool.submit(TaskPriority::utility, [&](std::stop_token token) {
        running.count_down();
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock lock(m);
        cv.wait(lock, token, [] { return false; });  // returns only once stop is requested
        return std::string("stopped");
    });
    running.wait();
    EXPECT_FALSE(task.isDone());
    task.cancel();
    EXPECT_EQ(task.get(), "stopped");
    EXPECT_TRUE(task.isCancelRequested());
}

TEST(TaskPool, TaskCancelledBeforeStartingNeverRunsAndReportsCancelled) {
    BlockedPool blocked;
    bool ran = false;
    auto task = blocked.pool.submit(TaskPriority::utility, [&] { ran = true; return 1; });
    task.cancel();
    EXPECT_TRUE(task.isDone());  // settled at once, not when a worker gets to it
    EXPECT_THROW(task.get(), TaskCancelled);
    blocked.unblock();
    blocked.blocker.wait();
    blocked.pool.submit(TaskPriority::utility, [] {}).get();  // the worker passed the cancelled entry
    EXPECT_FALSE(ran);
}

TEST(TaskPool, UserInitiatedLaneGoesFirst) {
    BlockedPool blocked;
    std::mutex mutex;
    std::vector<std::string> order;
    auto record = [&](std::string name) {
        return [&, name] {
            std::lock_guard lock(mutex);
            order.push_back(name);
        };
    };
    auto a = blocked.pool.submit(TaskPriority::utility, record("utility-1"));
    auto b = blocked.pool.submit(TaskPriority::userInitiated, record("user-1"));
    auto c = blocked.pool.submit(TaskPriority::utility, record("utility-2"));
    auto d = blocked.pool.submit(TaskPriority::userInitiated, record("user-2"));
    blocked.unblock();
    // Waiting on the last one first would run it here; wait in queue order instead.
    b.future().wait();
    d.future().wait();
    a.future().wait();
    c.future().wait();
    EXPECT_EQ(order, (std::vector<std::string>{"user-1", "user-2", "utility-1", "utility-2"}));
}

TEST(TaskPool, WaitingRunsAQueuedTaskOnTheWaitingThreadAndRethrowsItsError) {
    BlockedPool blocked;
    auto value = blocked.pool.submit(TaskPriority::utility, [] { return 42; });
    auto failing = blocked.pool.submit(TaskPriority::userInitiated, []() -> int { throw std::runtime_error("bad"); });
    // The only worker is busy, so these can finish only by running here.
    EXPECT_EQ(value.get(), 42);
    EXPECT_THROW(failing.get(), std::runtime_error);
}

TEST(TaskPool, DestructionCancelsQueuedAndRunningTasks) {
    TaskHandle<int> running, queued;
    {
        TaskPool pool(1);
        std::latch started(1);
        running = pool.submit(TaskPriority::utility, [&](std::stop_token token) {
            started.count_down();
            std::mutex m;
            std::condition_variable_any cv;
            std::unique_lock lock(m);
            cv.wait(lock, token, [] { return false; });
            return 7;
        });
        queued = pool.submit(TaskPriority::utility, [] { return 8; });
        started.wait();
    }
    EXPECT_EQ(running.get(), 7);
    EXPECT_THROW(queued.get(), TaskCancelled);
}

// What a program does as it ends, before the statics its tasks use go: nothing of the pool's
// runs after the call, and the pool still serves afterwards.
TEST(TaskPool, CancelAllWaitsForRunningTasksCancelsTheRestAndKeepsServing) {
    TaskPool pool(1);
    std::latch started(1);
    TaskHandle<int> running = pool.submit(TaskPriority::utility, [&](std::stop_token token) {
        started.count_down();
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock lock(m);
        cv.wait(lock, token, [] { return false; });
        return 7;
    });
    // A queued task whose captures submit again when it is dropped: that task is cancelled too.
    bool resubmittedRan = false;
    struct SubmitsWhenDropped {
        TaskPool* pool;
        bool* ran;
        ~SubmitsWhenDropped() {
            pool->submit(TaskPriority::utility, [ran = ran] { *ran = true; });
        }
    };
    auto dropped = std::make_shared<SubmitsWhenDropped>(&pool, &resubmittedRan);
    TaskHandle<int> queued = pool.submit(TaskPriority::utility, [dropped] { return 8; });
    dropped.reset();
    started.wait();

    pool.cancelAll();
    EXPECT_TRUE(running.isDone());
    EXPECT_EQ(running.get(), 7);
    EXPECT_THROW(queued.get(), TaskCancelled);
    // One worker, first in first out: a resubmitted task left queued would run before this one.
    EXPECT_EQ(pool.submit(TaskPriority::utility, [] { return 9; }).get(), 9);
    EXPECT_FALSE(resubmittedRan);
}

TEST(TaskPool, SharedPoolRunsTasks) {
    EXPECT_GE(TaskPool::shared().threadCount(), 2u);
    EXPECT_EQ(TaskPool::shared().submit(TaskPriority::utility, [] { return 5; }).get(), 5);
}

}  // namespace
}  // namespace quorvel
