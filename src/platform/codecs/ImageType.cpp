/*
 * Tells an image's type from its leading bytes and, separately, from a file name extension.
 * Sniffing compares fixed signatures first and hands two container families, TIFF and ISO media
 * "ftyp", to classifiers that look further inside. Probing combines both sources, letting the
 * extension refine only a plain TIFF result. The functions keep no mutable state, so calls need no
 * order among themselves, but the two classifiers rely on the length and signature checks made
 * before they are called.
 */
#include "platform/codecs/ImageType.hpp"

#include "platform/base/AsciiText.hpp"
#include "platform/codecs/CodecError.hpp"
#include "platform/codecs/PixelLimits.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace quorvel {
namespace {

// The length test comes first and short-circuits, so memcmp stays inside the span and input too
// short for the signature simply doesn't match.
bool startsWith(std::span<const std::uint8_t> b, std::size_t offset, std::string_view magic) {
    return b.size() >= offset + magic.size() && std::memcmp(b.data() + offset, magic.data(), magic.size()) == 0;
}

// Drops at most one leading dot, so ".JPG" and "jpg" both become "jpg".
std::string lowerExtension(std::string_view ext) {
    if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
    return asciiLowercased(ext);
}

// Reads integers in the file's byte order. Offsets come from the file itself, so each read checks
// the bounds and gives nullopt past the end.
struct TiffReader {
    std::span<const std::uint8_t> b;
    bool little;
    std::optional<std::uint32_t> u16(std::size_t at) const {
        if (at + 2 > b.size()) return std::nullopt;
        return little ? std::uint32_t(b[at] | b[at + 1] << 8) : std::uint32_t(b[at] << 8 | b[at + 1]);
    }
    std::optional<std::uint32_t> u32(std::size_t at) const {
        if (at + 4 > b.size()) return std::nullopt;
        const std::uint32_t v = little ? (std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 | std::uint32_t(b[at + 3]) << 24)
                                       : (std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | std::uint32_t(b[at + 3]));
        return v;
    }
};

// Looks through IFD0 of a classic TIFF: DNGVersion makes it DNG, a colour-filter-array
// photometric makes it a camera RAW.
ImageType classifyTiff(std::span<const std::uint8_t> b) {
    // Indexing is fine here because the caller has matched a four-byte TIFF signature; its first
    // letter gives the byte order.
    const bool little = b[0] == 'I';
    TiffReader r{b, little};
    if (startsWith(b, 8, "CR") && r.u16(2) == 42u) return ImageType::rawImage;  // Canon CR2
    const auto ifd = r.u32(4);
    if (!ifd) return ImageType::tiff;
    const auto count = r.u16(*ifd);
    if (!count) return ImageType::tiff;
    bool cfa = false;
    for (std::uint32_t i = 0; i < *count; ++i) {
        // A directory is a 2-byte count followed by 12-byte entries. With the IFD at 8, entry 0
        // starts at 10 and entry 1 at 22.
        const std::size_t entry = std::size_t(*ifd) + 2 + std::size_t(i) * 12;
        const auto tag = r.u16(entry);
        // A truncated directory ends the scan, and the entries read so far decide the result.
        if (!tag) break;
        if (*tag == 50706) return ImageType::dng;
        if (*tag == 262) {
            // The value field starts 8 bytes into the entry, after tag, type and count; for entry
            // 0 at 10 that is offset 18.
            const auto value = r.u16(entry + 8);
            // Remembered rather than returned, because a later DNG tag must still win.
            cfa = cfa || value == 32803u || value == 34892u;
        }
    }
    return cfa ? ImageType::rawImage : ImageType::tiff;
}

ImageType classifyFtyp(std::span<const std::uint8_t> b) {
    // Box size (4), "ftyp", major brand (4), minor version (4), compatible brands.
    const std::size_t boxSize = std::size_t(b[0]) << 24 | std::size_t(b[1]) << 16 | std::size_t(b[2]) << 8 | b[3];
    // Brands are read only within both the box and the buffer. A declared size below 16, such as 0
    // or 1, is raised to 16 so that the major brand is still examined.
    const std::size_t end = std::min(b.size(), std::max<std::size_t>(boxSize, 16));
    auto brandIs = [&](std::size_t at, std::string_view brand) { return at + 4 <= end && startsWith(b, at, brand); };
    bool heif = false, avif = false;
    // The first step is 8 to jump over the minor version: a 24-byte box is read at 8, 16 and 20.
    for (std::size_t at = 8; at + 4 <= end; at += (at == 8 ? 8 : 4)) {
        if (brandIs(at, "crx ")) return ImageType::rawImage;  // Canon CR3
        if (brandIs(at, "avif") || brandIs(at, "avis")) avif = true;
        for (std::string_view h : {"heic", "heix", "hevc", "hevx", "heim", "heis"})
            if (brandIs(at, h)) heif = true;
        // These brands don't settle the codec, so they count as HEIF only if no AVIF brand came
        // earlier.
        if (brandIs(at, "mif1") || brandIs(at, "msf1")) heif = heif || !avif;
    }
    // AVIF wins over HEIF unless the major brand is heic or heix. Major "mif1" with compatible
    // "avif" sets both flags and gives avif.
    if (avif && !(brandIs(8, "heic") || brandIs(8, "heix"))) return ImageType::avif;
    if (heif) return ImageType::heif;
    return ImageType::unknown;
}

}  // namespace

// The limits are tested on the 64-bit values, before the casts to int could change them.
PixelSize checkedPixelSize(std::int64_t width, std::int64_t height) {
    if (!withinPixelLimits(width, height))
        throw CodecError(CodecErrorKind::invalidDimensions,
                         "pixel size " + std::to_string(width) + " x " + std::to_string(height) + " is outside the limits");
    return {int(width), int(height)};
}

std::string_view imageTypeName(ImageType type) {
    switch (type) {
    case ImageType::unknown: return "unknown";
    case ImageType::jpeg: return "jpeg";
    case ImageType::png: return "png";
    case ImageType::tiff: return "tiff";
    case ImageType::dng: return "dng";
    case ImageType::rawImage: return "raw";
    case ImageType::heif: return "heif";
    case ImageType::avif: return "avif";
    case ImageType::webp: return "webp";
    }
    // Reached only by a value that matches no enumerator.
    return "unknown";
}

ImageType sniffImageType(std::span<const std::uint8_t> b) {
    // Past this block at least 12 bytes exist, which the direct indexing below and in classifyFtyp
    // depends on.
    if (b.size() < 12) {
        if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return ImageType::jpeg;
        return ImageType::unknown;
    }
    if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return ImageType::jpeg;
    if (startsWith(b, 0, "\x89PNG\r\n\x1a\n")) return ImageType::png;
    if (startsWith(b, 0, "RIFF") && startsWith(b, 8, "WEBP")) return ImageType::webp;
    if (startsWith(b, 4, "ftyp")) return classifyFtyp(b);
    // Signatures containing a NUL need an explicit length: built from the bare literal, "\0MRM"
    // would be empty and match every file.
    if (startsWith(b, 0, "FUJIFILMCCD-RAW") || startsWith(b, 0, "FOVb") || startsWith(b, 0, std::string_view("\0MRM", 4)) ||
        startsWith(b, 0, "IIRO") || startsWith(b, 0, "IIRS") || startsWith(b, 0, "MMOR") ||
        startsWith(b, 0, std::string_view("IIU\0", 4)) || startsWith(b, 6, "HEAPCCDR"))
        return ImageType::rawImage;
    if (startsWith(b, 0, std::string_view("II*\0", 4)) || startsWith(b, 0, std::string_view("MM\0*", 4)))
        return classifyTiff(b);
    return ImageType::unknown;
}

const std::array<std::string_view, 27>& rawExtensions() {
    static constexpr std::array<std::string_view, 27> list = {
        "dng", "cr2", "cr3", "crw", "nef", "nrw", "arw", "srf", "sr2", "raf", "orf", "rw2", "raw", "pef",
        "srw", "x3f", "3fr", "fff", "iiq", "mos", "mef", "mrw", "erf", "kdc", "dcr", "rwl", "gpr"};
    return list;
}

bool isRawExtension(std::string_view extension) {
    const std::string e = lowerExtension(extension);
    const auto& list = rawExtensions();
    return std::find(list.begin(), list.end(), e) != list.end();
}

std::optional<ImageType> imageTypeForExtension(std::string_view extension) {
    const std::string e = lowerExtension(extension);
    // Must precede the RAW test, since the RAW list also contains dng.
    if (e == "dng") return ImageType::dng;
    if (isRawExtension(e)) return ImageType::rawImage;
    if (e == "jpg" || e == "jpeg" || e == "jpe") return ImageType::jpeg;
    if (e == "png") return ImageType::png;
    if (e == "tif" || e == "tiff") return ImageType::tiff;
    if (e == "heic" || e == "heif" || e == "hif") return ImageType::heif;
    if (e == "avif") return ImageType::avif;
    if (e == "webp") return ImageType::webp;
    return std::nullopt;
}

// A TIFF named "a.nef" becomes rawImage, while PNG bytes named "a.nef" stay png.
ImageType probeImageType(std::span<const std::uint8_t> bytes, std::string_view extensionHint) {
    const ImageType sniffed = sniffImageType(bytes);
    if (sniffed == ImageType::tiff && imageTypeForExtension(extensionHint) == ImageType::rawImage)
        return ImageType::rawImage;
    return sniffed;
}

// Judges by bytes alone, so a camera file that sniffs as plain tiff counts as processed here.
bool isProcessedImage(std::span<const std::uint8_t> bytes) {
    const ImageType t = sniffImageType(bytes);
    return t != ImageType::unknown && !isRawType(t);
}

}  // namespace quorvel
