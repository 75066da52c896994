// Shared entry points of the processed-image decoders: the format is sniffed once and the
// call goes to that format's decoder or header reader; scaling and orientation for the
// formats that do not apply them themselves are done here.
#include "platform/codecs/ImageDecoder.hpp"

#include "platform/codecs/CodecError.hpp"
#include "platform/codecs/detail/ExifBridge.hpp"
#include "platform/codecs/detail/FormatDecoders.hpp"
#include "platform/imaging/Geometry.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quorvel {
namespace {

[[noreturn]] void fail(CodecErrorKind kind, const std::string& what) { throw CodecError(kind, what); }

int clampOrientation(std::optional<int> o) { return o && *o >= 1 && *o <= 8 ? *o : 1; }

}  // namespace

Image decodeImage(std::span<const std::uint8_t> bytes, const DecodeOptions& options) {
    if (bytes.empty()) fail(CodecErrorKind::invalidSource, "no image data");
    const int denominator = options.scaleDenominator;
    if (denominator != 1 && denominator != 2 && denominator != 4 && denominator != 8)
        fail(CodecErrorKind::unsupported, "scale denominator must be 1, 2, 4 or 8");
    const ImageType type = sniffImageType(bytes);
    Image image;
    int orientation = 1;
    bool scaled = false;
    switch (type) {
    case ImageType::jpeg: {
        std::vector<std::uint8_t> icc;
        image = codecs::detail::decodeJpeg(bytes, denominator, icc);
        scaled = true;
        if (options.applyOrientation) orientation = clampOrientation(codecs::detail::readWithExiv2(bytes).orientation);
        break;
    }
    case ImageType::png:
    case ImageType::webp: {
        const codecs::detail::ExivReading exiv = codecs::detail::readWithExiv2(bytes);
        // A reduced PNG is averaged as its rows arrive, so a huge flat PNG does not cost its
        // whole picture in memory for a thumbnail.
        if (type == ImageType::png && denominator > 1) {
            if (auto reduced = codecs::detail::decodePngReduced(bytes, exiv.iccProfile, denominator)) {
                image = std::move(*reduced);
                scaled = true;
            }
        }
        if (!scaled)
            image = type == ImageType::png ? codecs::detail::decodePng(bytes, exiv.iccProfile)
                                           : codecs::detail::decodeWebp(bytes, exiv.iccProfile);
        orientation = clampOrientation(exiv.orientation);
        break;
    }
    case ImageType::tiff: image = codecs::detail::decodeTiff(bytes, orientation); break;
    case ImageType::heif:
    case ImageType::avif: image = codecs::detail::decodeHeif(bytes, options.toneMapHDRToSDR); break;
    case ImageType::dng:
    case ImageType::rawImage: fail(CodecErrorKind::invalidSource, "a RAW file is not a processed image");
    case ImageType::unknown: fail(CodecErrorKind::invalidSource, "unknown image type");
    }
    if (!scaled && denominator > 1) image = imaging::scale(image, 1.0 / denominator, imaging::ScaleQuality::area);
    if (options.applyOrientation && orientation != 1) image = imaging::oriented(image, orientation);
    return image;
}

namespace codecs::detail {

HeaderInfo readProcessedHeader(ImageType type, std::span<const std::uint8_t> bytes) {
    switch (type) {
    case ImageType::jpeg: return readJpegHeader(bytes);
    case ImageType::png: return readPngHeader(bytes);
    case ImageType::webp: return readWebpHeader(bytes);
    case ImageType::tiff: return readTiffHeader(bytes);
    case ImageType::heif:
    case ImageType::avif: return readHeifHeader(bytes);
    default: fail(CodecErrorKind::invalidSource, "not a processed image");
    }
}

}  // namespace codecs::detail
}  // namespace quorvel
