#pragma once
// The largest pictures the program decodes: each side at most 32768 pixels and at most
// 128,000,000 pixels in all. Decoders check declared sizes against these before they
// allocate anything.
#include <cstdint>

namespace quorvel {

inline constexpr std::int64_t kMaxPixelSide = 32768;
inline constexpr std::int64_t kMaxPixelCount = 128'000'000;

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// True when 1 <= each side <= kMaxPixelSide and width x height <= kMaxPixelCount.
constexpr bool withinPixelLimits(std::int64_t width, std::int64_t height) {
    return width >= 1 && height >= 1 && width <= kMaxPixelSide && height <= kMaxPixelSide &&
           width * height <= kMaxPixelCount;
}

// Throws CodecError(invalidDimensions) when the size is outside the limits.
PixelSize checkedPixelSize(std::int64_t width, std::int64_t height);

}  // namespace quorvel
