// The adjustment colour cube: its tone table, per-point colour steps and cache.
#include "platform/imaging/Color.hpp"
#include "render/AdjustLUT.hpp"
#include "render/LookLUT.hpp"
#include "render/RenderTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace quorvel {
namespace {

using Key = LookAdjustments::CubeKey;
using Rgb = std::array<double, 3>;

// Reads one lattice point of the cube. Red varies fastest and each point takes four floats, so
// with 33 points a side one step in red moves 4 floats, in green 132 and in blue 4356. Indices run
// from 0 to 32 and stand for index / 32.
Rgb entry(const imaging::ColorCube& cube, int r, int g, int b) {
    const std::size_t n = std::size_t(cube.dimension);
    const float* p = cube.data.data() + ((std::size_t(b) * n + std::size_t(g)) * n + std::size_t(r)) * 4;
    return {p[0], p[1], p[2]};
}

// The weights add up to 1, so a grey's luma is its own value.
double luma(const Rgb& c) { return 0.229 * c[0] + 0.6917 * c[1] + 0.0793 * c[2]; }

double spread(const Rgb& c) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }

TEST(AdjustCube, NeutralToneTableIsExact) {
    const auto table = AdjustLUT::toneTable(AdjustLUT::Model(Key{}));
    // Exact comparison is possible because every i / 32 has an exact binary form; a neutral key
    // must not disturb even the last bit.
    for (int i = 0; i <= 32; ++i) EXPECT_EQ(table[std::size_t(i)], i / 32.0) << i;
}

TEST(AdjustCube, ToneStepsFollowTheirFormulas) {
    struct Case {
        const char* label;
        std::function<void(Key&)> set;
        int index;
        double want;
    };
    // Index 23 is the lattice point nearest the highlight centre: 23 / 32 = 0.71875 against 0.72.
    // The bell curve is therefore almost at its peak there, but not quite, and the wanted value
    // has to include it.
    const double x23 = 23 / 32.0, u23 = (x23 - 0.72) / 0.18;
    // Negative contrast pulls values towards 0.5, at -100 by half their distance. Positive
    // contrast blends 85% of the way to a smoothstep: at 0.25 that curve gives 0.15625, so the
    // result is 0.25 - 0.85 * 0.09375 = 0.1703. Whites at the middle give 0.5 * 1.055 = 0.5275.
    const Case cases[] = {
        {"contrast -100 lifts black", [](Key& k) { k.contrast = -100; }, 0, 0.25},
        {"contrast -100 lowers white", [](Key& k) { k.contrast = -100; }, 32, 0.75},
        {"contrast -100 keeps the middle", [](Key& k) { k.contrast = -100; }, 16, 0.5},
        {"contrast +100 at a quarter", [](Key& k) { k.contrast = 100; }, 8, 0.25 + 0.85 * (0.0625 * 2.5 - 0.25)},
        {"blacks +100 at black", [](Key& k) { k.blacks = 100; }, 0, 0.16},
        {"shadows -100 at their centre", [](Key& k) { k.shadows = -100; }, 8, 0.25 - 0.22},
        {"highlights +100 near their centre", [](Key& k) { k.highlights = 100; }, 23,
         x23 + (1 - x23) * 0.6 * std::exp(-u23 * u23)},
        {"whites +100 at the middle", [](Key& k) { k.whites = 100; }, 16, 0.5 * (1 + 0.22 * 0.25)},
        {"whites +100 clamp at white", [](Key& k) { k.whites = 100; }, 32, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Key key;
        c.set(key);
        EXPECT_NEAR(AdjustLUT::toneTable(AdjustLUT::Model(key))[std::size_t(c.index)], c.want, 1e-12);
    }
}

TEST(AdjustCube, ContrastOnAGreyRampGivesTheToneCurveThroughDisplayP3) {
    // Pixel i holds the grey whose encoded Display P3 value is i / 32: a lattice point.
    ImageBuilder b(33, 1, 3);
    // The image holds linear light while the cube is indexed by encoded values, so the ramp is
    // decoded here and the output encoded again before comparing. Hitting lattice points keeps
    // interpolation error out of the result.
    for (int i = 0; i <= 32; ++i)
        for (int c = 0; c < 3; ++c) b.scanline(0)[i * 3 + c] = float(imaging::color::srgbDecode(i / 32.0));
    const Image ramp = std::move(b).build(0, 0);

    LookAdjustments a;
    a.contrast = 50;
    const Image out = AdjustLUT::apply(ramp, a, false);
    ASSERT_EQ(out.extent(), ramp.extent());
    for (int i = 0; i <= 32; ++i) {
        const double x = i / 32.0;
        // The positive contrast formula at half strength: x = 0.25 becomes 0.25 - 0.425 * 0.09375
        // = 0.2102. All three channels must agree, or the grey would pick up a tint.
        const double want = x + 0.85 * 0.5 * (x * x * (3 - 2 * x) - x);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(imaging::color::srgbEncode(out.scanline(0)[i * 3 + c]), want, 1e-4) << "step " << i << " c" << c;
    }
}

TEST(AdjustCube, HslBandsMoveOnlyTheirOwnHues) {
    struct Case {
        const char* label;
        std::function<void(Key&)> set;
        std::array<int, 3> point;
        Rgb want;
    };
    // Sets all eight bands to their extremes at once. Greys have no hue to belong to a band, so
    // even this must leave them alone.
    auto everyBand = [](Key& k) {
        k.hsl.hue.assign(8, 100);
        k.hsl.saturation.assign(8, -100);
        k.hsl.luminance.assign(8, 100);
    };
    // Points are lattice indices, so 32 means 1. Pure blue gets 1 - 10 / 45 = 7 / 9 of its band's
    // effect, which cuts the full 0.45 to 0.35 and leaves blue at 0.65.
    const Case cases[] = {
        {"red hue +100 turns red 30 degrees to orange", [](Key& k) { k.hsl.hue[0] = 100; }, {32, 0, 0}, {1, 0.5, 0}},
        {"orange hue leaves pure red alone", [](Key& k) { k.hsl.hue[1] = 100; }, {32, 0, 0}, {1, 0, 0}},
        {"grey is untouched by every band", everyBand, {16, 16, 16}, {0.5, 0.5, 0.5}},
        {"white is untouched by every band", everyBand, {32, 32, 32}, {1, 1, 1}},
        {"black is untouched by every band", everyBand, {0, 0, 0}, {0, 0, 0}},
        // Yellow at full saturation loses it all; luminance acts on saturated colours only.
        {"yellow saturation -100 and luminance +100", [](Key& k) {
             k.hsl.saturation[2] = -100;
             k.hsl.luminance[2] = 100;
         }, {32, 32, 0}, {1, 1, 1}},
        {"blue luminance -100 darkens blue", [](Key& k) { k.hsl.luminance[5] = -100; }, {0, 0, 32}, {0, 0, 1 - 0.45 * (1 - 10.0 / 45)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Key key;
        c.set(key);
        const Rgb got = entry(AdjustLUT::buildCube(key), c.point[0], c.point[1], c.point[2]);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.want[i], 1e-6) << "channel " << i;
    }
}

TEST(AdjustCube, PositiveVibranceSparesSkinAndSaturatedColors) {
    // Two points with the same spread (0.375): one skin tone (hue 25 degrees), one blue.
    const std::array<int, 3> skin{26, 19, 14}, sky{14, 19, 26};
    const Rgb skinIn{26 / 32.0, 19 / 32.0, 14 / 32.0};
    // The wanted skin result below assumes full skin weight; with a lower weight its factor of 0.4
    // would not hold.
    ASSERT_NEAR(LookLUT::skinWeight(skinIn[0], skinIn[1], skinIn[2]), 1.0, 1e-12);

    Key key;
    key.vibrance = 100;
    const auto cube = AdjustLUT::buildCube(key);
    // Vibrance weakens as the spread grows: 1 - 1.4 * 0.375 = 0.475. The sky's spread thus grows
    // by a factor of 1.475, while skin gets 40% of that gain and grows by 1.19. Without the floor
    // at 0, a spread of 1 would give -0.4 and lose colour.
    const double protectRest = std::max(1 - 1.4 * 0.375, 0.0);
    EXPECT_NEAR(spread(entry(cube, skin[0], skin[1], skin[2])) / 0.375, 1 + 0.4 * protectRest, 1e-5);
    EXPECT_NEAR(spread(entry(cube, sky[0], sky[1], sky[2])) / 0.375, 1 + protectRest, 1e-5);
    const Rgb red = entry(cube, 32, 0, 0);  // spread 1: nothing left to protect against
    EXPECT_NEAR(red[0], 1, 1e-6);
    EXPECT_NEAR(red[1], 0, 1e-6);

    key.vibrance = -100;  // negative vibrance desaturates evenly, skin included
    const Rgb grey = entry(AdjustLUT::buildCube(key), skin[0], skin[1], skin[2]);
    EXPECT_NEAR(spread(grey), 0, 1e-6);
    // Full desaturation lands on the colour's luma, about 0.631 here, rather than on the mean of
    // its channels.
    EXPECT_NEAR(grey[0], luma(skinIn), 1e-6);
}

TEST(AdjustCube, GradingTintsShadowsAndHighlightsAndKeepsLuma) {
    Key key;
    key.grading.shadowHue = 210;  // blue
    key.grading.shadowAmount = 100;
    key.grading.highlightHue = 40;  // orange
    key.grading.highlightAmount = 100;
    const auto cube = AdjustLUT::buildCube(key);
    // One dark and one bright grey, 0.1875 and 0.875, so each tint is seen mainly at its own end.
    // Greys start with equal channels, which makes any difference between red and blue the work of
    // the grading.
    const Rgb dark = entry(cube, 6, 6, 6), bright = entry(cube, 28, 28, 28);
    EXPECT_GT(dark[2] - dark[0], 0.005);
    EXPECT_GT(bright[0] - bright[2], 0.005);
    // The tint must shift colour without changing brightness, and a grey's luma before grading is
    // just its index / 32.
    EXPECT_NEAR(luma(dark), 6 / 32.0, 1e-6);
    EXPECT_NEAR(luma(bright), 28 / 32.0, 1e-6);
}

TEST(AdjustCube, CurvesRunMasterFirstThenTheirOwnChannel) {
    Key key;
    key.curves.master = {0, 0.35, 0.6, 0.85, 1};
    key.curves.red = {0, 0.1, 0.4, 0.7, 1};
    const ToneCurves::Spline master(key.curves.master), red(key.curves.red);
    const Rgb got = entry(AdjustLUT::buildCube(key), 8, 8, 8);
    // Curve points are evenly spaced, so the master takes 0.25 to 0.35 and red is then read at
    // 0.35. In the reverse order red would give 0.1 first and the master would be read there
    // instead.
    EXPECT_NEAR(got[0], red.value(master.value(0.25)), 1e-6);
    EXPECT_NEAR(got[1], master.value(0.25), 1e-6);
    EXPECT_NEAR(got[2], 0.35, 1e-6);
}

// Keys of tone steps and curves alone: every point of the cube is its coordinates' tone table
// entries, each through its channel's curves, with alpha 1; the axes alone hold the same.
TEST(AdjustCube, ToneOnlyCubesHoldTheirTablesAtEveryPoint) {
    struct Case {
        const char* label;
        std::function<void(Key&)> set;
    };
    const Case cases[] = {
        {"contrast", [](Key& k) { k.contrast = 35; }},
        {"flat contrast and whites", [](Key& k) { k.contrast = -100, k.whites = 60; }},
        {"curves", [](Key& k) { k.blacks = -20, k.curves.master = {0.02, 0.3, 0.55, 0.8, 0.97}, k.curves.blue = {0, 0.2, 0.45, 0.7, 1}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Key key;
        c.set(key);
        const AdjustLUT::Model model(key);
        const auto tone = AdjustLUT::toneTable(model);
        const ToneCurves::Spline* own[3] = {&model.redSpline, &model.greenSpline, &model.blueSpline};
        // Rebuilds an entry in the same order as the cube: tone table, master curve, own channel
        // curve, clamp. Rounding to float comes last, because the comparisons below are exact and
        // an earlier rounding could change the last bit. Slot 0 of curveOn is the master, so a
        // channel's flag sits at channel + 1.
        auto expected = [&](int channel, int i) {
            double v = tone[std::size_t(i)];
            if (model.curveOn[0]) v = model.masterSpline.value(v);
            if (model.curveOn[std::size_t(channel) + 1]) v = own[channel]->value(v);
            return float(std::clamp(v, 0.0, 1.0));
        };
        const imaging::ColorCube cube = AdjustLUT::buildCube(key);
        const std::size_t n = AdjustLUT::kCubeDimension;
        // Stops the test here on a wrong size, since the loops below read through a raw pointer.
        // For 33 points a side that is 35937 * 4 = 143748 floats.
        ASSERT_EQ(cube.data.size(), n * n * n * 4);
        // A drag's ticks take the same entries along the axes, without the cube.
        const std::optional<imaging::CubeAxes> axes = AdjustLUT::toneAxes(key);
        ASSERT_TRUE(axes);
        ASSERT_EQ(axes->red.size(), n);
        ASSERT_EQ(axes->green.size(), n);
        ASSERT_EQ(axes->blue.size(), n);
        for (int i = 0; i < int(n); ++i) {
            EXPECT_EQ(axes->red[std::size_t(i)], expected(0, i));
            EXPECT_EQ(axes->green[std::size_t(i)], expected(1, i));
            EXPECT_EQ(axes->blue[std::size_t(i)], expected(2, i));
        }
        for (int b = 0; b < int(n); ++b)
            for (int g = 0; g < int(n); ++g)
                for (int r = 0; r < int(n); ++r) {
                    // Red depends on r alone, green on g and blue on b. That independence is what
                    // lets three short axes stand in for the whole cube.
                    const float* e = cube.data.data() + ((std::size_t(b) * n + std::size_t(g)) * n + std::size_t(r)) * 4;
                    ASSERT_EQ(e[0], expected(0, r)) << r << " " << g << " " << b;
                    ASSERT_EQ(e[1], expected(1, g)) << r << " " << g << " " << b;
                    ASSERT_EQ(e[2], expected(2, b)) << r << " " << g << " " << b;
                    ASSERT_EQ(e[3], 1.0f);
                }
    }
    // Saturation mixes the channels, so an output channel no longer depends on one input and no
    // axes can describe it. One such setting is enough to rule them out, even beside a pure tone
    // step.
    Key colourful;
    colourful.contrast = 35;
    colourful.saturation = 10;
    EXPECT_FALSE(AdjustLUT::toneAxes(colourful));
}

TEST(SkinWeight, WindowsOfHueSaturationAndValue) {
    // Value fades in by a smoothstep from 0.18 to 0.35. At 0.25, t is about 0.412 and the weight
    // about 0.369.
    const double partialValue = [] {  // the value window at V = 0.25
        const double t = (0.25 - 0.18) / 0.17;
        return t * t * (3 - 2 * t);
    }();
    struct Case {
        const char* label;
        Rgb colour;
        double want;
    };
    // Any failed window gives weight 0, and so does NaN, which must not spread into the colour.
    // The dark skin case is the first skin colour times 0.3125: hue and saturation stay the same,
    // so only the value window can lower its weight.
    const Case cases[] = {
        {"grey", {0.5, 0.5, 0.5}, 0},
        {"black", {0, 0, 0}, 0},
        {"white", {1, 1, 1}, 0},
        {"green hue", {0.3, 0.6, 0.3}, 0},
        {"magenta (red and blue tie)", {0.8, 0.4, 0.8}, 0},
        {"saturation above 0.8", {1, 0.5, 0.1}, 0},
        {"value below 0.18", {0.15, 0.11, 0.08}, 0},
        {"NaN", {std::nan(""), 0.5, 0.4}, 0},
        {"skin, hue 25.7", {0.8, 0.6, 0.45}, 1},
        {"skin at hue 2", {0.8, 0.45 + 0.35 / 30, 0.45}, 1},
        {"skin at hue 38", {0.8, 0.45 + 0.35 * 38 / 60, 0.45}, 1},
        {"dark skin in the value window", {0.25, 0.1875, 0.140625}, partialValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_NEAR(LookLUT::skinWeight(c.colour[0], c.colour[1], c.colour[2]), c.want, 1e-9);
    }
}

TEST(AdjustCubeCache, ThirteenthKeyEvictsTheLeastRecentlyUsed) {
    // The cache is shared by the whole process, so cubes left by other tests would upset the count
    // of twelve.
    AdjustLUT::purgeCache();
    auto keyNumber = [](int i) {
        Key k;
        k.contrast = i + 1;
        return k;
    };
    // Holding the pointers keeps evicted cubes alive. Otherwise a rebuilt cube could land at a
    // freed address and compare equal to the old one.
    std::vector<std::shared_ptr<const imaging::ColorCube>> first;
    for (int i = 0; i < 12; ++i) first.push_back(AdjustLUT::cubeData(keyNumber(i)));
    EXPECT_EQ(AdjustLUT::cubeData(keyNumber(0)), first[0]);  // a hit, and now the most recent
    AdjustLUT::cubeData(keyNumber(12));                      // evicts key 1, the oldest now

    EXPECT_EQ(AdjustLUT::cubeData(keyNumber(0)), first[0]);
    // The surviving keys are checked before key 1, because these lookups are all hits and evict
    // nothing. Asking for key 1 first would rebuild it and push out another entry.
    for (int i = 2; i < 12; ++i) EXPECT_EQ(AdjustLUT::cubeData(keyNumber(i)), first[std::size_t(i)]) << i;
    EXPECT_NE(AdjustLUT::cubeData(keyNumber(1)), first[1]);  // rebuilt

    AdjustLUT::purgeCache();
    // The old cube is still held in the list, so a different pointer proves that the purge emptied
    // the cache.
    EXPECT_NE(AdjustLUT::cubeData(keyNumber(0)), first[0]);
}

TEST(AdjustCubeCache, CallersRacingOnOneKeyAllGetTheStoredCube) {
    AdjustLUT::purgeCache();
    Key key;
    key.saturation = 37;
    std::vector<std::shared_ptr<const imaging::ColorCube>> got(8);
    std::vector<std::thread> threads;
    // The vector already has its full size and each thread writes only its own slot, so no lock is
    // needed. The index is captured by value because the loop goes on changing it.
    for (std::size_t i = 0; i < got.size(); ++i) threads.emplace_back([&, i] { got[i] = AdjustLUT::cubeData(key); });
    for (auto& t : threads) t.join();
    // Several threads may find the key missing at once, yet all must end up sharing one cube, the
    // same one a later lookup returns.
    for (const auto& g : got) EXPECT_EQ(g, got[0]);
    EXPECT_EQ(AdjustLUT::cubeData(key), got[0]);
    // Compares contents, not pointers: the shared cube must match one built directly from the same
    // key.
    EXPECT_EQ(got[0]->data, AdjustLUT::buildCube(key).data);
}

}  // namespace
}  // namespace quorvel
