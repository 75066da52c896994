/*
 * Tests the card side of DeviceWatcher: refreshes, mount changes, ejecting and shutdown. A refresh
 * reads the mount table on the task pool and hands its result back through the ManualExecutor, so
 * a new list appears, and cardsChanged fires, only while the test drains. Tests fix the timing by
 * holding scans inside the fake mount table until a promise is set. The fakes' state is shared
 * with the fixture, which can change it or inspect it even after the watcher is gone.
 */
#include "import/DeviceWatcher.hpp"

#include "ImportTestSupport.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FakeMountTable;
using testing::TempFolder;

class DeviceWatcherTest : public ::testing::Test {
protected:
    DeviceWatcherTest() {
        // Without a DCIM folder the scan would not take these volumes for cards.
        for (const char* name : {"A", "B"}) fs::create_directories(volumes / name / "DCIM");
    }

    // Dereferences the pool, so it must not be called after finishBackgroundWork().
    DeviceWatcherServices services() {
        DeviceWatcherServices s;
        s.executor = &executor;
        s.taskPool = &*pool;
        s.mounts = mounts;
        s.labels = std::make_shared<testing::FakeVolumeLabels>();
        s.sysfsRoot = sysfs.path();
        // The watcher owns this object, but its state stays with the fixture, so the stop can
        // still be counted after the watcher's destruction.
        s.mountChanges = std::make_unique<testing::FakeMountChanges>(changes);
        s.ejector = ejector;
        return s;
    }
    MountEntry volume(const char* name) { return {volumes / name, std::string("/dev/") + name, "vfat"}; }
    std::vector<fs::path> urls(const DeviceWatcher& watcher) {
        std::vector<fs::path> out;
        for (const auto& card : watcher.cards()) out.push_back(card.url);
        return out;
    }
    // Runs main-thread jobs until `done`, bounded: the background scan posts from the pool.
    template <class F>
    bool drainUntil(F done) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            // Zero means that no job was waiting, so the pool's threads are given a chance to post
            // one.
            if (executor.drain() == 0) std::this_thread::yield();
        }
        return true;
    }
    // Joins the pool's workers, so every scan has finished and posted what it would.
    void finishBackgroundWork() {
        // The reset has to come first: draining before it could miss a job posted by a scan that
        // is still running.
        pool.reset();
        executor.drain();
    }

    TempFolder volumes;
    TempFolder sysfs;
    ManualExecutor executor;
    // Two workers, because one test holds a scan on the first while a second scan has to run.
    // Optional, so that a test can destroy the pool early.
    std::optional<TaskPool> pool{std::in_place, 2};
    std::shared_ptr<FakeMountTable> mounts = std::make_shared<FakeMountTable>();
    std::shared_ptr<testing::FakeMountChanges::State> changes = std::make_shared<testing::FakeMountChanges::State>();
    std::shared_ptr<testing::FakeVolumeEjector> ejector = std::make_shared<testing::FakeVolumeEjector>();
};

TEST_F(DeviceWatcherTest, OfTwoRefreshesFinishingInReverseOrderOnlyTheLaterIsPublished) {
    DeviceWatcher watcher(services());
    int published = 0;
    auto c = watcher.cardsChanged.connect([&] { ++published; });

    std::promise<void> openFirst, openSecond;
    // Each script sets what one scan will read and holds it until its promise is set; the returned
    // future tells that the scan has begun.
    auto firstEntered = mounts->script({volume("A")}, openFirst.get_future().share());
    watcher.refreshCards();
    // The first scan must have taken its script before the second is set, or the two refreshes
    // could swap their results.
    ASSERT_EQ(firstEntered.wait_for(10s), std::future_status::ready);
    auto secondEntered = mounts->script({volume("B")}, openSecond.get_future().share());
    watcher.refreshCards();
    ASSERT_EQ(secondEntered.wait_for(10s), std::future_status::ready);

    openSecond.set_value();
    ASSERT_TRUE(drainUntil([&] { return published > 0; }));
    EXPECT_EQ(urls(watcher), (std::vector<fs::path>{volumes / "B"}));
    openFirst.set_value();
    finishBackgroundWork();
    // The older scan finished last, but its list with A is dropped without a signal, so B stays
    // and the count remains 1.
    EXPECT_EQ(published, 1);
    EXPECT_EQ(urls(watcher), (std::vector<fs::path>{volumes / "B"}));
}

TEST_F(DeviceWatcherTest, StartRunsOnceAndEachMountChangeRefreshes) {
    mounts->set({volume("A")});
    // Optional, so the watcher can be destroyed within the test and its stop checked.
    std::optional<DeviceWatcher> watcher(std::in_place, services());
    int published = 0;
    auto c = watcher->cardsChanged.connect([&] { ++published; });
    EXPECT_TRUE(watcher->cards().empty());

    watcher->start();
    watcher->start();
    EXPECT_EQ(changes->starts, 1);
    ASSERT_TRUE(drainUntil([&] { return published == 1; }));
    EXPECT_EQ(urls(*watcher), (std::vector<fs::path>{volumes / "A"}));

    mounts->set({volume("A"), volume("B")});
    std::thread([&] { changes->onChange(); }).join();  // the watch thread's report
    ASSERT_TRUE(drainUntil([&] { return published == 2; }));
    EXPECT_EQ(urls(*watcher), (std::vector<fs::path>{volumes / "A", volumes / "B"}));
    // One scan comes from start() and one from the mount change, so the second start() added none.
    EXPECT_EQ(mounts->calls(), 2);

    watcher.reset();
    EXPECT_EQ(changes->stops, 1);
}

TEST_F(DeviceWatcherTest, EjectThenRefreshes) {
    mounts->set({volume("A"), volume("B")});
    DeviceWatcher watcher(services());
    int published = 0;
    auto c = watcher.cardsChanged.connect([&] { ++published; });
    watcher.refreshCards();
    ASSERT_TRUE(drainUntil([&] { return published == 1; }));

    // A leaves the mount table only while the eject runs. A list with B alone therefore proves
    // that the refresh read the table after the eject and not before.
    ejector->onEject = [&](const fs::path&) { mounts->set({volume("B")}); };
    watcher.eject(volumes / "A");
    ASSERT_TRUE(drainUntil([&] { return published == 2; }));
    EXPECT_EQ(ejector->ejected(), (std::vector<fs::path>{volumes / "A"}));
    EXPECT_EQ(urls(watcher), (std::vector<fs::path>{volumes / "B"}));
}

TEST_F(DeviceWatcherTest, WorkFinishingAfterTheWatcherIsGoneIsDropped) {
    std::promise<void> open;
    auto entered = mounts->script({volume("A")}, open.get_future().share());
    std::optional<DeviceWatcher> watcher(std::in_place, services());
    watcher->refreshCards();
    ASSERT_EQ(entered.wait_for(10s), std::future_status::ready);
    // The scan is still blocked here and is released only by the next statement, so a destructor
    // that waited for it would hang.
    watcher.reset();
    open.set_value();
    finishBackgroundWork();  // the scan's hand-back finds no watcher and does nothing
    EXPECT_EQ(executor.pendingCount(), 0u);
}

}  // namespace
}  // namespace quorvel
