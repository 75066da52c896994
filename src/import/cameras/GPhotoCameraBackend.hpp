#pragma once
// Cameras through libgphoto2. Discovery runs on its own thread (autodetect every 2 s); each
// camera gets one worker thread and job queue, since a libgphoto2 camera is not re-entrant.
// Nothing here runs on the main thread; events reach the watcher through its executor.
//
// The port path is the device's id text, so two cameras of one model differ. Ports of the
// disk kinds (`disk:`, `usbdiskdirect:`, `usbscsi:`) are mounted storage and report a mount
// point, so the watcher lists them as cards instead.
#include "import/CameraBackend.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quorvel {

class GPhotoCameraBackend final : public CameraBackend {
public:
    struct Options {
        // One more device (model, port) reported without a mount point; lets tests drive the
        // "Directory Browse" driver over a folder ("disk:/path").
        std::optional<std::pair<std::string, std::string>> extraDevice;
        // Turned off in tests so that attached hardware cannot change their results.
        bool autodetect = true;
        // Files larger than this stream to disk instead of passing through memory.
        std::int64_t streamAbove = std::int64_t{64} << 20;
    };

    GPhotoCameraBackend();
    explicit GPhotoCameraBackend(Options options);
    // Stops discovery and every camera's worker (joining them); events already delivered may
    // still be queued with the watcher.
    ~GPhotoCameraBackend() override;
    GPhotoCameraBackend(const GPhotoCameraBackend&) = delete;
    GPhotoCameraBackend& operator=(const GPhotoCameraBackend&) = delete;

    void start(Events events) override;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace quorvel
