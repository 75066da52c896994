#pragma once
// A photo's culling flag; stored as its raw value.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/base/RawValueTable.hpp"

namespace quorvel {

enum class PhotoFlag : std::uint8_t { none, pick, reject };

namespace catalog::detail {
inline constexpr auto kPhotoFlagRaw = rawValueTable<PhotoFlag>({
    {PhotoFlag::none, "none"},
    {PhotoFlag::pick, "pick"},
    {PhotoFlag::reject, "reject"},
});
}  // namespace catalog::detail

inline constexpr std::string_view rawValue(PhotoFlag value) { return catalog::detail::kPhotoFlagRaw.rawValue(value); }

// Exact, case-sensitive match of a raw value; any other text gives nothing.
inline constexpr std::optional<PhotoFlag> photoFlagFromRaw(std::string_view text) {
    return catalog::detail::kPhotoFlagRaw.fromRaw(text);
}

// Every case in its fixed order.
constexpr std::span<const PhotoFlag> allPhotoFlags() { return catalog::detail::kPhotoFlagRaw.cases(); }

}  // namespace quorvel
