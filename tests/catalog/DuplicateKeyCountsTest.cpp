// The compact duplicate-key table against the map it stands in for.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "catalog/CatalogPhoto.hpp"
#include "catalog/DuplicateKeyCounts.hpp"

namespace quorvel {
namespace {

TEST(DuplicateKeyCounts, ReadsLikeAMapOfKeyToCount) {
    DuplicateKeyCounts counts;
    EXPECT_TRUE(counts.empty());
    EXPECT_EQ(counts.find("a#1"), counts.end());
    EXPECT_THROW((void)counts.at("a#1"), std::out_of_range);
    counts.release("a#1");  // nothing held: nothing changes
    EXPECT_TRUE(counts.empty());

    counts.add("img_1.cr3#512");
    counts.add("img_1.cr3#512");
    counts.add("#0");
    // The length is given because a plain C string would end at the zero byte and lose "#1".
    counts.add(std::string_view("nul\0#1", 6), 3);
    EXPECT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts.at("img_1.cr3#512"), 2);
    EXPECT_EQ(counts.find("#0")->second, 1);
    EXPECT_EQ(counts.at(std::string_view("nul\0#1", 6)), 3);
    // Part of a held key is not a key: "nul" is what a comparison stopping at the zero byte would
    // see, and "#51" is a cut "#512".
    EXPECT_FALSE(counts.contains("nul"));
    EXPECT_FALSE(counts.contains("img_1.cr3#51"));
    EXPECT_EQ(counts, (std::unordered_map<std::string, int>{
                          {"img_1.cr3#512", 2}, {"#0", 1}, {std::string("nul\0#1", 6), 3}}));
    // A map that lacks a key and a map with one other count must both differ.
    EXPECT_NE(counts, (std::unordered_map<std::string, int>{{"img_1.cr3#512", 2}, {"#0", 1}}));
    EXPECT_NE(counts, (std::unordered_map<std::string, int>{
                          {"img_1.cr3#512", 1}, {"#0", 1}, {std::string("nul\0#1", 6), 3}}));

    // The count goes 2, 1, gone: the entry leaves with its last release, size drops from 3 to 2,
    // and a later add starts at 1 again.
    counts.release("img_1.cr3#512");
    EXPECT_EQ(counts.at("img_1.cr3#512"), 1);
    counts.release("img_1.cr3#512");
    EXPECT_FALSE(counts.contains("img_1.cr3#512"));
    EXPECT_EQ(counts.size(), 2u);
    counts.add("img_1.cr3#512");
    EXPECT_EQ(counts.at("img_1.cr3#512"), 1);
    counts.clear();
    EXPECT_TRUE(counts.empty());
    EXPECT_EQ(counts.begin(), counts.end());
}

// Random adds and releases over a small key space keep the table equal to a map: probe runs
// wrap around the table's end, removals close up runs, removed keys' texts are dropped and
// the table grows, all along the way.
TEST(DuplicateKeyCounts, AgreesWithAMapThroughAddsAndReleases) {
    for (const bool reserved : {false, true}) {
        SCOPED_TRACE(reserved ? "reserved up front" : "grown as it goes");
        // Fixed seeds repeat the same draws on each run, with another sequence for each pass.
        std::mt19937 random(reserved ? 7 : 11);
        DuplicateKeyCounts counts;
        if (reserved) counts.reserve(2000, 2000 * 12);
        std::unordered_map<std::string, int> expected;
        std::uniform_int_distribution<int> keyOf(0, 2999);
        std::uniform_int_distribution<int> action(0, 9);
        for (int step = 0; step < 40000; ++step) {
            // 3000 names times 7 sizes give 21,000 possible keys. The compiler chooses which
            // argument draws first, but table and map get the same key either way.
            const std::string key = duplicateKey("IMG_" + std::to_string(keyOf(random)) + ".CR3", keyOf(random) % 7);
            // More releases than adds in the second half, so the table empties out again.
            if (action(random) < (step < 20000 ? 7 : 3)) {
                counts.add(key);
                ++expected[key];
            } else {
                counts.release(key);
                // The map has to copy release: an absent key changes nothing, and a count that
                // reaches zero removes the entry.
                if (auto found = expected.find(key); found != expected.end() && --found->second == 0)
                    expected.erase(found);
            }
            // Each step checks only the key just touched, which is cheap; the full comparison
            // waits for each thousandth step.
            const auto want = expected.find(key);
            const auto got = counts.find(key);
            ASSERT_EQ(got == counts.end(), want == expected.end()) << "step " << step << ", " << key;
            if (want != expected.end()) {
                ASSERT_EQ(got->second, want->second) << "step " << step << ", " << key;
            }
            if (step % 1000 == 999) {
                ASSERT_EQ(counts, expected) << "step " << step;
                // at() throws on a key the map lacks, and the tally shows entries the walk skipped
                // or gave twice.
                std::size_t seen = 0;
                for (const auto& [k, n] : counts) {
                    ASSERT_EQ(expected.at(std::string(k)), n) << k;
                    ++seen;
                }
                ASSERT_EQ(seen, expected.size());
            }
        }
        EXPECT_EQ(counts, expected);
    }
}

TEST(DuplicateKeyCounts, AppendedKeyIsTheDuplicateKey) {
    struct Case {
        std::string name;
        std::int64_t size;
    };
    // The sizes reach both ends of the 64-bit range: the smallest takes 20 characters with its
    // sign, the most a size can need.
    for (const Case& c : {Case{"IMG_1.CR3", 4096}, Case{"ÉTÉ.JPG", 5}, Case{"", 0}, Case{"A", -1},
                          Case{std::string(40, 'Z'), std::numeric_limits<std::int64_t>::max()},
                          Case{"b", std::numeric_limits<std::int64_t>::min()}}) {
        SCOPED_TRACE(c.name);
        // Text already in the string shows that the call appends and does not overwrite.
        std::string out = "before|";
        appendDuplicateKey(out, c.name, c.size);
        EXPECT_EQ(out, "before|" + duplicateKey(c.name, c.size));
    }
}

}  // namespace
}  // namespace quorvel
