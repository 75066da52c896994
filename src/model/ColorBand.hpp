#pragma once
// The eight HSL colour bands; the raw value is the band's index in every HSL list.
#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace quorvel {

enum class ColorBand { red = 0, orange, yellow, green, aqua, blue, purple, magenta };

namespace model::detail {
inline constexpr std::array<ColorBand, 8> kAllColorBands{ColorBand::red,  ColorBand::orange, ColorBand::yellow,
                                                         ColorBand::green, ColorBand::aqua, ColorBand::blue,
                                                         ColorBand::purple, ColorBand::magenta};
inline constexpr std::array<std::string_view, 8> kColorBandNames{"red",  "orange", "yellow", "green",
                                                                 "aqua", "blue",   "purple", "magenta"};
}  // namespace model::detail

constexpr int rawValue(ColorBand b) { return static_cast<int>(b); }

constexpr std::optional<ColorBand> colorBandFromRaw(long long raw) {
    if (raw < 0 || raw > 7) return std::nullopt;
    return static_cast<ColorBand>(raw);
}

constexpr std::span<const ColorBand> allColorBands() { return model::detail::kAllColorBands; }

// The case name ("orange"), for logs and labels built from it.
constexpr std::string_view caseName(ColorBand b) { return model::detail::kColorBandNames[static_cast<int>(b)]; }

}  // namespace quorvel
