// HEIF and AVIF decoding (libheif): the primary picture with HDR handling, its auxiliary
// images, its metadata blocks and its header, for decodeImage and the metadata reader.
#include "platform/codecs/CodecError.hpp"
#include "platform/codecs/ImageDecoder.hpp"
#include "platform/codecs/PixelLimits.hpp"
#include "platform/codecs/detail/ColorConversion.hpp"
#include "platform/codecs/detail/FormatDecoders.hpp"
#include "platform/codecs/detail/HeifBoxes.hpp"
#include "platform/imaging/Color.hpp"

#include <libheif/heif.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {
namespace {

[[noreturn]] void fail(CodecErrorKind kind, const std::string& what) { throw CodecError(kind, what); }

void requireWithinLimits(std::int64_t w, std::int64_t h) { checkedPixelSize(w, h); }

// libheif allocates a grid item's canvas at the size the grid's own data declares, not
// the 'ispe' size it reports, and a coded picture of any size at whatever the file
// claims: a kilobyte could make it allocate gigabytes. So every picture it may decode
// must be within the limits and within what the file's bytes could hold.
bool honestSize(std::span<const std::uint8_t> bytes, std::int64_t w, std::int64_t h) {
    // The limits come first, so the product is formed only for sizes that already passed them.
    return withinPixelLimits(w, h) && w * h <= codecs::detail::heifPixelAllowance(bytes.size());
}

// Looks at the grids found in the whole file, not just the primary picture's, and a single
// oversized one fails it. A file without grids passes, since all_of is true for an empty list.
bool gridsHonest(std::span<const std::uint8_t> bytes) {
    const auto grids = codecs::detail::heifGridSizes(bytes);
    if (!grids) return true;  // libheif refuses what the box reader cannot follow
    return std::all_of(grids->begin(), grids->end(), [&](const auto& g) { return honestSize(bytes, g.width, g.height); });
}

// Has to run before heif_decode_image, because that is the call that allocates the canvas. The
// reported size and the grids' own sizes are both tested, since the two can disagree.
void requireHonestSize(std::span<const std::uint8_t> bytes, std::int64_t w, std::int64_t h) {
    requireWithinLimits(w, h);
    if (!honestSize(bytes, w, h) || !gridsHonest(bytes))
        fail(CodecErrorKind::invalidDimensions, "HEIF: declares a larger picture than its data can hold");
}

using HeifContext = std::unique_ptr<heif_context, decltype(&heif_context_free)>;
using HeifHandle = std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)>;
using HeifImage = std::unique_ptr<heif_image, decltype(&heif_image_release)>;

// The context reads from the caller's buffer without copying it, so the bytes must outlive the
// context and whatever is decoded through it.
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

// The PQ curve: a signal of 0...1 gives 0...10000 nits. At e = 1, p is 1 and both 1 - c1 and c2 -
// c3 are 0.1640625, so the result is 10000; at e = 0 the max() turns the negative numerator into
// 0. Clamping e keeps p at most 1, and with it the divisor above zero.
double pqToNits(double e) {
    constexpr double m1 = 2610.0 / 16384.0, m2 = 2523.0 / 4096.0 * 128.0;
    constexpr double c1 = 3424.0 / 4096.0, c2 = 2413.0 / 4096.0 * 32.0, c3 = 2392.0 / 4096.0 * 32.0;
    const double p = std::pow(std::clamp(e, 0.0, 1.0), 1.0 / m2);
    return 10000.0 * std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1.0 / m1);
}

// The inverse HLG curve, to scene light in 0...1. The two branches meet at e = 0.5, where both
// give 1/12, and e = 1 gives 1.
double hlgToSceneLinear(double e) {
    constexpr double a = 0.17883277, b = 0.28466892, c = 0.55991073;
    e = std::clamp(e, 0.0, 1.0);
    return e <= 0.5 ? e * e / 3.0 : (std::exp((e - c) / a) + b) / 12.0;
}

// PQ or HLG pixels (Rec. 2020 or sRGB primaries) to linear sRGB relative to SDR white
// (203 nits), optionally tone-mapped into 0...1 with an extended Reinhard curve on the
// largest component, so hue is kept.
void hdrToWorking(float* px, std::size_t count, int channels, heif_transfer_characteristics transfer,
                  heif_color_primaries primaries, bool toneMap) {
    constexpr double sdrWhite = 203.0, peak = 1000.0;
    static const imaging::Matrix3 rec2020ToSrgb{{1.6604910, -0.5876411, -0.0728499, -0.1245505, 1.1328999, -0.0083494,
                                                 -0.0181508, -0.1005789, 1.1187297}};
    // The white point of the tone curve, in multiples of SDR white: 1000 / 203, about 4.93.
    const double w = peak / sdrWhite;
    for (std::size_t i = 0; i < count; ++i) {
        // Steps by the real channel count but changes just the first three values, so a fourth
        // one, alpha, passes through untouched.
        float* p = px + i * channels;
        std::array<double, 3> v{};
        if (transfer == heif_transfer_characteristic_ITU_R_BT_2100_0_PQ) {
            for (int c = 0; c < 3; ++c) v[c] = pqToNits(p[c]) / sdrWhite;
        } else {
            std::array<double, 3> s{};
            for (int c = 0; c < 3; ++c) s[c] = hlgToSceneLinear(p[c]);
            const double ys = 0.2627 * s[0] + 0.6780 * s[1] + 0.0593 * s[2];
            // The gain depends on the pixel's luminance and is shared by its three components,
            // which keeps their ratios. Example: a grey signal of 0.75 is about 0.265 in scene
            // light, the gain is about 0.767, and 1000 * 0.767 * 0.265 is about 203 nits, so v
            // comes out near 1, SDR white.
            const double gain = ys > 0 ? std::pow(ys, 0.2) : 0.0;  // system gamma 1.2
            for (int c = 0; c < 3; ++c) v[c] = peak * gain * s[c] / sdrWhite;
        }
        // Each matrix row sums to 1, so greys and white are unchanged. Strongly saturated Rec.
        // 2020 colours can turn negative here; the tone-mapping step clamps them, while without it
        // they are kept as extended values.
        if (primaries == heif_color_primaries_ITU_R_BT_2020_2_and_2100_0) v = rec2020ToSrgb.apply(v);
        if (toneMap) {
            const double m = std::max({v[0], v[1], v[2]});
            // m is a divisor below, so a pixel with no positive component skips the curve.
            if (m > 0) {
                // With w near 4.93, SDR white (m = 1) maps to about 0.52 and the 1000-nit peak (m
                // = w) to exactly 1. Brighter input lands above 1 and is cut by the clamp on the
                // next line.
                const double mapped = m * (1.0 + m / (w * w)) / (1.0 + m);
                for (double& c : v) c = std::clamp(c * mapped / m, 0.0, 1.0);
            }
        }
        for (int c = 0; c < 3; ++c) p[c] = float(v[c]);
    }
}

// A one-channel auxiliary image (depth map or matte), values 0...1; nothing when it
// cannot be decoded.
std::optional<Image> decodeAuxiliaryImage(std::span<const std::uint8_t> bytes, heif_image_handle* h) {
    // Tests this image's own size only; the file's grids are checked once by readAuxiliaryImages
    // before it gets here.
    if (!honestSize(bytes, heif_image_handle_get_width(h), heif_image_handle_get_height(h))) return std::nullopt;
    heif_image* raw = nullptr;
    if (heif_decode_image(h, &raw, heif_colorspace_monochrome, heif_chroma_monochrome, nullptr).code != heif_error_Ok || !raw)
        return std::nullopt;
    HeifImage image(raw, heif_image_release);
    const int w = heif_image_get_width(raw, heif_channel_Y), hgt = heif_image_get_height(raw, heif_channel_Y);
    const int bits = heif_image_get_bits_per_pixel_range(raw, heif_channel_Y);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(raw, heif_channel_Y, &stride);
    // The size is taken again from the decoded picture, because that is what the loops below index
    // by. A row must hold w samples of one byte, or of two when there are more than 8 bits.
    if (!plane || !withinPixelLimits(w, hgt) || stride < w * (bits > 8 ? 2 : 1)) return std::nullopt;
    ImageBuilder b(w, hgt, 1);
    // Full scale for the two-byte samples, 1023 at 10 bits. The clamp keeps the shift in a
    // sensible range whatever depth is reported.
    const float maxValue = float((1 << std::clamp(bits, 8, 16)) - 1);
    for (int r = 0; r < hgt; ++r)
        for (int x = 0; x < w; ++x) {
            if (bits > 8) {
                std::uint16_t v;
                // Copied bytewise, since a row of bytes carries no promise of 16-bit alignment.
                std::memcpy(&v, plane + std::size_t(r) * stride + x * 2, 2);
                b.scanline(r)[x] = v / maxValue;
            } else {
                b.scanline(r)[x] = plane[std::size_t(r) * stride + x] / 255.0f;
            }
        }
    return std::move(b).build(0, 0);
}

}  // namespace

namespace codecs::detail {

Image decodeHeif(std::span<const std::uint8_t> bytes, bool toneMap) {
    HeifContext ctx = openHeif(bytes);
    HeifHandle handle = primaryHandle(ctx.get());
    requireHonestSize(bytes, heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const int bits = heif_image_handle_get_luma_bits_per_pixel(handle.get());
    const bool deep = bits > 8;
    // Above 8 bits each sample arrives as two little-endian bytes, which the loop below reads as a
    // uint16_t.
    const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                    : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* raw = nullptr;
    if (heif_decode_image(handle.get(), &raw, heif_colorspace_RGB, chroma, nullptr).code != heif_error_Ok || !raw)
        fail(CodecErrorKind::invalidSource, "HEIF: undecodable image");
    HeifImage image(raw, heif_image_release);
    const int width = heif_image_get_width(raw, heif_channel_interleaved);
    const int height = heif_image_get_height(raw, heif_channel_interleaved);
    // The decoded size drives the allocation and loops below, so it is checked in its own right
    // rather than taken to equal the size the handle reported.
    requireWithinLimits(width, height);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(raw, heif_channel_interleaved, &stride);
    if (!plane) fail(CodecErrorKind::invalidSource, "HEIF: no pixels");
    const int channels = alpha ? 4 : 3;

    std::vector<std::uint8_t> icc(heif_image_handle_get_raw_color_profile_size(handle.get()));
    // A profile that cannot be read counts as absent; the picture is still decoded.
    if (!icc.empty() && heif_image_handle_get_raw_color_profile(handle.get(), icc.data()).code != heif_error_Ok) icc.clear();
    // These defaults stand when the file has no nclx profile, and they make hdr false.
    heif_transfer_characteristics transfer = heif_transfer_characteristic_IEC_61966_2_1;
    heif_color_primaries primaries = heif_color_primaries_ITU_R_BT_709_5;
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle.get(), &nclx).code == heif_error_Ok && nclx) {
        transfer = nclx->transfer_characteristics;
        primaries = nclx->color_primaries;
        // The caller owns the nclx struct, so both fields are copied out before it is freed.
        heif_nclx_color_profile_free(nclx);
    }
    const bool hdr = transfer == heif_transfer_characteristic_ITU_R_BT_2100_0_PQ ||
                     transfer == heif_transfer_characteristic_ITU_R_BT_2100_0_HLG;

    ImageBuilder builder(width, height, channels);
    const float* lut = codecs::detail::srgbToLinear8();
    const bool tagged = !codecs::detail::isSrgbProfile(icc);
    // Full scale of a deep sample: at 10 bits it is 1023, so a stored 512 becomes about 0.5005.
    const float maxValue = float((1 << std::max(bits, 8)) - 1);
    for (int r = 0; r < height; ++r) {
        float* out = builder.scanline(r);
        const std::uint8_t* in = plane + std::size_t(r) * stride;
        // Counts samples, not pixels. With alpha there are four to a pixel, so i % 4 == 3 marks
        // the alpha sample.
        for (int i = 0; i < width * channels; ++i) {
            const bool isAlpha = alpha && i % 4 == 3;
            if (deep) {
                std::uint16_t v;
                std::memcpy(&v, in + i * 2, 2);
                out[i] = v / maxValue;
            } else {
                // The table makes a sample linear at once, which is right only for plain sRGB
                // colour. Alpha is a coverage value and is just scaled, while profiled and HDR
                // samples stay encoded for the conversion after the loop.
                out[i] = (isAlpha || tagged || hdr) ? in[i] / 255.0f : lut[in[i]];
            }
        }
    }
    const std::size_t count = std::size_t(width) * height;
    // HDR signalling wins over an ICC profile. Pixels that went through the table match neither
    // branch, as a second conversion would linearise them twice.
    if (hdr) hdrToWorking(builder.data(), count, channels, transfer, primaries, toneMap);
    else if (deep || tagged) codecs::detail::encodedToWorking(builder.data(), count, channels, icc);
    return std::move(builder).build(0, 0);
}

namespace {

// Catches the error primaryHandle throws and returns empty metadata instead; readHeifMetadataFile
// has no handler of its own and relies on this. The ICC and Exif parts are independent, so either
// may be empty while the other is filled.
HeifMetadata metadataOf(heif_context* ctx) {
    HeifMetadata out;
    try {
        HeifHandle handle = primaryHandle(ctx);
        out.icc.resize(heif_image_handle_get_raw_color_profile_size(handle.get()));
        if (!out.icc.empty() && heif_image_handle_get_raw_color_profile(handle.get(), out.icc.data()).code != heif_error_Ok)
            out.icc.clear();
        heif_item_id id = 0;
        // There is room for a single id, so one Exif block is used even if the file has more.
        if (heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), "Exif", &id, 1) == 1) {
            std::vector<std::uint8_t> block(heif_image_handle_get_metadata_size(handle.get(), id));
            // Requiring more than 4 bytes makes the four offset bytes readable and keeps
            // block.size() - 4 below from wrapping around.
            if (block.size() > 4 && heif_image_handle_get_metadata(handle.get(), id, block.data()).code == heif_error_Ok) {
                // The block starts with the big-endian offset of the TIFF header after it.
                const std::size_t offset = std::size_t(block[0]) << 24 | std::size_t(block[1]) << 16 | std::size_t(block[2]) << 8 | block[3];
                // The offset counts from the end of its own four bytes. With an offset of 6, as
                // when "Exif" and two zero bytes precede the TIFF header, the copy starts at index
                // 10. An offset that would leave nothing to copy is rejected.
                if (offset < block.size() - 4) out.exif.assign(block.begin() + std::ptrdiff_t(4 + offset), block.end());
            }
        }
    } catch (const CodecError&) {
        return HeifMetadata{};
    }
    return out;
}

}  // namespace

HeifMetadata readHeifMetadata(std::span<const std::uint8_t> bytes) {
    try {
        HeifContext ctx = openHeif(bytes);
        return metadataOf(ctx.get());
    } catch (const CodecError&) {
        return HeifMetadata{};
    }
}

// Lets libheif read the file itself. It tests the result code directly instead of going through
// openHeif, so an unreadable file gives empty metadata without an exception.
HeifMetadata readHeifMetadataFile(const std::filesystem::path& path) {
    HeifContext ctx(heif_context_alloc(), heif_context_free);
    if (heif_context_read_from_file(ctx.get(), path.c_str(), nullptr).code != heif_error_Ok) return HeifMetadata{};
    return metadataOf(ctx.get());
}

// Reads container fields without decoding pixels. Unlike the metadata readers it lets the
// invalidSource errors of openHeif and primaryHandle reach the caller.
HeaderInfo readHeifHeader(std::span<const std::uint8_t> bytes) {
    HeaderInfo info;
    HeifContext ctx = openHeif(bytes);
    HeifHandle handle = primaryHandle(ctx.get());
    info.width = heif_image_handle_get_width(handle.get());
    info.height = heif_image_handle_get_height(handle.get());
    info.hasAlpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    // libheif can answer -1 for an undefined depth; the lower bound turns that into 8.
    info.bitsPerComponent = std::max(8, heif_image_handle_get_luma_bits_per_pixel(handle.get()));
    info.orientation = 1;  // the decoder applies the container's rotation and mirror
    info.hasThumbnail = heif_image_handle_get_number_of_thumbnails(handle.get()) > 0;
    return info;
}

}  // namespace codecs::detail

std::vector<AuxiliaryImage> readAuxiliaryImages(std::span<const std::uint8_t> bytes) {
    const ImageType type = sniffImageType(bytes);
    if (type != ImageType::heif && type != ImageType::avif) return {};
    // A damaged container has no auxiliary images to offer; one that cannot be decoded is
    // left out and the others are kept.
    HeifContext ctx(nullptr, heif_context_free);
    // Declared after ctx, so it is released before it. Both start out null because they must
    // outlive the try block that fills them.
    HeifHandle primary(nullptr, heif_image_handle_release);
    try {
        ctx = openHeif(bytes);
        primary = primaryHandle(ctx.get());
    } catch (const CodecError&) {
        return {};
    }
    // One test for the whole file: a single oversized grid means no auxiliary images at all, even
    // those that are not grids.
    if (!gridsHonest(bytes)) return {};
    std::vector<AuxiliaryImage> out;
    const int depthCount = heif_image_handle_get_number_of_depth_images(primary.get());
    if (depthCount > 0) {
        std::vector<heif_item_id> ids(static_cast<std::size_t>(depthCount));
        const int listed = heif_image_handle_get_list_of_depth_image_IDs(primary.get(), ids.data(), depthCount);
        // Drops the zero-filled ids at the end when fewer were listed than counted.
        ids.resize(std::size_t(std::clamp(listed, 0, depthCount)));
        for (heif_item_id id : ids) {
            heif_image_handle* h = nullptr;
            if (heif_image_handle_get_depth_image_handle(primary.get(), id, &h).code != heif_error_Ok || !h) continue;
            // Takes ownership at once, so the handle is released at the end of each pass; h is
            // only borrowed after this.
            HeifHandle depth(h, heif_image_handle_release);
            if (std::optional<Image> image = decodeAuxiliaryImage(bytes, h)) out.push_back({"depth", std::move(*image)});
        }
    }
    // Depth images were collected above, and alpha is delivered with the primary picture by
    // decodeHeif, so both are left out here. The count and the list must use the same filter, or
    // the ids would not match the space made for them.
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
                // The name belongs to libheif, so it is copied before being freed on the next
                // line.
                auxType = typeName;
                heif_image_handle_free_auxiliary_types(h, &typeName);
            }
            // If the type could not be read, the image is still kept, with an empty type.
            if (std::optional<Image> image = decodeAuxiliaryImage(bytes, h)) out.push_back({auxType, std::move(*image)});
        }
    }
    return out;
}
}  // namespace quorvel
