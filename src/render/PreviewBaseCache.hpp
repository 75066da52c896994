#pragma once
// The front half of a preview (decode, flash merge, heal spots, geometry, scaling to the long
// edge) kept for the few most recent combinations of original, front-half settings and edge,
// so slider ticks and zoom steps of one photo start from a stored base instead of decoding.
#include "model/CaptureFormat.hpp"
#include "model/CapturedPhoto.hpp"
#include "model/CropBox.hpp"
#include "model/DenoiseSettings.hpp"
#include "model/FlashGel.hpp"
#include "model/FlashMode.hpp"
#include "model/FrameAspect.hpp"
#include "model/HealSpot.hpp"
#include "model/LookRecipe.hpp"
#include "platform/base/Uuid.hpp"
#include "platform/codecs/ImageProperties.hpp"
#include "platform/codecs/PixelLimits.hpp"
#include "platform/imaging/Image.hpp"
#include "render/LookLUT.hpp"

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorvel {

// The decoded, merged, healed, geometry-applied and downsampled working image with what the
// later stages need to know about how it was made.
struct PreviewBase {
    Image working;
    double lookExposure = 0;  // exposure the look-exposure stage must still apply
    LookInputSource source = LookInputSource::processed;
    std::optional<std::string> decoderVersion;
    PixelSize uprightSize;
    // The RAW filter's own reading of the file (ISO, exposure time), for the built-in
    // adjustments; none after a processed decode.
    std::shared_ptr<const ImageProperties> rawProperties;
    // Names this base's pixels: a base is numbered once when it is made (decoded, or reduced
    // from a larger one), and copies of it keep the number, so two bases with one number hold
    // the same pixels wherever they live. 0: not numbered.
    std::uint64_t generation = 0;
    static std::uint64_t nextGeneration();
};

// A cheap fingerprint: the length and copies of the first and last 32 bytes. Two buffers
// that agree there are treated as the same original.
struct DataTag {
    std::size_t count = 0;
    std::vector<std::uint8_t> head;
    std::vector<std::uint8_t> tail;  // empty for buffers of 32 bytes or fewer
    static DataTag of(std::span<const std::uint8_t> bytes);
    bool operator==(const DataTag&) const = default;
};

struct PreviewBaseKey {
    Uuid captureID;
    DataTag originalTag;
    std::optional<DataTag> ambientTag;
    std::optional<DataTag> processedTag;
    std::string originalExtension;  // unchanged, not lower-cased
    CaptureFormat format = CaptureFormat::processed;
    std::optional<double> decodeExposure;  // RAW captures only
    bool isNatural = false;
    double temperature = 0;
    double tint = 0;
    double noiseReduction = 0;
    FlashMode flash = FlashMode::off;
    FlashGel gel{};
    FrameAspect aspect{};
    double maximumEdge = 0;
    std::vector<HealSpot> healSpots;
    std::optional<DenoiseSettings> denoise;
    std::optional<CropBox> crop;  // clamped

    // From the photo, the decode recipe and the long edge.
    static PreviewBaseKey make(const CapturedPhoto& photo, const LookRecipe& decodeRecipe, double maximumEdge);
    // Doubles compare by value, so a key holding a NaN never matches.
    bool operator==(const PreviewBaseKey&) const = default;
    // Every field but the long edge.
    bool sameBase(const PreviewBaseKey& other) const;
};

// Most recently used first, `limit` entries at most. The class locks itself; a base handed
// out stays valid after its entry is evicted (images share their pixels).
class PreviewBaseCache {
public:
    explicit PreviewBaseCache(std::size_t limit = 3) : limit_(limit) {}
    // The exact entry, moved to the front.
    std::optional<PreviewBase> get(const PreviewBaseKey& key);
    // Among entries of the same base with a strictly larger edge, the one with the smallest
    // edge (the first in list order on ties). The order is unchanged.
    std::optional<PreviewBase> largerBase(const PreviewBaseKey& key) const;
    // Replaces any equal key, inserts at the front, evicts the last over the limit.
    void put(const PreviewBaseKey& key, const PreviewBase& base);
    void purge();
    std::size_t size() const;

private:
    struct Entry {
        PreviewBaseKey key;
        PreviewBase base;
    };
    mutable std::mutex mutex_;
    std::list<Entry> entries_;
    std::size_t limit_;
};

}  // namespace quorvel
