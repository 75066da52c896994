#pragma once
// A finished render.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

struct RenderedPhoto {
    std::vector<std::uint8_t> jpegData;
    std::vector<std::uint8_t> thumbnailData;  // a thumbnail JPEG
    int pixelWidth = 0;
    int pixelHeight = 0;
    double renderMilliseconds = 0;
    std::optional<std::vector<std::uint8_t>> heifData;  // when a HEIF rendition was asked for
    std::optional<std::string> decoderVersion;          // the RAW decoder version used

    bool operator==(const RenderedPhoto&) const = default;
};

}  // namespace quorvel
