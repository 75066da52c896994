// The RAW open path on outside bytes: the header read when a filter is made, then a decode
// of pictures up to a few megapixels. A filter or a CodecError, a picture or a CodecError.
#include "FuzzSupport.hpp"

#include "platform/codecs/CodecError.hpp"
#include "platform/codecs/ImageType.hpp"
#include "platform/codecs/RawDecoder.hpp"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvel;
    using namespace quorvel::fuzz;
    if (size == 0) return 0;
    static const std::unique_ptr<RawDecoder> decoder = makeLibRawDecoder(1);
    const std::uint8_t selector = data[0];
    const ByteSpan bytes = bytesOf(data + 1, size - 1);
    // As import names it: a plain TIFF with a RAW extension is opened as RAW.
    const ImageType type = probeImageType(bytes, "nef");
    try {
        const auto filter = decoder->makeFilter(bytes, type);
        const PixelSize native = filter->nativeSize();
        (void)filter->properties().captureExposure();
        const auto versions = filter->supportedDecoderVersions();
        if (versions.empty()) finding("a RAW filter offers no decoder version");
        if (std::int64_t(native.width) * native.height > kMaxFuzzPixels) return 0;
        filter->settings.draftMode = (selector & kRawDraft) != 0;
        filter->settings.scaleFactor = 1.0 / double(1 << ((selector >> 1) & 3));
        if (selector & kRawOldestVersion) filter->settings.decoderVersion = versions.front();
        const Image image = filter->outputImage();
        if (image.isEmpty()) finding("a RAW decode returned an empty picture");
    } catch (const CodecError&) {
    }
    return 0;
}
