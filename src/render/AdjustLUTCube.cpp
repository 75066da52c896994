// AdjustLUT: the cube's model, tone table and build.
#include "render/AdjustLUT.hpp"

#include "render/LookLUT.hpp"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace quorvel::AdjustLUT {
namespace {

// Each band's widths are the wrapped distances to its neighbours' centres (at least 1).
constexpr bool widthsFollowCentres() {
    const std::size_t n = bandCenters.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The shorter way round the circle: from 0 to 320 is first 320, then -40 after wrapping,
        // so the width is 40.
        auto distance = [](double from, double to) {
            double d = to - from;
            while (d > 180) d -= 360;
            while (d < -180) d += 360;
            return std::max(d < 0 ? -d : d, 1.0);
        };
        // Adding n before subtracting 1 keeps the unsigned index from wrapping at the first band,
        // whose lower neighbour is the last.
        if (bandWidthsBelow[i] != distance(bandCenters[i], bandCenters[(i + n - 1) % n])) return false;
        if (bandWidthsAbove[i] != distance(bandCenters[i], bandCenters[(i + 1) % n])) return false;
    }
    return true;
}
// Checked at compile time, so moving a centre without updating both width tables stops the build.
static_assert(widthsFollowCentres(), "band widths are the distances between band centres");

using Rgb = std::array<double, 3>;

// The weights add up to 1, so a grey returns its own value and adding one amount to all channels
// raises luma by that amount. The saturation and grading steps depend on this.
double luma(const Rgb& c) { return kLumaWeights[0] * c[0] + kLumaWeights[1] * c[1] + kLumaWeights[2] * c[2]; }

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

// HSV to RGB by the usual sector formula; hue in degrees 0...360.
Rgb hsvToRgb(double h, double s, double v) {
    const double chroma = s * v;
    const double sector = h / 60;
    // Rises and falls between 0 and `chroma` across each pair of sectors. Hue 30 at full
    // saturation and value gives sector 0.5 and x = 0.5, hence (1, 0.5, 0).
    const double x = chroma * (1 - std::fabs(sector - 2 * std::floor(sector / 2) - 1));
    Rgb c{0, 0, 0};
    // Hue 360 gives sector 6, clamped to 5; x is 0 there, so the result is the same red as at hue
    // 0.
    switch (std::clamp(int(sector), 0, 5)) {
        case 0: c = {chroma, x, 0}; break;
        case 1: c = {x, chroma, 0}; break;
        case 2: c = {0, chroma, x}; break;
        case 3: c = {0, x, chroma}; break;
        case 4: c = {x, 0, chroma}; break;
        default: c = {chroma, 0, x}; break;
    }
    const double m = v - chroma;
    return {c[0] + m, c[1] + m, c[2] + m};
}

Rgb tintVector(double hue) {
    // The double remainder also brings negative hues into range: -30 becomes 330.
    const Rgb c = hsvToRgb(std::fmod(std::fmod(hue, 360.0) + 360.0, 360.0), 1, 1);
    const double y = luma(c);
    return {c[0] - y, c[1] - y, c[2] - y};
}

void copyBands(const std::vector<double>& from, std::array<double, 8>& to) {
    for (std::size_t i = 0; i < to.size() && i < from.size(); ++i) to[i] = from[i] / 100;
}

void applyHslBands(const Model& m, Rgb& c) {
    const double v = std::max({c[0], c[1], c[2]});
    const double chroma = v - std::min({c[0], c[1], c[2]});
    const double s = v > 0 ? chroma / v : 0;
    // Greys have no hue, and leaving here also keeps `chroma` from being a zero divisor below.
    if (s <= 0.0001) return;
    double h;
    // Exact comparison is sound because v is a copy of one of the channels. On a tie the earlier
    // branch wins, and both formulas give the same hue.
    if (v == c[0]) {
        const double sector = (c[1] - c[2]) / chroma;  // -1...1
        h = 60 * (sector < 0 ? sector + 6 : sector);
    }
    else if (v == c[1])
        h = 60 * ((c[2] - c[0]) / chroma + 2);
    else
        h = 60 * ((c[0] - c[1]) / chroma + 4);

    double hueShift = 0, satShift = 0, lumShift = 0;
    // Branch-free: a band out of reach adds 0.
    for (std::size_t i = 0; i < bandCenters.size(); ++i) {
        double d = h - bandCenters[i];  // within (-360, 360): already the remainder after division by 360
        d = d > 180 ? d - 360 : d;
        d = d < -180 ? d + 360 : d;
        // A triangular weight, 1 at the band's centre and 0 at its neighbours'. Hue 45 gets 0.5
        // from the band at 30 and 0.5 from the one at 60. Adjoining widths are equal, so the
        // weights at any hue add up to 1 and setting all bands alike acts evenly on every hue.
        const double w = std::max(1 - std::fabs(d) / (d < 0 ? bandWidthsBelow[i] : bandWidthsAbove[i]), 0.0);
        hueShift += w * m.hue[i];
        satShift += w * m.bandSat[i];
        lumShift += w * m.bandLum[i];
    }
    // A full slider turns the hue by 30 degrees. std::fmod keeps the sign, so a negative result
    // needs another turn.
    double h2 = std::fmod(h + 30 * hueShift, 360.0);
    if (h2 < 0) h2 += 360;
    const double s2 = clamp01(s * (1 + satShift));
    // Brightness shifts fade out with the new saturation and reach full strength at 0.625.
    // Near-greys therefore barely change, which avoids a visible step at the grey cutoff above.
    const double v2 = clamp01(v * (1 + 0.45 * lumShift * std::min(1.6 * s2, 1.0)));
    c = hsvToRgb(h2, s2, v2);
}

void applyVibranceAndSaturation(const Model& m, Rgb& c) {
    const double y = luma(c);
    double k = 1 + m.saturation;
    if (m.vibrance != 0) {
        double protect = 1;
        if (m.vibrance > 0) {
            const double spread = std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
            // Positive vibrance spares skin tones and colours that are already strong: a channel
            // spread of 0.3 leaves a factor of 0.58, and about 0.71 or more leaves none. Negative
            // vibrance skips this and fades all colours evenly.
            protect = (1 - 0.6 * LookLUT::skinWeight(c[0], c[1], c[2])) * std::max(1 - 1.4 * spread, 0.0);
        }
        k *= 1 + m.vibrance * protect;
    }
    // A negative factor would flip colours to their complements; 0 is plain grey.
    k = std::max(k, 0.0);
    // Moves each channel away from or towards the luma, which leaves the luma itself unchanged.
    for (double& v : c) v = y + k * (v - y);
}

// x^1.5 for x >= 0.
double pow15(double x) { return x * std::sqrt(x); }

void applyGrading(const Model& m, Rgb& c) {
    const ColorGrading& g = m.grading;
    const double y = luma(c);
    // Balance moves the pivot from 0.25 at -100 through 0.5 at 0 to 0.75 at 100.
    const double pivot = 0.5 + 0.25 * g.balance / 100;
    // With balance 0 this weight is 0 up to a luma of 0.25 and reaches 1 at white, while the
    // shadow weight falls from 1 at black to 0 at white, so the two tints overlap in the midtones.
    // The inner limit guards the divisor; the outer one keeps `pow15` off negative input.
    const double hw = pow15(std::max((y - 0.5 * pivot) / std::max(1 - 0.5 * pivot, 0.05), 0.0));
    if (g.shadowAmount > 0) {
        const double sw = pow15(std::max(1 - y / std::max(2 * pivot, 0.05), 0.0));
        const double k = g.shadowAmount / 100 * 0.12 * sw;
        for (int i = 0; i < 3; ++i) c[i] += k * m.shadowTintVec[i];
    }
    if (g.highlightAmount > 0) {
        const double k = g.highlightAmount / 100 * 0.1 * hw;
        for (int i = 0; i < 3; ++i) c[i] += k * m.highlightTintVec[i];
    }
    // The tint vectors carry no luma, so this removes only rounding drift.
    const double shift = luma(c) - y;
    for (double& v : c) v -= shift;
}

}  // namespace

Model::Model(const LookAdjustments::CubeKey& key)
    : contrast(key.contrast / 100),
      highlights(key.highlights / 100),
      shadows(key.shadows / 100),
      whites(key.whites / 100),
      blacks(key.blacks / 100),
      vibrance(key.vibrance / 100),
      saturation(key.saturation / 100),
      masterSpline(key.curves.master),
      redSpline(key.curves.red),
      greenSpline(key.curves.green),
      blueSpline(key.curves.blue),
      grading(key.grading) {
    // Curves equal to the identity are flagged off, so `channelTables` skips them and their values
    // pass through exactly.
    const auto& identity = ToneCurves::identityCurve();
    curveOn = {key.curves.master != identity, key.curves.red != identity, key.curves.green != identity,
               key.curves.blue != identity};
    copyBands(key.hsl.hue, hue);
    copyBands(key.hsl.saturation, bandSat);
    copyBands(key.hsl.luminance, bandLum);
    hslOn = !changesNothing(key.hsl);
    if (grading.shadowAmount > 0) shadowTintVec = tintVector(grading.shadowHue);
    if (grading.highlightAmount > 0) highlightTintVec = tintVector(grading.highlightHue);
}

std::array<double, kCubeDimension> toneTable(const Model& m) {
    std::array<double, kCubeDimension> table{};
    for (int i = 0; i < kCubeDimension; ++i) {
        // Each step works on the result of the one before, so reordering them changes the table.
        double x = double(i) / (kCubeDimension - 1);
        // The cubic falloff keeps this in the dark end: blacks at 100 lift 0 to 0.16 and leave 1
        // in place.
        if (m.blacks != 0) x += 0.16 * m.blacks * (1 - x) * (1 - x) * (1 - x);
        if (m.shadows < 0) {
            const double u = (x - 0.25) / 0.18;
            x += 0.22 * m.shadows * std::exp(-u * u);
        }
        if (m.highlights > 0) {
            const double u = (x - 0.72) / 0.18;
            // Scaled by the room left below 1, so highlights at 100 move 0.72 to 0.888 and do not
            // push past white.
            x += (1 - x) * 0.6 * m.highlights * std::exp(-u * u);
        }
        if (m.whites != 0) x *= 1 + 0.22 * m.whites * x * x;
        // The S-curve below expects 0...1, and whites at 100 would otherwise bring 1 to 1.22.
        x = clamp01(x);
        // Positive contrast blends towards a smoothstep that holds 0, 0.5 and 1 fixed: at 100,
        // 0.25 falls to about 0.17. Negative contrast shrinks the range around 0.5, so at -100
        // black rises to 0.25.
        if (m.contrast > 0)
            x += 0.85 * m.contrast * (x * x * (3 - 2 * x) - x);
        else if (m.contrast < 0)
            x = 0.5 + (x - 0.5) * (1 + 0.5 * m.contrast);
        table[std::size_t(i)] = clamp01(x);
    }
    return table;
}

namespace {

using ChannelTables = std::array<std::array<double, kCubeDimension>, 3>;

// Tone steps and curves act on each channel alone, so both are worked out once per lattice
// coordinate and channel rather than once per point.
ChannelTables channelTables(const Model& m) {
    const auto tone = toneTable(m);
    ChannelTables channel{tone, tone, tone};
    const ToneCurves::Spline* own[3] = {&m.redSpline, &m.greenSpline, &m.blueSpline};
    for (int c = 0; c < 3; ++c)
        for (double& v : channel[std::size_t(c)]) {
            // The master curve comes first and the channel's own curve reads its output. Entry 0
            // of `curveOn` is the master, hence the offset of 1 below.
            if (m.curveOn[0]) v = m.masterSpline.value(v);
            if (m.curveOn[std::size_t(c) + 1]) v = own[c]->value(v);
        }
    return channel;
}

// Decides both the shortcut in `buildCube` and whether `toneAxes` answers. A new step that mixes
// channels must be added here, or both would leave it out.
bool toneOnly(const Model& m) {
    return !m.hslOn && m.vibrance == 0 && m.saturation == 0 && changesNothing(m.grading);
}

// A tone-only cube's entries along its axes: the channel tables clamped, as the cube stores them.
imaging::CubeAxes axesOf(const ChannelTables& channel) {
    imaging::CubeAxes axes;
    std::vector<float>* out[3] = {&axes.red, &axes.green, &axes.blue};
    for (std::size_t c = 0; c < 3; ++c)
        for (double v : channel[c]) out[c]->push_back(float(clamp01(v)));
    return axes;
}

}  // namespace

std::optional<imaging::CubeAxes> toneAxes(const LookAdjustments::CubeKey& key) {
    const Model m(key);
    if (!toneOnly(m)) return std::nullopt;
    return axesOf(channelTables(m));
}

imaging::ColorCube buildCube(const LookAdjustments::CubeKey& key) {
    const Model m(key);
    const ChannelTables channel = channelTables(m);
    const bool colorSteps = m.vibrance != 0 || m.saturation != 0;
    const bool gradingOn = !changesNothing(m.grading);

    constexpr int n = kCubeDimension;
    imaging::ColorCube cube;
    cube.dimension = n;
    // 33 x 33 x 33 points of four floats are 143,748 values. Sizing the buffer up front lets the
    // parallel loop write without reallocation.
    cube.data.resize(std::size_t(n) * n * n * 4);
    if (toneOnly(m)) {
        // Tone steps and curves alone: every point is its coordinates' table entries, the
        // same floats the per-point loop below stores, copied in one plain pass.
        const imaging::CubeAxes axes = axesOf(channel);
        float* out = cube.data.data();
        for (std::size_t b = 0; b < std::size_t(n); ++b)
            for (std::size_t g = 0; g < std::size_t(n); ++g)
                for (std::size_t r = 0; r < std::size_t(n); ++r, out += 4) {
                    out[0] = axes.red[r];
                    out[1] = axes.green[g];
                    out[2] = axes.blue[b];
                    out[3] = 1.0f;
                }
        return cube;
    }
    // Each blue slice is independent; a cube slider rebuilds the cube on every tick.
    tbb::parallel_for(0, n, [&](int b) {
        // Slice b starts at float 4356 b and is written by one task only, so no lock is needed;
        // the model and tables are only read.
        float* out = cube.data.data() + std::size_t(b) * n * n * 4;
        for (int g = 0; g < n; ++g) {
            for (int r = 0; r < n; ++r, out += 4) {
                Rgb c{channel[0][std::size_t(r)], channel[1][std::size_t(g)], channel[2][std::size_t(b)]};
                // HSL, then vibrance and saturation, then grading, each reading the colour the
                // previous one left. Values may leave 0...1 between the later steps and are
                // clamped only when stored.
                if (m.hslOn) applyHslBands(m, c);
                if (colorSteps) applyVibranceAndSaturation(m, c);
                if (gradingOn) applyGrading(m, c);
                out[0] = float(clamp01(c[0]));
                out[1] = float(clamp01(c[1]));
                out[2] = float(clamp01(c[2]));
                out[3] = 1.0f;
            }
        }
    });
    return cube;
}

}  // namespace quorvel::AdjustLUT
