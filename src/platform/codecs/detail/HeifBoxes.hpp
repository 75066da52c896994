#pragma once
// Internal: the few HEIF container facts libheif does not tell before it decodes, read
// straight from the boxes, so a small file cannot make the decoder allocate for a picture
// its data could never fill.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quorvel::codecs::detail {

struct HeifGridSize {
    std::uint32_t itemId = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// The canvas size every grid ('grid') item declares in its own data, which libheif
// allocates for whatever the item's 'ispe' says. Nothing when the boxes cannot be read
// (libheif then refuses the file on its own); grid items whose data is out of bounds are
// left out.
std::optional<std::vector<HeifGridSize>> heifGridSizes(std::span<const std::uint8_t> bytes);

// The most pixels a HEIF of `fileBytes` bytes is decoded at: a coded picture needs at
// least about one byte per 64x64 block, so larger claims are hostile. Small pictures are
// always allowed, whatever the file size.
std::int64_t heifPixelAllowance(std::size_t fileBytes);

}  // namespace quorvel::codecs::detail
