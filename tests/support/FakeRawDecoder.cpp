/*
 * Hands out filters that answer from the decoder's public fields, so a test can script sizes,
 * versions and failures. Making a filter and decoding with it both record into the decoder's
 * shared state before a scripted failure is thrown, so failed attempts count as well. A filter
 * keeps a reference to its decoder, which must therefore outlive it.
 */
#include "support/FakeRawDecoder.hpp"

#include "platform/codecs/CodecError.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel::testing {
namespace {

class FakeRawFilter : public RawFilter {
public:
    // Properties and initial settings are copied here; later changes to those decoder fields do
    // not reach this filter, while grey and failDecoding are read at decode time.
    FakeRawFilter(const FakeRawDecoder& d, ImageType type) : decoder_(d) {
        props_.type = type;
        props_.pixelWidth = d.nativeSize.width;
        props_.pixelHeight = d.nativeSize.height;
        props_.metadata.exif = d.exif;
        settings.neutralTemperature = d.asShotTemperature;
        settings.neutralTint = d.asShotTint;
        settings.decoderVersion = d.versions.empty() ? "" : d.versions.back();
    }
    PixelSize nativeSize() const override { return decoder_.nativeSize; }
    std::vector<std::string> supportedDecoderVersions() const override { return decoder_.versions; }
    RawCapabilities capabilities() const override { return decoder_.capabilities; }
    const ImageProperties& properties() const override { return props_; }
    Image outputImage() override {
        checkedPixelSize(decoder_.nativeSize.width, decoder_.nativeSize.height);
        decoder_.state->decodes += 1;
        decoder_.state->lastSettings = settings;
        if (decoder_.failDecoding) throw CodecError(CodecErrorKind::rawUnavailable, "fake decode failure");
        const double s = std::clamp(settings.scaleFactor, 0.01, 1.0);
        // With 64 x 48 and a scale of 0.01 the height rounds to 0; the lower bound keeps both
        // sides at least one pixel.
        const Rect extent{0, 0, std::max(1.0, std::round(decoder_.nativeSize.width * s)),
                          std::max(1.0, std::round(decoder_.nativeSize.height * s))};
        // One stop doubles the grey: 0.18 becomes 0.36.
        const float v = decoder_.grey * float(std::exp2(settings.exposure));
        return Image::filled(extent, 3, {v, v, v, 1.0f});
    }

private:
    const FakeRawDecoder& decoder_;
    ImageProperties props_;
};

}  // namespace

std::unique_ptr<RawFilter> FakeRawDecoder::makeFilter(SharedBytes data, ImageType typeHint) {
    state->filtersMade += 1;
    state->lastData = std::move(data);
    if (failMakingFilter) throw CodecError(CodecErrorKind::rawUnavailable, "fake: no filter");
    return std::make_unique<FakeRawFilter>(*this, typeHint);
}

}  // namespace quorvel::testing
