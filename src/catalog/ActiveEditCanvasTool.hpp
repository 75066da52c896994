#pragma once
// Which local tool currently owns the editor canvas.

#include <optional>
#include <string_view>

namespace quorvel {

enum class ActiveEditCanvasTool { none, crop, masks, heal };

inline constexpr std::string_view rawValue(ActiveEditCanvasTool value) {
    switch (value) {
        case ActiveEditCanvasTool::none: return "none";
        case ActiveEditCanvasTool::crop: return "crop";
        case ActiveEditCanvasTool::masks: return "masks";
        case ActiveEditCanvasTool::heal: return "heal";
    }
    return {};
}

// Exact, case-sensitive match of a raw value; any other text gives nothing.
inline constexpr std::optional<ActiveEditCanvasTool> activeEditCanvasToolFromRaw(std::string_view text) {
    if (text == "none") return ActiveEditCanvasTool::none;
    if (text == "crop") return ActiveEditCanvasTool::crop;
    if (text == "masks") return ActiveEditCanvasTool::masks;
    if (text == "heal") return ActiveEditCanvasTool::heal;
    return std::nullopt;
}

}  // namespace quorvel
