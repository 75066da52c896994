#pragma once
// The slider stack of one photo's edit. Neutral adjustments are stored as absent in a
// recipe; readers go through `LookRecipe::resolvedAdjustments()`. The fields are listed
// once, with their keys, ranges and groups, in model/LookAdjustmentsFields.hpp.
#include <cstddef>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "model/ColorGrading.hpp"
#include "model/DenoiseSettings.hpp"
#include "model/HSLAdjustments.hpp"
#include "model/HashCombine.hpp"
#include "model/ToneCurves.hpp"
#include "model/UserMask.hpp"

namespace quorvel {

struct LookAdjustments {
    // Signed sliders, -100...100.
    double contrast = 0;
    double highlights = 0;
    double shadows = 0;
    double whites = 0;
    double blacks = 0;
    double temperature = 0;  // -100 cooler ... 100 warmer
    double tint = 0;         // -100 green ... 100 magenta
    double vibrance = 0;
    double saturation = 0;
    double clarity = 0;
    double vignette = 0;
    // 0...100.
    double grain = 0;  // added to the film look's own grain
    double sharpening = 0;
    double noiseReduction = 0;

    ToneCurves curves{};
    HSLAdjustments hsl{};
    ColorGrading grading{};
    std::optional<DenoiseSettings> denoise;
    // When present they replace the film look's own value; absent is not the same as 0.
    std::optional<double> halation;
    std::optional<double> bloom;
    std::optional<std::vector<UserMask>> masks;  // applied in list order

    // The part of the adjustments the adjustment colour cube bakes in; its cache key.
    struct CubeKey {
        double contrast = 0;
        double highlights = 0;
        double shadows = 0;
        double whites = 0;
        double blacks = 0;
        double vibrance = 0;
        double saturation = 0;
        ToneCurves curves{};
        HSLAdjustments hsl{};
        ColorGrading grading{};

        // True when the cube would change nothing (grading hues and balance are not looked at).
        bool isIdentity() const;

        bool operator==(const CubeKey&) const = default;
    };

    // The neutral value (`default` in the other tools' vocabulary), built once.
    static const LookAdjustments& defaultValue();
    bool isDefault() const { return *this == defaultValue(); }

    // The cube key as the adjustment stage fills it: only the brightening half of
    // `highlights` and the darkening half of `shadows`; other filters do the other halves.
    CubeKey cubeKey() const;

    bool operator==(const LookAdjustments&) const = default;

    // Sliders, curves, hsl, grading always; denoise, halation, bloom, masks when present.
    // Throws JsonEncodingError for a non-finite number anywhere inside.
    void writeJson(nlohmann::ordered_json& out) const;
    // The same as a whole document (where the JSON library's full header is included).
    template <class J = nlohmann::ordered_json>
    J toJson() const {
        J j;
        writeJson(j);
        return j;
    }
    // Tolerant: every damaged field takes its neutral value and numbers clamp to their
    // ranges; an empty or damaged mask list becomes absent. Throws JsonDecodingError only
    // when the value is not an object.
    static LookAdjustments fromJson(const nlohmann::json& j);
};

}  // namespace quorvel

// Both combine every field in declaration order (optional fields as a presence flag and the
// value), consistent with ==.
template <>
struct std::hash<quorvel::LookAdjustments> {
    std::size_t operator()(const quorvel::LookAdjustments& a) const noexcept;
};

template <>
struct std::hash<quorvel::LookAdjustments::CubeKey> {
    std::size_t operator()(const quorvel::LookAdjustments::CubeKey& k) const noexcept;
};
