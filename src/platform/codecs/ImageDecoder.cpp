#include "platform/codecs/ImageDecoder.hpp"

#include "platform/codecs/CodecError.hpp"
#include "platform/codecs/PixelLimits.hpp"
#include "platform/codecs/detail/ColourConversion.hpp"
#include "platform/codecs/detail/ExifBridge.hpp"
#include "platform/codecs/detail/FormatHeaders.hpp"
#include "platform/codecs/detail/JpegError.hpp"
#include "platform/codecs/detail/MemoryTiff.hpp"
#include "platform/imaging/Colour.hpp"
#include "platform/imaging/Geometry.hpp"

#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>
#include <turbojpeg.h>
#include <webp/decode.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

namespace quorvel {
namespace {

[[noreturn]] void fail(CodecErrorKind kind, const std::string& what) { throw CodecError(kind, what); }

void requireWithinLimits(std::int64_t w, std::int64_t h) { checkedPixelSize(w, h); }

// ---- JPEG ---------------------------------------------------------------------------

using detail::JpegError;
using detail::jpegErrorExit;

// A file that ends early, or a scan whose data stops before the picture's last row (an end
// or other marker inside the coded data), is an error here, not the grey fill libjpeg would
// paint: a few hundred bytes could otherwise claim a 128-megapixel picture and cost seconds
// and gigabytes for nothing. Cameras and editors do write files that stop right after the
// coded data, without the end-of-image marker, so for a one-scan file the source running dry
// is only an error once the decoder actually needs bits that are not there (it then meets
// the end marker libjpeg puts in their place). A file of several scans is read whole before
// its first row, so there an end of data cannot be told from a missing scan.
struct JpegState;
bool jpegSourceMayEndBeforeItsMarker(j_common_ptr c);
void jpegEmitMessage(j_common_ptr c, int level) {
    if (level >= 0) return;
    const int code = c->err->msg_code;
    if (code == JWRN_HIT_MARKER || (code == JWRN_JPEG_EOF && !jpegSourceMayEndBeforeItsMarker(c))) jpegErrorExit(c);
}

// Every scan of a progressive file is a pass over the whole picture, and nothing in the
// format bounds their number; real files have about ten. The limit is TurboJPEG's own for
// hostile input.
constexpr int kMaxJpegScans = 500;

// Why a decode was stopped by our own checks rather than by libjpeg.
enum class JpegRefusal { none, oversize, tooLittleData, tooManyScans };

struct JpegState {
    jpeg_decompress_struct cinfo{};
    JpegError error{};
    jpeg_progress_mgr progress{};
    std::unique_ptr<ImageBuilder> builder;
    std::vector<std::uint8_t> row;
    std::vector<std::uint8_t> icc;
    JpegRefusal refusal = JpegRefusal::none;
    bool singleScan = false;  // known once the header is read
};

bool jpegSourceMayEndBeforeItsMarker(j_common_ptr c) {
    // Only the decompressor carries our state; the encoder shares the error handler.
    return c->is_decompressor && c->client_data && static_cast<const JpegState*>(c->client_data)->singleScan;
}

[[noreturn]] void refuseJpeg(JpegState& state, JpegRefusal why) {
    state.refusal = why;
    std::longjmp(state.error.jump, 1);
}

void jpegProgress(j_common_ptr c) {
    auto* cinfo = reinterpret_cast<j_decompress_ptr>(c);
    if (cinfo->input_scan_number > kMaxJpegScans) refuseJpeg(*static_cast<JpegState*>(c->client_data), JpegRefusal::tooManyScans);
}

// Huffman coding spends at least one bit on every 8 x 8 block of every component, so a
// file with fewer bits than its largest component has blocks cannot hold its picture.
// Arithmetic coding may legally stop its data early, so it is left to the scan checks.
bool jpegTooShortForItsSize(const jpeg_decompress_struct& cinfo, std::size_t fileSize) {
    if (cinfo.arith_code) return false;
    std::uint64_t blocks = 0;
    for (int c = 0; c < cinfo.num_components; ++c)
        blocks = std::max(blocks, std::uint64_t(cinfo.comp_info[c].width_in_blocks) * cinfo.comp_info[c].height_in_blocks);
    return std::uint64_t(fileSize) * 8 < blocks;
}

Image decodeJpeg(std::span<const std::uint8_t> bytes, int denominator, std::vector<std::uint8_t>& icc) {
    const auto state = std::make_unique<JpegState>();
    jpeg_decompress_struct& cinfo = state->cinfo;
    cinfo.err = jpeg_std_error(&state->error.pub);
    state->error.pub.error_exit = jpegErrorExit;
    state->error.pub.emit_message = jpegEmitMessage;
    if (setjmp(state->error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        switch (state->refusal) {
        case JpegRefusal::oversize: fail(CodecErrorKind::invalidDimensions, "JPEG size is outside the limits");
        case JpegRefusal::tooLittleData: fail(CodecErrorKind::invalidSource, "JPEG: too little data for its size");
        case JpegRefusal::tooManyScans:
            fail(CodecErrorKind::invalidSource, "JPEG: more than " + std::to_string(kMaxJpegScans) + " scans");
        case JpegRefusal::none: break;
        }
        fail(CodecErrorKind::invalidSource, std::string("JPEG: ") + state->error.message);
    }
    jpeg_create_decompress(&cinfo);
    cinfo.client_data = state.get();
    state->progress.progress_monitor = jpegProgress;
    cinfo.progress = &state->progress;
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    state->singleScan = !jpeg_has_multiple_scans(&cinfo);
    if (!withinPixelLimits(cinfo.image_width, cinfo.image_height)) refuseJpeg(*state, JpegRefusal::oversize);
    // Checked before libjpeg takes its buffers, which for a claimed 128 megapixels are
    // gigabytes.
    if (jpegTooShortForItsSize(cinfo, bytes.size())) refuseJpeg(*state, JpegRefusal::tooLittleData);
    JOCTET* profile = nullptr;
    unsigned int profileSize = 0;
    if (jpeg_read_icc_profile(&cinfo, &profile, &profileSize)) {
        state->icc.assign(profile, profile + profileSize);
        std::free(profile);
    }
    cinfo.scale_num = 1;
    cinfo.scale_denom = static_cast<unsigned int>(denominator);
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&cinfo);
    const int width = int(cinfo.output_width), height = int(cinfo.output_height);
    state->row.resize(std::size_t(width) * cinfo.output_components);
    const float* lut = detail::srgbToLinear8();
    const bool tagged = !detail::isSrgbProfile(state->icc) && !cmyk;
    while (cinfo.output_scanline < cinfo.output_height) {
        const int r = int(cinfo.output_scanline);
        JSAMPROW rowPointer = state->row.data();
        jpeg_read_scanlines(&cinfo, &rowPointer, 1);
        // The picture's buffer is taken once its first row has decoded, so a file claiming a
        // size it has no data for is refused before that memory is asked for.
        if (!state->builder) state->builder = std::make_unique<ImageBuilder>(width, height, 3);
        float* out = state->builder->scanline(r);
        const std::uint8_t* in = state->row.data();
        if (cmyk) {
            // Adobe writes CMYK inverted; this is a plain conversion without a press profile.
            for (int x = 0; x < width; ++x, in += 4)
                for (int c = 0; c < 3; ++c) out[x * 3 + c] = lut[(in[c] * in[3] + 127) / 255];
        } else if (tagged) {
            for (int i = 0; i < width * 3; ++i) out[i] = in[i] / 255.0f;
        } else {
            for (int i = 0; i < width * 3; ++i) out[i] = lut[in[i]];
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    ImageBuilder builder = std::move(*state->builder);
    if (tagged) detail::encodedToWorking(builder.data(), std::size_t(width) * height, 3, state->icc);
    icc = std::move(state->icc);
    return std::move(builder).build(0, 0);
}

// ---- PNG ----------------------------------------------------------------------------

struct PngReadState {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
    std::vector<png_bytep> rows;
    char message[200] = {};
};

void pngFail(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngReadState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

void pngWarn(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<PngReadState*>(png_get_io_ptr(png));
    if (length > state->bytes.size() - state->at) png_error(png, "truncated data");
    std::memcpy(data, state->bytes.data() + state->at, length);
    state->at += length;
}

// How a PNG without a non-sRGB profile says its samples are encoded.
struct PngTransfer {
    bool srgbChunk = false;
    double gamma = 0.0;  // the gAMA chunk's encoding exponent; 0 when absent
};

// The samples of a 16-bit PNG exactly as stored (no gamma handling), as RGB or RGBA with
// straight alpha, and the file's transfer chunks; the caller applies the curve.
PngTransfer readPngSamples16(std::span<const std::uint8_t> bytes, int channels, std::uint16_t* out) {
    PngReadState state{bytes};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, pngFail, pngWarn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        fail(CodecErrorKind::invalidSource, "PNG: out of memory");
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        fail(CodecErrorKind::invalidSource, std::string("PNG: ") + state.message);
    }
    png_set_read_fn(png, &state, pngRead);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (!withinPixelLimits(width, height)) png_error(png, "size is outside the limits");
    PngTransfer transfer;
    transfer.srgbChunk = png_get_valid(png, info, PNG_INFO_sRGB) != 0;
    png_fixed_point gamma = 0;
    if (png_get_gAMA_fixed(png, info, &gamma) && gamma > 0) transfer.gamma = gamma / 100000.0;
    png_set_expand(png);  // tRNS becomes an alpha channel
    png_set_gray_to_rgb(png);
    if (channels == 3) png_set_strip_alpha(png);
    else png_set_add_alpha(png, 0xffff, PNG_FILLER_AFTER);
    if constexpr (std::endian::native == std::endian::little) png_set_swap(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(width) * channels * 2) png_error(png, "unexpected sample layout");
    state.rows.resize(height);
    for (png_uint_32 r = 0; r < height; ++r) state.rows[r] = reinterpret_cast<png_bytep>(out + std::size_t(r) * width * channels);
    png_read_image(png, state.rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return transfer;
}

// Linear value of every 16-bit code under the file's transfer. Files with no chunk, an sRGB
// chunk, or a gamma within 5 % of 1/2.2 (how most writers label sRGB, and how libpng's
// 8-bit path reads it) take the sRGB curve; any other gamma is a plain power curve.
std::vector<float> pngLinearTable16(const PngTransfer& transfer) {
    const bool srgb = transfer.srgbChunk || transfer.gamma <= 0.0 || std::fabs(transfer.gamma * 2.2 - 1.0) <= 0.05;
    std::vector<float> table(65536);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const double e = double(i) / 65535.0;
        table[i] = float(srgb ? imaging::colour::srgbDecode(e) : std::pow(e, 1.0 / transfer.gamma));
    }
    return table;
}

Image decodePng(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> icc) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size()))
        fail(CodecErrorKind::invalidSource, std::string("PNG: ") + img.message);
    if (!withinPixelLimits(img.width, img.height)) {
        png_image_free(&img);
        fail(CodecErrorKind::invalidDimensions, "PNG size is outside the limits");
    }
    const bool alpha = (img.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    const bool sixteen = (img.format & PNG_FORMAT_FLAG_LINEAR) != 0;
    const int channels = alpha ? 4 : 3;
    img.format = (alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB) | (sixteen ? PNG_FORMAT_FLAG_LINEAR : 0u);
    const int width = int(img.width), height = int(img.height);
    ImageBuilder builder(width, height, channels);
    const std::size_t n = std::size_t(width) * height * channels;
    const bool tagged = !detail::isSrgbProfile(icc);
    if (sixteen) {
        // Read as stored and decoded here: libpng's simplified 16-bit reader turns "sRGB"
        // into a 2.2 power curve, which darkens the shadows.
        png_image_free(&img);
        std::vector<std::uint16_t> buf(n);
        const PngTransfer transfer = readPngSamples16(bytes, channels, buf.data());
        float* out = builder.data();
        if (tagged) {
            // The profile defines what the samples mean, so they go to it untouched.
            for (std::size_t i = 0; i < n; ++i) out[i] = buf[i] / 65535.0f;
            detail::encodedToWorking(out, std::size_t(width) * height, channels, icc);
        } else {
            const std::vector<float> linear = pngLinearTable16(transfer);
            for (std::size_t i = 0; i < n; ++i) out[i] = (alpha && i % 4 == 3) ? buf[i] / 65535.0f : linear[buf[i]];
        }
    } else {
        std::vector<std::uint8_t> buf(n);
        if (!png_image_finish_read(&img, nullptr, buf.data(), 0, nullptr))
            fail(CodecErrorKind::invalidSource, std::string("PNG: ") + img.message);
        float* out = builder.data();
        const float* lut = detail::srgbToLinear8();
        for (std::size_t i = 0; i < n; ++i)
            out[i] = (alpha && i % 4 == 3) ? buf[i] / 255.0f : tagged ? buf[i] / 255.0f : lut[buf[i]];
        if (tagged) detail::encodedToWorking(out, std::size_t(width) * height, channels, icc);
    }
    return std::move(builder).build(0, 0);
}

// ---- TIFF ---------------------------------------------------------------------------

struct TiffImageInfo {
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 8, samples = 1, photometric = 0, planar = 1, orientation = 1, extra = 0;
};

TiffImageInfo tiffInfo(TIFF* tif) {
    TiffImageInfo i;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &i.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &i.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &i.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &i.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &i.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &i.orientation);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &i.photometric);
    std::uint16_t extraCount = 0;
    std::uint16_t* extraTypes = nullptr;
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes)) i.extra = extraCount;
    return i;
}

Image decodeTiff(std::span<const std::uint8_t> bytes, int& orientation) {
    detail::TiffReadHandle handle(bytes);
    TIFF* tif = handle.tiff();
    if (!tif) fail(CodecErrorKind::invalidSource, "TIFF: unreadable header");
    const TiffImageInfo info = tiffInfo(tif);
    requireWithinLimits(info.width, info.height);
    orientation = info.orientation;
    const int width = int(info.width), height = int(info.height);
    std::vector<std::uint8_t> icc;
    {
        std::uint32_t size = 0;
        void* data = nullptr;
        if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &size, &data) && data && size > 0)
            icc.assign(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    }
    const bool tagged = !detail::isSrgbProfile(icc);
    const bool hasAlpha = info.extra > 0 && (info.samples == 4 || info.samples == 2);
    const int channels = hasAlpha ? 4 : 3;

    // 16-bit contiguous RGB keeps its precision; everything else goes through libtiff's
    // general 8-bit RGBA reader.
    if (info.bits == 16 && info.photometric == PHOTOMETRIC_RGB && info.planar == PLANARCONFIG_CONTIG && info.samples >= 3 &&
        !TIFFIsTiled(tif)) {
        ImageBuilder builder(width, height, channels);
        const tmsize_t lineSize = TIFFScanlineSize(tif);
        if (lineSize < tmsize_t(width) * info.samples * 2) fail(CodecErrorKind::invalidSource, "TIFF: bad scanline size");
        std::vector<std::uint16_t> line(std::size_t(lineSize / 2 + 1));
        for (int r = 0; r < height; ++r) {
            if (TIFFReadScanline(tif, line.data(), std::uint32_t(r), 0) < 0) fail(CodecErrorKind::invalidSource, "TIFF: truncated data");
            float* out = builder.scanline(r);
            for (int x = 0; x < width; ++x) {
                const std::uint16_t* px = line.data() + std::size_t(x) * info.samples;
                for (int c = 0; c < 3; ++c) out[x * channels + c] = px[c] / 65535.0f;
                if (hasAlpha) out[x * channels + 3] = px[3] / 65535.0f;
            }
        }
        detail::encodedToWorking(builder.data(), std::size_t(width) * height, channels, icc);
        return std::move(builder).build(0, 0);
    }

    std::vector<std::uint32_t> raster(std::size_t(width) * height);
    TIFFRGBAImage rgba;
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&rgba, tif, 1, message))
        fail(CodecErrorKind::invalidSource, std::string("TIFF: ") + message);
    // Ask for the file's own row order so orientation is applied in one place. For the
    // transposed orientations (5-8) too: asking for top-left there makes libtiff flip rows
    // or columns, which the turn applied later would then compound.
    rgba.req_orientation = std::uint16_t(info.orientation >= 1 && info.orientation <= 8 ? info.orientation : ORIENTATION_TOPLEFT);
    const int ok = TIFFRGBAImageGet(&rgba, raster.data(), info.width, info.height);
    TIFFRGBAImageEnd(&rgba);
    if (!ok) fail(CodecErrorKind::invalidSource, "TIFF: truncated or unreadable data");
    ImageBuilder builder(width, height, channels);
    const float* lut = detail::srgbToLinear8();
    for (int r = 0; r < height; ++r) {
        float* out = builder.scanline(r);
        const std::uint32_t* in = raster.data() + std::size_t(r) * width;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t px[3] = {std::uint8_t(TIFFGetR(in[x])), std::uint8_t(TIFFGetG(in[x])), std::uint8_t(TIFFGetB(in[x]))};
            const float a = TIFFGetA(in[x]) / 255.0f;
            for (int c = 0; c < 3; ++c) {
                // The RGBA reader premultiplies associated alpha only; unassociated stays.
                out[x * channels + c] = tagged ? px[c] / 255.0f : lut[px[c]];
            }
            if (hasAlpha) out[x * channels + 3] = a;
        }
    }
    if (tagged) detail::encodedToWorking(builder.data(), std::size_t(width) * height, channels, icc);
    return std::move(builder).build(0, 0);
}

// ---- WebP ---------------------------------------------------------------------------

Image decodeWebp(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> icc) {
    WebPBitstreamFeatures f;
    if (WebPGetFeatures(bytes.data(), bytes.size(), &f) != VP8_STATUS_OK) fail(CodecErrorKind::invalidSource, "WebP: unreadable header");
    requireWithinLimits(f.width, f.height);
    const int channels = f.has_alpha ? 4 : 3;
    std::vector<std::uint8_t> buf(std::size_t(f.width) * f.height * channels);
    const std::uint8_t* ok = f.has_alpha ? WebPDecodeRGBAInto(bytes.data(), bytes.size(), buf.data(), buf.size(), f.width * 4)
                                         : WebPDecodeRGBInto(bytes.data(), bytes.size(), buf.data(), buf.size(), f.width * 3);
    if (!ok) fail(CodecErrorKind::invalidSource, "WebP: truncated or unreadable data");
    ImageBuilder builder(f.width, f.height, channels);
    const bool tagged = !detail::isSrgbProfile(icc);
    const float* lut = detail::srgbToLinear8();
    float* out = builder.data();
    for (std::size_t i = 0; i < buf.size(); ++i)
        out[i] = (channels == 4 && i % 4 == 3) || tagged ? buf[i] / 255.0f : lut[buf[i]];
    if (tagged) detail::encodedToWorking(out, std::size_t(f.width) * f.height, channels, icc);
    return std::move(builder).build(0, 0);
}

// ---- HEIF ---------------------------------------------------------------------------

using HeifContext = std::unique_ptr<heif_context, decltype(&heif_context_free)>;
using HeifHandle = std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)>;
using HeifImage = std::unique_ptr<heif_image, decltype(&heif_image_release)>;

HeifContext openHeif(std::span<const std::uint8_t> bytes) {
    HeifContext ctx(heif_context_alloc(), heif_context_free);
    if (heif_context_read_from_memory_without_copy(ctx.get(), bytes.data(), bytes.size(), nullptr).code != heif_error_Ok)
        fail(CodecErrorKind::invalidSource, "HEIF: unreadable container");
    return ctx;
}

HeifHandle primaryHandle(heif_context* ctx) {
    heif_image_handle* h = nullptr;
    if (heif_context_get_primary_image_handle(ctx, &h).code != heif_error_Ok || !h)
        fail(CodecErrorKind::invalidSource, "HEIF: no primary image");
    return HeifHandle(h, heif_image_handle_release);
}

double pqToNits(double e) {
    constexpr double m1 = 2610.0 / 16384.0, m2 = 2523.0 / 4096.0 * 128.0;
    constexpr double c1 = 3424.0 / 4096.0, c2 = 2413.0 / 4096.0 * 32.0, c3 = 2392.0 / 4096.0 * 32.0;
    const double p = std::pow(std::clamp(e, 0.0, 1.0), 1.0 / m2);
    return 10000.0 * std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1.0 / m1);
}

double hlgToSceneLinear(double e) {
    constexpr double a = 0.17883277, b = 0.28466892, c = 0.55991073;
    e = std::clamp(e, 0.0, 1.0);
    return e <= 0.5 ? e * e / 3.0 : (std::exp((e - c) / a) + b) / 12.0;
}

// PQ or HLG pixels (Rec. 2020 or sRGB primaries) to linear sRGB relative to SDR white
// (203 nits), optionally tone-mapped into 0...1 with an extended Reinhard curve on the
// largest component, so hue is kept.
void hdrToWorking(float* px, std::size_t count, int channels, int transfer, int primaries, bool toneMap) {
    constexpr double sdrWhite = 203.0, peak = 1000.0;
    static const imaging::Matrix3 rec2020ToSrgb{{1.6604910, -0.5876411, -0.0728499, -0.1245505, 1.1328999, -0.0083494,
                                                 -0.0181508, -0.1005789, 1.1187297}};
    const double w = peak / sdrWhite;
    for (std::size_t i = 0; i < count; ++i) {
        float* p = px + i * channels;
        std::array<double, 3> v{};
        if (transfer == 16) {
            for (int c = 0; c < 3; ++c) v[c] = pqToNits(p[c]) / sdrWhite;
        } else {
            std::array<double, 3> s{};
            for (int c = 0; c < 3; ++c) s[c] = hlgToSceneLinear(p[c]);
            const double ys = 0.2627 * s[0] + 0.6780 * s[1] + 0.0593 * s[2];
            const double gain = ys > 0 ? std::pow(ys, 0.2) : 0.0;  // system gamma 1.2
            for (int c = 0; c < 3; ++c) v[c] = peak * gain * s[c] / sdrWhite;
        }
        if (primaries == 9) v = rec2020ToSrgb.apply(v);
        if (toneMap) {
            const double m = std::max({v[0], v[1], v[2]});
            if (m > 0) {
                const double mapped = m * (1.0 + m / (w * w)) / (1.0 + m);
                for (double& c : v) c = std::clamp(c * mapped / m, 0.0, 1.0);
            }
        }
        for (int c = 0; c < 3; ++c) p[c] = float(v[c]);
    }
}

Image decodeHeif(std::span<const std::uint8_t> bytes, bool toneMap) {
    HeifContext ctx = openHeif(bytes);
    HeifHandle handle = primaryHandle(ctx.get());
    requireWithinLimits(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const int bits = heif_image_handle_get_luma_bits_per_pixel(handle.get());
    const bool deep = bits > 8;
    const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                    : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* raw = nullptr;
    if (heif_decode_image(handle.get(), &raw, heif_colorspace_RGB, chroma, nullptr).code != heif_error_Ok || !raw)
        fail(CodecErrorKind::invalidSource, "HEIF: undecodable image");
    HeifImage image(raw, heif_image_release);
    const int width = heif_image_get_width(raw, heif_channel_interleaved);
    const int height = heif_image_get_height(raw, heif_channel_interleaved);
    requireWithinLimits(width, height);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(raw, heif_channel_interleaved, &stride);
    if (!plane) fail(CodecErrorKind::invalidSource, "HEIF: no pixels");
    const int channels = alpha ? 4 : 3;

    std::vector<std::uint8_t> icc(heif_image_handle_get_raw_color_profile_size(handle.get()));
    if (!icc.empty() && heif_image_handle_get_raw_color_profile(handle.get(), icc.data()).code != heif_error_Ok) icc.clear();
    int transfer = 13, primaries = 1;
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle.get(), &nclx).code == heif_error_Ok && nclx) {
        transfer = int(nclx->transfer_characteristics);
        primaries = int(nclx->color_primaries);
        heif_nclx_color_profile_free(nclx);
    }
    const bool hdr = transfer == 16 || transfer == 18;

    ImageBuilder builder(width, height, channels);
    const float* lut = detail::srgbToLinear8();
    const bool tagged = !detail::isSrgbProfile(icc);
    const float maxValue = float((1 << std::max(bits, 8)) - 1);
    for (int r = 0; r < height; ++r) {
        float* out = builder.scanline(r);
        const std::uint8_t* in = plane + std::size_t(r) * stride;
        for (int i = 0; i < width * channels; ++i) {
            const bool isAlpha = alpha && i % 4 == 3;
            if (deep) {
                std::uint16_t v;
                std::memcpy(&v, in + i * 2, 2);
                out[i] = v / maxValue;
            } else {
                out[i] = (isAlpha || tagged || hdr) ? in[i] / 255.0f : lut[in[i]];
            }
        }
    }
    const std::size_t count = std::size_t(width) * height;
    if (hdr) hdrToWorking(builder.data(), count, channels, transfer, primaries, toneMap);
    else if (deep || tagged) detail::encodedToWorking(builder.data(), count, channels, icc);
    return std::move(builder).build(0, 0);
}

int clampOrientation(std::optional<int> o) { return o && *o >= 1 && *o <= 8 ? *o : 1; }

// A one-channel auxiliary image (depth map or matte), values 0...1; nothing when it
// cannot be decoded.
std::optional<Image> decodeAuxiliaryImage(heif_image_handle* h) {
    if (!withinPixelLimits(heif_image_handle_get_width(h), heif_image_handle_get_height(h))) return std::nullopt;
    heif_image* raw = nullptr;
    if (heif_decode_image(h, &raw, heif_colorspace_monochrome, heif_chroma_monochrome, nullptr).code != heif_error_Ok || !raw)
        return std::nullopt;
    HeifImage image(raw, heif_image_release);
    const int w = heif_image_get_width(raw, heif_channel_Y), hgt = heif_image_get_height(raw, heif_channel_Y);
    const int bits = heif_image_get_bits_per_pixel_range(raw, heif_channel_Y);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(raw, heif_channel_Y, &stride);
    if (!plane || !withinPixelLimits(w, hgt) || stride < w * (bits > 8 ? 2 : 1)) return std::nullopt;
    ImageBuilder b(w, hgt, 1);
    const float maxValue = float((1 << std::clamp(bits, 8, 16)) - 1);
    for (int r = 0; r < hgt; ++r)
        for (int x = 0; x < w; ++x) {
            if (bits > 8) {
                std::uint16_t v;
                std::memcpy(&v, plane + std::size_t(r) * stride + x * 2, 2);
                b.scanline(r)[x] = v / maxValue;
            } else {
                b.scanline(r)[x] = plane[std::size_t(r) * stride + x] / 255.0f;
            }
        }
    return std::move(b).build(0, 0);
}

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
        image = decodeJpeg(bytes, denominator, icc);
        scaled = true;
        if (options.applyOrientation) orientation = clampOrientation(detail::readWithExiv2(bytes).orientation);
        break;
    }
    case ImageType::png:
    case ImageType::webp: {
        const detail::ExivReading exiv = detail::readWithExiv2(bytes);
        image = type == ImageType::png ? decodePng(bytes, exiv.iccProfile) : decodeWebp(bytes, exiv.iccProfile);
        orientation = clampOrientation(exiv.orientation);
        break;
    }
    case ImageType::tiff: image = decodeTiff(bytes, orientation); break;
    case ImageType::heif:
    case ImageType::avif: image = decodeHeif(bytes, options.toneMapHDRToSDR); break;
    case ImageType::dng:
    case ImageType::rawImage: fail(CodecErrorKind::invalidSource, "a RAW file is not a processed image");
    case ImageType::unknown: fail(CodecErrorKind::invalidSource, "unknown image type");
    }
    if (!scaled && denominator > 1) image = imaging::scale(image, 1.0 / denominator, imaging::ScaleQuality::area);
    if (options.applyOrientation && orientation != 1) image = imaging::oriented(image, orientation);
    return image;
}

std::vector<AuxiliaryImage> readAuxiliaryImages(std::span<const std::uint8_t> bytes) {
    const ImageType type = sniffImageType(bytes);
    if (type != ImageType::heif && type != ImageType::avif) return {};
    // A damaged container has no auxiliary images to offer; one that cannot be decoded is
    // left out and the others are kept.
    HeifContext ctx(nullptr, heif_context_free);
    HeifHandle primary(nullptr, heif_image_handle_release);
    try {
        ctx = openHeif(bytes);
        primary = primaryHandle(ctx.get());
    } catch (const CodecError&) {
        return {};
    }
    std::vector<AuxiliaryImage> out;
    const int depthCount = heif_image_handle_get_number_of_depth_images(primary.get());
    if (depthCount > 0) {
        std::vector<heif_item_id> ids(static_cast<std::size_t>(depthCount));
        const int listed = heif_image_handle_get_list_of_depth_image_IDs(primary.get(), ids.data(), depthCount);
        ids.resize(std::size_t(std::clamp(listed, 0, depthCount)));
        for (heif_item_id id : ids) {
            heif_image_handle* h = nullptr;
            if (heif_image_handle_get_depth_image_handle(primary.get(), id, &h).code != heif_error_Ok || !h) continue;
            HeifHandle depth(h, heif_image_handle_release);
            if (std::optional<Image> image = decodeAuxiliaryImage(h)) out.push_back({"depth", std::move(*image)});
        }
    }
    const int filter = LIBHEIF_AUX_IMAGE_FILTER_OMIT_ALPHA | LIBHEIF_AUX_IMAGE_FILTER_OMIT_DEPTH;
    const int auxCount = heif_image_handle_get_number_of_auxiliary_images(primary.get(), filter);
    if (auxCount > 0) {
        std::vector<heif_item_id> ids(static_cast<std::size_t>(auxCount));
        const int listed = heif_image_handle_get_list_of_auxiliary_image_IDs(primary.get(), filter, ids.data(), auxCount);
        ids.resize(std::size_t(std::clamp(listed, 0, auxCount)));
        for (heif_item_id id : ids) {
            heif_image_handle* h = nullptr;
            if (heif_image_handle_get_auxiliary_image_handle(primary.get(), id, &h).code != heif_error_Ok || !h) continue;
            HeifHandle aux(h, heif_image_handle_release);
            const char* typeName = nullptr;
            std::string auxType;
            if (heif_image_handle_get_auxiliary_type(h, &typeName).code == heif_error_Ok && typeName) {
                auxType = typeName;
                heif_image_handle_free_auxiliary_types(h, &typeName);
            }
            if (std::optional<Image> image = decodeAuxiliaryImage(h)) out.push_back({auxType, std::move(*image)});
        }
    }
    return out;
}

namespace detail {

HeifMetadata readHeifMetadata(std::span<const std::uint8_t> bytes) {
    HeifMetadata out;
    try {
        HeifContext ctx = openHeif(bytes);
        HeifHandle handle = primaryHandle(ctx.get());
        out.icc.resize(heif_image_handle_get_raw_color_profile_size(handle.get()));
        if (!out.icc.empty() && heif_image_handle_get_raw_color_profile(handle.get(), out.icc.data()).code != heif_error_Ok)
            out.icc.clear();
        heif_item_id id = 0;
        if (heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), "Exif", &id, 1) == 1) {
            std::vector<std::uint8_t> block(heif_image_handle_get_metadata_size(handle.get(), id));
            if (block.size() > 4 && heif_image_handle_get_metadata(handle.get(), id, block.data()).code == heif_error_Ok) {
                // The block starts with the big-endian offset of the TIFF header after it.
                const std::size_t offset = std::size_t(block[0]) << 24 | std::size_t(block[1]) << 16 | std::size_t(block[2]) << 8 | block[3];
                if (offset < block.size() - 4) out.exif.assign(block.begin() + std::ptrdiff_t(4 + offset), block.end());
            }
        }
    } catch (const CodecError&) {
        return HeifMetadata{};
    }
    return out;
}

HeaderInfo readProcessedHeader(ImageType type, std::span<const std::uint8_t> bytes) {
    HeaderInfo info;
    switch (type) {
    case ImageType::jpeg: {
        tjhandle tj = tjInitDecompress();
        int w = 0, h = 0, sub = 0, cs = 0;
        const int rc = tjDecompressHeader3(tj, bytes.data(), static_cast<unsigned long>(bytes.size()), &w, &h, &sub, &cs);
        tjDestroy(tj);
        if (rc != 0) fail(CodecErrorKind::invalidSource, "JPEG: unreadable header");
        info.width = w;
        info.height = h;
        return info;
    }
    case ImageType::png: {
        // Signature (8), IHDR length (4), "IHDR", width, height, depth, colour type.
        if (bytes.size() < 33 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) fail(CodecErrorKind::invalidSource, "PNG: no header");
        auto be32 = [&](std::size_t at) {
            return std::int64_t(bytes[at]) << 24 | std::int64_t(bytes[at + 1]) << 16 | std::int64_t(bytes[at + 2]) << 8 | bytes[at + 3];
        };
        info.width = int(std::min<std::int64_t>(be32(16), kMaxPixelSide + 1));
        info.height = int(std::min<std::int64_t>(be32(20), kMaxPixelSide + 1));
        info.bitsPerComponent = bytes[24];
        info.hasAlpha = bytes[25] == 4 || bytes[25] == 6;
        return info;
    }
    case ImageType::webp: {
        WebPBitstreamFeatures f;
        if (WebPGetFeatures(bytes.data(), bytes.size(), &f) != VP8_STATUS_OK) fail(CodecErrorKind::invalidSource, "WebP: unreadable header");
        info.width = f.width;
        info.height = f.height;
        info.hasAlpha = f.has_alpha != 0;
        return info;
    }
    case ImageType::tiff: {
        TiffReadHandle handle(bytes);
        if (!handle.tiff()) fail(CodecErrorKind::invalidSource, "TIFF: unreadable header");
        const TiffImageInfo t = tiffInfo(handle.tiff());
        info.width = int(std::min<std::uint32_t>(t.width, kMaxPixelSide + 1));
        info.height = int(std::min<std::uint32_t>(t.height, kMaxPixelSide + 1));
        info.bitsPerComponent = t.bits;
        info.hasAlpha = t.extra > 0;
        return info;
    }
    case ImageType::heif:
    case ImageType::avif: {
        HeifContext ctx = openHeif(bytes);
        HeifHandle handle = primaryHandle(ctx.get());
        info.width = heif_image_handle_get_width(handle.get());
        info.height = heif_image_handle_get_height(handle.get());
        info.hasAlpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
        info.bitsPerComponent = std::max(8, heif_image_handle_get_luma_bits_per_pixel(handle.get()));
        info.orientation = 1;  // the decoder applies the container's rotation and mirror
        info.hasThumbnail = heif_image_handle_get_number_of_thumbnails(handle.get()) > 0;
        return info;
    }
    default: fail(CodecErrorKind::invalidSource, "not a processed image");
    }
}

}  // namespace detail
}  // namespace quorvel
