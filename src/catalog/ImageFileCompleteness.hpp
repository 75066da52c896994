#pragma once
// Whether a picture file holds everything its own structure announces. A file cut short
// (an interrupted copy, a card pulled out mid-write) still has a readable header, but its
// picture is not all there, so the library treats it as unreadable.
#include "platform/codecs/ImageType.hpp"

#include <cstdint>
#include <span>

namespace quorvel {

// JPEG: the markers up to the end-of-image marker; PNG: the chunks up to IEND; WebP: the
// RIFF length; HEIF, AVIF and other ISO media files: the top-level boxes; TIFF, DNG and
// TIFF-structured RAW files: every directory and the strips and tiles they list. Formats
// without such a structure count as complete.
bool isCompleteImageFile(std::span<const std::uint8_t> bytes, ImageType type);

}  // namespace quorvel
