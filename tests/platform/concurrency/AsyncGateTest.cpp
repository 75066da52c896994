/*
 * Checks a counting gate in two ways. Six pool workers push sixty jobs through two places while
 * atomics record the highest occupancy; then a gate with one place is stepped by hand through
 * refusal, a stopped wait, a move and a release.
 */
#include "platform/concurrency/AsyncGate.hpp"
#include "platform/concurrency/TaskPool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace quorvel {
namespace {

TEST(AsyncGate, NeverLetsMoreThanTheLimitThrough) {
    AsyncGate gate(2);
    TaskPool pool(6);
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::vector<TaskHandle<void>> tasks;
    for (int i = 0; i < 60; ++i)
        tasks.push_back(pool.submit(TaskPriority::utility, [&] {
            auto permit = gate.acquire();
            const int now = inside.fetch_add(1) + 1;
            int seen = most.load();
            // A failed exchange reloads seen, so the loop ends once most holds at least now.
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::yield();
            inside.fetch_sub(1);
        }));
    for (auto& t : tasks) t.get();
    EXPECT_LE(most.load(), 2);
    EXPECT_EQ(gate.inUse(), 0u);
}

TEST(AsyncGate, PermitsGiveTheirPlaceBackAndAStoppedWaitGetsNothing) {
    AsyncGate gate(1);
    auto first = gate.tryAcquire();
    ASSERT_TRUE(first);
    EXPECT_FALSE(gate.tryAcquire());

    std::stop_source stop;
    // The one place stays taken by first, so the stop alone can end this wait, whether it comes
    // before or after blocking.
    std::thread waiter([&] { EXPECT_FALSE(gate.acquire(stop.get_token())); });
    stop.request_stop();
    waiter.join();
    EXPECT_EQ(gate.inUse(), 1u);

    AsyncGate::Permit moved = std::move(first);
    EXPECT_FALSE(first);
    moved.release();
    EXPECT_EQ(gate.inUse(), 0u);
    EXPECT_TRUE(gate.acquire());
}

}  // namespace
}  // namespace quorvel
