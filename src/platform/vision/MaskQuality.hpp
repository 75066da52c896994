#pragma once
// How much work a segmentation may spend: the look previews ask for fast, previews with a
// long edge for balanced, full-size renders and the local masks for accurate.
#include <cstdint>

namespace quorvel {

enum class MaskQuality : std::uint8_t { fast = 0, balanced = 1, accurate = 2 };

}  // namespace quorvel
