// The processed-picture decoder (JPEG, PNG, TIFF, HEIF/AVIF, WebP) on outside bytes: a
// picture of the size the header announces, or a CodecError.
#include "FuzzSupport.hpp"

#include "platform/codecs/CodecError.hpp"
#include "platform/codecs/ImageDecoder.hpp"
#include "platform/codecs/ImageProperties.hpp"

#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvel;
    using namespace quorvel::fuzz;
    if (size == 0) return 0;
    const std::uint8_t selector = data[0];
    const ByteSpan bytes = bytesOf(data + 1, size - 1);

    std::optional<ImageProperties> properties;
    try {
        properties = readImageProperties(bytes);
        if (std::int64_t(properties->pixelWidth) * properties->pixelHeight > kMaxFuzzPixels) return 0;
    } catch (const CodecError&) {
        // Still decoded: the decoder must refuse on its own what the header reader refused.
    }

    DecodeOptions options;
    options.applyOrientation = (selector & kDecodeNoOrientation) == 0;
    options.toneMapHDRToSDR = (selector & kDecodeKeepHdr) == 0;
    options.scaleDenominator = 1 << ((selector >> 2) & 3);
    try {
        const Image image = decodeImage(bytes, options);
        if (image.isEmpty()) finding("the decoder returned an empty picture");
        if (image.channels() != 3 && image.channels() != 4) finding("a decoded picture has neither 3 nor 4 channels");
    } catch (const CodecError&) {
    }
    try {
        (void)readAuxiliaryImages(bytes);
    } catch (const CodecError&) {
        // A damaged HEIF container ends here too, as for every codec.
    }
    return 0;
}
