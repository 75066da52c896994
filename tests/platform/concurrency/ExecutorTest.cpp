/*
 * Covers two executors behind the same post and postAfter calls. The manual one moves its clock
 * when told to, so due times, order and counts can be checked exactly. The run loop one uses real
 * time and threads, so its tests rely on a timer an hour ahead that must stay pending and on a
 * stop issued from within the loop.
 */
#include "platform/concurrency/ManualExecutor.hpp"
#include "platform/concurrency/RunLoopExecutor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace quorvel {
namespace {

TEST(ManualExecutor, TimersRunInDueOrderStableForEqualTimesAndSeeTheirOwnTime) {
    ManualExecutor executor(100.0);
    std::vector<std::pair<std::string, double>> log;
    // Logs the clock as seen when the job runs; name is copied because the parameter is gone by
    // then.
    auto record = [&](std::string name) { return [&, name] { log.emplace_back(name, executor.now()); }; };
    executor.postAfter(2.0, record("late"));
    executor.postAfter(1.0, record("first-at-1"));
    executor.postAfter(1.0, record("second-at-1"));
    executor.post(record("posted"));
    executor.postAfter(5.0, record("beyond"));

    // Going from 100 to 103 covers the posted job and the timers due at 101, 101 and 102, which
    // makes four; the one due at 105 stays.
    EXPECT_EQ(executor.advance(3.0), 4u);
    const std::vector<std::pair<std::string, double>> expected{
        {"posted", 100.0}, {"first-at-1", 101.0}, {"second-at-1", 101.0}, {"late", 102.0}};
    EXPECT_EQ(log, expected);
    EXPECT_DOUBLE_EQ(executor.now(), 103.0);
    EXPECT_EQ(executor.pendingCount(), 1u);
    EXPECT_EQ(executor.nextDueTime(), 105.0);
}

TEST(ManualExecutor, JobsPostedWhileDrainingRunInTheSameDrainButFutureTimersWait) {
    ManualExecutor executor;
    std::vector<int> log;
    executor.post([&] {
        log.push_back(1);
        executor.post([&] { log.push_back(3); });
        // A zero delay is due at once, so it joins this drain behind job 3. Job 2 was queued
        // before job 1 ran, which gives 1, 2, 3, 4.
        executor.postAfter(0, [&] { log.push_back(4); });
        executor.postAfter(0.5, [&] { log.push_back(5); });
    });
    executor.post([&] { log.push_back(2); });
    EXPECT_EQ(executor.drain(), 4u);
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3, 4}));
    executor.advance(0.5);
    EXPECT_EQ(log.back(), 5);
}

TEST(ManualExecutor, CancelledTimerNeverRunsAndCancelReportsWhetherItStoppedIt) {
    ManualExecutor executor;
    int runs = 0;
    TimerHandle kept = executor.postAfter(1.0, [&] { ++runs; });
    // Adds 100 rather than 1, so a cancelled timer that still ran would show as 101.
    TimerHandle dropped = executor.postAfter(1.0, [&] { runs += 100; });
    EXPECT_TRUE(dropped.cancel());
    EXPECT_FALSE(dropped.cancel());
    EXPECT_EQ(executor.pendingCount(), 1u);
    executor.advance(1.0);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(kept.isPending());
    EXPECT_FALSE(kept.cancel());  // already ran
    EXPECT_FALSE(TimerHandle().cancel());
}

TEST(RunLoopExecutor, RunUntilIdleRunsReadyJobsButNotTimersAhead) {
    RunLoopExecutor loop;
    std::vector<int> log;
    loop.post([&] {
        log.push_back(1);
        loop.post([&] { log.push_back(2); });
    });
    TimerHandle later = loop.postAfter(3600, [&] { log.push_back(99); });
    EXPECT_EQ(loop.runUntilIdle(), 2u);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    EXPECT_TRUE(later.isPending());
    EXPECT_TRUE(loop.isCurrent());
}

TEST(RunLoopExecutor, RunServesPostsFromOtherThreadsUntilStopped) {
    RunLoopExecutor loop;
    std::vector<int> log;
    bool onLoopThread = false;
    std::thread producer([&] {
        for (int i = 0; i < 3; ++i) loop.post([&, i] { log.push_back(i); });
        // Submitted after the three posts, so they are logged before the loop stops. Jobs run on
        // the thread inside run(), which is why log and the flag need no lock.
        loop.postAfter(0.001, [&] {
            onLoopThread = loop.isCurrent();
            loop.stop();
        });
    });
    loop.run();
    producer.join();
    EXPECT_EQ(log, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(onLoopThread);

    loop.stop();
    loop.run();  // a stop requested beforehand returns at once
}

}  // namespace
}  // namespace quorvel
