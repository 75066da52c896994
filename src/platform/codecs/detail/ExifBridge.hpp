#pragma once
// Internal: the Exiv2 side of metadata. Exiv2 stays inside ExifBridge.cpp.
#include "platform/codecs/ImageProperties.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorvel::codecs::detail {

// Exiv2 needs its XMP parser initialised and BMFF (HEIF) reading switched on once, before
// any thread uses it.
void initializeExiv2();

struct ExivReading {
    MetadataDictionaries metadata;
    std::optional<int> orientation;
    std::vector<std::uint8_t> iccProfile;
    bool hasThumbnail = false;
    int pixelWidth = 0;
    int pixelHeight = 0;
};
// Never throws: unreadable data gives an empty reading.
ExivReading readWithExiv2(std::span<const std::uint8_t> bytes);

// The dictionaries of a TIFF-structured EXIF block (as HEIF stores it, without the offset
// prefix). Never throws.
ExivReading readExifBlock(std::span<const std::uint8_t> block);

// The entries a developed copy carries (see readCarriedMetadata) of the file at `path`, read
// by Exiv2 from the file's headers; of a TIFF-structured EXIF block. Never throw: unreadable
// files and blocks give none.
std::vector<ExifEntry> readCarriedEntries(const std::filesystem::path& path);
std::vector<ExifEntry> carriedEntriesOfBlock(std::span<const std::uint8_t> block);

// An XMP packet whose dc:subject holds the keywords in order. Throws CodecError(encodingFailed).
std::string xmpKeywordPacket(const std::vector<std::string>& keywords);

// A TIFF-structured EXIF block (as HEIF stores it) holding the dictionaries.
std::vector<std::uint8_t> exifBlock(const MetadataDictionaries& metadata);

// Writes the dictionaries into an encoded JPEG or TIFF in place: the given fields replace
// those already in the file, others are kept; keywords become IPTC keywords. Throws
// CodecError(encodingFailed).
void mergeMetadataInto(std::vector<std::uint8_t>& file, const MetadataDictionaries& metadata);

// The description text of an ICC profile, when it has one.
std::optional<std::string> iccDescription(std::span<const std::uint8_t> profile);

}  // namespace quorvel::codecs::detail
