/*
 * Tests a queue that runs its jobs one by one. Jobs write to plain, unlocked variables, which
 * works because the queue does not overlap them and the test reads them after waiting, a sync call
 * or destruction. The cases also cover calls a job makes on its own queue: sync runs inline, while
 * waiting for idle is refused.
 */
#include "platform/concurrency/SerialQueue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace quorvel {
namespace {

TEST(SerialQueue, RunsJobsOneAtATimeInSubmissionOrder) {
    SerialQueue queue("Quorvel.test.order");
    std::vector<int> log;
    std::atomic<int> inside{0};
    bool overlapped = false;
    for (int i = 0; i < 500; ++i)
        queue.async([&, i] {
            // fetch_add returns the count before this job entered, so anything but 0 means another
            // job was still inside.
            if (inside.fetch_add(1) != 0) overlapped = true;
            log.push_back(i);
            inside.fetch_sub(1);
        });
    queue.waitUntilIdle();
    ASSERT_EQ(log.size(), 500u);
    for (int i = 0; i < 500; ++i) ASSERT_EQ(log[i], i);
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(queue.name(), "Quorvel.test.order");
}

TEST(SerialQueue, SyncInsideOwnAsyncRunsInlineAndOutsideSyncWaitsItsTurn) {
    SerialQueue queue("Quorvel.test.sync");
    std::vector<int> log;
    queue.async([&] {
        log.push_back(1);
        EXPECT_TRUE(queue.isCurrent());
        EXPECT_EQ(SerialQueue::current(), &queue);
        // The argument is evaluated first, so 2 is logged before the returned 3. Queued instead of
        // inline, the inner job would wait behind the one that waits for it.
        log.push_back(queue.sync([&] {
            log.push_back(2);
            return 3;
        }));
    });
    queue.async([&] { log.push_back(4); });
    const int result = queue.sync([&] {
        log.push_back(5);
        return 6;
    });
    EXPECT_EQ(result, 6);
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(queue.isCurrent());
    EXPECT_EQ(SerialQueue::current(), nullptr);
}

TEST(SerialQueue, SyncRethrowsAndWaitingForItselfIsRefused) {
    SerialQueue queue("Quorvel.test.errors");
    EXPECT_THROW(queue.sync([]() -> int { throw std::runtime_error("disk full"); }), std::runtime_error);
    bool refused = false;
    queue.sync([&] {
        try {
            // The queue cannot become idle while this very job runs, so the call throws instead of
            // blocking forever.
            queue.waitUntilIdle();
        } catch (const std::logic_error&) {
            refused = true;
        }
    });
    EXPECT_TRUE(refused);
}

TEST(SerialQueue, DestructionRunsWhatIsAlreadyQueued) {
    int count = 0;
    {
        SerialQueue queue("Quorvel.test.shutdown");
        // The destructor at the end of this scope finishes these jobs, so count can be read
        // afterwards without a lock.
        for (int i = 0; i < 100; ++i) queue.async([&] { ++count; });
    }
    EXPECT_EQ(count, 100);
}

}  // namespace
}  // namespace quorvel
