/*
 * Exercises a cache bounded by entry count, by total cost, or by both. The single-threaded tests
 * insert a few entries, touch some to change their age, and then check which keys survive and what
 * the total cost is. The last test runs four threads against both limits and checks values and
 * bounds rather than exact contents.
 */
#include "platform/concurrency/LruCache.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace quorvel {
namespace {

TEST(LruCache, CountLimitEvictsTheLeastRecentlyUsed) {
    LruCache<std::string, int> cache(2);
    cache.insert("a", 1);
    cache.insert("b", 2);
    EXPECT_EQ(cache.find("a"), 1);  // "b" is now the oldest
    cache.insert("c", 3);
    EXPECT_FALSE(cache.contains("b"));
    EXPECT_TRUE(cache.contains("a"));
    EXPECT_TRUE(cache.contains("c"));
    cache.insert("a", 10);  // replacing does not grow the cache
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_EQ(cache.find("a"), 10);
}

TEST(LruCache, CostLimitEvictsUntilTheTotalFitsAndRefusesOversizedValues) {
    // A count limit of 0 means no count limit, so cost alone decides here.
    LruCache<int, std::string> cache(0, 100);
    cache.insert(1, "one", 40);
    cache.insert(2, "two", 40);
    // Brings the total to 120, over 100, so the oldest entry goes and 80 remains.
    cache.insert(3, "three", 40);
    EXPECT_FALSE(cache.contains(1));
    EXPECT_EQ(cache.totalCost(), 80u);

    EXPECT_FALSE(cache.insert(2, "huge", 101));
    EXPECT_FALSE(cache.contains(2));  // the stale value under that key is gone too
    EXPECT_EQ(cache.totalCost(), 40u);

    cache.insert(4, "four", 60);
    // Keys 3 and 4 cost 40 + 60 = 100. Dropping 3 leaves 60, still above 50, so 4 goes as well.
    cache.setCostLimit(50);
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.totalCost(), 0u);
}

TEST(LruCache, InsertIfAbsentKeepsTheFirstValueAndTouchesItsKey) {
    LruCache<std::string, int> cache(2);
    EXPECT_EQ(cache.insertIfAbsent("a", 1), 1);
    cache.insert("b", 2);
    EXPECT_EQ(cache.insertIfAbsent("a", 100), 1);  // the later build is dropped, "b" is now the oldest
    EXPECT_EQ(cache.insertIfAbsent("c", 3), 3);
    EXPECT_FALSE(cache.contains("b"));
    EXPECT_EQ(cache.find("a"), 1);
    EXPECT_EQ(cache.count(), 2u);

    LruCache<int, std::string> costly(0, 10);
    // The caller gets its value back even though 11 exceeds the limit of 10 and nothing is stored.
    EXPECT_EQ(costly.insertIfAbsent(1, "too big", 11), "too big");
    EXPECT_FALSE(costly.contains(1));
    EXPECT_EQ(costly.totalCost(), 0u);
}

TEST(LruCache, EraseIfDropsMatchingEntriesAndKeepsCostRight) {
    LruCache<int, int> cache;
    for (int i = 0; i < 10; ++i) cache.insert(i, i * i, 1);
    EXPECT_EQ(cache.eraseIf([](int key, int) { return key % 2 == 0; }), 5u);
    EXPECT_EQ(cache.count(), 5u);
    EXPECT_EQ(cache.totalCost(), 5u);
    EXPECT_EQ(cache.find(3), 9);
    EXPECT_EQ(cache.find(4), std::nullopt);
}

TEST(LruCache, StaysConsistentUnderConcurrentUse) {
    LruCache<int, int> cache(50, 400);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5000; ++i) {
                // Spreads over keys 0 to 199, four times the 50 places, so eviction goes on
                // throughout. Values equal their keys, which exposes a mixed-up hit.
                const int key = (i * 7 + t) % 200;
                if (i % 3 == 0) {
                    cache.insert(key, key, static_cast<std::size_t>(key % 16));
                } else if (auto v = cache.find(key)) {
                    EXPECT_EQ(*v, key);
                }
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_LE(cache.count(), 50u);
    EXPECT_LE(cache.totalCost(), 400u);
}

}  // namespace
}  // namespace quorvel
