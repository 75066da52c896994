#pragma once
// Frame aspect of a photo. The stored names are the ratios, not the case names.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/base/RawValueTable.hpp"

namespace quorvel {

enum class FrameAspect : std::uint8_t { square, native, wide, r16x9, r185, r239 };

namespace model::detail {
inline constexpr auto kFrameAspectRaw = rawValueTable<FrameAspect>({
    {FrameAspect::square, "1:1"},
    {FrameAspect::native, "3:4"},
    {FrameAspect::wide, "1.6"},
    {FrameAspect::r16x9, "16:9"},
    {FrameAspect::r185, "1.85"},
    {FrameAspect::r239, "2.39"},
});
}  // namespace model::detail

constexpr std::string_view rawValue(FrameAspect a) { return model::detail::kFrameAspectRaw.rawValue(a); }

constexpr std::optional<FrameAspect> frameAspectFromRaw(std::string_view raw) {
    return model::detail::kFrameAspectRaw.fromRaw(raw);
}

constexpr std::span<const FrameAspect> allFrameAspects() { return model::detail::kFrameAspectRaw.cases(); }

}  // namespace quorvel
