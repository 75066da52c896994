#pragma once
// Which local tool currently owns the editor canvas.

#include <optional>
#include <string_view>

#include "platform/base/RawValueTable.hpp"

namespace quorvel {

enum class ActiveEditCanvasTool { none, crop, masks, heal };

namespace catalog::detail {
inline constexpr auto kActiveEditCanvasToolRaw = rawValueTable<ActiveEditCanvasTool>({
    {ActiveEditCanvasTool::none, "none"},
    {ActiveEditCanvasTool::crop, "crop"},
    {ActiveEditCanvasTool::masks, "masks"},
    {ActiveEditCanvasTool::heal, "heal"},
});
}  // namespace catalog::detail

inline constexpr std::string_view rawValue(ActiveEditCanvasTool value) {
    return catalog::detail::kActiveEditCanvasToolRaw.rawValue(value);
}

// Exact, case-sensitive match of a raw value; any other text gives nothing.
inline constexpr std::optional<ActiveEditCanvasTool> activeEditCanvasToolFromRaw(std::string_view text) {
    return catalog::detail::kActiveEditCanvasToolRaw.fromRaw(text);
}

}  // namespace quorvel
