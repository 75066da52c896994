#pragma once
// Flash treatment of a photo; stored by case name.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/base/RawValueTable.hpp"

namespace quorvel {

enum class FlashMode : std::uint8_t { off, direct, blend, gel, drag, fill };

namespace model::detail {
inline constexpr auto kFlashModeRaw = rawValueTable<FlashMode>({
    {FlashMode::off, "off"},
    {FlashMode::direct, "direct"},
    {FlashMode::blend, "blend"},
    {FlashMode::gel, "gel"},
    {FlashMode::drag, "drag"},
    {FlashMode::fill, "fill"},
});
}  // namespace model::detail

constexpr std::string_view rawValue(FlashMode v) { return model::detail::kFlashModeRaw.rawValue(v); }

constexpr std::optional<FlashMode> flashModeFromRaw(std::string_view raw) {
    return model::detail::kFlashModeRaw.fromRaw(raw);
}

constexpr std::span<const FlashMode> allFlashModes() { return model::detail::kFlashModeRaw.cases(); }

// The modes that merge the flash frame with the photo's ambient (flash-off) frame.
constexpr bool usesAmbientFrame(FlashMode m) {
    return m == FlashMode::blend || m == FlashMode::gel || m == FlashMode::drag || m == FlashMode::fill;
}

}  // namespace quorvel
