#pragma once
// The mounted volumes a file manager would show. GioMountTable reads the system's table
// through GIO (escapes such as "\040" decoded) and keeps the mounts GIO would display, so
// /proc, tmpfs and other system mounts never appear. Card rules ("/", DCIM) are the
// caller's. Thread-safe: the device watcher reads it off the main thread.
#include <filesystem>
#include <string>
#include <vector>

namespace quorvel {

struct MountEntry {
    std::filesystem::path mountPoint;
    // The device node ("/dev/sdb1"), or the source text for mounts without one.
    std::string device;
    std::string fsType;
};

class MountTable {
public:
    virtual ~MountTable() = default;
    // In the table's order; empty when the table cannot be read.
    virtual std::vector<MountEntry> mountedVolumes() = 0;
};

class GioMountTable final : public MountTable {
public:
    std::vector<MountEntry> mountedVolumes() override;
};

}  // namespace quorvel
