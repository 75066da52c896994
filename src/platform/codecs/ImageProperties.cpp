/*
 * Gathers what a picture says about itself from two sources, the format's own header reader and
 * Exiv2, and offers typed lookups on the result. Where Exiv2 delivers nothing for HEIF or AVIF,
 * all three metadata readers fetch the EXIF block through libheif instead. readImageProperties
 * also settles which source wins when both have a value. The lookups return nothing for a missing
 * or unsuitable value, and captureExposure relies on this.
 */
#include "platform/codecs/ImageProperties.hpp"

#include "platform/codecs/CodecError.hpp"
#include "platform/codecs/PixelLimits.hpp"
#include "platform/codecs/detail/ExifBridge.hpp"
#include "platform/codecs/detail/FormatHeaders.hpp"

#include <cmath>
#include <cstdio>

namespace quorvel {

// A list of ISO speeds {400, 800} gives 400. An empty list and a text give nothing, just like a
// missing key, so callers cannot tell these cases apart.
std::optional<double> propertyNumber(const PropertyDictionary& dictionary, std::string_view key) {
    const auto it = dictionary.find(key);
    if (it == dictionary.end()) return std::nullopt;
    if (auto i = std::get_if<std::int64_t>(&it->second)) return double(*i);
    if (auto d = std::get_if<double>(&it->second)) return *d;
    if (auto l = std::get_if<std::vector<double>>(&it->second); l && !l->empty()) return l->front();
    return std::nullopt;
}

std::optional<std::string> propertyText(const PropertyDictionary& dictionary, std::string_view key) {
    const auto it = dictionary.find(key);
    if (it == dictionary.end()) return std::nullopt;
    if (auto s = std::get_if<std::string>(&it->second)) return *s;
    return std::nullopt;
}

// Named values are looked at first, then the raw entries, so metadata carried over only as entries
// counts too.
bool MetadataDictionaries::has(ExifDirectory directory) const {
    const PropertyDictionary& named = directory == ExifDirectory::tiff ? tiff : directory == ExifDirectory::exif ? exif : gps;
    if (!named.empty()) return true;
    for (const ExifEntry& e : entries)
        if (e.directory == directory) return true;
    return false;
}

// 0.01 s at ISO 400 gives 4. The finite checks are needed beside the sign checks because NaN <= 0
// is false and would let NaN through.
std::optional<double> ImageProperties::captureExposure() const {
    const auto time = propertyNumber(metadata.exif, property::exposureTime);
    const auto iso = propertyNumber(metadata.exif, property::isoSpeedRatings);
    if (!time || !iso || !std::isfinite(*time) || !std::isfinite(*iso) || *time <= 0 || *iso <= 0) return std::nullopt;
    return *time * *iso;
}

MetadataDictionaries readMetadata(std::span<const std::uint8_t> bytes) {
    MetadataDictionaries m = codecs::detail::readWithExiv2(bytes).metadata;
    const ImageType type = sniffImageType(bytes);
    // The fallback runs only when Exiv2 found nothing at all; a partial reading is kept as it is.
    if ((type == ImageType::heif || type == ImageType::avif) && m == MetadataDictionaries{})
        m = codecs::detail::readExifBlock(codecs::detail::readHeifMetadata(bytes).exif).metadata;
    return m;
}

namespace {

// The type of the file at `path` from its first bytes; unknown when it cannot be read.
ImageType sniffFileType(const std::filesystem::path& path) {
    std::uint8_t head[64] = {};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return ImageType::unknown;
    const std::size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // Only the bytes actually read are passed on, so the zero padding of a file shorter than 64
    // bytes is not taken for content.
    return sniffImageType(std::span<const std::uint8_t>(head, n));
}

}  // namespace

MetadataDictionaries readCarriedMetadata(const std::filesystem::path& path) {
    MetadataDictionaries m;
    m.entries = codecs::detail::readCarriedEntries(path);
    if (m.entries.empty()) {
        // Exiv2 builds without HEIF support read nothing there; take the block from libheif.
        const ImageType type = sniffFileType(path);
        if (type == ImageType::heif || type == ImageType::avif)
            m.entries = codecs::detail::carriedEntriesOfBlock(codecs::detail::readHeifMetadataFile(path).exif);
    }
    return m;
}

ImageProperties readImageProperties(std::span<const std::uint8_t> bytes, std::string_view extensionHint) {
    if (bytes.empty()) throw CodecError(CodecErrorKind::invalidSource, "no image data");
    ImageProperties p;
    p.type = probeImageType(bytes, extensionHint);
    if (p.type == ImageType::unknown) throw CodecError(CodecErrorKind::invalidSource, "unknown image type");
    const codecs::detail::HeaderInfo header =
        isRawType(p.type) ? codecs::detail::readRawHeader(bytes) : codecs::detail::readProcessedHeader(p.type, bytes);
    // The size is checked before any of it is stored, so an out-of-range picture fails before its
    // metadata is read.
    const PixelSize size = checkedPixelSize(header.width, header.height);
    p.pixelWidth = size.width;
    p.pixelHeight = size.height;
    p.hasAlpha = header.hasAlpha;
    p.bitsPerComponent = header.bitsPerComponent;

    codecs::detail::ExivReading exiv = codecs::detail::readWithExiv2(bytes);
    if ((p.type == ImageType::heif || p.type == ImageType::avif) && exiv.metadata == MetadataDictionaries{}) {
        // Exiv2 builds without HEIF support read nothing here; take the blocks from libheif.
        codecs::detail::HeifMetadata heif = codecs::detail::readHeifMetadata(bytes);
        // The next line replaces the whole reading, so a profile Exiv2 did find is moved out
        // first. It is preferred afterwards, and the container's own profile is used only when it
        // is empty.
        std::vector<std::uint8_t> icc = std::move(exiv.iccProfile);
        exiv = codecs::detail::readExifBlock(heif.exif);
        exiv.iccProfile = icc.empty() ? std::move(heif.icc) : std::move(icc);
    }
    p.metadata = std::move(exiv.metadata);
    // emplace leaves existing keys alone, so the header's fallback values only fill gaps and never
    // replace what the EXIF block says.
    for (auto [from, to] : {std::pair{&header.fallbackMetadata.exif, &p.metadata.exif},
                            std::pair{&header.fallbackMetadata.tiff, &p.metadata.tiff}})
        for (const auto& [key, value] : *from) to->emplace(key, value);
    // HEIF decoders apply the container's rotation themselves, so the EXIF tag does not
    // apply to what they deliver.
    if (header.orientation) p.orientation = *header.orientation;
    else if (exiv.orientation) p.orientation = *exiv.orientation;
    // Read only now, after the fallback above has decided which profile applies; without one the
    // name stays unset.
    if (!exiv.iccProfile.empty()) p.profileName = codecs::detail::iccDescription(exiv.iccProfile);
    p.hasThumbnail = exiv.hasThumbnail || header.hasThumbnail;
    return p;
}

}  // namespace quorvel
