#pragma once
// A snapshot of one attached camera, replaced whenever the device reports a change.
// Identified by `id`; two cameras of the same name are told apart by their device objects.
#include "import/CameraBackend.hpp"

#include <cstdint>
#include <string>

namespace quorvel {

struct ConnectedCamera {
    // The device's id text (for libgphoto2 its port path), else its name, else "camera".
    std::string id;
    // The device's name, else "Camera".
    std::string name;
    CameraDeviceHandle device;
    // The device has listed its whole content.
    bool isReady = false;
    // The device refuses access until it is unlocked; always false on Linux.
    bool isLocked = false;
    // The media list's length when the snapshot was taken.
    std::int64_t fileCount = 0;
};

}  // namespace quorvel
