#pragma once
// What the device watcher needs from a camera library. A camera is an opaque, shared device
// object owned by the backend; entries are matched by object identity, never by name.
// NullCameraBackend finds no cameras (the stand-in until a real backend is given).
#include <functional>
#include <memory>

namespace quorvel {

// One attached camera as the backend knows it. Backends derive from it.
class CameraDevice {
public:
    virtual ~CameraDevice() = default;
};

using CameraDeviceHandle = std::shared_ptr<CameraDevice>;

class CameraBackend {
public:
    // Device reports, delivered on any thread; the watcher hops to its main executor.
    struct Events {
        std::function<void(CameraDeviceHandle)> added;
        std::function<void(CameraDeviceHandle)> removed;
        std::function<void(CameraDeviceHandle)> changed;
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
