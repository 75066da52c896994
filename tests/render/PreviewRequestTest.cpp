// Preview requests, the revision counter and the thermal state read from sysfs.
#include "render/PreviewRequest.hpp"
#include "render/ThermalState.hpp"
#include "support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <thread>
#include <vector>

namespace quorvel {
namespace {

// Checks a counter drawn from by eight threads at once, the equality of requests and of incomplete
// outcomes, and the thermal state read from a directory tree. The counter takes 1 before the
// threads start, each thread then fills a list of its own, and the lists are merged after the
// joins. The thermal cases write zone files into a temporary folder and point the reader at that
// folder, so the heat of the machine running them plays no part.
TEST(RevisionCounter, RevisionsAreUniqueAndIncreasingAcrossThreads) {
    RevisionCounter counter;
    EXPECT_EQ(counter.next(), 1u);
    constexpr int kThreads = 8, kEach = 2000;
    // The outer vector is sized before the threads start and each thread appends only to its own
    // inner one, so the counter is the only contended object.
    std::vector<std::vector<std::uint64_t>> taken(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) taken[t].push_back(counter.next());
        });
    for (auto& t : threads) t.join();
    std::vector<std::uint64_t> all;
    for (const auto& list : taken) {
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
        EXPECT_EQ(std::adjacent_find(list.begin(), list.end()), list.end());  // strictly increasing
        all.insert(all.end(), list.begin(), list.end());
    }
    std::sort(all.begin(), all.end());
    // 8 x 2000 = 16000 values, and 1 is already taken, so they must run from 2 to 16001. Count,
    // both ends and no duplicates together rule out a gap.
    ASSERT_EQ(all.size(), std::size_t(kThreads * kEach));
    EXPECT_EQ(all.front(), 2u);
    EXPECT_EQ(all.back(), std::uint64_t(kThreads * kEach + 1));  // no gaps, no repeats
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

TEST(PreviewRequest, EqualOnlyWhenAllFieldsAre) {
    const PreviewRequest a{Uuid::random(), 7, 1280, 0.25, PreviewThermalPolicy::reduceWhenHot, 10.5};
    PreviewRequest b = a;
    EXPECT_EQ(a, b);
    b.issuedAt = 10.75;
    EXPECT_NE(a, b);
    // NaN is unequal to itself, so a request with a NaN deadline does not even equal itself.
    PreviewRequest nan = a;
    nan.deadline = std::nan("");
    EXPECT_NE(nan, nan);
    EXPECT_EQ(PreviewIncomplete::failed("x"), PreviewIncomplete::failed("x"));
    EXPECT_NE(PreviewIncomplete::failed("x"), PreviewIncomplete::failed("y"));
    EXPECT_NE(PreviewIncomplete::superseded(), PreviewIncomplete::cancelled());
}

// A fake /sys/class/thermal with zones given as temperature and (type, trip) pairs, in
// millidegrees C.
struct Zone {
    long long temp;
    std::vector<std::pair<const char*, long long>> trips;
};

void writeZones(const std::filesystem::path& root, const std::vector<Zone>& zones) {
    for (std::size_t z = 0; z < zones.size(); ++z) {
        const auto dir = root / ("thermal_zone" + std::to_string(z));
        std::filesystem::create_directories(dir);
        // Each temporary stream closes at the end of its statement, so the files are complete
        // before the reader opens them.
        std::ofstream(dir / "temp") << zones[z].temp << "\n";
        for (std::size_t t = 0; t < zones[z].trips.size(); ++t) {
            std::ofstream(dir / ("trip_point_" + std::to_string(t) + "_type")) << zones[z].trips[t].first << "\n";
            std::ofstream(dir / ("trip_point_" + std::to_string(t) + "_temp")) << zones[z].trips[t].second << "\n";
        }
    }
    // A neighbour that is not a zone; it is there in each case, even the one without zones.
    std::filesystem::create_directories(root / "cooling_device0");
}

TEST(ThermalState, HottestZoneAgainstItsTripPoints) {
    // The lower passive trip comes second on purpose: judged by 90000 alone, a zone at 80000 would
    // be ten degrees short and only fair, not serious.
    const std::vector<std::pair<const char*, long long>> laptop{
        {"passive", 90000}, {"passive", 80000}, {"hot", 100000}, {"critical", 105000}};
    struct Case {
        const char* label;
        std::vector<Zone> zones;
        ThermalState state;
    } cases[] = {
        {"no zones", {}, ThermalState::nominal},
        {"cool", {{50000, laptop}}, ThermalState::nominal},
        {"just below the fair band", {{69999, laptop}}, ThermalState::nominal},
        {"ten degrees below the lowest passive", {{70000, laptop}}, ThermalState::fair},
        {"at the lowest passive", {{80000, laptop}}, ThermalState::serious},
        {"at hot", {{100000, laptop}}, ThermalState::critical},
        {"at critical only", {{105000, {{"critical", 105000}}}}, ThermalState::critical},
        {"no trips", {{95000, {}}}, ThermalState::nominal},
        {"unset trip ignored", {{75000, {{"passive", 0}}}}, ThermalState::nominal},
        {"the hottest zone decides", {{85000, laptop}, {60000, {{"passive", 55000}}}}, ThermalState::serious},
        {"a cooler zone past its trip does not", {{60000, {{"passive", 90000}}}, {50000, {{"critical", 40000}}}},
         ThermalState::nominal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testing::TempFolder root;
        writeZones(root.path(), c.zones);
        EXPECT_EQ(readThermalState(root.path()), c.state);
    }
    // A missing root reads as nominal instead of throwing.
    EXPECT_EQ(readThermalState("/nonexistent/thermal"), ThermalState::nominal);
}

}  // namespace
}  // namespace quorvel
