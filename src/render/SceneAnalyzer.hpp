#pragma once
// What the automatic film choice knows about a picture, and the fixed rules that turn it into
// a film look. `SceneAnalyzer` keeps no state: every operation is pure apart from the vision
// service it is handed, and runs on the caller's thread.
//
// The picture is taken as it is given: callers pass it upright, and no orientation is applied
// on the way to the face detector.
#include "model/PhotoLook.hpp"
#include "platform/imaging/Image.hpp"

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace quorvel {

class VisionService;

struct SceneSignals {
    double faceArea = 0;  // largest face's share of the picture (normalised width x height); 0 without faces
    int faceCount = 0;
    std::optional<double> ev;      // exposure value of the scene; absent counts as 10
    std::optional<double> kelvin;  // colour temperature of the light; absent means not known
    double saturation = 0;         // mean colourfulness, 0...1
    double contrast = 0;           // standard deviation of luminance, 0...0.5
    std::map<std::string, float> labels;  // lower-cased classification labels and their confidences

    bool operator==(const SceneSignals&) const = default;
};

namespace SceneAnalyzer {

// Keyword sets; a label belongs to a set when it contains one of the set's words.
enum class KeywordSet { food, beachAndSky, nature, architecture };
std::span<const std::string_view> keywords(KeywordSet set);

// One result of an image classifier.
struct Classification {
    std::string identifier;
    float confidence = 0;
};

// Faces from `vision` (none when it is null) on the upright picture (linear working space),
// colour statistics, and labels from `classifications` (this system has no image
// classifier, so callers pass none). `ev` and `kelvin` are left absent.
SceneSignals signals(const Image& picture, const VisionService* vision,
                     std::span<const Classification> classifications = {});

// The picture's sRGB-encoded values stretched to 32 x 32 and quantised to 8 bits, then
// (mean pixel saturation (max - min) / max, standard deviation of Rec. 709 luma). An empty
// picture gives (0.3, 0.2).
std::pair<double, double> colorStats(const Image& picture);

// Classifications above 0.1 confidence under their lower-cased identifiers; a later one
// with the same identifier replaces an earlier one.
std::map<std::string, float> keptLabels(std::span<const Classification> classifications);

// The highest confidence among the labels that belong to `set`; nothing when none does.
std::optional<float> bestLabelScore(const std::map<std::string, float>& labels, KeywordSet set);

// The 18 fixed rules, first match decides; see SceneAnalyzer.cpp for the table.
PhotoLook chooseLook(const SceneSignals& signals);

}  // namespace SceneAnalyzer

}  // namespace quorvel
