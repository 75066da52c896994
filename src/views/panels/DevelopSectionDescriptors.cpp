/*
 * Builds the slider rows, modified tests and resets for the curve, grade, effects and detail
 * tools. Small factories turn a pointer to a field into a slider whose get reads the resolved
 * adjustments and whose set changes the adjustments handed to it, leaving the caller to store
 * them. Modified tests are delegated to holdsEdit with the matching sync group. Halation and bloom
 * differ from the rest: they are optional overrides over an amount that comes from the film look.
 */
#include "views/panels/DevelopSectionDescriptors.hpp"

#include <cmath>
#include <optional>

#include "model/FilmTexture.hpp"
#include "model/LookAdjustments.hpp"
#include "model/PhotoLook.hpp"
#include "model/SyncGroup.hpp"

namespace quorvel {
namespace {

using Adjustment = double LookAdjustments::*;
using Grading = double ColorGrading::*;
using Override = std::optional<double> LookAdjustments::*;

// Below this a written value counts as the film's own amount.
constexpr double kFilmTolerance = 0.0001;

// Upper limit, format and reset value stay at the AdjustmentSlider defaults (100, number, 0), so
// only the lower end varies: -100 for a two-sided slider, 0 for a plain amount. The lambdas
// capture the field pointer by value and so outlive this call.
AdjustmentSlider plain(const char* title, Adjustment field, double lower) {
    AdjustmentSlider slider;
    slider.title = QString::fromUtf8(title);
    slider.get = [field](const LookRecipe& r) { return r.resolvedAdjustments().*field; };
    slider.set = [field](LookRecipe&, LookAdjustments& a, double v) { a.*field = v; };
    slider.lower = lower;
    return slider;
}

// Like plain, but the field sits inside the nested grading, and hues need their own range, format
// and reset value.
AdjustmentSlider grading(const char* title, Grading field, double lower, double upper, const char* format,
                         double reset) {
    AdjustmentSlider slider;
    slider.title = QString::fromUtf8(title);
    slider.get = [field](const LookRecipe& r) { return r.resolvedAdjustments().grading.*field; };
    slider.set = [field](LookRecipe&, LookAdjustments& a, double v) { a.grading.*field = v; };
    slider.lower = lower;
    slider.upper = upper;
    slider.format = QString::fromUtf8(format);
    slider.reset = reset;
    return slider;
}

// A film-relative slider: `film` gives the look's own amount of the effect.
AdjustmentSlider filmRelative(const char* title, Override field, double (*film)(const LookRecipe&)) {
    AdjustmentSlider slider;
    slider.title = QString::fromUtf8(title);
    // Without an override the slider shows the film's amount, so it moves when the look or
    // strength changes.
    slider.get = [field, film](const LookRecipe& r) { return (r.resolvedAdjustments().*field).value_or(film(r)); };
    slider.set = [field, film](LookRecipe& r, LookAdjustments& a, double v) {
        const double f = film(r);
        // With a film amount of 20, writing 20.00005 clears the override and writing 35 stores 35.
        // Writing 0 stores a real 0, which turns the effect off and is not the same as no
        // override.
        a.*field = std::abs(v - f) < kFilmTolerance ? std::nullopt : std::optional<double>(v);
    };
    slider.lower = 0;
    // The same function that get and set use, so writing exactly the reset value clears the
    // override.
    slider.resetIn = film;
    return slider;
}

// Equal channels give a neutral grey, from 0 for black to 1 for white.
QColor grey(double level) {
    const auto l = static_cast<float>(level);
    return QColor::fromRgbF(l, l, l);
}

// Has no slider rows, because the curves are read and written as one whole value.
const AdjustmentDescriptor kCurve{
    EditTool::curve,
    [](int) { return std::vector<AdjustmentSlider>{}; },
    [](const LookRecipe& r) { return holdsEdit(SyncGroup::curve, r); },
    // All four channels, not only the one on show.
    [](LookRecipe&, LookAdjustments& a) { a.curves = ToneCurves{}; },
};

// Each hue slider is paired with an amount slider. The reset replaces the whole grading, so hues
// and balance go back along with the amounts.
const AdjustmentDescriptor kGrade{
    EditTool::grade,
    [](int) {
        AdjustmentSlider shadowHue = grading("Shadow hue", &ColorGrading::shadowHue, 0, 360, "degrees", 210);
        shadowHue.track = hueSpectrum();
        AdjustmentSlider shadows = grading("Shadows", &ColorGrading::shadowAmount, 0, 100, "number", 0);
        // Computed from the recipe because the right end shows the chosen shadow hue; a fixed
        // track would keep the old colour after the hue slider moves.
        shadows.trackIn = [](const LookRecipe& r) {
            return std::vector<QColor>{grey(0.4), hueColor(r.resolvedAdjustments().grading.shadowHue, 0.8, 0.85)};
        };
        AdjustmentSlider lightHue = grading("Light hue", &ColorGrading::highlightHue, 0, 360, "degrees", 40);
        lightHue.track = hueSpectrum();
        AdjustmentSlider highlights = grading("Highlights", &ColorGrading::highlightAmount, 0, 100, "number", 0);
        // The same scheme as for the shadows, with a lighter grey and full brightness at the
        // coloured end.
        highlights.trackIn = [](const LookRecipe& r) {
            return std::vector<QColor>{grey(0.6), hueColor(r.resolvedAdjustments().grading.highlightHue, 0.7, 1.0)};
        };
        return std::vector<AdjustmentSlider>{shadowHue, shadows, lightHue, highlights,
                                             grading("Balance", &ColorGrading::balance, -100, 100, "number", 0)};
    },
    // The grade counts its two amounts only.
    [](const LookRecipe& r) { return holdsEdit(SyncGroup::grade, r); },
    [](LookRecipe&, LookAdjustments& a) { a.grading = ColorGrading{}; },
};

const AdjustmentDescriptor kEffects{
    EditTool::effects,
    [](int) {
        return std::vector<AdjustmentSlider>{plain("Clarity", &LookAdjustments::clarity, -100),
                                             plain("Vignette", &LookAdjustments::vignette, -100),
                                             plain("Grain", &LookAdjustments::grain, 0),
                                             filmRelative("Halation", &LookAdjustments::halation, &filmHalation),
                                             filmRelative("Bloom", &LookAdjustments::bloom, &filmBloom)};
    },
    [](const LookRecipe& r) { return holdsEdit(SyncGroup::effects, r); },
    [](LookRecipe&, LookAdjustments& a) {
        a.clarity = 0;
        a.vignette = 0;
        a.grain = 0;
        // Emptied rather than set to 0, since a stored 0 would suppress the film's own halation
        // and bloom.
        a.halation.reset();
        a.bloom.reset();
    },
};

// Whites and blacks belong to this section, so its reset clears them too.
const AdjustmentDescriptor kDetail{
    EditTool::detail,
    [](int) {
        AdjustmentSlider noise = plain("Noise", &LookAdjustments::noiseReduction, 0);
        // Denoise supersedes the manual amount, which is kept for when denoise is off again.
        noise.enabledIn = [](const LookRecipe& r) { return !r.resolvedAdjustments().denoise.has_value(); };
        return std::vector<AdjustmentSlider>{plain("Whites", &LookAdjustments::whites, -100),
                                             plain("Blacks", &LookAdjustments::blacks, -100),
                                             plain("Sharpening", &LookAdjustments::sharpening, 0), noise};
    },
    [](const LookRecipe& r) { return holdsEdit(SyncGroup::detail, r); },
    [](LookRecipe&, LookAdjustments& a) {
        a.whites = 0;
        a.blacks = 0;
        a.sharpening = 0;
        a.noiseReduction = 0;
        // Without this the Noise slider would stay disabled after a reset, as it takes input only
        // while denoise is empty.
        a.denoise.reset();
    },
};

}  // namespace

// These references last as long as the program. The descriptors are built during static
// initialisation, so another file's static initialiser must not rely on them being ready.
const AdjustmentDescriptor& curveDescriptor() { return kCurve; }
const AdjustmentDescriptor& gradeDescriptor() { return kGrade; }
const AdjustmentDescriptor& effectsDescriptor() { return kEffects; }
const AdjustmentDescriptor& detailDescriptor() { return kDetail; }

const std::vector<QColor>& hueSpectrum() {
    static const std::vector<QColor> spectrum = [] {
        std::vector<QColor> colors;
        // Seven stops at 0, 60 and so on up to 360 degrees. The last repeats the red of the first,
        // so the track closes the colour circle.
        for (int i = 0; i <= 6; ++i) colors.push_back(hueColor(i * 60.0, 0.75, 0.95));
        return colors;
    }();
    return spectrum;
}

// Depends on the look and its strength only, never on a stored override, which lets filmRelative
// compare a written value against it.
double filmHalation(const LookRecipe& recipe) { return filmTexture(recipe.look, recipe.strength).halation; }

double filmBloom(const LookRecipe& recipe) { return filmTexture(recipe.look, recipe.strength).bloom; }

}  // namespace quorvel
