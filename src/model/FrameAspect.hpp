#pragma once
// Frame aspect of a photo. The stored names are the ratios, not the case names.
#include <array>
#include <optional>
#include <span>
#include <utility>
#include <string_view>

namespace quorvel {

enum class FrameAspect { square, native, wide, r16x9, r185, r239 };

namespace detail {
inline constexpr std::array<std::pair<FrameAspect, std::string_view>, 6> kFrameAspectRaw{{
    {FrameAspect::square, "1:1"},
    {FrameAspect::native, "3:4"},
    {FrameAspect::wide, "1.6"},
    {FrameAspect::r16x9, "16:9"},
    {FrameAspect::r185, "1.85"},
    {FrameAspect::r239, "2.39"},
}};
inline constexpr std::array<FrameAspect, 6> kAllFrameAspects{FrameAspect::square, FrameAspect::native,
                                                              FrameAspect::wide,   FrameAspect::r16x9,
                                                              FrameAspect::r185,   FrameAspect::r239};
}  // namespace detail

constexpr std::string_view rawValue(FrameAspect a) {
    for (const auto& [c, raw] : detail::kFrameAspectRaw)
        if (c == a) return raw;
    return {};
}

constexpr std::optional<FrameAspect> frameAspectFromRaw(std::string_view raw) {
    for (const auto& [c, r] : detail::kFrameAspectRaw)
        if (r == raw) return c;
    return std::nullopt;
}

constexpr std::span<const FrameAspect> allFrameAspects() { return detail::kAllFrameAspects; }

}  // namespace quorvel
