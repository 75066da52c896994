/*
 * Drives a 0.6 s debouncer with a hand-advanced clock, so no test sleeps. Actions scheduled
 * through the fixture append their number to fired, which then shows which ones ran and in what
 * order. The cases cover restarting, cancelling, flushing, rescheduling from inside an action, and
 * destruction with an action pending.
 */
#include "platform/concurrency/Debouncer.hpp"
#include "platform/concurrency/ManualExecutor.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quorvel {
namespace {

struct DebouncerTest : ::testing::Test {
    ManualExecutor executor;
    // Built from executor, so it must be declared after it; destruction then takes the debouncer
    // first.
    Debouncer debouncer{executor, 0.6};
    std::vector<int> fired;
    void schedule(int value) {
        debouncer.schedule([this, value] { fired.push_back(value); });
    }
};

TEST_F(DebouncerTest, EveryScheduleRestartsTheDelayAndOnlyTheLatestActionRuns) {
    schedule(1);
    executor.advance(0.5);
    schedule(2);
    executor.advance(0.5);  // 1.0 s after the first call, 0.5 s after the second
    EXPECT_TRUE(fired.empty());
    EXPECT_TRUE(debouncer.isPending());
    // Completes 0.6 s since the second call, the moment action 2 is due.
    executor.advance(0.1);
    EXPECT_EQ(fired, std::vector<int>{2});
    EXPECT_FALSE(debouncer.isPending());
    executor.advance(10);
    EXPECT_EQ(fired, std::vector<int>{2});
}

TEST_F(DebouncerTest, CancelDropsThePendingActionAndAFreshScheduleStillWorks) {
    schedule(1);
    debouncer.cancel();
    executor.advance(1);
    EXPECT_TRUE(fired.empty());
    schedule(2);
    executor.advance(0.6);
    EXPECT_EQ(fired, std::vector<int>{2});
}

TEST_F(DebouncerTest, FlushRunsNowAndTheTimerDoesNotRunItAgain) {
    // With nothing pending, flush reports false and runs no action.
    EXPECT_FALSE(debouncer.flush());
    schedule(1);
    EXPECT_TRUE(debouncer.flush());
    EXPECT_EQ(fired, std::vector<int>{1});
    executor.advance(1);
    EXPECT_EQ(fired, std::vector<int>{1});
}

TEST_F(DebouncerTest, ActionMayScheduleAgain) {
    debouncer.schedule([this] {
        fired.push_back(1);
        // Called while action 1 is firing, so action 2 is due a full delay later, at 1.2 s.
        schedule(2);
    });
    executor.advance(0.6);
    EXPECT_EQ(fired, std::vector<int>{1});
    executor.advance(0.6);
    EXPECT_EQ(fired, (std::vector<int>{1, 2}));
}

TEST(Debouncer, DestroyedDebouncerNeverFires) {
    ManualExecutor executor;
    int runs = 0;
    {
        Debouncer debouncer(executor, 0.6);
        debouncer.schedule([&] { ++runs; });
    }
    executor.advance(1);
    EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace quorvel
