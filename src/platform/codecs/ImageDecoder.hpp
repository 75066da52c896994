#pragma once
// Decoders of processed pictures (JPEG, PNG, TIFF, HEIF/AVIF, WebP) into the working
// space: linear extended sRGB floats, 3 channels (4 when the file has alpha), the image at
// the origin. Embedded ICC profiles are converted with lcms2; untagged pictures are sRGB.
// Declared sizes are checked against the pixel limits before anything is allocated.
#include "platform/codecs/ImageType.hpp"
#include "platform/imaging/Image.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quorvel {

struct DecodeOptions {
    // Turn the picture upright by its EXIF orientation (HEIF is always delivered as its
    // container's transforms say).
    bool applyOrientation = true;
    // 1, 2, 4 or 8: decode at 1/n size. JPEG scales in the DCT (cheap drafts); the other
    // formats decode fully and are downsampled.
    int scaleDenominator = 1;
    // HDR sources (PQ or HLG HEIF) are tone-mapped into 0...1; with false their linear
    // values above 1 are kept.
    bool toneMapHDRToSDR = true;
};

// Throws CodecError: invalidSource (empty, unknown, truncated or garbage data; a RAW file),
// invalidDimensions (declared size beyond the limits).
Image decodeImage(std::span<const std::uint8_t> bytes, const DecodeOptions& options = {});

// Depth maps and auxiliary mattes stored beside a HEIF's primary image, as one-channel
// images with values 0...1. `type` is "depth" for depth images, else the auxiliary type
// URN the file gives. None when the file has none, is not HEIF or is damaged; never throws
// a codec error. An auxiliary image that cannot be decoded is left out.
struct AuxiliaryImage {
    std::string type;
    Image image;
};
std::vector<AuxiliaryImage> readAuxiliaryImages(std::span<const std::uint8_t> bytes);

}  // namespace quorvel
