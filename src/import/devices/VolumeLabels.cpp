#include "import/devices/VolumeLabels.hpp"

#include <blkid/blkid.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace quorvel {

std::optional<std::string> BlkidVolumeLabels::label(const std::string& device) {
    if (device.empty() || device.front() != '/') return std::nullopt;
    // One cache per call: blkid caches are not thread-safe, and a scan asks for a few labels.
    blkid_cache cache = nullptr;
    if (blkid_get_cache(&cache, nullptr) != 0) return std::nullopt;
    std::unique_ptr<std::remove_pointer_t<blkid_cache>, void (*)(blkid_cache)> guard(cache, blkid_put_cache);
    // Verifies the entry by probing when the device is readable, else keeps the cached one.
    std::unique_ptr<char, void (*)(void*)> value(blkid_get_tag_value(cache, "LABEL", device.c_str()), std::free);
    if (!value || !*value) return std::nullopt;
    return std::string(value.get());
}

}  // namespace quorvel
