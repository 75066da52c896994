#pragma once
// Encoders of finished pictures. Input is a working-space image (linear extended sRGB);
// values outside the output range are clamped at encoding. The pixels are taken as upright:
// every file is written with orientation 1. Metadata dictionaries, when given, are written
// into the file's EXIF (merged through Exiv2): their entries verbatim, then the named values;
// their keywords go into IPTC (JPEG, TIFF) or an XMP item (HEIF). Throws
// CodecError(encodingFailed).
#include "platform/codecs/ImageProperties.hpp"
#include "platform/imaging/Image.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace quorvel {

// 8-bit sRGB JPEG with the ICC profile "sRGB IEC61966-2.1"; quality 0...1.
std::vector<std::uint8_t> encodeJPEG(const Image& image, double quality, const MetadataDictionaries* metadata = nullptr);
// HEVC-coded HEIF in Display P3 (8 bits, ICC profile "Display P3"); quality 0...1.
// Throws CodecError(unsupported) when this build has no HEVC encoder.
std::vector<std::uint8_t> encodeHEIF(const Image& image, double quality, const MetadataDictionaries* metadata = nullptr);
// 16 bits per channel RGB TIFF in Display P3 (ICC profile "Display P3"), lossless.
std::vector<std::uint8_t> encodeTIFF16(const Image& image, const MetadataDictionaries* metadata = nullptr);

// Writes the bytes to a temporary file beside `path` and renames it into place, so readers
// never see a partial file. Throws CodecError(ioFailed).
void writeImageFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace quorvel
