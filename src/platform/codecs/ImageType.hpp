#pragma once
// What kind of picture a file holds, told from its bytes (and, for RAW formats that are
// plain TIFF inside, from the file name's extension).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quorvel {

enum class ImageType {
    unknown,
    jpeg,
    png,
    tiff,
    dng,       // a TIFF carrying the DNGVersion tag
    rawImage,  // a camera RAW format other than DNG
    heif,      // HEIF with an HEVC brand (HEIC)
    avif,
    webp,
};

// "unknown", "jpeg", "png", "tiff", "dng", "raw", "heif", "avif", "webp".
std::string_view imageTypeName(ImageType type);

// The type the bytes announce. TIFF-based camera formats that carry no marker of their own
// come out as tiff; `probeImageType` uses the extension to tell them apart.
ImageType sniffImageType(std::span<const std::uint8_t> bytes);

// The 27 lower-case extensions treated as RAW (dng among them).
const std::array<std::string_view, 27>& rawExtensions();
// Whether the extension (any case, with or without a leading dot) is one of them.
bool isRawExtension(std::string_view extension);
// The type an extension names (any case, optional leading dot); nothing for unknown ones.
std::optional<ImageType> imageTypeForExtension(std::string_view extension);

// The type of a file: the sniffed type, except that a plain TIFF named with a RAW
// extension other than .dng is a RAW image.
ImageType probeImageType(std::span<const std::uint8_t> bytes, std::string_view extensionHint = {});

inline bool isRawType(ImageType t) { return t == ImageType::dng || t == ImageType::rawImage; }
// A decodable processed picture: a known image type that is neither DNG nor RAW.
bool isProcessedImage(std::span<const std::uint8_t> bytes);

}  // namespace quorvel
