// The colour science of the film looks: tone, grades, bands, the parametric grade's curve,
// and the character tables.
#include "render/LookLUT.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvel {
namespace {

using LookLUT::Params;
using LookLUT::RGB;

// The weights add up to 1, so a grey keeps its value. They have to match those used inside
// Params::grade, because the saturation tests below compute their expected values with them.
double luma(const RGB& c) { return 0.229 * c[0] + 0.6917 * c[1] + 0.0793 * c[2]; }

TEST(LookGrades, NeutralToneKeepsValuesUpToTheKneeAndBendsTheShoulder) {
    const Params neutral;
    // The knee is at 0.84 for processed input and 0.76 for RAW input, and d is the position
    // between knee and white: (0.92 - 0.84) / 0.16 = 0.5. Input above 1 counts as 1 and NaN as 0.
    struct Case {
        const char* label;
        LookInputSource source;
        double x;
        double expected;
    } cases[] = {
        {"processed below knee", LookInputSource::processed, 0.5, 0.5},
        {"processed at knee", LookInputSource::processed, 0.84, 0.84},
        // d = 0.5: 0.84 x 0.5 + 0.16 x 0.125 + 0.5 + 0.16 x 0.5 x -0.125.
        {"processed mid-shoulder", LookInputSource::processed, 0.92, 0.93},
        {"processed white", LookInputSource::processed, 1.0, 1.0},
        {"raw below knee", LookInputSource::rawDecode, 0.7, 0.7},
        // d = 0.5: 0.76 x 0.5 + 0.24 x 0.125 + 0.5 + 0.24 x 0.2 x -0.125.
        {"raw mid-shoulder", LookInputSource::rawDecode, 0.88, 0.904},
        {"raw white", LookInputSource::rawDecode, 1.0, 1.0},
        {"above range", LookInputSource::rawDecode, 3.0, 1.0},
        {"NaN", LookInputSource::processed, std::numeric_limits<double>::quiet_NaN(), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_NEAR(neutral.tone(c.x, c.source), c.expected, 1e-12);
    }
    // Above the knee the segment bends towards 1 and flattens there (end slope 0.5).
    EXPECT_GT(neutral.tone(0.95, LookInputSource::processed), 0.95);
    // At 0.95 the same formula has d = 0.6875 and gives about 0.962, between the input and white.
    EXPECT_LT(neutral.tone(0.95, LookInputSource::processed), 1.0);
}

TEST(LookGrades, ToneAppliesGammaContrastAndOutputLevels) {
    // Both 0.5 and its gamma result 0.25 lie below the knee, so the shoulder has no part in this
    // result, which is 0.225.
    Params p;
    p.gamma = 2;
    p.contrast = 1;
    p.black = 0.1;
    p.white = 0.9;
    // x = 0.5^2 = 0.25, full S-curve: 0.0625 x 2.5 = 0.15625; levels 0.1 + 0.8 x that.
    EXPECT_NEAR(p.tone(0.5, LookInputSource::processed), 0.1 + 0.8 * 0.15625, 1e-12);
    // Gamma and the S-curve both keep 0 and 1 in place, so the two ends show the output levels
    // alone.
    EXPECT_NEAR(p.tone(0, LookInputSource::processed), 0.1, 1e-12);
    EXPECT_NEAR(p.tone(1, LookInputSource::processed), 0.9, 1e-12);
}

TEST(LookGrades, MonochromeLooksAreGreyWithTintsOnlyInTheMidTones) {
    for (PhotoLook look : {PhotoLook::silver, PhotoLook::noir, PhotoLook::grain3200, PhotoLook::monograph,
                           PhotoLook::silverMono, PhotoLook::sepia, PhotoLook::cyanotype}) {
        SCOPED_TRACE(std::string(rawValue(look)));
        const Params& p = LookLUT::params(look);
        ASSERT_TRUE(p.mono);
        const RGB black = p.grade({0, 0, 0}, LookInputSource::processed);
        const RGB white = p.grade({1, 1, 1}, LookInputSource::processed);
        // The tint weight 4 d (1 - d) is 0 at output levels 0 and 1.
        for (int i = 0; i < 3; ++i) {
            // Black comes out at p.black, so a lifted black keeps a trace of the tint. A level of
            // 0.05, for example, would have the weight 4 x 0.05 x 0.95 = 0.19.
            EXPECT_NEAR(black[i], p.black + 4 * p.black * (1 - p.black) * p.monoTint[i], 1e-9);
            // White must reach 1 in each of these looks, where the tint weight is 0 whatever the
            // tint.
            EXPECT_NEAR(white[i], 1.0, 1e-9);
        }
        // The input is strongly coloured, so equal channels prove that the colour is gone. They
        // are compared as equal doubles because without a tint one grey value serves all three.
        const RGB mid = p.grade({0.9, 0.3, 0.2}, LookInputSource::processed);
        if (p.monoTint == RGB{0, 0, 0}) {
            EXPECT_DOUBLE_EQ(mid[0], mid[1]);
            EXPECT_DOUBLE_EQ(mid[1], mid[2]);
        }
    }
    // A mid grey has close to the full tint weight, so the channel order shows the tint: sepia
    // falls from red to blue, and cyanotype rises.
    const RGB sepia = LookLUT::params(PhotoLook::sepia).grade({0.5, 0.5, 0.5}, LookInputSource::processed);
    EXPECT_GT(sepia[0], sepia[1]);
    EXPECT_GT(sepia[1], sepia[2]);
    const RGB cyan = LookLUT::params(PhotoLook::cyanotype).grade({0.5, 0.5, 0.5}, LookInputSource::processed);
    EXPECT_GT(cyan[2], cyan[1]);
    EXPECT_GT(cyan[1], cyan[0]);
}

TEST(LookGrades, SkinKeepsOnlyAQuarterOfTheGradesColorChange) {
    // Encoded (0.8, 0.55, 0.4): hue 22.5 degrees, saturation 0.5, value 0.8, full skin weight.
    const RGB skin{0.8, 0.55, 0.4};
    // The weight must be exactly 1 here, or the fixed share of 0.25 in the expected values below
    // would not apply.
    ASSERT_DOUBLE_EQ(LookLUT::skinWeight(skin[0], skin[1], skin[2]), 1.0);
    // Saturation alone differs from the neutral row, and all the channels lie below the knee at
    // 0.84, so the tone step leaves them as they are.
    Params p;
    p.saturation = 1.6;
    const double y = luma(skin);
    const RGB graded = p.grade(skin, LookInputSource::processed);
    for (int i = 0; i < 3; ++i) {
        const double unprotected = y + 1.6 * (skin[i] - y);
        // For red: the luma is 0.595355, so the unprotected value is 0.595355 + 1.6 x 0.204645 =
        // 0.922787. A quarter of the change of 0.122787 is added to 0.8, which gives about 0.8307.
        EXPECT_NEAR(graded[i], skin[i] + 0.25 * (unprotected - skin[i]), 1e-12) << "channel " << i;
    }
    // A colour far from skin gets the whole change.
    const RGB blue{0.2, 0.3, 0.6};
    const RGB gb = p.grade(blue, LookInputSource::processed);
    // The luma is 0.30089, so blue goes from 0.6 to 0.30089 + 1.6 x 0.29911, about 0.7795. That is
    // below 1, so no clamping hides the full change.
    EXPECT_NEAR(gb[2], luma(blue) + 1.6 * (blue[2] - luma(blue)), 1e-12);
}

TEST(LookGrades, BandsLeaveGreysAloneAndMoveTheirHue) {
    Params p;
    // The band is centred on hue 0 with a width of 40 and shifts by 120 degrees; saturation and
    // value factors of 1 leave the rest alone.
    p.bands = {{0, 40, 120, 1, 1}};  // reds turn green
    // A grey has no saturation and so no hue to turn. Without this rule a band at hue 0 could tint
    // neutral tones.
    const RGB grey = p.applyBands({0.4, 0.4, 0.4});
    for (double v : grey) EXPECT_NEAR(v, 0.4, 1e-12);
    // Pure red hue sits at the band's centre and gets the full shift, so the 0.8 moves from red to
    // green while both 0.2 values stay.
    const RGB red = p.applyBands({0.8, 0.2, 0.2});
    EXPECT_NEAR(red[1], 0.8, 1e-9);
    EXPECT_NEAR(red[0], 0.2, 1e-9);
    EXPECT_NEAR(red[2], 0.2, 1e-9);
}

TEST(LookGrades, HermiteCurveThroughItsPoints) {
    GeminiGrade rising;
    // The segment slopes are 0.25 / 0.5 = 0.5 and 0.75 / 0.5 = 1.5. The inner tangent is their
    // mean, 1, and the first tangent is the slope of its own segment, 0.5.
    rising.curve = {{0, 0}, {0.5, 0.25}, {1, 1}};
    GeminiGrade peak;
    // The slopes are 2 and -2, so the inner tangent is 0. At x = 0.25 that leaves 0.125 x 0.5 x 2
    // + 0.5 x 1 = 0.625.
    peak.curve = {{0, 0}, {0.5, 1}, {1, 0}};
    struct Case {
        const char* label;
        const GeminiGrade* grade;
        double x;
        double expected;
    } cases[] = {
        {"at a point", &rising, 0.5, 0.25},
        {"end", &rising, 1, 1},
        // t = 0.5, delta 0.5, tangents 0.5 and 1: 0.125 x 0.5 x 0.5 + 0.5 x 0.25 - 0.125 x 0.5 x 1.
        {"inside the first segment", &rising, 0.25, 0.09375},
        {"below range", &rising, -1, 0},
        // A change of direction flattens the inner tangent: the peak stays at 1.
        {"flat at the peak", &peak, 0.5, 1},
        {"before the peak", &peak, 0.25, 0.625},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_NEAR(c.grade->curveValue(c.x), c.expected, 1e-12);
    }
}

TEST(LookGrades, ParametricGradesSendBlackToTheirCurveStart) {
    struct Case {
        PhotoLook look;
        double black;
    } cases[] = {{PhotoLook::goldenPortrait, 0.015}, {PhotoLook::warmAmbient, 0.015},
                 {PhotoLook::nightNeon, 0.01}, {PhotoLook::alpineVista, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.look)));
        const GeminiGrade* g = GeminiGrade::grade(c.look);
        // `grade` returns null for a look without a parametric grade, as the `cover` check below
        // shows, so the test must stop here before the pointer is used.
        ASSERT_NE(g, nullptr);
        // All three channels must meet the curve's start, so no other step of the grade may tint
        // black.
        for (double v : g->apply({0, 0, 0})) EXPECT_NEAR(v, c.black, 1e-12);
    }
    EXPECT_EQ(GeminiGrade::grade(PhotoLook::cover), nullptr);
    // The grade keeps a grey grey-ish and warm looks warm a mid grey.
    const RGB warm = GeminiGrade::grade(PhotoLook::warmAmbient)->apply({0.5, 0.5, 0.5});
    EXPECT_GT(warm[0], warm[2]);
}

TEST(LookGrades, EveryColorRowStaysWithinItsBounds) {
    // The two counters are compared after the loop, so a look that drops out of the table or loses
    // its bands fails the test instead of being skipped unnoticed.
    int colorRows = 0, bandLooks = 0;
    for (PhotoLook look : allPhotoLooks()) {
        const Params& p = LookLUT::params(look);
        if (p.mono) continue;
        SCOPED_TRACE(std::string(rawValue(look)));
        // A row in which nothing departs from neutral has no grade to bound. Exact comparison is
        // enough, since these are stored settings and not computed results.
        const bool neutral = p.gamma == 1 && p.contrast == 0 && p.black == 0 && p.white == 1 && p.saturation == 1 &&
                             p.bands.empty() && p.shadow == RGB{0, 0, 0} && p.mid == RGB{0, 0, 0} &&
                             p.highlight == RGB{0, 0, 0};
        if (neutral) continue;
        ++colorRows;
        EXPECT_GE(p.gamma, 0.7);
        EXPECT_LE(p.gamma, 1.38);
        EXPECT_GE(p.contrast, -0.1);
        EXPECT_LE(p.contrast, 0.6);
        EXPECT_GE(p.black, 0);
        EXPECT_LE(p.black, 0.17);
        EXPECT_GE(p.white, 0.95);
        EXPECT_LE(p.white, 1);
        EXPECT_GE(p.saturation, 0.38);
        EXPECT_LE(p.saturation, 1.95);
        for (const RGB* v : {&p.shadow, &p.mid, &p.highlight})
            for (double x : *v) {
                EXPECT_GE(x, -0.085);
                EXPECT_LE(x, 0.09);
            }
        if (!p.bands.empty()) {
            ++bandLooks;
            EXPECT_LE(p.bands.size(), 4u);
            // `hdr` may have a single band; the other looks with bands need at least two.
            EXPECT_GE(p.bands.size(), look == PhotoLook::hdr ? 1u : 2u);
        }
        for (const Params::Band& b : p.bands) {
            EXPECT_GE(b.hue, 0);
            EXPECT_LE(b.hue, 355);
            EXPECT_GE(b.width, 20);
            EXPECT_LE(b.width, 70);
            EXPECT_GE(b.shift, -45);
            EXPECT_LE(b.shift, 70);
            EXPECT_GE(b.saturation, 0.45);
            EXPECT_LE(b.saturation, 1.4);
            EXPECT_GE(b.value, 0.78);
            EXPECT_LE(b.value, 1.08);
        }
    }
    EXPECT_EQ(colorRows, 43);
    EXPECT_EQ(bandLooks, 18);
}

// No two colour looks are the same look: their graded cubes at full strength differ by at
// least 0.02 mean absolute over the grid.
TEST(LookGrades, EveryTwoColorLooksDiffer) {
    std::vector<std::pair<PhotoLook, std::vector<float>>> graded;
    for (PhotoLook look : allPhotoLooks()) {
        // `natural` and `auto_` leave the picture as it is, so their distance would be 0.
        // Monochrome looks are outside this rule.
        if (look == PhotoLook::natural || look == PhotoLook::auto_ || LookLUT::params(look).mono) continue;
        graded.emplace_back(look, LookLUT::buildEnds(look, LookInputSource::processed).graded);
    }
    // 47 looks make 47 x 46 / 2 = 1,081 pairs. The exact count makes a new colour look come up
    // here.
    ASSERT_EQ(graded.size(), 47u);
    double closest = 1;
    for (std::size_t a = 0; a < graded.size(); ++a)
        for (std::size_t b = a + 1; b < graded.size(); ++b) {
            // The sum skips alpha, which is why the mean divides by three values per grid point
            // and not four.
            double sum = 0;
            for (std::size_t i = 0; i < LookLUT::kCubeFloats; i += 4)
                for (int c = 0; c < 3; ++c) sum += std::fabs(graded[a].second[i + c] - graded[b].second[i + c]);
            const double mean = sum / (3.0 * LookLUT::kCubePoints);
            closest = std::min(closest, mean);
            EXPECT_GE(mean, 0.02) << rawValue(graded[a].first) << " vs " << rawValue(graded[b].first);
        }
    // The smallest distance goes into the test report, where it shows how much room is left above
    // 0.02 before another look is added.
    RecordProperty("closestPair", std::to_string(closest));
}

}  // namespace
}  // namespace quorvel
