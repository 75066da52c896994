#pragma once
// The film looks' colour cubes: the colour science that grades one colour (pure functions of
// three channels encoded with the sRGB transfer curve, as the cubes see them), the per-look
// tables, and the process-wide caches of built cubes. Every function is safe on any thread.
//
// A cube has 33 points per axis (grid value i / 32), four floats per point (R, G, B, A = 1),
// red fastest, then green, then blue; it is indexed by Display P3 colours with the sRGB
// transfer curve (`imaging::colorCubeWithColorSpace`).
//
// Each look's cube at a strength is a blend of two end cubes built once per look and input
// source: the base end (no look; grey for a monochrome look with a channel mix) and the
// graded end (a cube file when one is found, else the look's parametric grade, else its
// parameter set). Caches: 24 blended cubes and 16 end pairs, least recently used first out;
// an end pair is built at most once at a time per key, later callers wait for that build.
#include "model/PhotoLook.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Image.hpp"

#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvel {

// Which decoder produced the working image; it selects the tone function's highlight shoulder.
enum class LookInputSource { rawDecode, processed };

namespace LookLUT {

using RGB = std::array<double, 3>;

inline constexpr int kCubeDimension = 33;
inline constexpr std::size_t kCubePoints = 35937;               // 33^3
inline constexpr std::size_t kCubeFloats = kCubePoints * 4;    // 143,748
inline constexpr std::size_t kCachedCubes = 24;
inline constexpr std::size_t kCachedEnds = 16;

// How strongly a colour reads as skin, 0...1. With V = max channel, C = V - min channel,
// S = C / V and the hue h in degrees in (-180, 180] (R wins ties for the largest channel,
// then G), the weight is the product of three windows, each a rising smoothstep times one
// minus a falling one: hue -12...2 and 38...52, saturation 0.1...0.22 and 0.6...0.8, value
// 0.18...0.35 and 0.97...1.01. Greys (C <= 1e-9), black and NaN give 0. Also used by the
// adjustment cube to spare skin from positive vibrance.
double skinWeight(double r, double g, double b);

// One look's parameter set. Luma below is 0.229 R + 0.6917 G + 0.0793 B throughout.
struct Params {
    // A hue band: colours near `hue` (degrees; reach `width` degrees either side, smoothstep
    // fall-off) get `shift` degrees of hue, and their saturation and HSV value multiplied by
    // `saturation` and `value`, in proportion to their weight.
    struct Band {
        double hue = 0;
        double width = 0;
        double shift = 0;
        double saturation = 1;
        double value = 1;
    };

    double gamma = 1;             // power before the contrast curve (skipped when exactly 1)
    double contrast = 0;          // mix towards the smoothstep S-curve; negative flattens
    double black = 0;             // output level of input 0
    double saturation = 1;        // multiplier around luma
    RGB shadow{0, 0, 0};          // offsets added in the shadows, mid-tones, highlights
    RGB mid{0, 0, 0};
    RGB highlight{0, 0, 0};
    RGB channelGamma{1, 1, 1};    // per-channel power before the tone function
    bool mono = false;
    RGB monoTint{0, 0, 0};        // added to a monochrome look, strongest in the mid-tones
    double white = 1;             // output level of input 1
    std::optional<RGB> monoMix;   // monochrome channel weights (absent: luma)
    std::vector<Band> bands;      // applied in order
    bool cleanBlack = false;      // keeps the shadow offset out of near-black tones

    // Tone of one channel: clamp to 0...1 (NaN 0); x^gamma; mix towards x^2 (3 - 2x) by
    // `contrast`; above the knee (0.84 processed, 0.76 RAW) a cubic Hermite segment from
    // (k, k) with slope 1 to (1, 1) with end slope 0.5 (processed) or 0.2 (RAW); then
    // black + (white - black) x.
    double tone(double x, LookInputSource source) const;
    // The graded colour of an input colour: the monochrome conversion with its tint, or for
    // colour looks channel gammas, tone, saturation, bands, shadow/mid/highlight offsets,
    // clamp, and skin protection (skin pulled back by 0.75 x skinWeight towards the
    // tone-mapped colour).
    RGB grade(const RGB& colour, LookInputSource source) const;
    // The hue bands in HSV, gated off for nearly grey colours (saturation under about 0.08).
    RGB applyBands(const RGB& colour) const;
};

// The parameter set of a look: the table of 50 looks, the neutral set for every other one.
const Params& params(PhotoLook look);

}  // namespace LookLUT

// A parametric colour grade in linear light: exposure with a highlight roll-off, white
// balance, a colour matrix, saturation, skin-aware vibrance, luminance-keeping split toning
// and a tone curve on encoded values. Four looks have one.
struct GeminiGrade {
    struct Point {
        double x;
        double y;
    };
    double exposureEV = 0;
    double temperatureK = 0;   // positive is warmer
    double tint = 0;           // positive lowers green
    std::vector<Point> curve;  // at least two points, x ascending
    double saturation = 1;
    double vibrance = 0;
    std::array<LookLUT::RGB, 3> matrix{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};  // rows: output R, G, B
    LookLUT::RGB shadowTint{0.5, 0.5, 0.5};
    LookLUT::RGB highlightTint{0.5, 0.5, 0.5};
    double balance = 0.5;      // 0.1...0.9: where shadows turn into highlights

    static const GeminiGrade* grade(PhotoLook look);
    // The graded colour of a grid colour that has been through the highlight shoulder.
    LookLUT::RGB apply(const LookLUT::RGB& colour) const;
    // Cubic Hermite through the curve points (secant-mean inner tangents, 0 at a change of
    // direction), x clamped to 0...1.
    double curveValue(double x) const;
};

namespace LookLUT {

struct Ends {
    std::vector<float> base;    // kCubeFloats each
    std::vector<float> graded;
};

// Strength to cube percent: nearest integer of min(strength, 1) x 100, halves away from
// zero; negative and NaN give 0.
int percent(double strength);

// The look's cube at a strength (574,992 bytes of data), from the cache or blended from the
// look's ends. Never fails.
std::shared_ptr<const imaging::ColorCube> cube(PhotoLook look, LookInputSource source, double strength);
// Both end cubes, cached; built at most once at a time per (look, source).
std::shared_ptr<const Ends> ends(PhotoLook look, LookInputSource source);
// Computes both ends without caching.
Ends buildEnds(PhotoLook look, LookInputSource source);

// The narrow text cube format: lines split at any newline, pieces at single spaces only (a
// tab is no separator); "#" comments skipped; "LUT_3D_SIZE n" sets the size (a later line
// wins, an unparsable size is 0); a line of exactly three decimal numbers is a data row; all
// else is ignored. The rows only when the size is 33 and there are exactly 35,937 of them.
std::optional<std::vector<RGB>> parseCubeFile(std::string_view text);
// The look's cube file ("<raw value>.cube") in the folder of look cubes, or nothing (no
// folder, no file, not UTF-8, malformed). No cube files ship with the application: the
// folder is unset unless `setCubeFileFolder` is called before the first cube is built.
std::optional<std::vector<RGB>> loadCubeFile(PhotoLook look);
void setCubeFileFolder(std::optional<std::filesystem::path> folder);

// The skin cube: at each grid colour (1 - w, 1 - w, 1 - w, 1), w its skin weight. Built once.
std::shared_ptr<const imaging::ColorCube> skinCube();
// The skin mask of an image: one channel, 1 away from skin tones, falling towards 0 on them.
Image colorCubeFilter(const Image& image);

// Cache counts, for tests and diagnostics.
std::size_t cachedCubeCount();
bool isCubeCached(PhotoLook look, int percent, LookInputSource source);
std::size_t cachedEndsCount();
bool areEndsCached(PhotoLook look, LookInputSource source);
// End pairs built by `ends` since the process started.
std::size_t endsBuilt();

}  // namespace LookLUT
}  // namespace quorvel
