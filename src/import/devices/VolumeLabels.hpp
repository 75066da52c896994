#pragma once
// File-system labels of block devices. BlkidVolumeLabels probes the device and falls back
// to blkid's cache when the device cannot be opened (an unprivileged user), so a card's
// label shows without root. Thread-safe.
#include <optional>
#include <string>

namespace quorvel {

class VolumeLabels {
public:
    virtual ~VolumeLabels() = default;
    // The label of the file system on `device` ("/dev/sdb1"); none when absent or empty.
    virtual std::optional<std::string> label(const std::string& device) = 0;
};

class BlkidVolumeLabels final : public VolumeLabels {
public:
    std::optional<std::string> label(const std::string& device) override;
};

}  // namespace quorvel
