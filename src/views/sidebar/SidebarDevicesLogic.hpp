#pragma once
// The Devices section of the sidebar: the phone handoff row with its count, the link row with
// its state, one row per card and camera, the open-panel row and the hint. Built from plain
// values, so any combination (a locked phone included, which the Linux watcher never
// reports) can be shown and tested; the subscription half follows the device watcher's
// signals for the sidebar. Main thread only.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "import/CardVolume.hpp"
#include "import/ConnectedCamera.hpp"
#include "platform/concurrency/Signal.hpp"
#include "views/sidebar/SidebarRow.hpp"

namespace quorvel {

class DeviceWatcher;

struct SidebarDeviceInputs {
    std::size_t handoffCount = 0;
    bool linkOn = false;
    bool linkListening = false;
    std::optional<std::string> linkActivity;
    std::vector<CardVolume> cards;
    std::vector<ConnectedCamera> cameras;
};

class SidebarDevicesLogic {
public:
    // The section's rows after its header, in order.
    static std::vector<SidebarRow> rows(const SidebarDeviceInputs& inputs);
    // "iphone" when the camera's name, lower-cased, holds "iphone"; else "camera".
    static std::string cameraSymbol(const std::string& name);

    // Calls `changed` after each change of the watcher's cards or cameras, until destroyed.
    SidebarDevicesLogic(DeviceWatcher& watcher, std::function<void()> changed);

private:
    std::vector<Connection> connections_;
};

}  // namespace quorvel
