#pragma once
// Flash treatment of a photo; stored by case name.
#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace quorvel {

enum class FlashMode { off, direct, blend, gel, drag, fill };

namespace detail {
inline constexpr std::array<std::pair<FlashMode, std::string_view>, 6> kFlashModeRaw{{
    {FlashMode::off, "off"},
    {FlashMode::direct, "direct"},
    {FlashMode::blend, "blend"},
    {FlashMode::gel, "gel"},
    {FlashMode::drag, "drag"},
    {FlashMode::fill, "fill"},
}};
inline constexpr std::array<FlashMode, 6> kAllFlashModes{FlashMode::off, FlashMode::direct, FlashMode::blend, FlashMode::gel, FlashMode::drag, FlashMode::fill};
}  // namespace detail

constexpr std::string_view rawValue(FlashMode v) {
    for (const auto& [c, raw] : detail::kFlashModeRaw)
        if (c == v) return raw;
    return {};
}

constexpr std::optional<FlashMode> flashModeFromRaw(std::string_view raw) {
    for (const auto& [c, r] : detail::kFlashModeRaw)
        if (r == raw) return c;
    return std::nullopt;
}

constexpr std::span<const FlashMode> allFlashModes() { return detail::kAllFlashModes; }

// The modes that merge the flash frame with the photo's ambient (flash-off) frame.
constexpr bool usesAmbientFrame(FlashMode m) {
    return m == FlashMode::blend || m == FlashMode::gel || m == FlashMode::drag || m == FlashMode::fill;
}

}  // namespace quorvel
