#include "platform/codecs/EmbeddedThumbnail.hpp"

#include "platform/codecs/ImageDecoder.hpp"
#include "platform/codecs/PixelLimits.hpp"
#include "platform/codecs/detail/ExifBridge.hpp"
#include "platform/codecs/detail/MemoryTiff.hpp"
#include "platform/codecs/detail/RawOpenProbe.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Geometry.hpp"

// Exiv2 0.27 still spells its owning pointers with std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop
#include <libheif/heif.h>
#include <libraw/libraw.h>
#include <tiffio.h>
#include <turbojpeg.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace quorvel {
namespace {

bool isTiffStructured(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 8 && ((bytes[0] == 'I' && bytes[1] == 'I' && bytes[2] == 42 && bytes[3] == 0) ||
                                 (bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && bytes[3] == 42));
}

// A JPEG or TIFF thumbnail, decoded as stored (its own orientation tag, if any, is not
// applied: the file's orientation is, below).
std::optional<Image> decodeStoredThumbnail(std::span<const std::uint8_t> bytes, int minimumEdge) {
    if (bytes.empty()) return std::nullopt;
    const ImageType type = sniffImageType(bytes);
    DecodeOptions options;
    options.applyOrientation = false;
    if (type == ImageType::jpeg) {
        tjhandle tj = tjInitDecompress();
        if (!tj) return std::nullopt;
        int width = 0, height = 0, subsampling = 0, colorspace = 0;
        const int rc = tjDecompressHeader3(tj, bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height,
                                           &subsampling, &colorspace);
        tjDestroy(tj);
        if (rc != 0 || !withinPixelLimits(width, height)) return std::nullopt;
        options.scaleDenominator = dctScaleDenominator(std::max(width, height), minimumEdge);
    } else if (type != ImageType::tiff) {
        return std::nullopt;
    }
    try {
        Image image = decodeImage(bytes, options);
        if (image.isEmpty()) return std::nullopt;
        return image;
    } catch (...) {
        // A damaged thumbnail is simply not used; the caller decodes the main picture.
        return std::nullopt;
    }
}

// The EXIF thumbnail (IFD1) of a JPEG, TIFF, PNG or WebP file.
std::vector<std::uint8_t> exifThumbnailBytes(std::span<const std::uint8_t> bytes) {
    codecs::detail::initializeExiv2();
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(bytes.data(), long(bytes.size()));
        if (!image.get()) return {};
        image->readMetadata();
        Exiv2::ExifThumbC thumb(image->exifData());
        const Exiv2::DataBuf buf = thumb.copy();
        if (!buf.pData_ || buf.size_ <= 0) return {};
        return std::vector<std::uint8_t>(buf.pData_, buf.pData_ + buf.size_);
    } catch (...) {
        // Exiv2 reports malformed metadata by throwing: no thumbnail.
        return {};
    }
}

// The preview LibRaw finds in a RAW file: JPEG bytes, or 8-bit RGB pixels already decoded.
std::optional<Image> libRawThumbnail(std::span<const std::uint8_t> bytes, int minimumEdge) {
    if (!codecs::detail::rawOpensSafely(bytes)) return std::nullopt;
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    // LibRaw reads from the buffer without writing to it.
    if (raw->open_buffer(const_cast<std::uint8_t*>(bytes.data()), bytes.size()) != LIBRAW_SUCCESS) return std::nullopt;
    const auto& t = raw->imgdata.thumbnail;
    // A preview cannot be longer than the file that holds it; checked before LibRaw allocates.
    if (t.tlength == 0 || std::uint64_t(t.tlength) > bytes.size()) return std::nullopt;
    if (raw->unpack_thumb() != LIBRAW_SUCCESS || !t.thumb || t.tlength == 0) return std::nullopt;
    const std::span<const std::uint8_t> thumb(reinterpret_cast<const std::uint8_t*>(t.thumb), t.tlength);
    if (t.tformat == LIBRAW_THUMBNAIL_JPEG) return decodeStoredThumbnail(thumb, minimumEdge);
    if (t.tformat == LIBRAW_THUMBNAIL_BITMAP && t.tcolors == 3 && withinPixelLimits(t.twidth, t.theight) &&
        std::uint64_t(t.twidth) * t.theight * 3 <= t.tlength) {
        // Camera previews are sRGB-encoded.
        return imaging::srgbDecoded(Image::fromInterleaved8(thumb.data(), t.twidth, t.theight, 3, std::size_t(t.twidth) * 3));
    }
    return std::nullopt;
}

// Largest reduced-resolution picture a TIFF-structured RAW file may carry as its preview;
// larger claims are damaged data, refused before the pixel buffer is allocated.
constexpr std::int64_t kMaxPreviewPixels = 50'000'000;

// A TIFF-structured file's reduced-resolution 8-bit colour directories: those of the main
// chain (a DNG's small preview in IFD0, usually) and the SubIFDs of IFD0 (where DNG
// converters put a larger preview beside the raw data). The one decoded, through libtiff,
// is the smallest whose longer side reaches `minimumEdge`, else the largest: so a file
// with a full-size preview beside a 1024-pixel one costs the small decode.
std::optional<Image> tiffPreview(std::span<const std::uint8_t> bytes, const ImageProperties& properties, int minimumEdge) {
    codecs::detail::TiffReadHandle handle(bytes);
    TIFF* tif = handle.tiff();
    if (!tif) return std::nullopt;
    const std::int64_t mainArea = std::int64_t(std::max(properties.pixelWidth, 1)) * std::max(properties.pixelHeight, 1);
    struct Candidate {
        tdir_t directory = 0;        // in the main chain, when `subOffset` is 0
        std::uint64_t subOffset = 0;  // of a SubIFD of IFD0
        std::uint32_t width = 0, height = 0;
        std::int64_t area() const { return std::int64_t(width) * height; }
        bool covers(int edge) const { return std::int64_t(std::max(width, height)) >= edge; }
    };
    std::optional<Candidate> best;
    // Whether `c` is a better choice than the best so far.
    const auto better = [&](const Candidate& c) {
        if (!best) return true;
        if (c.covers(minimumEdge) != best->covers(minimumEdge)) return c.covers(minimumEdge);
        return c.covers(minimumEdge) ? c.area() < best->area() : c.area() > best->area();
    };
    const auto consider = [&](tdir_t directory, std::uint64_t subOffset) {
        std::uint32_t subfileType = 0, width = 0, height = 0;
        std::uint16_t bits = 0, samples = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_SUBFILETYPE, &subfileType);
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
        const Candidate c{directory, subOffset, width, height};
        if ((subfileType & FILETYPE_REDUCEDIMAGE) != 0 && bits == 8 && samples == 3 && withinPixelLimits(width, height) &&
            c.area() > 0 && c.area() <= kMaxPreviewPixels && c.area() <= mainArea && better(c))
            best = c;
    };
    std::vector<std::uint64_t> subIfds;
    tdir_t directory = 0;
    do {
        consider(directory, 0);
        if (directory == 0) {
            std::uint16_t count = 0;
            std::uint64_t* offsets = nullptr;
            if (TIFFGetField(tif, TIFFTAG_SUBIFD, &count, &offsets) && offsets)
                subIfds.assign(offsets, offsets + std::min<std::uint16_t>(count, 8));
        }
        ++directory;
    } while (directory < 16 && TIFFReadDirectory(tif));
    for (const std::uint64_t offset : subIfds)
        if (offset != 0 && TIFFSetSubDirectory(tif, offset)) consider(0, offset);
    if (!best) return std::nullopt;
    if (best->subOffset != 0 ? !TIFFSetSubDirectory(tif, best->subOffset) : !TIFFSetDirectory(tif, best->directory))
        return std::nullopt;
    const std::int64_t bestArea = best->area();
    const std::uint32_t bestWidth = best->width, bestHeight = best->height;
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(bestArea));
    // Rows in the order they are stored: asking libtiff for a top-left origin would apply
    // the orientation tag here, and the caller turns the preview by the file's orientation.
    // A preview whose data cannot be read is not used rather than shown half painted.
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    TIFFRGBAImage rgba;
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&rgba, tif, 1, message)) return std::nullopt;
    rgba.req_orientation = orientation >= 1 && orientation <= 8 ? orientation : std::uint16_t(ORIENTATION_TOPLEFT);
    const int ok = TIFFRGBAImageGet(&rgba, raster.data(), bestWidth, bestHeight);
    TIFFRGBAImageEnd(&rgba);
    if (!ok) return std::nullopt;
    std::vector<std::uint8_t> rgb(std::size_t(bestArea) * 3);
    for (std::size_t i = 0; i < raster.size(); ++i) {
        rgb[i * 3] = std::uint8_t(TIFFGetR(raster[i]));
        rgb[i * 3 + 1] = std::uint8_t(TIFFGetG(raster[i]));
        rgb[i * 3 + 2] = std::uint8_t(TIFFGetB(raster[i]));
    }
    // Previews are sRGB-encoded.
    return imaging::srgbDecoded(Image::fromInterleaved8(rgb.data(), int(bestWidth), int(bestHeight), 3, std::size_t(bestWidth) * 3));
}

using HeifContext = std::unique_ptr<heif_context, decltype(&heif_context_free)>;
using HeifHandle = std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)>;
using HeifImage = std::unique_ptr<heif_image, decltype(&heif_image_release)>;

// The largest thumbnail item of a HEIF's primary image. libheif applies the item's own
// rotation and mirroring, so the result is already upright.
std::optional<Image> heifThumbnail(std::span<const std::uint8_t> bytes) {
    HeifContext ctx(heif_context_alloc(), heif_context_free);
    if (heif_context_read_from_memory_without_copy(ctx.get(), bytes.data(), bytes.size(), nullptr).code != heif_error_Ok)
        return std::nullopt;
    heif_image_handle* primaryRaw = nullptr;
    if (heif_context_get_primary_image_handle(ctx.get(), &primaryRaw).code != heif_error_Ok || !primaryRaw) return std::nullopt;
    const HeifHandle primary(primaryRaw, heif_image_handle_release);
    const int count = heif_image_handle_get_number_of_thumbnails(primary.get());
    if (count <= 0) return std::nullopt;
    std::vector<heif_item_id> ids(std::size_t(std::min(count, 16)));
    const int listed = heif_image_handle_get_list_of_thumbnail_IDs(primary.get(), ids.data(), int(ids.size()));
    HeifHandle best(nullptr, heif_image_handle_release);
    std::int64_t bestArea = 0;
    for (int i = 0; i < listed; ++i) {
        heif_image_handle* h = nullptr;
        if (heif_image_handle_get_thumbnail(primary.get(), ids[std::size_t(i)], &h).code != heif_error_Ok || !h) continue;
        HeifHandle handle(h, heif_image_handle_release);
        const int w = heif_image_handle_get_width(h), hgt = heif_image_handle_get_height(h);
        if (!withinPixelLimits(w, hgt)) continue;
        if (std::int64_t(w) * hgt > bestArea) {
            bestArea = std::int64_t(w) * hgt;
            best = std::move(handle);
        }
    }
    if (!best) return std::nullopt;
    heif_image* decodedRaw = nullptr;
    if (heif_decode_image(best.get(), &decodedRaw, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code !=
            heif_error_Ok ||
        !decodedRaw)
        return std::nullopt;
    const HeifImage decoded(decodedRaw, heif_image_release);
    int stride = 0;
    const std::uint8_t* pixels = heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(decoded.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(decoded.get(), heif_channel_interleaved);
    if (!pixels || !withinPixelLimits(w, h) || stride < w * 3) return std::nullopt;
    return imaging::srgbDecoded(Image::fromInterleaved8(pixels, w, h, 3, std::size_t(stride)));
}

}  // namespace

int dctScaleDenominator(int longEdge, int minimumEdge) {
    for (int n : {8, 4, 2}) {
        if ((std::int64_t(longEdge) + n - 1) / n >= minimumEdge) return n;
    }
    return 1;
}

std::optional<Image> readEmbeddedThumbnail(std::span<const std::uint8_t> bytes, const ImageProperties& properties,
                                           int minimumEdge) {
    if (bytes.empty()) return std::nullopt;
    minimumEdge = std::max(minimumEdge, 1);
    std::optional<Image> stored;
    try {
        switch (properties.type) {
        case ImageType::jpeg:
        case ImageType::tiff:
        case ImageType::png:
        case ImageType::webp: stored = decodeStoredThumbnail(exifThumbnailBytes(bytes), minimumEdge); break;
        case ImageType::heif:
        case ImageType::avif: return heifThumbnail(bytes);
        case ImageType::dng:
            // A DNG's preview is a plain TIFF directory; LibRaw misreads strip-wise JPEG ones.
            stored = tiffPreview(bytes, properties, minimumEdge);
            if (!stored) stored = libRawThumbnail(bytes, minimumEdge);
            break;
        case ImageType::rawImage:
            stored = libRawThumbnail(bytes, minimumEdge);
            if (!stored && isTiffStructured(bytes)) stored = tiffPreview(bytes, properties, minimumEdge);
            break;
        case ImageType::unknown: return std::nullopt;
        }
        if (!stored) return std::nullopt;
        // Thumbnails are stored the way the main picture is, so the file's orientation
        // turns them upright too.
        return imaging::oriented(*stored, properties.orientation);
    } catch (...) {
        // Out of memory or a library failure on outside data: no thumbnail.
        return std::nullopt;
    }
}

}  // namespace quorvel
