#pragma once
// Shared by the fuzz targets and the seed writer: how a target reads its input (the
// leading selector byte some targets take) and how a target reports a broken promise.
// A finding is an abort, so libFuzzer keeps the input and stops with a failure.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

namespace quorvel::fuzz {

using ByteSpan = std::span<const std::uint8_t>;

inline ByteSpan bytesOf(const std::uint8_t* data, std::size_t size) { return {data, size}; }
inline std::string_view textOf(ByteSpan bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A promise of the code under test did not hold for this input.
[[noreturn]] inline void finding(const char* what) {
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    std::abort();
}

// Film link target: selector byte 0 takes the rest as the link itself; 1 takes it as the
// payload's JSON text, which the target compresses and wraps in a link, so the fuzzer
// reaches the JSON reader without having to forge DEFLATE streams.
inline constexpr std::uint8_t kFilmLinkWhole = 0;
inline constexpr std::uint8_t kFilmLinkPayloadText = 1;

// Metadata target: the selector byte picks the file's extension (modulo the list size),
// which decides RAW or processed and how a plain TIFF is read.
inline constexpr std::array<std::string_view, 8> kMetadataExtensions{"jpg", "png", "tif", "dng",
                                                                      "nef", "heic", "webp", "cr2"};

// Image decoder and RAW open targets: bits of the selector byte choose the decode options.
//   image decoder: bit 0 no orientation, bit 1 keep HDR, bits 2-3 scale 1/1, 1/2, 1/4, 1/8
//   RAW open:      bit 0 draft, bits 1-2 scale factor 1, 1/2, 1/4, 1/8, bit 3 the oldest
//                  decoder version
inline constexpr std::uint8_t kDecodeNoOrientation = 1;
inline constexpr std::uint8_t kDecodeKeepHdr = 2;
inline constexpr std::uint8_t kRawDraft = 1;
inline constexpr std::uint8_t kRawOldestVersion = 8;

// Pictures above this many pixels are skipped by the decoding targets, so one input costs
// milliseconds and memory stays far below the fuzzer's limit; the size checks themselves
// are still reached through the header readers.
inline constexpr std::int64_t kMaxFuzzPixels = 1 << 22;

}  // namespace quorvel::fuzz
