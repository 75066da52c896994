/*
 * Builds the card list afresh on each call from the mount table. scanCards passes every mounted
 * volume to cardVolume, keeps those that pass and sorts them. cardVolume rules out a path by its
 * text before it reads the disk, and looks up the label and the disk's bus only once DCIM is
 * found.
 */
#include "import/CardScan.hpp"

#include "import/devices/RemovableDisk.hpp"
#include "platform/text/PlainOrder.hpp"

#include <algorithm>

namespace quorvel {

namespace fs = std::filesystem;

std::optional<CardVolume> cardVolume(const MountEntry& entry, const CardScanSources& sources) {
    const fs::path& mountPoint = entry.mountPoint;
    if (mountPoint.empty() || mountPoint == "/") return std::nullopt;
    std::error_code ec;
    if (!fs::is_directory(mountPoint, ec)) return std::nullopt;
    if (!fs::is_directory(mountPoint / "DCIM", ec)) return std::nullopt;

    CardVolume card;
    card.url = mountPoint;
    std::optional<std::string> label = sources.labels ? sources.labels->label(entry.device) : std::nullopt;
    if (label && !label->empty()) {
        card.name = *label;
    } else {
        fs::path trimmed = mountPoint;
        // A path that ends in a slash has no filename: "/media/CARD/" is first cut to
        // "/media/CARD", which gives "CARD".
        if (!trimmed.has_filename()) trimmed = trimmed.parent_path();
        card.name = trimmed.filename().string();
    }
    card.isRemovable = isRemovableDisk(entry.device, sources.sysfsRoot);
    return card;
}

std::vector<CardVolume> scanCards(const CardScanSources& sources) {
    std::vector<CardVolume> cards;
    if (!sources.mounts) return cards;
    for (const MountEntry& entry : sources.mounts->mountedVolumes())
        if (auto card = cardVolume(entry, sources)) cards.push_back(std::move(*card));
    // Cards of equal name stay in mount table order.
    std::stable_sort(cards.begin(), cards.end(),
                     [](const CardVolume& a, const CardVolume& b) { return plainLess(a.name, b.name); });
    return cards;
}

}  // namespace quorvel
