/*
 * Replaces a data setting, first moving leftover bytes to a second key so the overwrite doesn't
 * lose them.
 */
#include "platform/defaults/UnreadableValues.hpp"

#include <utility>

namespace quorvel {

std::string unreadableKey(std::string_view key) { return std::string(key) + ".unreadable"; }

void setDataKeepingUnreadable(UserDefaults& defaults, std::string_view key, DefaultsData value,
                              std::optional<DefaultsData>& unreadable) {
    if (unreadable) {
        defaults.setData(unreadableKey(key), std::move(*unreadable));
        // A moved-from optional still counts as set, so without this the next call would overwrite
        // the saved copy.
        unreadable.reset();
    }
    defaults.setData(key, std::move(value));
}

}  // namespace quorvel
