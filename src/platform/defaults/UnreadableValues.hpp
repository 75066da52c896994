#pragma once
// A stored value that its owner could not decode is never destroyed by the next write over it:
// before that write, its original bytes are copied, unchanged, to the same key plus
// ".unreadable", where the user (or a later version of the program) can still find them. One
// kept copy per key; a later damaged value replaces an earlier kept one.
#include <optional>
#include <string>
#include <string_view>

#include "platform/defaults/UserDefaults.hpp"

namespace quorvel {

// "<key>.unreadable".
std::string unreadableKey(std::string_view key);

// Stores `value` under `key`. When `unreadable` holds bytes (what was found under `key` and
// could not be decoded), they are first copied to unreadableKey(key) and `unreadable` is
// emptied, so they are kept aside exactly once.
void setDataKeepingUnreadable(UserDefaults& defaults, std::string_view key, DefaultsData value,
                              std::optional<DefaultsData>& unreadable);

}  // namespace quorvel
