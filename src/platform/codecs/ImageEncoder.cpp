/*
 * Turns an upright working-space picture into JPEG, HEIF or 16-bit TIFF bytes and stores finished
 * bytes on disk. Each encoder rejects an empty picture, converts the rest through inBands into one
 * interleaved integer buffer (sRGB for JPEG, Display P3 for the other two) and gives the codec
 * library that buffer with the matching ICC profile. Metadata first passes through
 * uprightMetadata; JPEG and TIFF merge it into the finished bytes, while HEIF attaches it before
 * the container is written. Because fail throws, the libheif handles sit in owners that release
 * them on the way out.
 */
#include "platform/codecs/ImageEncoder.hpp"

#include "platform/codecs/CodecError.hpp"
#include "platform/codecs/detail/ColorConversion.hpp"
#include "platform/codecs/detail/ExifBridge.hpp"
#include "platform/codecs/detail/JpegError.hpp"
#include "platform/codecs/detail/MemoryTiff.hpp"
#include "platform/files/FileOperations.hpp"
#include "platform/imaging/Color.hpp"

#include <libheif/heif.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" {
#include <jpeglib.h>
}

namespace quorvel {
namespace {

[[noreturn]] void fail(CodecErrorKind kind, const std::string& what) { throw CodecError(kind, what); }

void requireImage(const Image& image) {
    if (image.isEmpty()) fail(CodecErrorKind::encodingFailed, "empty image");
}

// NaN and infinity are replaced before rounding, as lround has no defined result for them; they
// end up as 90. Otherwise 0.854 gives 85, 0 is raised to 1 and 1.7 is lowered to 100.
int qualityPercent(double quality) {
    if (!std::isfinite(quality)) quality = 0.9;
    return std::clamp(int(std::lround(quality * 100.0)), 1, 100);
}

// The pixels are upright, and EXIF given with them (usually the original's) must state the
// encoded size, not the size it was taken at. No EXIF is made up when none was given.
MetadataDictionaries uprightMetadata(const MetadataDictionaries* metadata, const Image& image) {
    MetadataDictionaries m = metadata ? *metadata : MetadataDictionaries{};
    // Set on the copy even when no metadata was given. As a named value it takes the place of an
    // orientation entry carried over from the original.
    m.tiff[std::string(property::orientation)] = std::int64_t(1);
    if (m.has(ExifDirectory::exif)) {
        m.exif[std::string(property::pixelXDimension)] = std::int64_t(image.width());
        m.exif[std::string(property::pixelYDimension)] = std::int64_t(image.height());
    }
    return m;
}

// Turns the picture into interleaved samples band by band: `convert` (a per-pixel colour
// operation) makes a band of floats and `write` stores it from its top row, so an encode
// holds one band of converted floats at a time instead of a full-size copy (a 24 MP picture
// would need 288 MB more).
template <class Convert, class Write>
void inBands(const Image& image, Convert convert, Write write) {
    constexpr int kBandRows = 128;
    for (int top = 0; top < image.height(); top += kBandRows) {
        // The last band may be shorter: a height of 300 gives bands of 128, 128 and 44 rows.
        const int rows = std::min(kBandRows, image.height() - top);
        write(convert(cropView(image, 0, top, image.width(), rows, 0, 0)), top);
    }
}

using codecs::detail::JpegError;
using codecs::detail::jpegErrorExit;

struct JpegWriteState {
    jpeg_compress_struct cinfo{};
    JpegError error{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    ~JpegWriteState() { std::free(buffer); }
};

std::vector<std::uint8_t> compressJpeg(const std::vector<std::uint8_t>& rgb, int width, int height, int quality) {
    const auto state = std::make_unique<JpegWriteState>();
    jpeg_compress_struct& cinfo = state->cinfo;
    // The handlers must be in place before jpeg_create_compress, which can already report an
    // error. The default error_exit would end the whole process.
    cinfo.err = jpeg_std_error(&state->error.pub);
    state->error.pub.error_exit = jpegErrorExit;
    // Returns 0 at first; a libjpeg error later jumps back here with a nonzero value, and the
    // exception is then thrown from this frame instead of through C code. Create no object with a
    // destructor between this line and the last libjpeg call, because the jump would skip its
    // destruction.
    if (setjmp(state->error.jump)) {
        jpeg_destroy_compress(&cinfo);
        fail(CodecErrorKind::encodingFailed, std::string("JPEG: ") + state->error.message);
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &state->buffer, &state->size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Needs the input colour space set above, and resets quality and sampling factors, so the
    // adjustments below have to come after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.dct_method = JDCT_ISLOW;
    if (quality >= 90) {
        // Full-resolution colour at high qualities.
        for (int i = 0; i < 3; ++i) cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    const auto& icc = codecs::detail::srgbProfile();
    // The profile goes into marker segments, which libjpeg accepts only after jpeg_start_compress
    // and before the first scanline.
    jpeg_write_icc_profile(&cinfo, icc.data(), unsigned(icc.size()));
    while (cinfo.next_scanline < cinfo.image_height) {
        // The library advances next_scanline itself. The cast only satisfies its non-const
        // signature; the row is read, not changed.
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + std::size_t(cinfo.next_scanline) * width * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Flushes the remaining data and settles the final buffer and size, so both are read only
    // afterwards.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::vector<std::uint8_t>(state->buffer, state->buffer + state->size);
}

}  // namespace

std::vector<std::uint8_t> encodeJPEG(const Image& image, double quality, const MetadataDictionaries* metadata) {
    requireImage(image);
    const std::size_t rowBytes = std::size_t(image.width()) * 3;
    std::vector<std::uint8_t> rgb(rowBytes * std::size_t(image.height()));
    inBands(image, [](const Image& band) { return imaging::srgbEncoded(band); },
            [&](const Image& band, int top) { band.toInterleaved8(rgb.data() + std::size_t(top) * rowBytes, rowBytes, 3); });
    std::vector<std::uint8_t> jpeg = compressJpeg(rgb, image.width(), image.height(), qualityPercent(quality));
    // libjpeg has written pixels and profile only; the metadata is added to the finished bytes in
    // place.
    codecs::detail::mergeMetadataInto(jpeg, uprightMetadata(metadata, image));
    return jpeg;
}

// Image, profile, EXIF and keywords are all gathered in the context, and the container is written
// once at the end. The EXIF item is added even without given metadata, since uprightMetadata
// supplies at least the orientation.
std::vector<std::uint8_t> encodeHEIF(const Image& image, double quality, const MetadataDictionaries* metadata) {
    requireImage(image);
    const int width = image.width(), height = image.height();
    std::unique_ptr<heif_context, decltype(&heif_context_free)> ctx(heif_context_alloc(), heif_context_free);
    heif_encoder* rawEncoder = nullptr;
    if (heif_context_get_encoder_for_format(ctx.get(), heif_compression_HEVC, &rawEncoder).code != heif_error_Ok || !rawEncoder)
        fail(CodecErrorKind::unsupported, "HEIF: no HEVC encoder");
    std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoder(rawEncoder, heif_encoder_release);
    heif_encoder_set_lossy_quality(rawEncoder, qualityPercent(quality));

    heif_image* rawImage = nullptr;
    if (heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &rawImage).code != heif_error_Ok)
        fail(CodecErrorKind::encodingFailed, "HEIF: cannot create image");
    std::unique_ptr<heif_image, decltype(&heif_image_release)> img(rawImage, heif_image_release);
    if (heif_image_add_plane(rawImage, heif_channel_interleaved, width, height, 8).code != heif_error_Ok)
        fail(CodecErrorKind::encodingFailed, "HEIF: cannot allocate plane");
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(rawImage, heif_channel_interleaved, &stride);
    inBands(image, [](const Image& band) { return imaging::toDisplayP3(band); }, [&](const Image& band, int top) {
        // Rows are placed by the stride libheif reports, which may be larger than width * 3
        // because of padding; assuming packed rows would shear the picture.
        band.toInterleaved8(plane + std::size_t(top) * std::size_t(stride), std::size_t(stride), 3);
    });
    const auto& icc = codecs::detail::displayP3Profile();
    heif_image_set_raw_color_profile(rawImage, "prof", icc.data(), icc.size());

    heif_image_handle* rawHandle = nullptr;
    if (heif_context_encode_image(ctx.get(), rawImage, rawEncoder, nullptr, &rawHandle).code != heif_error_Ok || !rawHandle)
        fail(CodecErrorKind::encodingFailed, "HEIF: encoding failed");
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(rawHandle, heif_image_handle_release);
    const std::vector<std::uint8_t> exif = codecs::detail::exifBlock(uprightMetadata(metadata, image));
    if (heif_context_add_exif_metadata(ctx.get(), handle.get(), exif.data(), int(exif.size())).code != heif_error_Ok)
        fail(CodecErrorKind::encodingFailed, "HEIF: cannot attach EXIF");
    if (metadata && !metadata->keywords.empty()) {
        // HEIF has no IPTC block: keywords go into an XMP item as dc:subject.
        const std::string xmp = codecs::detail::xmpKeywordPacket(metadata->keywords);
        if (heif_context_add_XMP_metadata(ctx.get(), handle.get(), xmp.data(), int(xmp.size())).code != heif_error_Ok)
            fail(CodecErrorKind::encodingFailed, "HEIF: cannot attach XMP");
    }
    handle.reset();

    std::vector<std::uint8_t> out;
    heif_writer writer{};
    writer.writer_api_version = 1;
    // A lambda without captures converts to the C function pointer libheif expects, so the output
    // vector has to arrive through userdata. Appending keeps the result right if the data comes in
    // several pieces.
    writer.write = [](heif_context*, const void* data, size_t size, void* userdata) {
        auto* o = static_cast<std::vector<std::uint8_t>*>(userdata);
        o->insert(o->end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
    };
    if (heif_context_write(ctx.get(), &writer, &out).code != heif_error_Ok || out.empty())
        fail(CodecErrorKind::encodingFailed, "HEIF: cannot write container");
    return out;
}

std::vector<std::uint8_t> encodeTIFF16(const Image& image, const MetadataDictionaries* metadata) {
    requireImage(image);
    const int width = image.width(), height = image.height();
    std::vector<std::uint16_t> rgb(std::size_t(width) * height * 3);
    inBands(image, [](const Image& band) { return imaging::toDisplayP3(band); }, [&](const Image& band, int top) {
        // The pointer advances in samples but the stride is in bytes: at width 4000 a row is 12000
        // samples and 24000 bytes.
        band.toInterleaved16(rgb.data() + std::size_t(top) * std::size_t(width) * 3,
                             std::size_t(width) * 3 * sizeof(std::uint16_t), 3);
    });
    codecs::detail::TiffMemoryWriter writer;
    TIFF* tif = writer.tiff();
    if (!tif) fail(CodecErrorKind::encodingFailed, "TIFF: cannot open writer");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    // The predictor tag belongs to the deflate codec and is known to libtiff only once the
    // compression has been set.
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    // The default strip size is worked out from the row size, so width, samples and bit depth must
    // be set before this.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    const auto& icc = codecs::detail::displayP3Profile();
    TIFFSetField(tif, TIFFTAG_ICCPROFILE, std::uint32_t(icc.size()), icc.data());
    // The predictor may difference a row in place while encoding, so rgb should not be used again
    // after this loop.
    for (int r = 0; r < height; ++r)
        if (TIFFWriteScanline(tif, rgb.data() + std::size_t(r) * width * 3, std::uint32_t(r), 0) < 0)
            fail(CodecErrorKind::encodingFailed, "TIFF: write failed");
    if (!TIFFWriteDirectory(tif)) fail(CodecErrorKind::encodingFailed, "TIFF: directory write failed");
    std::vector<std::uint8_t> bytes = writer.close();
    if (bytes.empty()) fail(CodecErrorKind::encodingFailed, "TIFF: nothing written");
    codecs::detail::mergeMetadataInto(bytes, uprightMetadata(metadata, image));
    return bytes;
}

// The view only reinterprets the bytes without copying them. A failure is reported with both the
// path and the system's message.
void writeImageFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    const std::error_code ec =
        writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (ec) throw CodecError(CodecErrorKind::ioFailed, "cannot write " + path.string() + ": " + ec.message());
}

}  // namespace quorvel
