#pragma once
// How the editor shows the unedited photo beside or instead of the edited one.
#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace quorvel {

enum class BeforeAfterMode { off, toggle, split, sideBySide };

inline constexpr std::string_view rawValue(BeforeAfterMode value) {
    switch (value) {
        case BeforeAfterMode::off: return "off";
        case BeforeAfterMode::toggle: return "toggle";
        case BeforeAfterMode::split: return "split";
        case BeforeAfterMode::sideBySide: return "sideBySide";
    }
    return {};
}

// Exact, case-sensitive match of a raw value; any other text gives nothing.
inline constexpr std::optional<BeforeAfterMode> beforeAfterModeFromRaw(std::string_view text) {
    if (text == "off") return BeforeAfterMode::off;
    if (text == "toggle") return BeforeAfterMode::toggle;
    if (text == "split") return BeforeAfterMode::split;
    if (text == "sideBySide") return BeforeAfterMode::sideBySide;
    return std::nullopt;
}

namespace detail {
inline constexpr std::array<BeforeAfterMode, 4> kAllBeforeAfterModes{BeforeAfterMode::off, BeforeAfterMode::toggle, BeforeAfterMode::split, BeforeAfterMode::sideBySide};
}  // namespace detail

// Every case in its fixed order.
constexpr std::span<const BeforeAfterMode> allBeforeAfterModes() { return detail::kAllBeforeAfterModes; }

}  // namespace quorvel
