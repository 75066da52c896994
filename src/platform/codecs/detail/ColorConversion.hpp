#pragma once
// Internal: conversions between file colour and the working space (linear sRGB).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quorvel::codecs::detail {

// Encoded 8-bit sRGB value -> linear, as a 256-entry table.
const float* srgbToLinear8();
// Converts interleaved encoded values (0...1) in place to linear sRGB. Pixels are RGB or
// RGBA (alpha untouched). With no profile, a non-RGB profile or an sRGB one, the sRGB curve
// is used; otherwise lcms2 converts from the profile.
void encodedToWorking(float* pixels, std::size_t count, int channels, std::span<const std::uint8_t> icc);
// True when the profile is absent or describes sRGB, so the table path applies.
bool isSrgbProfile(std::span<const std::uint8_t> icc);

// Profiles we embed: "sRGB IEC61966-2.1" and "Display P3" (sRGB curve, P3 primaries).
const std::vector<std::uint8_t>& srgbProfile();
const std::vector<std::uint8_t>& displayP3Profile();

}  // namespace quorvel::codecs::detail
