#pragma once
// Internal: one decoder and one header reader per processed format, behind decodeImage
// and readProcessedHeader. Each decoder returns the picture in the working space and
// throws CodecError as decodeImage documents.
#include "platform/codecs/detail/FormatHeaders.hpp"
#include "platform/imaging/Image.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quorvel::codecs::detail {

// `denominator` is 1, 2, 4 or 8 (scaled in the DCT); `icc` receives the embedded profile.
Image decodeJpeg(std::span<const std::uint8_t> bytes, int denominator, std::vector<std::uint8_t>& icc);
Image decodePng(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> icc);
// The picture at 1/denominator of its size (rounded to nearest, at least 1 pixel), decoded
// row by row into an area average: memory in proportion to a row, not the picture. Nothing
// for an interlaced file, whose rows do not arrive in order.
std::optional<Image> decodePngReduced(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> icc,
                                      int denominator);
// `orientation` receives the file's own orientation tag.
Image decodeTiff(std::span<const std::uint8_t> bytes, int& orientation);
Image decodeWebp(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> icc);
Image decodeHeif(std::span<const std::uint8_t> bytes, bool toneMap);

HeaderInfo readJpegHeader(std::span<const std::uint8_t> bytes);
HeaderInfo readPngHeader(std::span<const std::uint8_t> bytes);
HeaderInfo readTiffHeader(std::span<const std::uint8_t> bytes);
HeaderInfo readWebpHeader(std::span<const std::uint8_t> bytes);
HeaderInfo readHeifHeader(std::span<const std::uint8_t> bytes);

}  // namespace quorvel::codecs::detail
