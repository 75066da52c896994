#pragma once
// The live lists of attached memory cards and cameras, for the sidebar and the import
// sources. Owned by the application model and started at launch.
//
// Threading: every member is called on the main executor's thread, and the published values
// are read and written there only; each change signal is sent after the value is stored.
// The card scan runs on the task pool's utility lane, the eject on its user-initiated lane;
// both hand their result back through the executor. Background work holds the watcher
// weakly, so it never prolongs the watcher's life. The destructor first stops the mount
// watch (joining its thread), then drops the weak handle.
//
//   DeviceWatcher watcher(DeviceWatcher::systemServices(executor, TaskPool::shared()));
//   auto c = watcher.cardsChanged.connect([&] { show(watcher.cards()); });
//   watcher.start();
#include "import/CameraBackend.hpp"
#include "import/CardVolume.hpp"
#include "import/ConnectedCamera.hpp"
#include "import/devices/MountTable.hpp"
#include "import/devices/MountWatch.hpp"
#include "import/devices/VolumeEjector.hpp"
#include "import/devices/VolumeLabels.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/Signal.hpp"
#include "platform/concurrency/TaskPool.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace quorvel {

// What the watcher needs from the outside world. executor and taskPool are required; a null
// service means "none": no volumes, no labels, no change notifications, eject does nothing
// but refresh, no cameras.
struct DeviceWatcherServices {
    MainExecutor* executor = nullptr;
    TaskPool* taskPool = nullptr;
    std::shared_ptr<MountTable> mounts;
    std::shared_ptr<VolumeLabels> labels;
    std::filesystem::path sysfsRoot = "/sys";
    std::unique_ptr<MountChangeSource> mountChanges;
    std::shared_ptr<VolumeEjector> ejector;
    std::shared_ptr<CameraBackend> cameraBackend;
};

class DeviceWatcher {
public:
    // The system's services: GIO's mount table, blkid labels, /sys, the mountinfo watch,
    // UDisks2 on the system bus, libgphoto2 for cameras.
    static DeviceWatcherServices systemServices(MainExecutor& executor, TaskPool& taskPool);

    // Idle: no cards, no cameras, nothing watched or scanned yet. Throws std::invalid_argument
    // without an executor or a task pool.
    explicit DeviceWatcher(DeviceWatcherServices services);
    ~DeviceWatcher();
    DeviceWatcher(const DeviceWatcher&) = delete;
    DeviceWatcher& operator=(const DeviceWatcher&) = delete;

    // Begins watching once: refreshes the cards, watches the mount table, starts the camera
    // backend. Later calls do nothing.
    void start();
    // Rescans the volumes in the background and publishes the result; a newer refresh
    // replaces one still running, whose list is dropped.
    void refreshCards();
    // Unmounts and ejects the card at `url` in the background, then refreshes the cards.
    // Failure is not reported: the card stays listed while it stays mounted.
    void eject(const std::filesystem::path& url);

    // Mounted cards, sorted by name in plain order.
    const std::vector<CardVolume>& cards() const { return cards_; }
    // Attached cameras that do not mount as volumes, in the order first seen.
    const std::vector<ConnectedCamera>& cameras() const { return cameras_; }
    // A camera session failed because the device could not be claimed (another program
    // holds it); false again once a later session opens.
    bool cameraAccessDenied() const { return cameraAccessDenied_; }
    // The ejector the watcher uses, for an import that ejects its card when done; none when
    // the watcher was built without one.
    const std::shared_ptr<VolumeEjector>& ejector() const { return services_.ejector; }

    Signal<> cardsChanged;
    Signal<> camerasChanged;
    Signal<> cameraAccessDeniedChanged;

private:
    using WeakRef = std::weak_ptr<DeviceWatcher* const>;
    void requireMainThread() const;
    void finishRefresh(std::uint64_t generation, std::vector<CardVolume> cards);
    void postRefresh();
    // Camera events arrive on backend threads; these run on the main thread.
    CameraBackend::Events cameraEvents();
    void openSession(const CameraDeviceHandle& device);
    void updateCamera(const CameraDeviceHandle& device);
    void removeCamera(const CameraDeviceHandle& device);
    void sessionOpened(const CameraDeviceHandle& device, const std::optional<CameraSessionError>& error);
    void setCameraAccessDenied(bool denied);

    DeviceWatcherServices services_;
    std::vector<CardVolume> cards_;
    std::vector<ConnectedCamera> cameras_;
    bool cameraAccessDenied_ = false;
    bool started_ = false;
    std::uint64_t refreshGeneration_ = 0;
    TaskHandle<void> refreshTask_;
    std::shared_ptr<DeviceWatcher* const> self_;
};

}  // namespace quorvel
