/*
 * Copies the mounts GIO lists into plain MountEntry values, so the returned vector stays valid
 * after the GIO list is freed.
 */
#include "import/devices/MountTable.hpp"

#include <gio/gunixmounts.h>

namespace quorvel {

std::vector<MountEntry> GioMountTable::mountedVolumes() {
    std::vector<MountEntry> out;
    GList* mounts = g_unix_mounts_get(nullptr);
    for (GList* item = mounts; item; item = item->next) {
        auto* entry = static_cast<GUnixMountEntry*>(item->data);
        if (!g_unix_mount_guess_should_display(entry)) continue;
        const char* path = g_unix_mount_get_mount_path(entry);
        if (!path) continue;
        const char* device = g_unix_mount_get_device_path(entry);
        const char* fsType = g_unix_mount_get_fs_type(entry);
        // Device and file-system type can be null, and std::string must not be built from null, so
        // they become empty text.
        out.push_back({path, device ? device : "", fsType ? fsType : ""});
    }
    g_list_free_full(mounts, reinterpret_cast<GDestroyNotify>(g_unix_mount_free));
    return out;
}

}  // namespace quorvel
