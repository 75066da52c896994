// TIFF decoding and header reading (libtiff) for decodeImage.
#include "platform/codecs/CodecError.hpp"
#include "platform/codecs/PixelLimits.hpp"
#include "platform/codecs/detail/ColorConversion.hpp"
#include "platform/codecs/detail/FormatDecoders.hpp"
#include "platform/codecs/detail/MemoryTiff.hpp"

#include <tiffio.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quorvel {
namespace {

[[noreturn]] void fail(CodecErrorKind kind, const std::string& what) { throw CodecError(kind, what); }

void requireWithinLimits(std::int64_t w, std::int64_t h) { checkedPixelSize(w, h); }

// Defaults stand in for tags that are absent. Width and height then stay 0, and so does
// photometric, which is not PHOTOMETRIC_RGB, so such a file does not take the 16-bit path of
// decodeTiff.
struct TiffImageInfo {
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 8, samples = 1, photometric = 0, planar = 1, orientation = 1, extra = 0;
};

// The Defaulted calls fill in libtiff's default when a tag is absent; after a failed plain call
// the struct's own default stays in place.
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

}  // namespace

namespace codecs::detail {

// Decodes along one of two paths and delivers working-space floats in the file's own row and
// column order. The orientation is handed to the caller, and nothing is turned here. The size
// check comes before the first allocation that depends on the size.
Image decodeTiff(std::span<const std::uint8_t> bytes, int& orientation) {
    codecs::detail::TiffReadHandle handle(bytes);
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
    // An sRGB profile lets the 8-bit path use a lookup table; any other result sends the encoded
    // values through encodedToWorking.
    const bool tagged = !codecs::detail::isSrgbProfile(icc);
    // Four samples alone do not mean alpha: plain CMYK has four but no extra sample, and so
    // decodes as opaque. Grey with alpha has two samples and still gets four output channels.
    const bool hasAlpha = info.extra > 0 && (info.samples == 4 || info.samples == 2);
    const int channels = hasAlpha ? 4 : 3;

    // 16-bit contiguous RGB keeps its precision; everything else goes through libtiff's
    // general 8-bit RGBA reader.
    if (info.bits == 16 && info.photometric == PHOTOMETRIC_RGB && info.planar == PLANARCONFIG_CONTIG && info.samples >= 3 &&
        !TIFFIsTiled(tif)) {
        ImageBuilder builder(width, height, channels);
        const tmsize_t lineSize = TIFFScanlineSize(tif);
        // The loop below reads info.samples two-byte values for each pixel, so a shorter line
        // would be read past its end. At 100 pixels of 4 samples the line must hold at least 800
        // bytes.
        if (lineSize < tmsize_t(width) * info.samples * 2) fail(CodecErrorKind::invalidSource, "TIFF: bad scanline size");
        // One element more than half the byte count leaves room for the last byte of an odd
        // lineSize.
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
        // Runs whatever the profile is, because the sRGB lookup table covers 8-bit values only.
        codecs::detail::encodedToWorking(builder.data(), std::size_t(width) * height, channels, icc);
        return std::move(builder).build(0, 0);
    }

    std::vector<std::uint32_t> raster(std::size_t(width) * height);
    TIFFRGBAImage rgba;
    char message[1024] = {};
    // The argument 1 makes a read error stop the decode, so damaged data ends in the failure below
    // rather than in a partly filled picture.
    if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&rgba, tif, 1, message))
        fail(CodecErrorKind::invalidSource, std::string("TIFF: ") + message);
    // Ask for the file's own row order so orientation is applied in one place. For the
    // transposed orientations (5-8) too: asking for top-left there makes libtiff flip rows
    // or columns, which the turn applied later would then compound.
    rgba.req_orientation = std::uint16_t(info.orientation >= 1 && info.orientation <= 8 ? info.orientation : ORIENTATION_TOPLEFT);
    const int ok = TIFFRGBAImageGet(&rgba, raster.data(), info.width, info.height);
    // Released before the result is looked at, since fail throws and would skip it.
    TIFFRGBAImageEnd(&rgba);
    if (!ok) fail(CodecErrorKind::invalidSource, "TIFF: truncated or unreadable data");
    ImageBuilder builder(width, height, channels);
    const float* lut = codecs::detail::srgbToLinear8();
    for (int r = 0; r < height; ++r) {
        float* out = builder.scanline(r);
        const std::uint32_t* in = raster.data() + std::size_t(r) * width;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t px[3] = {std::uint8_t(TIFFGetR(in[x])), std::uint8_t(TIFFGetG(in[x])), std::uint8_t(TIFFGetB(in[x]))};
            const float a = float(TIFFGetA(in[x])) / 255.0f;
            for (int c = 0; c < 3; ++c) {
                // The RGBA reader premultiplies associated alpha only; unassociated stays.
                out[x * channels + c] = tagged ? px[c] / 255.0f : lut[px[c]];
            }
            if (hasAlpha) out[x * channels + 3] = a;
        }
    }
    if (tagged) codecs::detail::encodedToWorking(builder.data(), std::size_t(width) * height, channels, icc);
    return std::move(builder).build(0, 0);
}

HeaderInfo readTiffHeader(std::span<const std::uint8_t> bytes) {
    HeaderInfo info;
    TiffReadHandle handle(bytes);
    if (!handle.tiff()) fail(CodecErrorKind::invalidSource, "TIFF: unreadable header");
    const TiffImageInfo t = tiffInfo(handle.tiff());
    // A plain cast could turn a huge width negative: 4,000,000,000 would become -294,967,296.
    // Capping at one past the limit fits an int and is still too large for a later limit check.
    info.width = int(std::min<std::uint32_t>(t.width, kMaxPixelSide + 1));
    info.height = int(std::min<std::uint32_t>(t.height, kMaxPixelSide + 1));
    info.bitsPerComponent = t.bits;
    info.hasAlpha = t.extra > 0;
    return info;
}

}  // namespace codecs::detail
}  // namespace quorvel
