/*
 * Resolves a device node to its kernel name, looks that name up in sysfs and judges the disk as a
 * whole: first by its removable flag, then by the buses above it.
 */
#include "import/devices/RemovableDisk.hpp"

#include <fstream>

namespace quorvel {

namespace fs = std::filesystem;

namespace {

// A missing or unreadable file gives an empty string, which fails the comparison with "1".
std::string firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The kernel's name of the device: "/dev/disk/by-label/X" and "/dev/mapper/y" resolve to
// the node they point at.
std::string kernelName(const std::string& device) {
    std::error_code ec;
    fs::path node = fs::canonical(device, ec);
    if (ec) node = device;
    return node.filename().string();
}

}  // namespace

bool isRemovableDisk(const std::string& device, const fs::path& sysfsRoot) {
    const std::string name = kernelName(device);
    // Joined to class/block, an empty name or "." would resolve to that directory itself.
    if (name.empty() || name == "." || name == "..") return false;
    std::error_code ec;
    const fs::path root = fs::canonical(sysfsRoot, ec);
    if (ec) return false;
    fs::path dir = fs::canonical(sysfsRoot / "class" / "block" / name, ec);
    if (ec) return false;
    // A partition's directory sits inside its disk's.
    const fs::path disk = fs::exists(dir / "partition", ec) ? dir.parent_path() : dir;
    if (firstLine(disk / "removable") == "1") return true;
    // Climbs through the parent devices, since a stick's own subsystem is block and usb appears
    // only higher up.
    for (fs::path at = disk; at != root && at.has_relative_path() && at != at.parent_path(); at = at.parent_path()) {
        const fs::path subsystem = fs::read_symlink(at / "subsystem", ec);
        if (ec) continue;
        const std::string bus = subsystem.filename().string();
        if (bus == "usb" || bus == "mmc") return true;
    }
    return false;
}

}  // namespace quorvel
