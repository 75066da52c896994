// One build per key at a time: waiters share the result, a real error reaches every waiter,
// a cancelled build is started over by waiters that are not stopped themselves.
#include "platform/concurrency/InFlightBuilds.hpp"
#include "support/Latch.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quorvel {
namespace {

using testing::Latch;

// A type of its own, so a test can tell a cancelled build from an ordinary runtime_error.
struct Cancelled : std::runtime_error {
    Cancelled() : std::runtime_error("cancelled") {}
};

// Spins until at least n builds are in flight. The build must be held on a latch meanwhile, or the
// count could fall again before it is seen here.
void waitForRunning(const InFlightBuilds<int, int>& builds, std::size_t n) {
    while (builds.running() < n) std::this_thread::yield();
}
// Call this before opening the latch: a caller that arrives after the build has ended would start
// one of its own, and the call count would no longer be 1.
void waitForWaiters(const InFlightBuilds<int, int>& builds, std::size_t n) {
    while (builds.waiting() < n) std::this_thread::yield();
}

TEST(InFlightBuilds, WaitersShareTheOneBuild) {
    InFlightBuilds<int, int> builds;
    Latch gate;
    // Atomic because builds would run on several threads at once if sharing failed.
    std::atomic<int> calls{0};
    auto build = [&] {
        ++calls;
        gate.wait();
        return 42;
    };
    auto first = std::async(std::launch::async, [&] { return builds.run(7, {}, build); });
    waitForRunning(builds, 1);
    std::vector<std::future<int>> waiters;
    for (int i = 0; i < 4; ++i) waiters.push_back(std::async(std::launch::async, [&] { return builds.run(7, {}, build); }));
    waitForWaiters(builds, 4);
    gate.open();
    EXPECT_EQ(first.get(), 42);
    for (auto& w : waiters) EXPECT_EQ(w.get(), 42);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(builds.running(), 0u);
}

TEST(InFlightBuilds, FindUnderTheLockSkipsTheBuild) {
    InFlightBuilds<int, int> builds;
    int calls = 0;
    // The lookup passed ahead of the build yields 5, so run returns that and the build lambda,
    // which would raise calls to 1, stays unused.
    const int v = builds.run(1, {}, [] { return std::optional<int>(5); }, [&] { return ++calls; });
    EXPECT_EQ(v, 5);
    EXPECT_EQ(calls, 0);
}

TEST(InFlightBuilds, ARealErrorReachesEveryWaiter) {
    InFlightBuilds<int, int> builds;
    Latch gate;
    std::atomic<int> calls{0};
    auto build = [&]() -> int {
        ++calls;
        gate.wait();
        throw std::runtime_error("disk gone");
    };
    auto first = std::async(std::launch::async, [&] { return builds.run(3, {}, build); });
    // Makes sure the first call owns the build before the second one arrives and has to wait for
    // it.
    waitForRunning(builds, 1);
    auto waiter = std::async(std::launch::async, [&] { return builds.run(3, {}, build); });
    waitForWaiters(builds, 1);
    gate.open();
    EXPECT_THROW(first.get(), std::runtime_error);
    EXPECT_THROW(waiter.get(), std::runtime_error);
    EXPECT_EQ(calls.load(), 1);
    // The failed build left nothing behind: the next call builds anew.
    EXPECT_EQ(builds.run(3, {}, [] { return 9; }), 9);
}

TEST(InFlightBuilds, ACancelledBuildIsStartedOverByAWaiterThatIsNotStopped) {
    InFlightBuilds<int, int> builds;
    Latch gate;
    std::stop_source builderStop, stoppedWaiterStop;
    std::atomic<int> calls{0};
    auto first = std::async(std::launch::async, [&] {
        return builds.run(5, builderStop.get_token(), [&]() -> int {
            ++calls;
            gate.wait();
            throw Cancelled();
        });
    });
    waitForRunning(builds, 1);
    auto waiter = std::async(std::launch::async, [&] {
        return builds.run(5, {}, [&] {
            ++calls;
            return 11;
        });
    });
    // Stopped before it even calls run, yet it is still counted among the two waiters below, so a
    // stopped token does not keep a caller from joining the wait.
    stoppedWaiterStop.request_stop();
    auto stoppedWaiter = std::async(std::launch::async, [&] {
        return builds.run(5, stoppedWaiterStop.get_token(), [&] { return -1; });
    });
    waitForWaiters(builds, 2);
    // The stop comes before the latch opens, so the build throws Cancelled with its own token
    // already stopped.
    builderStop.request_stop();
    gate.open();
    EXPECT_THROW(first.get(), Cancelled);
    EXPECT_EQ(waiter.get(), 11);
    // Its own build would return -1 and cannot throw, so this Cancelled is the one from the first
    // build, handed on instead of a restart.
    EXPECT_THROW(stoppedWaiter.get(), Cancelled);
    // One call for the cancelled build and one for the restart by the waiter that was not stopped.
    EXPECT_EQ(calls.load(), 2);
}

TEST(InFlightBuilds, OtherKeysDoNotWait) {
    InFlightBuilds<int, int> builds;
    Latch gate;
    auto slow = std::async(std::launch::async, [&] {
        return builds.run(1, {}, [&] {
            gate.wait();
            return 1;
        });
    });
    waitForRunning(builds, 1);
    // Key 1 is held on the latch until the next line, so this call would not return if keys shared
    // one wait.
    EXPECT_EQ(builds.run(2, {}, [] { return 2; }), 2);
    gate.open();
    EXPECT_EQ(slow.get(), 1);
}

}  // namespace
}  // namespace quorvel
