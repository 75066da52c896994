#pragma once
// RAW decoding behind an interface, so the renderer can be tested with a fake. A decoder
// makes one RawFilter per file: the filter reads only the header when it is made, reports
// the native size, the decoder versions and which settings it honours, takes settings and
// decodes when `outputImage` is called. Output: linear extended sRGB floats, upright.
#include "platform/base/SharedBytes.hpp"
#include "platform/codecs/ImageProperties.hpp"
#include "platform/codecs/ImageType.hpp"
#include "platform/codecs/PixelLimits.hpp"
#include "platform/imaging/Image.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// Which of the optional settings a filter honours; the others are ignored.
struct RawCapabilities {
    bool highlightRecovery = false;
    bool luminanceNoiseReduction = false;
    bool colorNoiseReduction = false;
    bool sharpness = false;
    bool detail = false;
    bool moireReduction = false;
    bool contrast = false;
    bool shadowBias = false;
    bool boostShadow = false;
    bool extendedDynamicRange = false;
};

struct RawSettings {
    std::string decoderVersion;  // one of supportedDecoderVersions(); empty: the newest
    double scaleFactor = 1.0;    // 0 < s <= 1; at most 0.5 uses the fast half-size path
    bool draftMode = false;
    double exposure = 0.0;       // EV, a gain on the linear result; values above 1 are kept
    double extendedDynamicRangeAmount = 0.0;
    bool highlightRecoveryEnabled = false;
    // The white the decode treats as neutral. Filled with the as-shot values when the
    // filter is made. A higher temperature renders warmer; a higher tint renders more
    // magenta (one tint unit is 1/3000 of uv distance from the Planckian locus).
    double neutralTemperature = 5500.0;
    double neutralTint = 0.0;
    float luminanceNoiseReductionAmount = 0.0f;  // 0...1
    float colorNoiseReductionAmount = 0.0f;      // 0...1
    float sharpnessAmount = 0.0f;
    float detailAmount = 0.0f;
    float moireReductionAmount = 0.0f;
    float contrastAmount = 0.0f;
    float shadowBias = 0.0f;
    float boostShadowAmount = 0.0f;
};

class RawFilter {
public:
    virtual ~RawFilter() = default;
    // The sensor picture's size, as the file declares it (before orientation).
    virtual PixelSize nativeSize() const = 0;
    // Oldest first; the last is the newest.
    virtual std::vector<std::string> supportedDecoderVersions() const = 0;
    virtual RawCapabilities capabilities() const = 0;
    // The file's properties (EXIF ISO, exposure and the rest) as the decoder reads them.
    virtual const ImageProperties& properties() const = 0;
    // Decodes with `settings`. Checks the native size against the pixel limits before
    // anything is unpacked. Throws CodecError (invalidDimensions, rawUnavailable).
    virtual Image outputImage() = 0;

    RawSettings settings;
    // Whether a successful decode keeps the unpacked file for the next decode of the same
    // bytes, which then skips reading and unpacking it whatever its settings (see
    // releaseKeptRawData). For the editor's previews of the photo on screen; batches of other
    // files leave it off so they never push that photo out. A decode of bytes that are kept
    // uses them either way.
    bool keepsUnpackedData = false;
};

class RawDecoder {
public:
    virtual ~RawDecoder() = default;
    // Reads the header of `data` (of bytes a decode kept unpacked, takes what was read then).
    // The filter keeps a reference to the bytes, never a copy, and decodes from them in place.
    // Throws CodecError(rawUnavailable) when `data` is null or empty or no RAW file this
    // decoder reads.
    virtual std::unique_ptr<RawFilter> makeFilter(SharedBytes data, ImageType typeHint) = 0;
    // For callers that do not hold the bytes in a shared buffer: copies them into one.
    std::unique_ptr<RawFilter> makeFilter(std::span<const std::uint8_t> data, ImageType typeHint) {
        return makeFilter(copySharedBytes(data), typeHint);
    }
};

// readImageProperties of a shared buffer. The header of a RAW file is opened after a checking
// process has opened it; that verdict is kept with the buffer, so a LibRaw filter made of the
// same buffer afterwards opens without a second checking process. Throws as readImageProperties.
ImageProperties readSharedImageProperties(const SharedBytes& data, std::string_view extensionHint = {});

// LibRaw, one LibRaw object per filter. `maxThreads` caps the threads of each decode: the
// OpenMP team that runs LibRaw's processing and the conversion of its rows, so parallel
// decodes do not oversubscribe the machine. A decode keeps LibRaw's buffers only while it
// runs; its float picture comes from the image layer's buffer pool.
std::unique_ptr<RawDecoder> makeLibRawDecoder(int maxThreads = 2);

// The unpacked files that decodes asked to keep (the last two, each about two bytes a sensor
// pixel, never while the system's memory is short): releaseKeptRawData lets them go (cache
// purges, memory warnings); keptRawDataBytes is what they hold now.
void releaseKeptRawData();
std::size_t keptRawDataBytes();

// The decoder version a decode uses: the newest of `supported`; for a preview-sized decode
// of a file other than DNG whose newest version is "9", "8" when offered. Nothing when the
// list is empty.
std::optional<std::string> chooseDecoderVersion(const std::vector<std::string>& supported, bool previewSized, bool isDNG);

}  // namespace quorvel
