#pragma once
// What the library needs to know about an image file, read without decoding it fully:
// RAW or processed, the upright pixel size, the capture date and the capture information,
// plus small thumbnails that prefer the preview embedded in the file. Stateless functions;
// all of them may run on any thread at once, and none of them throws: a file that cannot
// be read gives nothing (or the empty result of `readWithThumbnail`).
#include "catalog/PhotoInfo.hpp"
#include "model/CaptureFormat.hpp"
#include "platform/base/Date.hpp"
#include "platform/imaging/Image.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace quorvel {

struct ImageProperties;
struct DecodeOptions;
class MemoryBudget;
class RawDecoder;

namespace PhotoMetadata {

struct Read {
    CaptureFormat format = CaptureFormat::processed;
    int pixelWidth = 0;   // upright (after the orientation tag); 0 when not recorded
    int pixelHeight = 0;
    std::optional<Date> captureDate;
    PhotoInfo info;

    bool operator==(const Read&) const = default;
};

// What import keeps of a file. An unreadable file gives no date, a 0 x 0 size, an empty
// `PhotoInfo` and no thumbnail; callers treat a side below 1 as an unreadable file.
struct ReadWithThumbnail {
    std::optional<Date> captureDate;
    int pixelWidth = 0;
    int pixelHeight = 0;
    PhotoInfo info;
    std::optional<std::vector<std::uint8_t>> thumbnail;  // JPEG bytes
    // The system's error when the file could not be opened or read (gone, no permission, an
    // I/O error); empty when the bytes were read, readable as a picture or not.
    std::error_code readError;
};

using ExtensionSet = std::set<std::string, std::less<>>;
// The 27 lower-case extensions of camera RAW files.
const ExtensionSet& rawExtensions();
// The 10 lower-case extensions of processed image files.
const ExtensionSet& imageExtensions();

// Decodes the whole picture when a file embeds no thumbnail. Tests swap these for counting
// fakes; the standard ones are the codecs' decoders. Every such decode first takes what it
// is expected to hold from the memory gate (none: MemoryBudget::shared()), so the readers
// of several large files at once wait for each other instead of stacking up.
struct FullImageDecoders {
    std::function<Image(std::span<const std::uint8_t>, const DecodeOptions&)> processed;
    std::shared_ptr<RawDecoder> raw;
    MemoryBudget* memory = nullptr;
};
const FullImageDecoders& standardDecoders();

// Largest file the readers load whole, and the most they read of any file. A larger classic
// TIFF (DNG and TIFF RAWs included) is read by ranges: its directories, tag data and the
// pixel data a thumbnail needs; other larger files count as unreadable. The pixel limits
// of the codecs apply either way.
inline constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t(1) << 30;
// JPEG quality of the thumbnails `readWithThumbnail` encodes.
inline constexpr double kThumbnailQuality = 0.82;

std::optional<Read> read(const std::filesystem::path& file);

// How much of a file `captureDate` reads.
inline constexpr std::size_t kCaptureDateBytes = 512 * 1024;
// The capture date alone, from the metadata in the file's first kCaptureDateBytes (where
// cameras write it): cheap enough to run over a whole card while the user looks at it.
// Nothing when the file cannot be read or its date lies further in.
std::optional<Date> captureDate(const std::filesystem::path& file);

ReadWithThumbnail readWithThumbnail(const std::filesystem::path& file, int maxThumbnailEdge,
                                    const FullImageDecoders& decoders = standardDecoders());

// Upright, its longer side at most `maxEdge`: the embedded thumbnail when the file has one
// (even a smaller one), else the picture decoded at a reduced scale. Nothing for an
// unreadable file or a `maxEdge` below 1.
std::optional<Image> thumbnail(const std::filesystem::path& file, int maxEdge,
                               const FullImageDecoders& decoders = standardDecoders());

// 8-bit sRGB JPEG bytes; quality 0...1. Nothing for an empty image or a failed encode.
std::optional<std::vector<std::uint8_t>> jpegData(const Image& image, double quality);

// "yyyy:MM:dd HH:mm:ss" read as a wall-clock time of the current local time zone; nothing
// when that time falls outside years 0001-9999 in UTC.
std::optional<Date> exifDate(std::string_view text);

// The record of a file's properties; `file` supplies the extension.
Read parse(const ImageProperties& properties, const std::filesystem::path& file);

}  // namespace PhotoMetadata
}  // namespace quorvel
