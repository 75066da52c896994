/*
 * Feeds scripted camera events to a DeviceWatcher and checks its camera list, its access-denied
 * flag and the signal for changes of that flag. Events are fired from a short-lived thread and
 * only queue work, so the watcher's reaction shows after the ManualExecutor is drained on the
 * test's thread. The test and the watcher share the device objects: content set on a device is
 * what the watcher later reports. The table-driven test replaces backend and devices for each
 * case, so no case sees another's state.
 */
#include "import/DeviceWatcher.hpp"

#include "FakeCameraBackend.hpp"
#include "platform/concurrency/ManualExecutor.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace quorvel {
namespace {

using testing::FakeCameraBackend;
using testing::FakeCameraDevice;

class CameraWatcherTest : public ::testing::Test {
protected:
    // Takes `backend` as it is at the call, so a test that swaps the backend must do so before it
    // builds its watcher.
    DeviceWatcherServices services() {
        DeviceWatcherServices s;
        s.executor = &executor;
        s.taskPool = &pool;
        s.cameraBackend = backend;
        return s;
    }
    // Fires from another thread, as a backend's worker does.
    void fire(const std::function<void(const CameraBackend::Events&)>& event) {
        // The join ends the event call before fire() returns, so events may capture locals by
        // reference and only the executor's queue is left to run.
        std::thread([&] { event(backend->events()); }).join();
    }
    // "id|name|ready|count" per entry, joined with ", ".
    static std::string describe(const DeviceWatcher& watcher) {
        std::string out;
        // Keeps the order of cameras(), so comparing the text also checks the order of the
        // entries; an empty list gives "".
        for (const auto& c : watcher.cameras()) {
            if (!out.empty()) out += ", ";
            out += c.id + "|" + c.name + "|" + (c.isReady ? "ready" : "not ready") + "|" + std::to_string(c.fileCount);
        }
        return out;
    }

    ManualExecutor executor;
    TaskPool pool{1};
    // The test keeps its own reference, which lets it fire events after the watcher has been
    // destroyed.
    std::shared_ptr<FakeCameraBackend> backend = std::make_shared<FakeCameraBackend>();
    std::shared_ptr<FakeCameraDevice> a = std::make_shared<FakeCameraDevice>("usb:001,004", "Nikon Z 6");
    // Same name as `a` with another id, so a watcher that told cameras apart by name would merge
    // the two.
    std::shared_ptr<FakeCameraDevice> b = std::make_shared<FakeCameraDevice>("usb:001,005", "Nikon Z 6");
    std::shared_ptr<FakeCameraDevice> anonymous = std::make_shared<FakeCameraDevice>();
    std::shared_ptr<FakeCameraDevice> mounted =
        std::make_shared<FakeCameraDevice>("usbdiskdirect:/dev/sdb", "Canon EOS R6", "/media/ann/EOS_DIGITAL");
};

TEST_F(CameraWatcherTest, EventSequences) {
    using Events = CameraBackend::Events;
    // The flag is what differs for the watcher: an error with true raises cameraAccessDenied, one
    // with false leaves it as it was, whether raised or not.
    const CameraSessionError claimed{"Could not claim the USB device", true};
    const CameraSessionError other{"Unspecified error", false};
    // One action and the state expected once the executor is drained. accessDenied defaults to
    // false, so only steps with a refused camera spell it out.
    struct Step {
        std::function<void()> act;
        std::string cameras;
        bool accessDenied = false;
    };
    const struct {
        const char* label;
        std::vector<Step> steps;
    } cases[] = {
        {"listed not ready with the count so far, then ready with its file count",
         {{[&] {
               // Content is set before the event because the event carries only the device; the
               // watcher has to read the count from it.
               a->setContent(2, 40);
               fire([&](const Events& e) { e.added(a); });
           },
           "usb:001,004|Nikon Z 6|not ready|2"},
          {[&] {
               a->setContent(3, 70);
               fire([&](const Events& e) { e.itemsAdded(a); });
           },
           "usb:001,004|Nikon Z 6|not ready|3"},
          {[&] {
               a->setContent(5, 100);
               fire([&](const Events& e) { e.ready(a); });
           },
           "usb:001,004|Nikon Z 6|ready|5"},
          {[&] {
               // The count falls from 5 to 4 while the entry stays ready, so losing files must not
               // reset readiness.
               a->setContent(4, 100);
               fire([&](const Events& e) { e.itemsRemoved(a); });
           },
           "usb:001,004|Nikon Z 6|ready|4"}}},
        {"two cameras of one name are two entries with different ids, in the order first seen",
         {{[&] { fire([&](const Events& e) { e.added(b); e.added(a); }); },
           "usb:001,005|Nikon Z 6|not ready|0, usb:001,004|Nikon Z 6|not ready|0"},
          {[&] {
               // Updating the entry that was added second must leave it in second place.
               a->setContent(1, 100);
               fire([&](const Events& e) { e.ready(a); });
           },
           "usb:001,005|Nikon Z 6|not ready|0, usb:001,004|Nikon Z 6|ready|1"}}},
        {"a removal reported by the browser and then the device removes one entry",
         {{[&] { fire([&](const Events& e) { e.added(a); e.added(b); }); },
           "usb:001,004|Nikon Z 6|not ready|0, usb:001,005|Nikon Z 6|not ready|0"},
          {[&] { fire([&](const Events& e) { e.removed(a); }); }, "usb:001,005|Nikon Z 6|not ready|0"},
          {[&] { fire([&](const Events& e) { e.deviceRemoved(a); }); }, "usb:001,005|Nikon Z 6|not ready|0"}}},
        {"a removal reported by the device first, then the browser",
         {{[&] { fire([&](const Events& e) { e.added(a); e.added(b); e.deviceRemoved(b); }); },
           "usb:001,004|Nikon Z 6|not ready|0"},
          {[&] { fire([&](const Events& e) { e.removed(b); }); }, "usb:001,004|Nikon Z 6|not ready|0"}}},
        {"a device with a mount point never enters the list",
         {{[&] { fire([&](const Events& e) { e.added(mounted); }); }, ""}}},
        {"a device without id or name is still listed",
         {{[&] { fire([&](const Events& e) { e.added(anonymous); }); }, "camera|Camera|not ready|0"}}},
        {"a claim failure sets cameraAccessDenied, the entry stays, a later open clears it",
         {{[&] { fire([&](const Events& e) { e.added(a); e.sessionOpened(a, claimed); }); },
           "usb:001,004|Nikon Z 6|not ready|0", true},
          {[&] { fire([&](const Events& e) { e.sessionOpened(a, other); }); }, "usb:001,004|Nikon Z 6|not ready|0",
           true},
          {[&] {
               // No itemsAdded is fired here, yet the count goes from 0 to 2: a successful open
               // has to read the count again as well as clear the flag.
               a->setContent(2, 10);
               fire([&](const Events& e) { e.sessionOpened(a, std::nullopt); });
           },
           "usb:001,004|Nikon Z 6|not ready|2", false}}},
        {"another session failure leaves cameraAccessDenied false",
         {{[&] { fire([&](const Events& e) { e.added(a); e.sessionOpened(a, other); e.sessionClosed(a); }); },
           "usb:001,004|Nikon Z 6|not ready|0", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The steps reach backend and devices through the fixture, so they use these fresh
        // objects, whose session counters and file lists start at zero.
        backend = std::make_shared<FakeCameraBackend>();
        // Iterates over pointers to the members, since the assignment has to replace the fixture's
        // own shared_ptr and not a copy.
        for (auto* device : {&a, &b, &anonymous}) {
            *device = std::make_shared<FakeCameraDevice>((*device)->idText(), (*device)->name());
        }
        mounted = std::make_shared<FakeCameraDevice>(mounted->idText(), mounted->name(), mounted->mountPoint());
        DeviceWatcher watcher(services());
        int deniedSignals = 0;
        // Connected before start(), so no change of the flag can go uncounted.
        auto connection = watcher.cameraAccessDeniedChanged.connect([&] { ++deniedSignals; });
        watcher.start();
        bool denied = false;
        // Counts how often the expected flag flips, starting from false. The claim failure case
        // expects true, true, false and so 2 signals; the other cases expect 0.
        int expectedSignals = 0;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            c.steps[i].act();
            // Without this the checks would see the list as it was before the step.
            executor.drain();
            EXPECT_EQ(describe(watcher), c.steps[i].cameras);
            EXPECT_EQ(watcher.cameraAccessDenied(), c.steps[i].accessDenied);
            if (c.steps[i].accessDenied != denied) ++expectedSignals;
            denied = c.steps[i].accessDenied;
        }
        // An exact count also catches a signal sent when the flag is set to the value it already
        // has, as in the second step of the claim failure case.
        EXPECT_EQ(deniedSignals, expectedSignals);
        // One session per listed device; none for a camera that mounts as a volume.
        EXPECT_EQ(mounted->sessionRequests, 0);
        // The cast holds because each device added in this test is a FakeCameraDevice. Exactly 1
        // means that later events for a listed device don't ask for another session.
        for (const auto& entry : watcher.cameras())
            EXPECT_EQ(static_cast<FakeCameraDevice&>(*entry.device).sessionRequests, 1) << entry.id;
    }
}

// A second backend start would also replace the callbacks that the first one stored in the fake.
TEST_F(CameraWatcherTest, StartingTwiceStartsTheBackendOnce) {
    DeviceWatcher watcher(services());
    watcher.start();
    watcher.start();
    EXPECT_EQ(backend->starts, 1);
}

// Four events are queued and the watcher is destroyed before any of them is handled. The drain
// count proves that the queued jobs did run, and the untouched session counter that they did
// nothing for the dead watcher.
TEST_F(CameraWatcherTest, AWatcherDestroyedWithEventsQueuedRunsNoHandler) {
    auto watcher = std::make_unique<DeviceWatcher>(services());
    watcher->start();
    a->setContent(3, 100);
    fire([&](const CameraBackend::Events& e) {
        e.added(a);
        e.sessionOpened(a, CameraSessionError{"busy", true});
        e.ready(a);
        e.removed(a);
    });
    watcher.reset();
    EXPECT_GE(executor.drain(), 4u);
    EXPECT_EQ(a->sessionRequests, 0);
    // Events after the watcher is gone are dropped as well.
    fire([&](const CameraBackend::Events& e) { e.added(b); });
    executor.drain();
    EXPECT_EQ(b->sessionRequests, 0);
}

}  // namespace
}  // namespace quorvel
