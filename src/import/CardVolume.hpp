#pragma once
// A mounted memory card: a visible volume, other than "/", that holds a DCIM folder.
// Identified by its mount point; equality covers all three fields.
#include <filesystem>
#include <string>

namespace quorvel {

struct CardVolume {
    // The mount point, as the mount table gives it (escapes decoded).
    std::filesystem::path url;
    // The file-system label, else the mount point's last component.
    std::string name;
    // The disk says it is removable, or it sits on a USB or MMC bus.
    bool isRemovable = false;

    friend bool operator==(const CardVolume&, const CardVolume&) = default;
};

}  // namespace quorvel
