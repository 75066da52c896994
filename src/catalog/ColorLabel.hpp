#pragma once
// A photo's colour label; stored as its raw value in photos and filters.
#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace quorvel {

enum class ColorLabel { none, red, yellow, green, blue, purple };

inline constexpr std::string_view rawValue(ColorLabel value) {
    switch (value) {
        case ColorLabel::none: return "none";
        case ColorLabel::red: return "red";
        case ColorLabel::yellow: return "yellow";
        case ColorLabel::green: return "green";
        case ColorLabel::blue: return "blue";
        case ColorLabel::purple: return "purple";
    }
    return {};
}

// Exact, case-sensitive match of a raw value; any other text gives nothing.
inline constexpr std::optional<ColorLabel> colorLabelFromRaw(std::string_view text) {
    if (text == "none") return ColorLabel::none;
    if (text == "red") return ColorLabel::red;
    if (text == "yellow") return ColorLabel::yellow;
    if (text == "green") return ColorLabel::green;
    if (text == "blue") return ColorLabel::blue;
    if (text == "purple") return ColorLabel::purple;
    return std::nullopt;
}

namespace detail {
inline constexpr std::array<ColorLabel, 6> kAllColorLabels{ColorLabel::none, ColorLabel::red, ColorLabel::yellow, ColorLabel::green, ColorLabel::blue, ColorLabel::purple};
}  // namespace detail

// Every case in its fixed order.
constexpr std::span<const ColorLabel> allColorLabels() { return detail::kAllColorLabels; }

}  // namespace quorvel
