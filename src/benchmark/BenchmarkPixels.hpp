#pragma once
// Comparison of two encoded renditions: each is decoded and stretched to 512 x 512 RGBA
// bytes (aspect ratio not kept), then the colour channels are compared byte by byte.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorvel {

inline constexpr int kBenchmarkPixelEdge = 512;
inline constexpr std::size_t kBenchmarkPixelBytes = std::size_t(kBenchmarkPixelEdge) * kBenchmarkPixelEdge * 4;

// The image's stored sRGB values stretched to 512 x 512, RGBA with opaque alpha, top row
// first; nothing for missing or undecodable data.
std::optional<std::vector<std::uint8_t>> benchmarkPixels(std::optional<std::span<const std::uint8_t>> data);

// "mean / max" of the absolute red, green and blue differences ("%.2f / %d"), or "n/a" when
// either image gives no bitmap.
std::string compareBenchmarkImages(std::optional<std::span<const std::uint8_t>> first,
                                   std::optional<std::span<const std::uint8_t>> second);

}  // namespace quorvel
