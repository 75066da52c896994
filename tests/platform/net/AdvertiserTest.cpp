#include "platform/net/AvahiAdvertiser.hpp"
#include "platform/net/ComputerName.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvel {
namespace {

using namespace std::chrono_literals;

// Without a daemon (CI, containers) the real advertiser must say so and carry on; where a
// daemon runs, it registers.
TEST(AvahiAdvertiser, ReportsAMissingDaemonWithoutBlockingOrFailingTheCaller) {
    struct Seen {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<AdvertiserStatus> statuses;
    };
    auto seen = std::make_shared<Seen>();
    // A short retry interval, so the test also sees the repeated attempts to reach a daemon.
    AvahiAdvertiser advertiser(20ms);
    advertiser.start("_quorvel-test._tcp", "", 40123, [seen](const AdvertiserStatus& status) {
        std::lock_guard lock(seen->mutex);
        seen->statuses.push_back(status);
        seen->changed.notify_all();
    });
    {
        std::unique_lock lock(seen->mutex);
        ASSERT_TRUE(seen->changed.wait_for(lock, 10s, [&] { return !seen->statuses.empty(); }));
        const AdvertiserStatus& first = seen->statuses.front();
        if (first.state == AdvertiserState::registered) {
            EXPECT_FALSE(first.name.empty());
        } else {
            EXPECT_FALSE(first.reason.empty());
        }
    }
    std::this_thread::sleep_for(200ms);
    {
        // Retries that find no daemon again say nothing new.
        std::lock_guard lock(seen->mutex);
        if (seen->statuses.front().state == AdvertiserState::waiting) {
            EXPECT_EQ(seen->statuses.size(), 1u);
        }
    }
    advertiser.stop();
    advertiser.stop();
    // A second start after stop works the same way.
    advertiser.start("_quorvel-test._tcp", "Quorvel Test", 40124, nullptr);
}

TEST(ComputerName, IsNeverEmpty) { EXPECT_FALSE(computerName().empty()); }

TEST(NullAdvertiser, AnnouncesNothing) {
    NullAdvertiser advertiser;
    bool called = false;
    advertiser.start("_quorvel._tcp", "", 1, [&](const AdvertiserStatus&) { called = true; });
    advertiser.stop();
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace quorvel
