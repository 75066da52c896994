// The catalog's flat id index against the map it stands in for.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "catalog/PhotoIndex.hpp"

namespace quorvel {
namespace {

TEST(PhotoIndex, ReadsLikeAMapOfIdToPosition) {
    PhotoIndex index;
    const Uuid a = Uuid::random(), b = Uuid::random();
    EXPECT_FALSE(index.contains(a));
    EXPECT_EQ(index.find(a), index.end());
    EXPECT_THROW((void)index.at(a), std::out_of_range);
    index.erase(a);  // nothing held: nothing changes

    EXPECT_TRUE(index.insert(a, 0));
    EXPECT_FALSE(index.insert(a, 5));  // an id is held once; the first position stays
    EXPECT_TRUE(index.insert(Uuid{}, 1));  // the all-zero id is an id like any other
    EXPECT_EQ(index.at(a), 0u);
    EXPECT_EQ(index.find(Uuid{})->second, 1u);
    index.assign(b, 7);
    index.assign(a, 3);
    EXPECT_EQ(index, (std::unordered_map<Uuid, std::size_t>{{a, 3}, {Uuid{}, 1}, {b, 7}}));
    EXPECT_FALSE(index == (std::unordered_map<Uuid, std::size_t>{{a, 3}, {Uuid{}, 1}, {b, 8}}));
    index.erase(Uuid{});
    EXPECT_EQ(index.size(), 2u);
    EXPECT_FALSE(index.contains(Uuid{}));
    EXPECT_THROW((void)index.insert(Uuid::random(), 0xFFFFFFFFu), std::length_error);
    index.clear();
    EXPECT_TRUE(index.empty());
}

// Random inserts, moves and removals over a small set of ids keep the index equal to a map:
// probe runs wrap around the table's end, removals close up runs, and the table grows.
TEST(PhotoIndex, AgreesWithAMapThroughInsertsMovesAndRemovals) {
    for (const bool reserved : {false, true}) {
        SCOPED_TRACE(reserved ? "reserved up front" : "grown as it goes");
        std::mt19937 random(reserved ? 3 : 5);
        std::vector<Uuid> ids(2000);
        for (Uuid& id : ids)
            for (auto& byte : id.bytes) byte = static_cast<std::uint8_t>(random());
        PhotoIndex index;
        if (reserved) index.reserve(1500);
        std::unordered_map<Uuid, std::size_t> expected;
        std::uniform_int_distribution<std::size_t> pick(0, ids.size() - 1);
        std::uniform_int_distribution<int> action(0, 9);
        for (int step = 0; step < 40000; ++step) {
            const Uuid& id = ids[pick(random)];
            const int what = action(random);
            const std::size_t position = static_cast<std::size_t>(step);
            // More removals in the second half, so the table empties out again.
            if (what < (step < 20000 ? 5 : 2)) {
                ASSERT_EQ(index.insert(id, position), expected.emplace(id, position).second) << step;
            } else if (what < 7) {
                index.assign(id, position);
                expected[id] = position;
            } else {
                index.erase(id);
                expected.erase(id);
            }
            const auto want = expected.find(id);
            const auto got = index.find(id);
            ASSERT_EQ(got == index.end(), want == expected.end()) << "step " << step;
            if (want != expected.end()) {
                ASSERT_EQ(got->second, want->second) << "step " << step;
            }
            if (step % 1000 == 999) {
                ASSERT_EQ(index, expected) << "step " << step;
                for (const Uuid& other : ids) ASSERT_EQ(index.contains(other), expected.contains(other)) << step;
            }
        }
        EXPECT_EQ(index, expected);
    }
}

}  // namespace
}  // namespace quorvel
