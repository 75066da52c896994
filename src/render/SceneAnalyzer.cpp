/*
 * Reduces a picture to a few measurements, then walks a fixed ladder of conditions over them to
 * pick one film look. `signals` gathers the measurements: face sizes from the vision service,
 * labels filtered by `keptLabels`, and the two colour figures of `colorStats`. `chooseLook` reads
 * nothing but the resulting struct and asks `bestLabelScore` how strongly the labels match a
 * keyword list. No state is shared between calls; a caller that knows the exposure or colour
 * temperature has to fill it in between the two steps.
 */
#include "render/SceneAnalyzer.hpp"

#include "platform/base/AsciiText.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Geometry.hpp"
#include "platform/vision/VisionService.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace quorvel::SceneAnalyzer {

namespace {

// Words are searched for inside lower-cased labels, so they must be lower case themselves, and one
// label can belong to several sets: "seafood" matches here through "food" and in the next list
// through "sea".
constexpr std::string_view kFood[] = {"food", "dessert", "drink", "fruit", "baked", "meal"};
constexpr std::string_view kBeachAndSky[] = {"beach", "ocean", "sea",   "pool", "sand",
                                             "shore", "coast", "sky",   "lake"};
constexpr std::string_view kNature[] = {"foliage", "forest", "mountain", "tree",      "grass",
                                        "plant",   "field",  "garden",   "landscape", "flower"};
constexpr std::string_view kArchitecture[] = {"structure", "building", "architecture", "interior", "room"};

constexpr int kStatsSide = 32;

}  // namespace

std::span<const std::string_view> keywords(KeywordSet set) {
    switch (set) {
        case KeywordSet::food: return kFood;
        case KeywordSet::beachAndSky: return kBeachAndSky;
        case KeywordSet::nature: return kNature;
        case KeywordSet::architecture: return kArchitecture;
    }
    return {};
}

std::pair<double, double> colorStats(const Image& picture) {
    if (picture.isEmpty()) return {0.3, 0.2};
    // The picture's own values as an 8-bit sRGB bitmap would hold them, stretched to 32 x 32.
    const Image encoded = imaging::srgbEncoded(picture);
    // Averaging areas suits a reduction on both axes; a 100 x 20 picture has to grow in height, so
    // it is interpolated instead.
    const bool shrinks = picture.width() >= kStatsSide && picture.height() >= kStatsSide;
    const Image small = imaging::resize(encoded, kStatsSide, kStatsSide,
                                        shrinks ? imaging::ScaleQuality::area : imaging::ScaleQuality::linear);
    // The array below holds exactly 32 x 32 pixels of 4 bytes, so a result of any other size must
    // not reach the copy.
    if (small.width() != kStatsSide || small.height() != kStatsSide) return {0.3, 0.2};
    std::array<std::uint8_t, kStatsSide * kStatsSide * 4> bitmap{};
    small.toInterleaved8(bitmap.data(), kStatsSide * 4, 4);

    constexpr int kPixels = kStatsSide * kStatsSide;
    double saturationSum = 0, lumaSum = 0, lumaSquaredSum = 0;
    for (int i = 0; i < kPixels; ++i) {
        const double r = bitmap[std::size_t(i) * 4] / 255.0;
        const double g = bitmap[std::size_t(i) * 4 + 1] / 255.0;
        const double b = bitmap[std::size_t(i) * 4 + 2] / 255.0;
        const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
        // A black pixel counts as colourless, which also avoids dividing by zero. A pixel of 200,
        // 100, 50 gives (200 - 50) / 200 = 0.75.
        saturationSum += hi > 0 ? (hi - lo) / hi : 0;
        lumaSum += luma;
        lumaSquaredSum += luma * luma;
    }
    const double meanLuma = lumaSum / kPixels;
    // Variance is the mean of the squares less the square of the mean. On a flat picture rounding
    // can push it just below zero, and the clamp keeps the root from becoming NaN. Half black and
    // half white gives 0.5 - 0.25 = 0.25, a deviation of 0.5.
    return {saturationSum / kPixels, std::sqrt(std::max(lumaSquaredSum / kPixels - meanLuma * meanLuma, 0.0))};
}

std::map<std::string, float> keptLabels(std::span<const Classification> classifications) {
    std::map<std::string, float> labels;
    for (const Classification& c : classifications)
        if (c.confidence > 0.1f) labels[asciiLowercased(c.identifier)] = c.confidence;
    return labels;
}

std::optional<float> bestLabelScore(const std::map<std::string, float>& labels, KeywordSet set) {
    std::optional<float> best;
    for (const auto& [label, confidence] : labels) {
        const auto words = keywords(set);
        const bool belongs = std::any_of(words.begin(), words.end(),
                                         [&](std::string_view w) { return label.find(w) != std::string::npos; });
        // The optional keeps "no label belongs" apart from a low score.
        if (belongs && (!best || confidence > *best)) best = confidence;
    }
    return best;
}

SceneSignals signals(const Image& picture, const VisionService* vision,
                     std::span<const Classification> classifications) {
    SceneSignals s;
    // The emptiness test also keeps the divisions by width and height below from dividing by zero.
    if (vision && !picture.isEmpty()) {
        const std::vector<VisionFace> faces = vision->faces(picture);
        const double w = picture.width(), h = picture.height();
        // Only the largest face sets the area: 200 x 300 in a 1000 x 1000 picture gives 0.2 x 0.3
        // = 0.06. The count below includes even tiny faces, which rule 17 relies on.
        for (const VisionFace& face : faces)
            s.faceArea = std::max(s.faceArea, (face.bounds.width / w) * (face.bounds.height / h));
        s.faceCount = int(faces.size());
    }
    s.labels = keptLabels(classifications);
    std::tie(s.saturation, s.contrast) = colorStats(picture);
    return s;
}

PhotoLook chooseLook(const SceneSignals& s) {
    // The default of 10 is bright enough for the 7.5 tests but not for the 11 tests, so postcard
    // needs a known exposure.
    const double e = s.ev.value_or(10.0);
    // NaN compares false, so a kelvin that is not a number is not warm.
    const bool warm = s.kelvin && *s.kelvin < 4300;
    const bool face = s.faceArea >= 0.035;
    // Scores are single-precision confidences and meet single-precision thresholds.
    auto above = [&](KeywordSet set, float threshold) {
        const std::optional<float> score = bestLabelScore(s.labels, set);
        return score && *score > threshold;
    };
    // The order carries meaning: each rule may assume that those above it failed. With a face of
    // 0.06 at exposure 10, warm light gives riviera and other light gives cover.
    if (face && e < 4.5) return PhotoLook::blockbuster;                        // 1
    if (face && warm && e >= 7.5) return PhotoLook::riviera;                   // 2
    if (face && s.faceArea >= 0.12) return PhotoLook::portrait;                // 3
    if (face) return PhotoLook::cover;                                         // 4
    if (e < 4.5 && s.saturation > 0.32) return PhotoLook::neon;                // 5
    if (e < 4.5) return PhotoLook::monograph;                                  // 6
    // Subject comes before light here, so a meal in warm light gets this look and not riviera.
    if (above(KeywordSet::food, 0.3f)) return PhotoLook::billboard;            // 7
    if (e >= 11 && above(KeywordSet::beachAndSky, 0.25f)) return PhotoLook::postcard;  // 8
    if (warm && e >= 7.5) return PhotoLook::riviera;                           // 9
    if (above(KeywordSet::nature, 0.3f) && e >= 11) return PhotoLook::postcard;  // 10
    // Rule 10 has already taken nature scenes at 11 or more, so this one catches the dimmer ones.
    if (above(KeywordSet::nature, 0.3f)) return PhotoLook::atlas;              // 11
    // Must stay ahead of rule 13, whose condition covers this one.
    if (s.contrast > 0.27 && s.saturation < 0.14) return PhotoLook::monograph;  // 12
    if (s.contrast > 0.27) return PhotoLook::hdr;                              // 13
    if (above(KeywordSet::architecture, 0.3f)) return PhotoLook::hdr;          // 14
    if (e < 7.5) return PhotoLook::prestige;                                   // 15
    if (s.saturation > 0.45) return PhotoLook::billboard;                      // 16
    if (s.faceCount > 0) return PhotoLook::atlas;                              // 17
    return PhotoLook::instant;                                                 // 18
}

}  // namespace quorvel::SceneAnalyzer
