/*
 * Turns a snapshot of device state into the section's rows, and separately passes the watcher's
 * two signals to one callback. Row keys carry a prefix by kind, so a card and a camera cannot
 * share a key, and target holds the text by which a click finds its device again.
 */
#include "views/sidebar/SidebarDevicesLogic.hpp"

#include "import/DeviceWatcher.hpp"
#include "platform/text/UnicodeText.hpp"

namespace quorvel {

std::string SidebarDevicesLogic::cameraSymbol(const std::string& name) {
    return lowercased(name).find("iphone") != std::string::npos ? "iphone" : "camera";
}

std::vector<SidebarRow> SidebarDevicesLogic::rows(const SidebarDeviceInputs& inputs) {
    std::vector<SidebarRow> rows;
    // The returned reference points into the vector and may dangle after the next row is added, so
    // each row is finished before another is started.
    auto device = [&](std::string key, std::string title, std::string symbol, SidebarDevice kind) -> SidebarRow& {
        SidebarRow row;
        row.kind = SidebarRowKind::device;
        row.key = std::move(key);
        row.title = std::move(title);
        row.symbol = std::move(symbol);
        row.device = kind;
        return rows.emplace_back(std::move(row));
    };

    auto& handoff = device("devices/iphone", "iPhone", "iphone", SidebarDevice::handoff);
    if (inputs.handoffCount > 0) handoff.badge = std::to_string(inputs.handoffCount);

    auto& link = device("devices/sync", "iPhone Sync", inputs.linkListening ? "iphone.and.arrow.forward" : "iphone.slash",
                        SidebarDevice::link);
    // A current activity text wins over the general on and off wording, even when the link is off.
    link.help = inputs.linkActivity ? *inputs.linkActivity
                : inputs.linkOn     ? "Receiving from iPhone"
                                    : "Turn on to receive from iPhone";

    for (const auto& card : inputs.cards) {
        auto& row = device("cards/" + card.url.string(), card.name, "sdcard", SidebarDevice::card);
        // The helper marks its rows as device; cards get their own kind here, while the device
        // field still says card.
        row.kind = SidebarRowKind::card;
        row.help = "Import from " + card.name;
        row.target = card.url.string();
        if (card.isRemovable) {
            row.action = SidebarRowAction::eject;
            row.actionHelp = "Eject " + card.name;
            row.actionName = row.actionHelp;
        }
    }
    for (const auto& camera : inputs.cameras) {
        auto& row = device("cameras/" + camera.id, camera.isLocked ? camera.name + " (unlock it)" : camera.name,
                           cameraSymbol(camera.name), SidebarDevice::camera);
        // A locked camera stays listed but disabled, with its title and help asking for the
        // unlock.
        row.enabled = !camera.isLocked;
        row.help = camera.isLocked ? "Unlock the device and choose Trust to import" : "Import from " + camera.name;
        row.target = camera.id;
    }
    device("devices/files", "Folder or Files\u2026", "folder.badge.plus", SidebarDevice::files);
    // The files row is present in both cases, so the hint depends on cards and cameras alone.
    if (inputs.cards.empty() && inputs.cameras.empty()) {
        SidebarRow hint;
        hint.kind = SidebarRowKind::hint;
        hint.key = "devices/hint";
        hint.title = "Insert a card or connect a camera";
        rows.push_back(std::move(hint));
    }
    return rows;
}

SidebarDevicesLogic::SidebarDevicesLogic(DeviceWatcher& watcher, std::function<void()> changed) {
    // The first connection copies the callback because the second one moves it away.
    connections_.push_back(watcher.cardsChanged.connect(changed));
    connections_.push_back(watcher.camerasChanged.connect(std::move(changed)));
}

}  // namespace quorvel
