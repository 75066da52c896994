#pragma once
// Internal: what each format's own header says, read without decoding pixels.
#include "platform/codecs/ImageProperties.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace quorvel::codecs::detail {

struct HeaderInfo {
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    int bitsPerComponent = 8;
    std::optional<int> orientation;  // when the format itself carries one
    bool hasThumbnail = false;
    MetadataDictionaries fallbackMetadata;  // fields the decoder knows when EXIF lacks them
};

// Processed formats (jpeg, png, tiff, heif, avif, webp). Throws CodecError(invalidSource).
HeaderInfo readProcessedHeader(ImageType type, std::span<const std::uint8_t> bytes);
// The EXIF block (TIFF-structured, offset prefix removed) and ICC profile of a HEIF's
// primary image; empty when absent. Never throws.
struct HeifMetadata {
    std::vector<std::uint8_t> exif;
    std::vector<std::uint8_t> icc;
};
HeifMetadata readHeifMetadata(std::span<const std::uint8_t> bytes);
// The same, read from a file (only the boxes it needs).
HeifMetadata readHeifMetadataFile(const std::filesystem::path& path);
// DNG and other RAW formats, through LibRaw's header parser. Throws CodecError(invalidSource).
HeaderInfo readRawHeader(std::span<const std::uint8_t> bytes);

// Half-size RAW decodes that qualify read LibRaw's raw buffer directly instead of running its
// processing; on by default. Tests turn it off to compare with LibRaw's own result.
void setDirectHalfSizeRaw(bool enabled);

}  // namespace quorvel::codecs::detail
