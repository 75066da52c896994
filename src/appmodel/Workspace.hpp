#pragma once
// Where the user is: the library browser or the editor.
#include <optional>
#include <span>
#include <string_view>

#include "platform/base/RawValueTable.hpp"

namespace quorvel {

enum class Workspace { library, edit };

namespace detail {
inline constexpr auto kWorkspaceRaw = rawValueTable<Workspace>({
    {Workspace::library, "library"},
    {Workspace::edit, "edit"},
});
}  // namespace detail

inline constexpr std::string_view rawValue(Workspace value) { return detail::kWorkspaceRaw.rawValue(value); }

// Exact, case-sensitive match of a raw value; any other text gives nothing.
inline constexpr std::optional<Workspace> workspaceFromRaw(std::string_view text) {
    return detail::kWorkspaceRaw.fromRaw(text);
}

constexpr std::span<const Workspace> allWorkspaces() { return detail::kWorkspaceRaw.cases(); }

}  // namespace quorvel
