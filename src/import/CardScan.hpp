#pragma once
// Which mounted volumes are memory cards, and in what order. Runs off the main thread: it
// looks into every visible volume, and a dead network mount may block for a long time.
#include "import/CardVolume.hpp"
#include "import/devices/MountTable.hpp"
#include "import/devices/VolumeLabels.hpp"

#include <filesystem>
#include <optional>
#include <vector>

namespace quorvel {

struct CardScanSources {
    MountTable* mounts = nullptr;
    VolumeLabels* labels = nullptr;
    std::filesystem::path sysfsRoot = "/sys";
};

// The card of one visible volume: none for "/", for a mount point that cannot be read, or
// without a DCIM folder (a file named DCIM does not count). Every other volume is a card,
// internal disks and disk images included.
std::optional<CardVolume> cardVolume(const MountEntry& entry, const CardScanSources& sources);

// The cards among the visible volumes, sorted stably by name in plain order (plainLess).
std::vector<CardVolume> scanCards(const CardScanSources& sources);

}  // namespace quorvel
