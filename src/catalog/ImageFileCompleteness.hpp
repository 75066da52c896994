#pragma once
// Whether a picture file holds everything its own structure announces. A file cut short
// (an interrupted copy, a card pulled out mid-write) still has a readable header, but its
// picture is not all there, so the library treats it as unreadable. What cameras and
// editors really write is not refused: bytes after the end, a missing JPEG end marker
// after complete scan data, stray next-directory pointers in TIFF files.
#include "platform/codecs/ImageType.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace quorvel {

// JPEG: the markers up to the end-of-image marker, or, without one, sequential scans that
// hold every block of the frame; PNG: the chunks up to IEND; WebP: the RIFF length; HEIF,
// AVIF and other ISO media files: the top-level boxes; TIFF, DNG and TIFF-structured RAW
// files: see `walkTiff`. Formats without such a structure count as complete.
bool isCompleteImageFile(std::span<const std::uint8_t> bytes, ImageType type);

struct FileRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    bool operator==(const FileRange&) const = default;
};

// Makes `length` bytes at `offset` of the walked span hold the file's bytes (a large file
// is read by ranges); false when they cannot be read. Ranges never reach past the span.
using FetchRange = std::function<bool(std::uint64_t offset, std::uint64_t length)>;

struct TiffWalk {
    bool complete = false;
    int directoriesVisited = 0;
    // Pixel data, in file order of discovery, adjacent ranges merged: the strips, tiles and
    // JPEG thumbnails of reduced-resolution pictures, and the strips and tiles of the others.
    std::vector<FileRange> previewData;
    std::vector<FileRange> pictureData;
};

// The picture directories of a classic TIFF (the main chain from IFD0 and the SubIFD trees)
// must lie in the file with their strips, tiles and every tag's out-of-line data; IFD0 and
// SubIFDs must be there. A next-directory pointer past the end (or to something that is
// no directory) ends its chain. At most `kMaxTiffDirectories` directories are visited and
// a fixed amount of work is done, so a hostile file costs little; a walk that reaches
// either bound judges by what it checked. With `fetch`, every byte is fetched before it
// is read, and the EXIF, GPS and interoperability directories and their tag data (each
// value up to `kMaxFetchedTagBytes`) are fetched too, so a metadata reader finds them.
// Nothing for bytes that are not a classic TIFF (BigTIFF included).
inline constexpr int kMaxTiffDirectories = 64;
inline constexpr std::uint64_t kMaxFetchedTagBytes = std::uint64_t(16) << 20;
std::optional<TiffWalk> walkTiff(std::span<const std::uint8_t> bytes, const FetchRange& fetch = {});

}  // namespace quorvel
