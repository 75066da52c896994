// LookLUT: the per-look tables (parameter sets, hue bands, parametric grades). Each row sets
// one look's character; the comment beside it says what the row is for, read from the look's
// name and tagline. Bounds every colour row keeps: gamma 0.7...1.38, contrast -0.1...0.6,
// black 0...0.17, white 0.95...1, saturation 0.38...1.95, each offset -0.085...0.09; bands:
// hue 0...355, width 20...70, shift -45...70, saturation 0.45...1.4, value 0.78...1.08.
#include "render/LookLUT.hpp"

#include <unordered_map>

namespace quorvel {
namespace {

using LookLUT::Params;
using LookLUT::RGB;
using Band = Params::Band;

struct ColorRow {
    PhotoLook look;
    double gamma, contrast, black, white, saturation;
    RGB shadow, mid, highlight;
    std::vector<Band> bands = {};
    bool cleanBlack = false;
    RGB channelGamma = {1, 1, 1};
};

// Color looks, in the order of PhotoLook.
const std::vector<ColorRow>& colorRows() {
    static const std::vector<ColorRow> rows{
        // Magazine cover: luminous skin, glossy.
        {PhotoLook::cover, 0.82, 0.4, 0, 1, 1.08, {0, -0.004, 0.016}, {0.02, -0.004, 0.006}, {-0.008, -0.002, 0.012},
         {{350, 30, 6, 1.4, 0.95}, {25, 22, -2, 1.05, 1.06}, {210, 50, 0, 0.95, 0.97}, {110, 60, 0, 0.82, 1.02}}},
        // Editorial portrait: warm mid-tones for skin; greens and blues calmed so the
        // background recedes; skin band lifted a little.
        {PhotoLook::portrait, 0.9, 0.25, 0.01, 0.99, 0.92, {0, 0.004, 0.012}, {0.018, 0.006, -0.008}, {0.008, 0.004, -0.004},
         {{25, 25, 0, 1.06, 1.03}, {110, 60, -8, 0.72, 0.96}, {210, 55, 0, 0.78, 0.97}}},
        // Film poster: teal shadows, gold highlights, true blacks (clean black); oranges to
        // gold, blues and greens towards teal.
        {PhotoLook::blockbuster, 1.06, 0.45, 0, 1, 1.12, {-0.03, 0.02, 0.04}, {0.012, 0.004, -0.012}, {0.04, 0.02, -0.04},
         {{40, 35, -6, 1.25, 1.02}, {190, 50, 15, 1.3, 0.95}, {110, 50, 60, 0.7, 0.92}, {220, 40, -15, 1.1, 0.95}},
         true},
        // Prestige drama: muted overall, green-gold mids and highlights; greens pulled to
        // yellow-green, blues muted.
        {PhotoLook::prestige, 1.04, 0.3, 0.012, 0.98, 0.78, {-0.006, 0.012, 0.004}, {0.012, 0.016, -0.018}, {0.016, 0.012, -0.02},
         {{60, 40, -8, 1.1, 1}, {120, 50, -20, 0.85, 0.95}, {220, 50, 0, 0.6, 0.92}}},
        // Documentary: dense (darker gamma) and rich; primaries deepened in value.
        {PhotoLook::atlas, 1.14, 0.3, 0.004, 0.985, 1.22, {0.004, 0, -0.006}, {0.008, 0, -0.008}, {0, 0, 0},
         {{0, 35, 0, 1.15, 0.92}, {110, 55, 0, 1.12, 0.9}, {220, 50, 0, 1.12, 0.9}}},
        // Advertising: electric colour; bands push reds, blues and greens brighter.
        {PhotoLook::billboard, 1, 0.5, 0, 1, 1.95, {-0.01, 0, 0.016}, {0, 0, 0}, {-0.004, 0, 0.004},
         {{350, 35, 0, 1.15, 1.04}, {210, 50, -6, 1.2, 1.02}, {120, 55, -10, 1.15, 1.02}}},
        // Open shadows (low gamma), held highlights (flattened, white below 1); skies kept deep.
        {PhotoLook::hdr, 0.8, -0.05, 0.01, 0.975, 1.12, {0, 0, 0.006}, {0, 0, 0}, {0, 0, 0}, {{215, 45, 0, 1.12, 0.93}}},
        // Vacation: blue skies, lush greens, sunny warm highlights.
        {PhotoLook::postcard, 0.94, 0.28, 0, 1, 1.3, {0, 0.004, 0.014}, {0.016, 0.008, -0.01}, {0.02, 0.012, -0.01},
         {{215, 45, -6, 1.35, 0.94}, {110, 55, -10, 1.25, 1}, {45, 30, -4, 1.2, 1.04}}},
        // Night city: magenta and cyan.
        {PhotoLook::neon, 1.1, 0.42, 0, 1, 1.3, {0.02, -0.02, 0.05}, {0.02, -0.01, 0.03}, {-0.01, 0.01, 0.02},
         {{40, 30, -45, 1.25, 1}, {110, 60, 70, 1.3, 1}, {210, 50, -15, 1.3, 1}}, true},
        // Vintage travel: sun-faded warmth; warm band brightened, sea and greens faded.
        {PhotoLook::riviera, 0.86, 0.18, 0.06, 0.965, 1, {0.034, 0.008, -0.022}, {0.075, 0.03, -0.085}, {0.018, 0.01, -0.028},
         {{25, 35, 6, 0.85, 1.04}, {200, 50, -10, 0.7, 1.05}, {110, 50, -20, 0.75, 1}}},
        // Instant print: cream highlights, teal shadows, raised black; greens to teal.
        {PhotoLook::instant, 0.92, 0.22, 0.05, 0.96, 0.85, {-0.03, 0.02, 0.03}, {0.01, 0.008, -0.01}, {0.03, 0.022, -0.02},
         {{190, 45, 0, 1.15, 1}, {25, 30, 4, 0.9, 1.04}, {110, 50, 25, 0.75, 0.98}}},
        // Gallery print: airy, pale, mint; greens to mint, skin and blues paled.
        {PhotoLook::gallery, 0.7, -0.1, 0.17, 0.95, 0.42, {0.01, 0.03, 0.05}, {-0.012, 0.022, 0.024}, {0.006, 0.002, 0.01},
         {{140, 60, 10, 1.3, 1.05}, {25, 30, 0, 0.9, 1.06}, {220, 50, -15, 0.8, 1.05}}},
        // Clean colour with a little warmth in the mid-tones.
        {PhotoLook::everyday, 1, 0.12, 0, 1, 1.06, {0, 0, 0}, {0.014, 0.004, -0.01}, {0.006, 0.002, -0.004}},
        // Late-sun warmth: strong warm mids and highlights.
        {PhotoLook::golden, 0.96, 0.18, 0.01, 0.99, 1.1, {0.01, 0.004, -0.02}, {0.045, 0.02, -0.05}, {0.03, 0.016, -0.035}},
        // Faded, shifted colour: raised black, lowered white, weak saturation, green-blue
        // shadows and warm mids.
        {PhotoLook::expired, 0.9, 0.08, 0.08, 0.95, 0.72, {0.02, 0.03, 0.04}, {0.02, 0.01, -0.03}, {0.01, 0.02, -0.02}, {}, false,
         {0.96, 0.98, 1.1}},
        // Bright, saturated warmth.
        {PhotoLook::summer, 0.86, 0.2, 0, 1, 1.3, {0.01, 0.006, -0.006}, {0.03, 0.012, -0.03}, {0.016, 0.01, -0.02}},
        // Airy, lifted, soft colour: low gamma, flattened, raised black, weak saturation.
        {PhotoLook::pastel, 0.78, -0.05, 0.09, 0.98, 0.7, {0.02, 0.016, 0.03}, {0.01, 0.006, 0.006}, {0.004, 0.004, 0.006}},
        // Muted colour, firm contrast.
        {PhotoLook::chrome, 0.96, 0.42, 0.005, 1, 0.6, {0.004, 0.004, 0.012}, {0, 0, 0}, {0.012, 0.008, -0.006}},
        // Punchy saturation, no tint.
        {PhotoLook::vivid, 0.96, 0.25, 0, 1, 1.7, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        // Slide film: deep colour (darker gamma, high saturation) and cool shadows.
        {PhotoLook::slide, 1.18, 0.45, 0, 1, 1.35, {-0.02, 0.006, 0.05}, {-0.004, 0, 0.01}, {0.006, 0.004, 0}},
        // Rich colour, gentle highlights (white held below 1).
        {PhotoLook::cinema, 1.05, 0.25, 0.02, 0.96, 1.18, {-0.01, 0.012, 0.02}, {0.012, 0.004, -0.008}, {0.01, 0.006, -0.01}},
        // Warm light, inviting tones: the warmest mids of the colour looks.
        {PhotoLook::amber, 0.9, 0.05, 0.03, 0.98, 1.06, {0.04, 0.014, -0.04}, {0.07, 0.03, -0.07}, {0.04, 0.02, -0.04}},
        // Cool shadows, deeper mood: darker gamma, blue shadows and mids, muted.
        {PhotoLook::nocturne, 1.25, 0.32, 0.01, 0.97, 0.82, {-0.03, 0.004, 0.06}, {-0.02, 0, 0.03}, {-0.006, 0, 0.01}},
        // Bleach bypass: silvery, contrasty.
        {PhotoLook::bleach, 1.1, 0.6, 0, 1, 0.38, {-0.004, 0, 0.01}, {0, 0, 0}, {0.004, 0.004, 0}},
        // Teal shadows; warm highlights; skin is spared by the skin protection.
        {PhotoLook::tealNight, 1.1, 0.35, 0.005, 0.98, 0.95, {-0.05, 0.03, 0.05}, {-0.01, 0.006, 0.01}, {0.02, 0.008, -0.02}},
        // Cool, night-lit balance: blue throughout, most in the mid-tones.
        {PhotoLook::tungsten, 1.04, 0.2, 0.005, 0.99, 0.9, {-0.03, 0, 0.06}, {-0.05, -0.004, 0.08}, {-0.03, 0, 0.05}},
        // Cross-processed colour.
        {PhotoLook::cross, 1, 0.4, 0.02, 1, 1.25, {0, 0.02, 0.06}, {0.02, 0.03, -0.04}, {0.01, 0.012, -0.015}, {}, false,
         {0.82, 0.92, 1.35}},
        // Lifted blacks, quiet colour.
        {PhotoLook::matte, 0.96, 0.05, 0.12, 0.96, 0.72, {0.006, 0.008, 0.012}, {0, 0, 0}, {0, 0, 0}},
        // Deep contrast (the local contrast and dark corners are the finish filters').
        {PhotoLook::drama, 1.08, 0.5, 0, 1, 0.72, {-0.012, 0, 0.02}, {-0.006, 0, 0.008}, {0, 0, 0}},
        // Vivid and crisp.
        {PhotoLook::punch, 1.08, 0.5, 0, 1, 1.3, {-0.006, 0, 0.006}, {0, 0, 0}, {0, 0, 0}},
        // Cool, structured: firm contrast, muted, cool tints.
        {PhotoLook::grit, 1.12, 0.5, 0.01, 0.98, 0.66, {-0.02, 0.004, 0.03}, {-0.016, 0, 0.024}, {-0.004, 0, 0.01}},
        // Warm highlight bloom: bright gamma, warm highlights.
        {PhotoLook::glow, 0.84, 0.1, 0.02, 1, 1.04, {0.008, 0, -0.008}, {0.02, 0.01, -0.01}, {0.05, 0.03, -0.02}},
        // Low-key, muted, quiet.
        {PhotoLook::moody, 1.38, 0.3, 0.045, 1, 0.58, {-0.012, 0.018, 0.03}, {0.01, 0, -0.01}, {0.002, 0, -0.004}},
        // Studio grey: calm, slightly desaturated, soft (the studio stage does the light).
        {PhotoLook::studioGrey, 0.95, 0.12, 0.02, 0.98, 0.88, {0, 0.002, 0.006}, {0.006, 0.002, -0.002}, {0, 0, 0}},
        // Low key: darker tones, firm contrast.
        {PhotoLook::lowKey, 1.34, 0.3, 0, 0.97, 1, {0, 0, 0.004}, {0.008, 0.002, -0.006}, {0, 0, 0}},
        // High key: bright, even light (low gamma, flattened).
        {PhotoLook::highKey, 0.74, -0.08, 0.03, 1, 0.96, {0, 0, 0}, {0.004, 0.002, 0}, {0, 0, 0}},
        // Dramatic side light: dark and contrasty, muted, warm mids.
        {PhotoLook::corvane, 1.22, 0.6, 0, 1, 0.8, {-0.006, 0, 0.012}, {0.024, 0.008, -0.02}, {0.01, 0.004, -0.008}},
        // Chrome: muted colour, firm shadows (clean black); blues and greens muted.
        {PhotoLook::streetChrome, 1.12, 0.48, 0, 1, 0.7, {-0.01, 0, 0.016}, {0.004, 0, -0.004}, {0.006, 0.004, 0},
         {{0, 35, 0, 1.1, 0.95}, {210, 50, -8, 0.75, 0.92}, {110, 55, -10, 0.65, 0.95}}, true},
        // Soft portrait film: warm, pastel, gentle; greens and blues paled.
        {PhotoLook::linen, 0.84, 0.06, 0.04, 0.97, 0.82, {0.012, 0.006, 0.004}, {0.02, 0.008, -0.008}, {0.012, 0.008, -0.004},
         {{25, 30, 2, 0.9, 1.05}, {110, 55, -12, 0.65, 1.04}, {210, 50, 0, 0.7, 1.05}}, true},
        // Holiday film: golden yellows, rich reds.
        {PhotoLook::honey, 1.02, 0.3, 0, 0.99, 1.12, {0.012, 0.004, -0.016}, {0.03, 0.016, -0.04}, {0.02, 0.014, -0.03},
         {{50, 30, -6, 1.3, 1.04}, {355, 30, 4, 1.3, 0.95}, {220, 45, 0, 0.85, 0.96}}, true},
        // Drugstore film: green shadows, deep reds.
        {PhotoLook::kiosk, 1.06, 0.3, 0.02, 0.98, 1.1, {-0.01, 0.03, 0.004}, {0.004, 0.008, -0.012}, {0.01, 0.006, -0.01},
         {{355, 28, -4, 1.25, 0.88}, {120, 55, -10, 1.1, 0.92}, {210, 45, -8, 0.9, 1}}, true},
        // Cool pastel film: mint greens, pale skies.
        {PhotoLook::mint, 0.86, 0.04, 0.04, 0.97, 0.8, {0, 0.014, 0.016}, {-0.01, 0.012, 0.008}, {-0.004, 0.006, 0.008},
         {{130, 50, 25, 1.2, 1.05}, {210, 50, -10, 0.7, 1.06}, {25, 30, 0, 0.88, 1.04}}, true},
        // Night film: cool city, glowing lamps.
        {PhotoLook::afterhours, 1.06, 0.34, 0, 1, 1.08, {-0.012, 0.008, 0.016}, {-0.012, 0.004, 0.018}, {0.004, 0, 0},
         {{35, 28, -10, 1.2, 1}, {185, 35, 0, 1.25, 1}, {110, 45, 25, 0.85, 0.95}, {320, 40, 0, 1.15, 1}}, true,
         {1.05, 1, 0.96}},
    };
    return rows;
}

struct MonoRow {
    PhotoLook look;
    double gamma, contrast, black, white;
    RGB monoTint;
    std::optional<RGB> monoMix;
};

const std::vector<MonoRow>& monoRows() {
    static const std::vector<MonoRow> rows{
        {PhotoLook::monograph, 1.1, 0.72, 0, 1, {0.01, 0.002, -0.012}, RGB{0.56, 0.4, 0.04}},
        {PhotoLook::silver, 1, 0.3, 0.008, 1, {0, 0, 0}, std::nullopt},
        {PhotoLook::noir, 1.22, 0.85, 0, 1, {0, 0, 0}, std::nullopt},
        {PhotoLook::grain3200, 0.92, 0.4, 0.05, 1, {0, 0, 0}, std::nullopt},
        {PhotoLook::sepia, 0.95, 0.18, 0.02, 1, {0.1, 0.02, -0.12}, std::nullopt},
        {PhotoLook::cyanotype, 0.96, 0.12, 0.03, 1, {-0.16, -0.02, 0.16}, std::nullopt},
        {PhotoLook::silverMono, 0.98, 0.3, 0.01, 1, {-0.004, 0, 0.006}, RGB{0.4, 0.5, 0.1}},
    };
    return rows;
}

std::unordered_map<PhotoLook, Params> buildParamTable() {
    std::unordered_map<PhotoLook, Params> table;
    for (const ColorRow& r : colorRows()) {
        Params p;
        p.gamma = r.gamma;
        p.contrast = r.contrast;
        p.black = r.black;
        p.white = r.white;
        p.saturation = r.saturation;
        p.shadow = r.shadow;
        p.mid = r.mid;
        p.highlight = r.highlight;
        p.channelGamma = r.channelGamma;
        p.bands = r.bands;
        p.cleanBlack = r.cleanBlack;
        table.emplace(r.look, std::move(p));
    }
    for (const MonoRow& r : monoRows()) {
        Params p;
        p.gamma = r.gamma;
        p.contrast = r.contrast;
        p.black = r.black;
        p.white = r.white;
        p.saturation = 0;
        p.mono = true;
        p.monoTint = r.monoTint;
        p.monoMix = r.monoMix;
        table.emplace(r.look, std::move(p));
    }
    return table;
}

std::unordered_map<PhotoLook, GeminiGrade> buildGradeTable() {
    using M = std::array<RGB, 3>;
    std::unordered_map<PhotoLook, GeminiGrade> t;
    t[PhotoLook::goldenPortrait] = {0.2, 250, 4, {{0, 0.015}, {0.25, 0.26}, {0.5, 0.52}, {0.75, 0.74}, {1, 0.97}}, 0.96, 0.15,
                                    M{{{1.04, -0.02, -0.02}, {0.02, 0.99, -0.01}, {-0.02, 0.04, 0.98}}},
                                    {0.52, 0.49, 0.47}, {0.54, 0.51, 0.46}, 0.55};
    t[PhotoLook::nightNeon] = {-0.7, -220, 3, {{0, 0.01}, {0.25, 0.18}, {0.5, 0.47}, {0.75, 0.76}, {1, 0.98}}, 1.04, 0.18,
                               M{{{1.06, -0.04, -0.02}, {-0.02, 0.98, 0.04}, {-0.04, 0.08, 0.96}}},
                               {0.44, 0.5, 0.55}, {0.56, 0.5, 0.44}, 0.42};
    t[PhotoLook::warmAmbient] = {0, 150, 6, {{0, 0.015}, {0.25, 0.23}, {0.5, 0.51}, {0.75, 0.76}, {1, 0.96}}, 1.02, 0.12,
                                 M{{{1.03, 0.01, -0.04}, {0.01, 1, -0.01}, {-0.01, 0.02, 0.99}}},
                                 {0.52, 0.49, 0.46}, {0.52, 0.51, 0.49}, 0.5};
    t[PhotoLook::alpineVista] = {-0.1, 50, 0, {{0, 0}, {0.25, 0.22}, {0.5, 0.51}, {0.75, 0.79}, {1, 0.99}}, 1.08, 0.2,
                                 M{{{1.02, -0.03, 0.01}, {-0.02, 1.04, -0.02}, {-0.03, 0.05, 0.98}}},
                                 {0.48, 0.5, 0.53}, {0.52, 0.51, 0.49}, 0.52};
    return t;
}

}  // namespace

const LookLUT::Params& LookLUT::params(PhotoLook look) {
    static const std::unordered_map<PhotoLook, Params> table = buildParamTable();
    static const Params neutral;
    auto it = table.find(look);
    return it == table.end() ? neutral : it->second;
}

const GeminiGrade* GeminiGrade::grade(PhotoLook look) {
    static const std::unordered_map<PhotoLook, GeminiGrade> table = buildGradeTable();
    auto it = table.find(look);
    return it == table.end() ? nullptr : &it->second;
}

}  // namespace quorvel
