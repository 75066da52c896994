#pragma once
// Whether a block device is one the user can take away: its disk's sysfs "removable" flag
// is set (card readers, optical drives), or the disk hangs off a USB or MMC bus (sticks
// and SD slots, which often report 0). Loop devices and internal disks are not.
#include <filesystem>
#include <string>

namespace quorvel {

// `device` is a device node ("/dev/sdb1", or a link to one); `sysfsRoot` stands for /sys.
// False when sysfs knows no such block device.
bool isRemovableDisk(const std::string& device, const std::filesystem::path& sysfsRoot = "/sys");

}  // namespace quorvel
