// LookLUT: the end cubes, the blended cubes, their caches and the skin cube.
#include "render/LookLUT.hpp"

#include "platform/concurrency/InFlightBuilds.hpp"
#include "platform/concurrency/LruCache.hpp"

#include <atomic>
#include <cmath>
#include <mutex>

namespace quorvel::LookLUT {
namespace {

// Holds the rounded percent instead of the strength, so strengths that round alike share one cube.
struct Key {
    PhotoLook look;
    int percent;
    LookInputSource source;
    bool operator==(const Key&) const = default;
};
struct KeyHash {
    std::size_t operator()(const Key& k) const {
        // Percent stays below 131 and source takes the lowest bit, so look 2, percent 50, source 1
        // gives (262 + 50) * 2 + 1 = 625. A collision would only cost time, since operator==
        // decides.
        return (std::size_t(k.look) * 131 + std::size_t(k.percent)) * 2 + std::size_t(k.source);
    }
};
struct EndsKey {
    PhotoLook look;
    LookInputSource source;
    bool operator==(const EndsKey&) const = default;
};
struct EndsKeyHash {
    std::size_t operator()(const EndsKey& k) const { return std::size_t(k.look) * 2 + std::size_t(k.source); }
};

using CubePtr = std::shared_ptr<const imaging::ColorCube>;
using EndsPtr = std::shared_ptr<const Ends>;

// Never destroyed: the shared task pool is made before them and so outlives them at exit,
// and a build still running on one of its workers then must not meet a destroyed cache.
LruCache<Key, CubePtr, KeyHash>& cubes() {
    static auto* shared = new LruCache<Key, CubePtr, KeyHash>(kCachedCubes);
    return *shared;
}
LruCache<EndsKey, EndsPtr, EndsKeyHash>& endsCache() {
    static auto* shared = new LruCache<EndsKey, EndsPtr, EndsKeyHash>(kCachedEnds);
    return *shared;
}
InFlightBuilds<EndsKey, EndsPtr, EndsKeyHash>& inFlight() {
    static auto* shared = new InFlightBuilds<EndsKey, EndsPtr, EndsKeyHash>();
    return *shared;
}

// Counts builds begun since the start, not entries held. Relaxed order is enough because no other
// data is published through it.
std::atomic<std::size_t> builtEnds{0};

// Writes four floats, colour then an opaque alpha, so entry needs room for all four.
void put(float* entry, const RGB& c) {
    entry[0] = float(c[0]);
    entry[1] = float(c[1]);
    entry[2] = float(c[2]);
    entry[3] = 1.0f;
}

}  // namespace

int percent(double strength) {
    // Written as a negated test so that NaN gives 0 along with negative strengths. Otherwise 0.456
    // gives 46 and anything above 1 gives 100.
    if (!(strength >= 0)) return 0;
    return int(std::lround(std::min(strength, 1.0) * 100));
}

// Builds the two ends that cube() blends between. The graded end comes from the look's cube file
// if one loads, else from its GeminiGrade, else from its Params. With a file the source makes no
// difference to the result.
Ends buildEnds(PhotoLook look, LookInputSource source) {
    const std::optional<std::vector<RGB>> file = loadCubeFile(look);
    const Params& p = params(look);
    const GeminiGrade* gemini = GeminiGrade::grade(look);
    Params neutral;
    Ends ends{std::vector<float>(kCubeFloats), std::vector<float>(kCubeFloats)};
    // A mono look with its own mix starts from grey, so a low strength does not bring colour back.
    // Other looks, mono ones without a mix included, start from the unchanged colour.
    const bool greyBase = p.mono && p.monoMix.has_value();
    std::size_t i = 0;
    // Red runs fastest and blue slowest, so i also matches the row order of the cube file.
    // Reordering the loops would swap the channels of a loaded look.
    for (int b = 0; b < kCubeDimension; ++b)
        for (int g = 0; g < kCubeDimension; ++g)
            for (int r = 0; r < kCubeDimension; ++r, ++i) {
                // The divisor must stay one less than kCubeDimension for the last grid step to
                // land on exactly 1.
                const RGB c{r / 32.0, g / 32.0, b / 32.0};
                RGB graded;
                if (file) graded = (*file)[i];
                else if (gemini) graded = gemini->apply({neutral.tone(c[0], source), neutral.tone(c[1], source), neutral.tone(c[2], source)});
                else graded = p.grade(c, source);
                RGB base = c;
                if (greyBase) {
                    const RGB& w = *p.monoMix;
                    const double m = std::clamp(w[0] * c[0] + w[1] * c[1] + w[2] * c[2], 0.0, 1.0);
                    base = {m, m, m};
                }
                put(&ends.graded[i * 4], graded);
                put(&ends.base[i * 4], base);
            }
    return ends;
}

// The cache lookup is handed to run() along with the build, so ends that are already stored are
// returned without building them again.
std::shared_ptr<const Ends> ends(PhotoLook look, LookInputSource source) {
    const EndsKey key{look, source};
    EndsPtr result = inFlight().run(
        key, std::stop_token(), [&] { return endsCache().find(key); },
        [&] {
            builtEnds.fetch_add(1, std::memory_order_relaxed);
            EndsPtr built = std::make_shared<const Ends>(buildEnds(look, source));
            // Stored before the build is unregistered, so a newcomer finds one or the other.
            return endsCache().insertIfAbsent(key, std::move(built));
        });
    // A waiter's key becomes the most recent too.
    endsCache().find(key);
    return result;
}

std::shared_ptr<const imaging::ColorCube> cube(PhotoLook look, LookInputSource source, double strength) {
    const Key key{look, percent(strength), source};
    if (std::optional<CubePtr> hit = cubes().find(key)) return *hit;
    const EndsPtr e = ends(look, source);
    // Blending is cheap, so two callers missing one key may both blend; the first stored wins.
    auto out = std::make_shared<imaging::ColorCube>();
    out->dimension = kCubeDimension;
    out->data.resize(kCubeFloats);
    // Taken from the key and not from strength, so the stored cube does not depend on which caller
    // came first. At 25 percent a base of 0.2 and a graded value of 0.6 give 0.2 + 0.25 * 0.4 =
    // 0.3.
    const float w = float(key.percent) / 100.0f;
    for (std::size_t i = 0; i < kCubeFloats; ++i) out->data[i] = e->base[i] + w * (e->graded[i] - e->base[i]);
    return cubes().insertIfAbsent(key, std::move(out));
}

// Built on first use and then shared. The lock is released while building, so two early callers
// may both build; the first stored cube wins and both return it.
std::shared_ptr<const imaging::ColorCube> skinCube() {
    static std::mutex lock;
    static CubePtr stored;
    {
        std::lock_guard guard(lock);
        if (stored) return stored;
    }
    auto built = std::make_shared<imaging::ColorCube>();
    built->dimension = kCubeDimension;
    built->data.resize(kCubeFloats);
    std::size_t i = 0;
    for (int b = 0; b < kCubeDimension; ++b)
        for (int g = 0; g < kCubeDimension; ++g)
            for (int r = 0; r < kCubeDimension; ++r, ++i) {
                // Inverted: full skin gives 0 and colours outside the skin range give 1.
                const double w = 1 - skinWeight(r / 32.0, g / 32.0, b / 32.0);
                put(&built->data[i * 4], {w, w, w});
            }
    std::lock_guard guard(lock);
    if (!stored) stored = std::move(built);
    return stored;
}

// Turns the image into a one-channel mask that is low on skin. The cube stores the same value in
// red, green and blue, so channel 0 is enough. The fallback is a mask of ones, which marks nothing
// as skin.
Image colorCubeFilter(const Image& image) {
    // The cube always matches its dimension, so the lookup always yields an image.
    const std::optional<Image> masked = imaging::colorCubeWithColorSpace(image, *skinCube());
    return imaging::extractChannel(masked.value_or(Image::filled(image.extent(), 1, {1, 1, 1, 1})), 0);
}

std::size_t cachedCubeCount() { return cubes().count(); }
// Takes the whole percent used in the key, not a strength; the parameter hides the function
// percent() here.
bool isCubeCached(PhotoLook look, int percent, LookInputSource source) {
    return cubes().contains(Key{look, percent, source});
}
std::size_t cachedEndsCount() { return endsCache().count(); }
bool areEndsCached(PhotoLook look, LookInputSource source) { return endsCache().contains(EndsKey{look, source}); }
// Keeps growing when evicted ends are built again, unlike cachedEndsCount().
std::size_t endsBuilt() { return builtEnds.load(); }

}  // namespace quorvel::LookLUT
