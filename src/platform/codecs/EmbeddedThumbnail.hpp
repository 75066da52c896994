#pragma once
// The small picture a file carries beside its main one (an EXIF thumbnail, a RAW file's
// preview, a HEIF thumbnail item), decoded without touching the main picture's pixels.
#include "platform/codecs/ImageProperties.hpp"
#include "platform/imaging/Image.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace quorvel {

// The embedded thumbnail of `bytes`, whose properties are `properties`, turned upright by
// the file's orientation. A JPEG preview is decoded at the smallest DCT scale whose longer
// side still reaches `minimumEdge`, so a full-size RAW preview stays cheap; the result may
// still be larger than `minimumEdge`. Nothing when the file has no usable thumbnail.
// Never throws; the thumbnail's declared size is checked against the pixel limits first.
std::optional<Image> readEmbeddedThumbnail(std::span<const std::uint8_t> bytes, const ImageProperties& properties,
                                           int minimumEdge);

// The largest of 8, 4, 2, 1 at which a picture with longer side `longEdge` is still at
// least `minimumEdge` long after JPEG's DCT scaling (which rounds up); 1 when none is.
int dctScaleDenominator(int longEdge, int minimumEdge);

}  // namespace quorvel
