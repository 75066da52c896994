#pragma once
// The aspect lock of the crop tool, as a ratio of the frame's long side to its short side.
#include <optional>
#include <span>
#include <string_view>

#include "platform/base/RawValueTable.hpp"

namespace quorvel {

enum class CropLock { free, original, square, r4x5, r2x3, r16x9, r65x24 };

namespace detail {
inline constexpr auto kCropLockRaw = rawValueTable<CropLock>({
    {CropLock::free, "free"},
    {CropLock::original, "original"},
    {CropLock::square, "square"},
    {CropLock::r4x5, "r4x5"},
    {CropLock::r2x3, "r2x3"},
    {CropLock::r16x9, "r16x9"},
    {CropLock::r65x24, "r65x24"},
});
}  // namespace detail

inline constexpr std::string_view rawValue(CropLock value) { return detail::kCropLockRaw.rawValue(value); }

inline constexpr std::optional<CropLock> cropLockFromRaw(std::string_view text) {
    return detail::kCropLockRaw.fromRaw(text);
}

// In the order of the crop tool's aspect menu.
constexpr std::span<const CropLock> allCropLocks() { return detail::kCropLockRaw.cases(); }

// "Free", "Original", "1 : 1", "4 : 5", "2 : 3", "16 : 9", "65 : 24".
std::string_view menuTitle(CropLock lock);

// Long side over short side; nothing for `free`. `original` uses the photo's pixel size, a
// short side below 1 counting as 1.
std::optional<double> longToShortRatio(CropLock lock, double photoWidth, double photoHeight);

}  // namespace quorvel
