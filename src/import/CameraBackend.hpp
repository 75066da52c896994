#pragma once
// What the device watcher and the import need from a camera library. A camera is an opaque,
// shared device object owned by the backend; entries are matched by object identity, never by
// name. NullCameraBackend finds no cameras (the stand-in until a real backend is given).
//
// Threading: a backend reports events on any thread of its own; the watcher hops to its main
// executor before it touches its lists. Device and file reads are snapshots and may be called
// on any thread; requests (open session, thumbnail, download) only queue work and return.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

// A cancellable request. Cancelling before the work's turn means it never runs.
class CameraRequest {
public:
    virtual ~CameraRequest() = default;
    virtual void cancel() = 0;
};

// The outcome of a download: the final path, or the library's error text.
struct CameraDownloadResult {
    std::optional<std::filesystem::path> path;
    std::string error;
};

// One item of a camera's media list.
class CameraFile {
public:
    using Clock = std::chrono::system_clock;
    using ThumbnailHandler = std::function<void(std::optional<std::vector<std::uint8_t>>)>;
    using DownloadHandler = std::function<void(CameraDownloadResult)>;

    virtual ~CameraFile() = default;
    // The item's name as the camera gives it; the import run cleans it.
    virtual std::string name() const = 0;
    virtual std::int64_t size() const = 0;
    virtual std::optional<Clock::time_point> creationDate() const = 0;
    virtual std::optional<Clock::time_point> modificationDate() const = 0;
    // Delivers the encoded preview, or none when the driver has none. The handler runs on a
    // backend thread, and not at all after the request was cancelled before its turn.
    virtual std::shared_ptr<CameraRequest> requestThumbnail(ThumbnailHandler handler) = 0;
    // Copies the item into `folder` under `name`, or the next free numbered name; never
    // overwrites and leaves no partial file. The handler runs on a backend thread.
    virtual void download(std::filesystem::path folder, std::string name, DownloadHandler handler) = 0;
};

using CameraFileHandle = std::shared_ptr<CameraFile>;

// One attached camera as the backend knows it. Backends derive from it.
class CameraDevice {
public:
    virtual ~CameraDevice() = default;
    // A text unique among attached devices (for libgphoto2, the port path); empty when absent.
    virtual std::string idText() const = 0;
    // The model name; empty when absent.
    virtual std::string name() const = 0;
    // Set when the camera also mounts as a volume: it then shows up as a card instead.
    virtual std::optional<std::filesystem::path> mountPoint() const = 0;
    // Starts the session in the background; sessionOpened reports the outcome.
    virtual void requestOpenSession() = 0;
    // How much of the content catalogue has been read, 0 to 100.
    virtual int catalogPercentCompleted() const = 0;
    // The media list as read so far.
    virtual std::vector<CameraFileHandle> mediaFiles() const = 0;
    // Always false on Linux: no camera restricts access until it is unlocked.
    virtual bool isAccessRestricted() const { return false; }
};

using CameraDeviceHandle = std::shared_ptr<CameraDevice>;

// Why a session did not open.
struct CameraSessionError {
    std::string message;
    // The device could not be claimed (another program holds it).
    bool accessDenied = false;
};

class CameraBackend {
public:
    // Device reports, delivered on any thread. A backend calls a member only when it is set.
    struct Events {
        // The browser found a device, or lost one.
        std::function<void(CameraDeviceHandle)> added;
        std::function<void(CameraDeviceHandle)> removed;
        // The device itself reported its removal; it may come before or after `removed`.
        std::function<void(CameraDeviceHandle)> deviceRemoved;
        std::function<void(CameraDeviceHandle, std::optional<CameraSessionError>)> sessionOpened;
        std::function<void(CameraDeviceHandle)> sessionClosed;
        // The content catalogue is complete.
        std::function<void(CameraDeviceHandle)> ready;
        std::function<void(CameraDeviceHandle)> itemsAdded;
        std::function<void(CameraDeviceHandle)> itemsRemoved;
        std::function<void(CameraDeviceHandle)> accessRestrictionChanged;
    };

    virtual ~CameraBackend() = default;
    // Begins browsing for locally attached cameras; called at most once.
    virtual void start(Events events) = 0;
};

class NullCameraBackend final : public CameraBackend {
public:
    void start(Events) override {}
};

}  // namespace quorvel
