/*
 * Turns constant tables into ready-made recipes and lays them over a user's recipe. The tables are
 * joined by id text alone: build() takes one row of kRows and adds the curve and colour rows that
 * carry the same id, so a misspelt id there is silently ignored. all() does this once, on first
 * use, and preset() searches that finished list. apply() then combines a preset with the target
 * recipe, replacing the look and its settings but keeping the target's framing, flash and masks.
 */
#include "model/ProfessionalPreset.hpp"

#include <array>
#include <optional>
#include <vector>

namespace quorvel {
namespace {

// The tables fill this by position and every field is a double, so reordering fields compiles but
// shifts the values. In "cinema", {8, -24, 12, 0, -3, 4, ...} reads as contrast 8, highlights -24,
// shadows 12, whites 0, blacks -3 and temperature 4.
struct Scalars {
    double contrast, highlights, shadows, whites, blacks, temperature, tint, vibrance, saturation, clarity, vignette,
        grain;
};

// Also filled by position: {205, 9, 38, 9, 0} is shadow hue 205 at amount 9, highlight hue 38 at
// amount 9, and balance 0.
struct Grading {
    double shadowHue, shadowAmount, highlightHue, highlightAmount, balance;
};

// Halation and bloom stand apart from the scalars because they can be absent, which is kept
// distinct from 0. The views point at string literals, which live as long as the program.
struct Row {
    std::string_view id, name, subtitle;
    PhotoLook look;
    double strength;
    Scalars scalars;
    Grading grading;
    std::optional<double> halation, bloom;
};

constexpr std::optional<double> kAbsent = std::nullopt;

// Row order is the order all() returns. Ids must be unique, since a lookup stops at the first
// match; looks need not be, as "desert" and "amalfi" both use `postcard`. "documentary" has the
// `natural` look at strength 0, so its character comes from the adjustments alone.
const Row kRows[] = {
    {"cinema", "Cinema", "Soft contrast, amber light", PhotoLook::blockbuster, 0.42,
     {8, -24, 12, 0, -3, 4, 0, 4, 0, 0, 0, 0}, {205, 9, 38, 9, 0}, kAbsent, kAbsent},
    {"editorial", "Editorial", "Clean colour and gentle depth", PhotoLook::cover, 0.38,
     {8, -20, 8, 0, -4, 0, 0, 3, 0, 0, 0, 0}, {220, 4, 45, 4, 0}, kAbsent, kAbsent},
    {"coastal", "Coastal", "Airy blues and protected whites", PhotoLook::riviera, 0.4,
     {4, -28, 12, 0, 0, -3, 0, 7, 0, 0, 0, 0}, {205, 8, 48, 5, 0}, kAbsent, kAbsent},
    {"alpine", "Alpine", "Cool air and crisp detail", PhotoLook::atlas, 0.36,
     {10, -30, 10, 0, -4, -5, 0, 3, 0, 0, 0, 0}, {215, 8, 45, 3, 0}, kAbsent, kAbsent},
    {"desert", "Desert", "Warm earth and open shadows", PhotoLook::postcard, 0.36,
     {5, -26, 14, 0, -3, 9, 0, 3, 0, 0, 0, 0}, {220, 4, 35, 10, 0}, kAbsent, kAbsent},
    {"night", "Urban Night", "Cool shadows and restrained neon", PhotoLook::neon, 0.3,
     {7, -30, 14, 0, -5, -4, 0, -3, 0, 0, 0, 0}, {225, 10, 35, 4, 0}, kAbsent, kAbsent},
    {"portrait", "Portrait", "Soft skin and luminous tones", PhotoLook::portrait, 0.35,
     {-2, -24, 13, 0, 1, 3, 0, -2, 0, 0, 0, 0}, {215, 3, 35, 6, 0}, kAbsent, kAbsent},
    {"mono", "Press Mono", "Classic monochrome with soft highlights", PhotoLook::monograph, 0.55,
     {8, -28, 10, 0, -5, 0, 0, 0, -100, 0, 0, 0}, {210, 0, 40, 0, 0}, kAbsent, kAbsent},
    {"documentary", "Documentary", "Natural colour and subtle texture", PhotoLook::natural, 0,
     {6, -18, 8, 0, -4, 1, 0, -4, 0, 0, 0, 0}, {205, 3, 42, 3, 0}, kAbsent, kAbsent},
    {"goldenHour", "Golden Hour", "Luminous amber glow, velvety skin", PhotoLook::honey, 0.52,
     {0, -32, 16, 0, -6, 12, 4, 0, 0, -10, 0, 0}, {28, 6, 42, 14, 20}, 14.0, 24.0},
    {"tokyoRain", "Tokyo Rain", "Wet asphalt, cyan shadows, neon halation", PhotoLook::afterhours, 0.68,
     {12, -40, 14, 0, -8, -10, 6, 0, 0, 10, 18, 0}, {195, 16, 36, 10, 0}, 52.0, 34.0},
    {"atelier", "Atelier", "Soft editorial linen, porcelain highlights", PhotoLook::linen, 0.65,
     {-6, -26, 18, 6, 8, 4, 3, 0, 0, -12, 0, 6}, {35, 5, 45, 8, 0}, kAbsent, 22.0},
    {"heritage", "Heritage 64", "Kodachrome density, crimson reds, olive greens", PhotoLook::streetChrome, 0.62,
     {14, -28, 6, 6, -10, 6, 0, 10, 0, 12, 14, 10}, {210, 6, 40, 10, 0}, 8.0, kAbsent},
    {"nordic", "Nordic Pine", "Misty slate blues, deep emerald forests", PhotoLook::kiosk, 0.48,
     {6, -30, 12, 0, 6, -8, -2, -6, 0, 8, 16, 12}, {200, 14, 48, 6, 0}, kAbsent, 10.0},
    {"amalfi", "Amalfi", "Sun-drenched cobalt sea, warm terracotta", PhotoLook::postcard, 0.5,
     {8, -34, 16, 8, 0, 8, 0, 8, 0, 0, 0, 0}, {195, 8, 42, 12, 0}, 10.0, 18.0},
    {"terracotta", "Terracotta", "Burnt ochre, warm clay, quiet greens", PhotoLook::honey, 0.58,
     {10, -28, 10, 0, 5, 14, 5, 12, -8, 0, 14, 10}, {26, 10, 38, 12, 0}, 10.0, kAbsent},
    {"overcast", "Overcast", "Minimalist matte slate, crisp whites", PhotoLook::mint, 0.55,
     {8, -22, 14, 0, 12, -6, 0, 0, -12, 6, 0, 8}, {215, 10, 210, 3, 0}, kAbsent, 14.0},
    {"selenium", "Selenium Print", "Warm fine-art monochrome, luminous skin", PhotoLook::silverMono, 0.85,
     {16, -32, 10, 10, -8, 0, 0, 0, 0, 12, 22, 10}, {230, 6, 38, 12, 10}, kAbsent, 18.0},
};

// One row sets one channel of one preset, so a preset with several shaped channels needs several
// rows.
struct CurveRow {
    std::string_view id;
    ToneCurves::Channel channel;
    std::array<double, 5> heights;
};

// Channels without a row keep the default of LookAdjustments: "tokyoRain" sets master and blue and
// leaves red and green alone. The first nine presets have no row here at all. A second row for the
// same id and channel would replace the first.
const CurveRow kCurves[] = {
    {"goldenHour", ToneCurves::Channel::master, {0, 0.27, 0.52, 0.76, 0.98}},
    {"tokyoRain", ToneCurves::Channel::master, {0.02, 0.21, 0.49, 0.76, 0.97}},
    {"tokyoRain", ToneCurves::Channel::blue, {0.04, 0.27, 0.5, 0.74, 0.98}},
    {"atelier", ToneCurves::Channel::master, {0.04, 0.27, 0.53, 0.77, 0.97}},
    {"heritage", ToneCurves::Channel::master, {0, 0.21, 0.5, 0.79, 0.99}},
    {"heritage", ToneCurves::Channel::red, {0, 0.25, 0.52, 0.77, 1}},
    {"nordic", ToneCurves::Channel::master, {0.04, 0.23, 0.49, 0.75, 0.96}},
    {"amalfi", ToneCurves::Channel::master, {0.01, 0.24, 0.52, 0.78, 0.99}},
    {"terracotta", ToneCurves::Channel::master, {0.03, 0.23, 0.5, 0.76, 0.96}},
    {"overcast", ToneCurves::Channel::master, {0.05, 0.25, 0.51, 0.77, 0.98}},
    {"selenium", ToneCurves::Channel::master, {0.02, 0.2, 0.5, 0.8, 0.98}},
    {"selenium", ToneCurves::Channel::red, {0.02, 0.21, 0.51, 0.81, 0.99}},
    {"selenium", ToneCurves::Channel::blue, {0.01, 0.19, 0.48, 0.78, 0.96}},
};

using Bands = std::array<double, 8>;

// The three arrays share their index, so one position describes one band. For "heritage", index 3
// has hue -22, saturation -26 and luminance -14.
struct HslRow {
    std::string_view id;
    Bands hue, saturation, luminance;
};

// At most one row per preset, because a later match would overwrite all three lists. "selenium"
// has curves but no row here, so its colour bands keep their defaults.
const HslRow kHsl[] = {
    {"goldenHour", {0, 0, -10, -18, 0, 0, 0, 0}, {0, 0, 12, -28, 0, -18, 0, 0}, {0, 10, 0, -8, 0, 0, 0, 0}},
    {"tokyoRain", {0, -6, 0, 26, 0, -12, 0, 0}, {18, 10, 0, -20, 24, 14, 0, 0}, {0, 0, 0, 0, 0, -12, 0, 0}},
    {"atelier", {0, 0, 0, -12, 0, -8, 0, 0}, {0, -6, 0, -35, 0, -24, 0, 0}, {0, 8, 0, 6, 0, 10, 0, 0}},
    {"heritage", {4, 0, -8, -22, 0, -10, 0, 0}, {22, 0, 8, -26, 0, 12, 0, 0}, {-10, 0, 0, -14, 0, -16, 0, 0}},
    {"nordic", {0, 0, -14, 18, 0, -14, 0, 0}, {0, 0, -25, -18, -10, -18, 0, 0}, {0, 0, 0, -18, -8, -12, 0, 0}},
    {"amalfi", {6, 0, -6, 0, -8, -12, 0, 0}, {14, 10, 10, 0, 22, 18, 0, 0}, {0, 6, 0, 0, 4, -14, 0, 0}},
    {"terracotta", {10, -6, -22, -30, 0, 0, 0, 0}, {16, 14, -12, -48, 0, -35, 0, 0}, {-6, -4, 0, -14, 0, -8, 0, 0}},
    {"overcast", {0, 0, 0, 14, 0, -10, 0, 0}, {0, -8, 0, -26, 0, -20, 0, 0}, {0, 6, 0, 4, 0, 6, 0, 0}},
};

// Taking a span lets the same helper copy both the five curve heights and the eight band values.
std::vector<double> toList(std::span<const double> values) { return {values.begin(), values.end()}; }

// Starts from default adjustments, so whatever the tables do not mention keeps its default value.
ProfessionalPreset build(const Row& row) {
    LookAdjustments a;
    const Scalars& s = row.scalars;
    a.contrast = s.contrast;
    a.highlights = s.highlights;
    a.shadows = s.shadows;
    a.whites = s.whites;
    a.blacks = s.blacks;
    a.temperature = s.temperature;
    a.tint = s.tint;
    a.vibrance = s.vibrance;
    a.saturation = s.saturation;
    a.clarity = s.clarity;
    a.vignette = s.vignette;
    a.grain = s.grain;
    a.grading.shadowHue = row.grading.shadowHue;
    a.grading.shadowAmount = row.grading.shadowAmount;
    a.grading.highlightHue = row.grading.highlightHue;
    a.grading.highlightAmount = row.grading.highlightAmount;
    a.grading.balance = row.grading.balance;
    // The optionals are copied as they are, so an absent value stays absent and does not turn into
    // 0.
    a.halation = row.halation;
    a.bloom = row.bloom;
    // The scan runs to the end of the table after a match, because further channels of the same
    // preset may follow.
    for (const CurveRow& c : kCurves) {
        if (c.id != row.id) continue;
        switch (c.channel) {
            case ToneCurves::Channel::master: a.curves.master = toList(c.heights); break;
            case ToneCurves::Channel::red: a.curves.red = toList(c.heights); break;
            case ToneCurves::Channel::green: a.curves.green = toList(c.heights); break;
            case ToneCurves::Channel::blue: a.curves.blue = toList(c.heights); break;
        }
    }
    for (const HslRow& h : kHsl) {
        if (h.id != row.id) continue;
        a.hsl.hue = toList(h.hue);
        a.hsl.saturation = toList(h.saturation);
        a.hsl.luminance = toList(h.luminance);
    }
    LookRecipe recipe;
    recipe.look = row.look;
    recipe.strength = row.strength;
    // apply() copies this value too, so choosing a preset sets the target's exposure back to 0.
    recipe.exposure = 0;
    // From here to the heal spots the values only complete the preset's own recipe; apply() does
    // not carry them over to the target.
    recipe.aspect = FrameAspect::native;
    recipe.flash = FlashMode::off;
    recipe.gel = FlashGel::cto;
    recipe.aperture = std::nullopt;
    recipe.crop = std::nullopt;
    recipe.version = LookRecipe::currentVersion;
    recipe.healSpots.clear();
    recipe.adjustments = a;
    return ProfessionalPreset{std::string(row.id), std::string(row.name), std::string(row.subtitle), recipe};
}

}  // namespace

std::span<const ProfessionalPreset> ProfessionalPreset::all() {
    // A local static is built by the first call, once even if threads race for it, and is not
    // changed afterwards. Spans and pointers into it therefore stay valid until the program ends.
    static const std::vector<ProfessionalPreset> presets = [] {
        std::vector<ProfessionalPreset> list;
        list.reserve(std::size(kRows));
        for (const Row& row : kRows) list.push_back(build(row));
        return list;
    }();
    return presets;
}

// The id must match exactly, including case; an unknown one gives null. The result points into the
// shared list, so the caller must not delete it.
const ProfessionalPreset* ProfessionalPreset::preset(std::string_view id) {
    for (const ProfessionalPreset& p : all())
        if (p.id == id) return &p;
    return nullptr;
}

LookRecipe ProfessionalPreset::apply(const LookRecipe& target) const {
    // Working on a copy of the target keeps every field not assigned below, such as crop, aspect,
    // aperture and heal spots. The strength is replaced, not blended: "cinema" on a recipe at 0.8
    // gives 0.42.
    LookRecipe result = target;
    result.look = recipe.look;
    result.strength = recipe.strength;
    result.exposure = recipe.exposure;
    // The preset's adjustments replace the target's as a whole, so earlier slider, curve and
    // colour settings do not survive. Masks are the exception and are put back from the target
    // next.
    LookAdjustments adjustments = recipe.resolvedAdjustments();
    const auto& targetMasks = target.resolvedAdjustments().masks;
    // An empty mask list is stored as absent, so a target without masks gives the same result in
    // either form.
    if (targetMasks && !targetMasks->empty())
        adjustments.masks = targetMasks;
    else
        adjustments.masks = std::nullopt;
    setResolvedAdjustments(result, std::move(adjustments));
    return result;
}

}  // namespace quorvel
