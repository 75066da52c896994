/*
 * Checks the five-knot tone curves, from the tangents of their spline to the repair of stored
 * values, along with the HSL bands and color grading read from JSON. Curves are built directly
 * from knots to compare tangents and samples by hand-worked numbers, and a helper scans a curve
 * for range and monotony. The JSON tests show that a damaged part falls back to its default
 * without losing the rest.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/ColorGrading.hpp"
#include "model/HSLAdjustments.hpp"
#include "model/ToneCurves.hpp"
#include "support/JsonText.hpp"

namespace quorvel {
namespace {

using test::fromJsonText;
using Spline = ToneCurves::Spline;

// Samples the curve finely and checks it stays in 0...1 and never decreases.
void expectMonotoneInUnitRange(const Spline& s) {
    double previous = s.value(0);
    for (int i = 0; i <= 1000; ++i) {
        const double v = s.value(i / 1000.0);
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 1);
        // The tiny slack absorbs rounding on flat stretches, where neighbouring samples may differ
        // in the last digits.
        EXPECT_GE(v, previous - 1e-12) << "at " << i / 1000.0;
        previous = v;
    }
}

TEST(ToneCurvesTest, SplineOfWrongLengthPassesInputThrough) {
    // A spline needs five knots; with four or six it returns the input as it is, not even clamped
    // to the unit range.
    for (const std::vector<double>& points : {std::vector<double>{0, 0.3, 0.7, 1}, std::vector<double>(6, 0.5)}) {
        const Spline s(points);
        EXPECT_FALSE(s.valid);
        EXPECT_EQ(s.value(-0.5), -0.5);
        EXPECT_EQ(s.value(1.7), 1.7);
        EXPECT_EQ(s.value(0.3), 0.3);
    }
}

TEST(ToneCurvesTest, IdentityCurveIsIdentityAndClampsOutside) {
    const Spline s(ToneCurves::identityCurve());
    EXPECT_TRUE(s.valid);
    for (double x : {0.0, 0.1, 0.5, 0.9, 1.0}) EXPECT_NEAR(s.value(x), x, 1e-12);
    const Spline raised(std::vector<double>{0.1, 0.3, 0.5, 0.7, 0.9});
    // Clamping applies to the input: -0.5 is read as 0, which gives the first knot's 0.1, and 1.7
    // as 1, which gives 0.9.
    EXPECT_DOUBLE_EQ(raised.value(-0.5), 0.1);
    EXPECT_DOUBLE_EQ(raised.value(1.7), 0.9);
    EXPECT_DOUBLE_EQ(raised.value(std::nan("")), 0.1);  // a non-number counts as 0
}

TEST(ToneCurvesTest, TangentsFollowTheMonotoneMethod) {
    // Knots are 0.25 apart, so the segment slopes are 2, 0, 0 and 2. The end tangents take the
    // slope of their own segment.
    const Spline plateau(std::vector<double>{0, 0.5, 0.5, 0.5, 1});
    EXPECT_EQ(plateau.m0, 2);
    EXPECT_EQ(plateau.m1, 0);
    EXPECT_EQ(plateau.m2, 0);  // flat segments keep both tangents at 0
    EXPECT_EQ(plateau.m3, 0);
    EXPECT_EQ(plateau.m4, 2);
    EXPECT_DOUBLE_EQ(plateau.value(0.6), 0.5);
    expectMonotoneInUnitRange(plateau);

    // Slopes are 0.2, 3.8, 0 and 0, so the first two tangents start as 0.2 and their average 2.
    // Relative to slope 0.2 these are 1 and 10; as 1 + 100 exceeds 9, both are scaled by 3 /
    // sqrt(101), to about 0.0597 and 0.597.
    const Spline steep(std::vector<double>{0, 0.05, 1, 1, 1});
    EXPECT_NEAR(steep.m0, 0.2 * 3 / std::sqrt(101.0), 1e-12);
    EXPECT_NEAR(steep.m0, 0.0597, 1e-4);
    EXPECT_NEAR(steep.m1, 0.597, 1e-3);
    EXPECT_EQ(steep.m2, 0);
    EXPECT_EQ(steep.m3, 0);
    EXPECT_EQ(steep.m4, 0);
    expectMonotoneInUnitRange(steep);

    const Spline step(std::vector<double>{0, 0, 0, 1, 1});
    for (double m : {step.m0, step.m1, step.m2, step.m3, step.m4}) EXPECT_EQ(m, 0);
    // 0.6 lies 0.4 of the way from knot 0.5 to 0.75. With zero tangents the value is 3 * 0.16 - 2
    // * 0.064 = 0.352.
    EXPECT_NEAR(step.value(0.6), 0.352, 1e-12);
}

TEST(ToneCurvesTest, ChannelsAreRepairedOneByOne) {
    // A number out of range is clamped on its own, but a wrong length, a non-number or a missing
    // channel resets that whole channel to the identity.
    const auto c = fromJsonText<ToneCurves>(
        R"({"master":[0,0.3,0.6,0.8,1.4],"red":[0,0.5,1],"green":[0,0.2,"x",0.8,1]})");
    EXPECT_EQ(c.master, (std::vector<double>{0, 0.3, 0.6, 0.8, 1}));
    EXPECT_EQ(c.red, ToneCurves::identityCurve());
    EXPECT_EQ(c.green, ToneCurves::identityCurve());
    EXPECT_EQ(c.blue, ToneCurves::identityCurve());
    EXPECT_EQ(c.curve(ToneCurveChannel::master), c.master);
    EXPECT_ANY_THROW(fromJsonText<ToneCurves>("[0,1]"));
}

TEST(ToneCurvesTest, HSLAndGradingClampAndFallBack) {
    // Seven hues instead of eight reset the list to zeros, while 180 in a complete list is just
    // limited to 100.
    const auto hsl = fromJsonText<HSLAdjustments>(R"({"hue":[1,2,3,4,5,6,7],"saturation":[180,0,0,0,0,0,0,-5]})");
    EXPECT_EQ(hsl.hue, HSLAdjustments::zeroBands());
    EXPECT_EQ(hsl.saturation, (std::vector<double>{100, 0, 0, 0, 0, 0, 0, -5}));
    EXPECT_EQ(hsl.luminance, HSLAdjustments::zeroBands());

    const auto g = fromJsonText<ColorGrading>(
        R"({"shadowHue":400,"shadowAmount":"lots","highlightAmount":-20,"balance":150})");
    // The hue 400 is limited to 360, not wrapped round to 40. The 40 here is the default of the
    // missing highlight hue.
    EXPECT_EQ(g, (ColorGrading{360, 0, 40, 0, 100}));
}

TEST(ToneCurvesTest, EnumerationsRefuseUnknownValues) {
    // Bands run from 0 to 7, so 8 is the first value past the end.
    EXPECT_EQ(colorBandFromRaw(8), std::nullopt);
    EXPECT_EQ(colorBandFromRaw(-1), std::nullopt);
    EXPECT_EQ(colorBandFromRaw(5), ColorBand::blue);
    EXPECT_EQ(toneCurveChannelFromRaw("green"), ToneCurveChannel::green);
    EXPECT_EQ(toneCurveChannelFromRaw("rgb"), std::nullopt);
    EXPECT_EQ(title(ToneCurveChannel::master), "RGB");
    EXPECT_EQ(title(ToneCurveChannel::blue), "Blue");
}

}  // namespace
}  // namespace quorvel
