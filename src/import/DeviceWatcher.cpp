/*
 * Keeps the card and camera lists on the main executor's thread while the slow work runs
 * elsewhere. Start, a mount change and a finished eject all lead to refreshCards, which scans on
 * the task pool and posts the result to finishRefresh. Camera events are posted to the same
 * executor and end in updateCamera or removeCamera. Work that comes back later holds only a weak
 * handle to self_, so it does nothing once the destructor has reset it.
 */
#include "import/DeviceWatcher.hpp"

#include "import/CardScan.hpp"
#include "import/cameras/GPhotoCameraBackend.hpp"

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace quorvel {

// The executor and the pool are kept as plain pointers, and background tasks copy the executor
// pointer, so both must outlive the watcher and its queued work. sysfsRoot keeps its default.
DeviceWatcherServices DeviceWatcher::systemServices(MainExecutor& executor, TaskPool& taskPool) {
    DeviceWatcherServices services;
    services.executor = &executor;
    services.taskPool = &taskPool;
    services.mounts = std::make_shared<GioMountTable>();
    services.labels = std::make_shared<BlkidVolumeLabels>();
    services.mountChanges = std::make_unique<MountWatch>();
    services.ejector = std::make_shared<UDisksVolumeEjector>();
    services.cameraBackend = std::make_shared<GPhotoCameraBackend>();
    return services;
}

// self_ owns only a cell holding the pointer, not the watcher. A successful lock therefore doesn't
// delay destruction, and the handle may be locked and used only on the main thread, where the
// destructor runs too.
DeviceWatcher::DeviceWatcher(DeviceWatcherServices services)
    : services_(std::move(services)), self_(std::make_shared<DeviceWatcher* const>(this)) {
    if (!services_.executor || !services_.taskPool)
        throw std::invalid_argument("DeviceWatcher needs an executor and a task pool");
}

DeviceWatcher::~DeviceWatcher() {
    // The watch thread posts refreshes that name this watcher: end it before anything else.
    if (services_.mountChanges) services_.mountChanges->stop();
    // Closures already posted now fail their lock. A scan still running uses its own shares of the
    // mount table and the labels, not members of this object.
    self_.reset();
    refreshTask_.cancel();
}

void DeviceWatcher::requireMainThread() const {
    if (!services_.executor->isCurrent()) throw std::logic_error("DeviceWatcher used off the main thread");
}

void DeviceWatcher::start() {
    requireMainThread();
    if (started_) return;
    // Set before the work begins, so a mount watch that failed to start is not tried again by a
    // later call.
    started_ = true;
    refreshCards();
    if (services_.mountChanges) {
        try {
            // The raw `this` holds because the destructor stops the watch before any member goes
            // away.
            services_.mountChanges->start([this] { postRefresh(); });
        } catch (const std::system_error&) {
            // No mount table to watch: the list still follows refreshes and ejects.
        }
    }
    if (services_.cameraBackend) services_.cameraBackend->start(cameraEvents());
}

// Every handler holds the watcher weakly and hops to the main executor; once the watcher is
// gone, queued events do nothing.
CameraBackend::Events DeviceWatcher::cameraEvents() {
    // Turns a member function into an event handler. A null device is dropped on the backend's
    // thread, so the actions may dereference theirs without a check. The weak handle is locked
    // inside the posted closure, not before it, since the watcher may go while the closure waits.
    auto hop = [executor = services_.executor, weak = WeakRef(self_)](void (DeviceWatcher::*action)(const CameraDeviceHandle&)) {
        return [executor, weak, action](CameraDeviceHandle device) {
            if (!device) return;
            executor->post([weak, action, device = std::move(device)] {
                if (auto self = weak.lock()) ((*self)->*action)(device);
            });
        };
    };
    CameraBackend::Events events;
    events.added = hop(&DeviceWatcher::openSession);
    events.removed = hop(&DeviceWatcher::removeCamera);
    // Both removal reports may arrive for one camera, in either order; the second finds no entry
    // and sends no signal.
    events.deviceRemoved = hop(&DeviceWatcher::removeCamera);
    // Written out because it carries an error as well, which hop's one-argument actions can't
    // take.
    events.sessionOpened = [executor = services_.executor, weak = WeakRef(self_)](CameraDeviceHandle device,
                                                                                  std::optional<CameraSessionError> error) {
        if (!device) return;
        executor->post([weak, device = std::move(device), error = std::move(error)] {
            if (auto self = weak.lock()) (*self)->sessionOpened(device, error);
        });
    };
    // A closed session leaves the entry in the list; only the two removal events take it out.
    events.sessionClosed = [](CameraDeviceHandle) {};
    events.ready = hop(&DeviceWatcher::updateCamera);
    events.itemsAdded = hop(&DeviceWatcher::updateCamera);
    events.itemsRemoved = hop(&DeviceWatcher::updateCamera);
    events.accessRestrictionChanged = hop(&DeviceWatcher::updateCamera);
    return events;
}

void DeviceWatcher::openSession(const CameraDeviceHandle& device) {
    // A camera that mounts as a volume is listed as a card when it holds a DCIM folder.
    if (device->mountPoint()) return;
    // Listed before the session is requested, so the camera shows at once, usually not ready yet;
    // later events replace the entry.
    updateCamera(device);
    device->requestOpenSession();
}

// The denied flag is one for all cameras: a refused claim sets it, and any session that opens
// clears it, even another camera's. A failure for some other reason leaves it as it was.
void DeviceWatcher::sessionOpened(const CameraDeviceHandle& device, const std::optional<CameraSessionError>& error) {
    if (!error)
        setCameraAccessDenied(false);
    else if (error->accessDenied)
        setCameraAccessDenied(true);
    // A failed session keeps the entry with what the device reports.
    updateCamera(device);
}

void DeviceWatcher::setCameraAccessDenied(bool denied) {
    if (cameraAccessDenied_ == denied) return;
    cameraAccessDenied_ = denied;
    cameraAccessDeniedChanged.send();
}

// Takes a whole new snapshot and replaces the entry of the same device object in place, so a
// camera keeps its position; an unknown device is appended. The signal goes out even when no field
// differs.
void DeviceWatcher::updateCamera(const CameraDeviceHandle& device) {
    ConnectedCamera camera;
    const std::string idText = device->idText();
    const std::string name = device->name();
    // With id text "usb:001,004" and no name, the id is that text and the name "Camera"; with
    // neither, the id is "camera". Two cameras can share an id this way, which is why the search
    // below compares devices.
    camera.id = !idText.empty() ? idText : !name.empty() ? name : "camera";
    camera.name = !name.empty() ? name : "Camera";
    camera.device = device;
    camera.isReady = device->catalogPercentCompleted() >= 100;
    camera.isLocked = device->isAccessRestricted();
    camera.fileCount = static_cast<std::int64_t>(device->mediaFiles().size());
    auto it = std::find_if(cameras_.begin(), cameras_.end(), [&](const ConnectedCamera& c) { return c.device == device; });
    if (it != cameras_.end())
        *it = std::move(camera);
    else
        cameras_.push_back(std::move(camera));
    camerasChanged.send();
}

void DeviceWatcher::removeCamera(const CameraDeviceHandle& device) {
    const auto removed = std::erase_if(cameras_, [&](const ConnectedCamera& c) { return c.device == device; });
    if (removed > 0) camerasChanged.send();
}

// On the watch thread: only the executor and the weak handle are touched, and the
// destructor joins this thread before it drops them.
void DeviceWatcher::postRefresh() {
    services_.executor->post([weak = WeakRef(self_)] {
        if (auto self = weak.lock()) (*self)->refreshCards();
    });
}

void DeviceWatcher::refreshCards() {
    requireMainThread();
    // Cancelling alone isn't enough, as the old scan may have posted its list already. The number
    // settles it: if scan 1 is replaced by scan 2, the counter is 2 and the list marked 1 is
    // dropped in finishRefresh.
    refreshTask_.cancel();
    const std::uint64_t generation = ++refreshGeneration_;
    refreshTask_ = services_.taskPool->submit(
        TaskPriority::utility, [mounts = services_.mounts, labels = services_.labels, sysfs = services_.sysfsRoot,
                                executor = services_.executor, weak = WeakRef(self_), generation](std::stop_token stop) {
            // The task captured shares of these services, so the raw pointers stay valid
            // throughout the scan.
            std::vector<CardVolume> cards = scanCards({mounts.get(), labels.get(), sysfs});
            if (stop.stop_requested()) return;
            executor->post([weak, generation, cards = std::move(cards)]() mutable {
                if (auto self = weak.lock()) (*self)->finishRefresh(generation, std::move(cards));
            });
        });
}

void DeviceWatcher::finishRefresh(std::uint64_t generation, std::vector<CardVolume> cards) {
    // A newer refresh replaced this one while it ran: its list is stale.
    if (generation != refreshGeneration_) return;
    // Sent after every accepted scan, even when the list is the same as before.
    cards_ = std::move(cards);
    cardsChanged.send();
}

void DeviceWatcher::eject(const std::filesystem::path& url) {
    requireMainThread();
    services_.taskPool->submit(TaskPriority::userInitiated,
                               [ejector = services_.ejector, executor = services_.executor, weak = WeakRef(self_), url] {
                                   if (ejector) {
                                       try {
                                           ejector->eject(url);
                                       } catch (...) {
                                           // Not reported: the card stays listed while it stays mounted.
                                       }
                                   }
                                   // Reached after success, failure or without an ejector, so the
                                   // list is always read again from the mount table rather than
                                   // edited by hand.
                                   executor->post([weak] {
                                       if (auto self = weak.lock()) (*self)->refreshCards();
                                   });
                               });
}

}  // namespace quorvel
