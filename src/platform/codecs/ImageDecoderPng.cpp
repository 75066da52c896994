// PNG decoding and header reading (libpng) for decodeImage.
#include "platform/codecs/CodecError.hpp"
#include "platform/codecs/PixelLimits.hpp"
#include "platform/codecs/detail/ColorConversion.hpp"
#include "platform/codecs/detail/FormatDecoders.hpp"
#include "platform/imaging/Color.hpp"

#include <png.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace quorvel {
namespace {

[[noreturn]] void fail(CodecErrorKind kind, const std::string& what) { throw CodecError(kind, what); }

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
        table[i] = float(srgb ? imaging::color::srgbDecode(e) : std::pow(e, 1.0 / transfer.gamma));
    }
    return table;
}

}  // namespace

namespace codecs::detail {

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
    const bool tagged = !codecs::detail::isSrgbProfile(icc);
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
            codecs::detail::encodedToWorking(out, std::size_t(width) * height, channels, icc);
        } else {
            const std::vector<float> linear = pngLinearTable16(transfer);
            for (std::size_t i = 0; i < n; ++i) out[i] = (alpha && i % 4 == 3) ? buf[i] / 65535.0f : linear[buf[i]];
        }
    } else {
        std::vector<std::uint8_t> buf(n);
        if (!png_image_finish_read(&img, nullptr, buf.data(), 0, nullptr))
            fail(CodecErrorKind::invalidSource, std::string("PNG: ") + img.message);
        float* out = builder.data();
        const float* lut = codecs::detail::srgbToLinear8();
        for (std::size_t i = 0; i < n; ++i)
            out[i] = (alpha && i % 4 == 3) ? buf[i] / 255.0f : tagged ? buf[i] / 255.0f : lut[buf[i]];
        if (tagged) codecs::detail::encodedToWorking(out, std::size_t(width) * height, channels, icc);
    }
    return std::move(builder).build(0, 0);
}

std::optional<Image> decodePngReduced(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> icc,
                                      int denominator) {
    PngReadState state{bytes};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, pngFail, pngWarn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        fail(CodecErrorKind::invalidSource, "PNG: out of memory");
    }
    // Everything that must be released when libpng jumps back here lives outside the jump.
    std::vector<std::uint8_t> raw;
    std::vector<float> row, accumulator, linear16, linear8;
    std::optional<ImageBuilder> builder;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        fail(CodecErrorKind::invalidSource, std::string("PNG: ") + state.message);
    }
    png_set_read_fn(png, &state, pngRead);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (!withinPixelLimits(width, height)) png_error(png, "size is outside the limits");
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    const int colorType = png_get_color_type(png, info);
    const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    const int channels = alpha ? 4 : 3;
    const bool sixteen = png_get_bit_depth(png, info) == 16;
    PngTransfer transfer;
    transfer.srgbChunk = png_get_valid(png, info, PNG_INFO_sRGB) != 0;
    png_fixed_point gamma = 0;
    if (png_get_gAMA_fixed(png, info, &gamma) && gamma > 0) transfer.gamma = gamma / 100000.0;
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    if (!alpha) png_set_strip_alpha(png);
    if (sixteen && std::endian::native == std::endian::little) png_set_swap(png);
    png_read_update_info(png, info);
    const std::size_t sampleBytes = sixteen ? 2 : 1;
    if (png_get_rowbytes(png, info) != std::size_t(width) * channels * sampleBytes) png_error(png, "unexpected sample layout");

    // The output size as an area scale by 1/denominator rounds it; each input pixel covers
    // [x * outW / W, (x + 1) * outW / W) of the output, at most two output pixels.
    const int outW = std::max(1, int(std::lround(double(width) / denominator)));
    const int outH = std::max(1, int(std::lround(double(height) / denominator)));
    const double sx = double(outW) / width, sy = double(outH) / height;
    const bool tagged = !codecs::detail::isSrgbProfile(icc);
    // Linear values by code: the profile converts tagged rows afterwards.
    if (!tagged) linear16 = pngLinearTable16(transfer);
    if (!sixteen) {
        linear8.resize(256);
        for (std::size_t i = 0; i < linear8.size(); ++i) linear8[i] = tagged ? float(i) / 255.0f : linear16[i * 257];
    }

    raw.resize(png_get_rowbytes(png, info));
    row.resize(std::size_t(width) * channels);
    accumulator.assign(std::size_t(outW) * channels * 2, 0.0f);  // the output row being filled and the next
    builder.emplace(outW, outH, channels);
    float* out = builder->data();
    // Weights are in output pixels: the inputs covering one output pixel weigh 1 together.
    int current = 0;  // the output row in the accumulator's first half
    auto flush = [&] {
        if (current >= outH) return;
        float* first = accumulator.data();
        float* dst = out + std::size_t(current) * outW * channels;
        std::copy(first, first + std::size_t(outW) * channels, dst);
        std::copy(first + std::size_t(outW) * channels, first + 2 * std::size_t(outW) * channels, first);
        std::fill(first + std::size_t(outW) * channels, first + 2 * std::size_t(outW) * channels, 0.0f);
        ++current;
    };
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, raw.data(), nullptr);
        const std::size_t samples = row.size();
        if (sixteen) {
            const auto* s = reinterpret_cast<const std::uint16_t*>(raw.data());
            for (std::size_t i = 0; i < samples; ++i)
                row[i] = (tagged || (alpha && i % 4 == 3)) ? s[i] / 65535.0f : linear16[s[i]];
        } else {
            for (std::size_t i = 0; i < samples; ++i)
                row[i] = (alpha && i % 4 == 3) ? raw[i] / 255.0f : linear8[raw[i]];
        }
        if (tagged) codecs::detail::encodedToWorking(row.data(), width, channels, icc);
        // This row's share of output row floor(y0) and, when it straddles, the next one.
        const double y0 = y * sy, y1 = (y + 1) * sy;
        while (current < outH && y0 >= current + 1) flush();
        const double splitY = std::min(y1, double(current + 1));
        const float wFirst = float(splitY - y0), wSecond = float(y1 - splitY);
        for (png_uint_32 x = 0; x < width; ++x) {
            const double x0 = x * sx, x1 = (x + 1) * sx;
            const int cx = std::min(outW - 1, int(x0));
            const double splitX = std::min(x1, double(cx + 1));
            const float wLeft = float(splitX - x0), wRight = float(x1 - splitX);
            const float* px = row.data() + std::size_t(x) * channels;
            for (int c = 0; c < channels; ++c) {
                float* a = accumulator.data() + std::size_t(cx) * channels + c;
                const float v = px[c];
                a[0] += v * wLeft * wFirst;
                if (cx + 1 < outW) a[channels] += v * wRight * wFirst;
                if (wSecond > 0) {
                    a[std::size_t(outW) * channels] += v * wLeft * wSecond;
                    if (cx + 1 < outW) a[std::size_t(outW) * channels + channels] += v * wRight * wSecond;
                }
            }
        }
    }
    while (current < outH) flush();
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return std::move(*builder).build(0, 0);
}

HeaderInfo readPngHeader(std::span<const std::uint8_t> bytes) {
    HeaderInfo info;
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

}  // namespace codecs::detail
}  // namespace quorvel
