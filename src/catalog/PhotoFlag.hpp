#pragma once
// A photo's culling flag; stored as its raw value.
#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace quorvel {

enum class PhotoFlag { none, pick, reject };

inline constexpr std::string_view rawValue(PhotoFlag value) {
    switch (value) {
        case PhotoFlag::none: return "none";
        case PhotoFlag::pick: return "pick";
        case PhotoFlag::reject: return "reject";
    }
    return {};
}

// Exact, case-sensitive match of a raw value; any other text gives nothing.
inline constexpr std::optional<PhotoFlag> photoFlagFromRaw(std::string_view text) {
    if (text == "none") return PhotoFlag::none;
    if (text == "pick") return PhotoFlag::pick;
    if (text == "reject") return PhotoFlag::reject;
    return std::nullopt;
}

namespace detail {
inline constexpr std::array<PhotoFlag, 3> kAllPhotoFlags{PhotoFlag::none, PhotoFlag::pick, PhotoFlag::reject};
}  // namespace detail

// Every case in its fixed order.
constexpr std::span<const PhotoFlag> allPhotoFlags() { return detail::kAllPhotoFlags; }

}  // namespace quorvel
