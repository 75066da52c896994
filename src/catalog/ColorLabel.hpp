#pragma once
// A photo's colour label; stored as its raw value in photos and filters.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/base/RawValueTable.hpp"

namespace quorvel {

enum class ColorLabel : std::uint8_t { none, red, yellow, green, blue, purple };

namespace catalog::detail {
inline constexpr auto kColorLabelRaw = rawValueTable<ColorLabel>({
    {ColorLabel::none, "none"},
    {ColorLabel::red, "red"},
    {ColorLabel::yellow, "yellow"},
    {ColorLabel::green, "green"},
    {ColorLabel::blue, "blue"},
    {ColorLabel::purple, "purple"},
});
}  // namespace catalog::detail

inline constexpr std::string_view rawValue(ColorLabel value) { return catalog::detail::kColorLabelRaw.rawValue(value); }

// Exact, case-sensitive match of a raw value; any other text gives nothing.
inline constexpr std::optional<ColorLabel> colorLabelFromRaw(std::string_view text) {
    return catalog::detail::kColorLabelRaw.fromRaw(text);
}

// Every case in its fixed order.
constexpr std::span<const ColorLabel> allColorLabels() { return catalog::detail::kColorLabelRaw.cases(); }

}  // namespace quorvel
