#pragma once
// A RAW decoder for tests of code that drives one: it counts filters made and decodes run,
// remembers the settings of the last decode and returns a flat grey picture of the native
// size (scaled by the scale factor) instead of decoding anything.
#include "platform/codecs/RawDecoder.hpp"

#include <memory>
#include <optional>

namespace quorvel::testing {

struct FakeRawState {
    int filtersMade = 0;
    int decodes = 0;
    std::optional<RawSettings> lastSettings;
    SharedBytes lastData;  // the bytes the last filter was made from
};

class FakeRawDecoder : public RawDecoder {
public:
    PixelSize nativeSize{64, 48};
    std::vector<std::string> versions{"8", "9"};
    RawCapabilities capabilities;
    double asShotTemperature = 5000.0;
    double asShotTint = 0.0;
    float grey = 0.18f;
    PropertyDictionary exif;  // the EXIF dictionary of every filter's properties
    bool failMakingFilter = false;  // makeFilter throws rawUnavailable
    bool failDecoding = false;      // outputImage throws rawUnavailable
    std::shared_ptr<FakeRawState> state = std::make_shared<FakeRawState>();

    using RawDecoder::makeFilter;
    std::unique_ptr<RawFilter> makeFilter(SharedBytes data, ImageType typeHint) override;
};

}  // namespace quorvel::testing
