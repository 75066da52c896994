// WebP decoding and header reading (libwebp) for decodeImage.
#include "platform/codecs/CodecError.hpp"
#include "platform/codecs/PixelLimits.hpp"
#include "platform/codecs/detail/ColorConversion.hpp"
#include "platform/codecs/detail/FormatDecoders.hpp"

#include <webp/decode.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

[[noreturn]] void fail(CodecErrorKind kind, const std::string& what) { throw CodecError(kind, what); }

void requireWithinLimits(std::int64_t w, std::int64_t h) { checkedPixelSize(w, h); }

}  // namespace

namespace codecs::detail {

// The profile comes from the caller because the libwebp calls used here return pixels only and do
// not apply it. The header is read first, since its size and alpha flag decide the buffer, the
// decoder and the stride.
Image decodeWebp(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> icc) {
    WebPBitstreamFeatures f;
    if (WebPGetFeatures(bytes.data(), bytes.size(), &f) != VP8_STATUS_OK) fail(CodecErrorKind::invalidSource, "WebP: unreadable header");
    requireWithinLimits(f.width, f.height);
    const int channels = f.has_alpha ? 4 : 3;
    std::vector<std::uint8_t> buf(std::size_t(f.width) * f.height * channels);
    // Both calls return null on failure. The strides carry no padding, so they match the size of
    // buf exactly.
    const std::uint8_t* ok = f.has_alpha ? WebPDecodeRGBAInto(bytes.data(), bytes.size(), buf.data(), buf.size(), f.width * 4)
                                         : WebPDecodeRGBInto(bytes.data(), bytes.size(), buf.data(), buf.size(), f.width * 3);
    if (!ok) fail(CodecErrorKind::invalidSource, "WebP: truncated or unreadable data");
    ImageBuilder builder(f.width, f.height, channels);
    const bool tagged = !codecs::detail::isSrgbProfile(icc);
    const float* lut = codecs::detail::srgbToLinear8();
    float* out = builder.data();
    // One flat index covers all samples, which needs the builder's rows to lie end to end. In an
    // RGBA picture every fourth sample, such as index 7 in the second pixel, is alpha and is only
    // scaled. Colour is also just scaled when encodedToWorking follows, and otherwise made linear
    // by the table.
    for (std::size_t i = 0; i < buf.size(); ++i)
        out[i] = (channels == 4 && i % 4 == 3) || tagged ? buf[i] / 255.0f : lut[buf[i]];
    if (tagged) codecs::detail::encodedToWorking(out, std::size_t(f.width) * f.height, channels, icc);
    return std::move(builder).build(0, 0);
}

HeaderInfo readWebpHeader(std::span<const std::uint8_t> bytes) {
    HeaderInfo info;
    WebPBitstreamFeatures f;
    if (WebPGetFeatures(bytes.data(), bytes.size(), &f) != VP8_STATUS_OK) fail(CodecErrorKind::invalidSource, "WebP: unreadable header");
    info.width = f.width;
    info.height = f.height;
    info.hasAlpha = f.has_alpha != 0;
    return info;
}

}  // namespace codecs::detail
}  // namespace quorvel
