/*
 * Pins down how a crop box repairs its values, in memory and when read from JSON, and how far a
 * tilted photo must be enlarged to cover its frame. Repair is checked through clamped() and again
 * through decoding, which applies the same limits. Equality and hashing come last, since they must
 * agree with each other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "model/CropBox.hpp"
#include "support/JsonText.hpp"

namespace quorvel {
namespace {

using test::fromJsonText;
using test::toJsonText;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(CropBoxTest, NormalisationKeepsTheRectangleInsideThePhoto) {
    struct Case {
        CropBox in, out;
    };
    // Size is settled before position: with x 0.9 and width 0.5 the width stays and x moves back
    // to 1 - 0.5 = 0.5. A size that is not finite becomes 1, which then forces its origin to 0.
    // Quarter turns wrap modulo 4, so -1 and 7 both give 3, and an infinite angle becomes 0, not
    // 45.
    const Case cases[] = {
        {{0, 0, 0.005, 1, 0, 0, false}, {0, 0, 0.01, 1, 0, 0, false}},
        {{0.3, 0, 2, 1, 0, 0, false}, {0, 0, 1, 1, 0, 0, false}},
        {{0.9, 0, 0.5, 1, 0, 0, false}, {0.5, 0, 0.5, 1, 0, 0, false}},
        {{-0.2, 1.2, 1, 0.3, 0, 0, true}, {0, 0.7, 1, 0.3, 0, 0, true}},
        {{0, 0, 1, 1, 50, 0, false}, {0, 0, 1, 1, 45, 0, false}},
        {{0, 0, 1, 1, -90, 0, false}, {0, 0, 1, 1, -45, 0, false}},
        {{0, 0, 1, 1, kNaN, -1, false}, {0, 0, 1, 1, 0, 3, false}},
        {{0, 0, 1, 1, kInf, 4, false}, {0, 0, 1, 1, 0, 0, false}},
        {{0, 0, 1, 1, 0, 7, false}, {0, 0, 1, 1, 0, 3, false}},
        {{0.4, 0.6, kNaN, kInf, 0, 0, false}, {0, 0, 1, 1, 0, 0, false}},
        {{kNaN, -kInf, 0.5, 0.5, 0, 0, false}, {0, 0, 0.5, 0.5, 0, 0, false}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const CropBox got = cases[i].in.clamped();
        // The origin can come from a subtraction such as 1 - 0.3, so it is compared with a small
        // tolerance.
        EXPECT_DOUBLE_EQ(got.x, cases[i].out.x) << i;
        EXPECT_DOUBLE_EQ(got.y, cases[i].out.y) << i;
        EXPECT_EQ(got.width, cases[i].out.width) << i;
        EXPECT_EQ(got.height, cases[i].out.height) << i;
        EXPECT_EQ(got.angle, cases[i].out.angle) << i;
        EXPECT_EQ(got.quarterTurns, cases[i].out.quarterTurns) << i;
        EXPECT_EQ(got.flipped, cases[i].out.flipped) << i;
    }
}

TEST(CropBoxTest, DecodingIsTolerantAndNormalises) {
    EXPECT_EQ(fromJsonText<CropBox>("{}"), CropBox::identity());
    const auto partly = fromJsonText<CropBox>(
        R"({"x":0.4,"y":0.25,"width":"half","height":0.5,"angle":-50,"quarterTurns":5,"flipped":true})");
    // The text width falls back to 1, and that full width pushes x from 0.4 to 0; five quarter
    // turns wrap to 1.
    EXPECT_EQ(partly, (CropBox{0, 0.25, 1, 0.5, -45, 1, true}));
    EXPECT_EQ(fromJsonText<CropBox>(R"({"x":0.8,"width":0.5})").x, 0.5);
    EXPECT_EQ(fromJsonText<CropBox>(R"({"quarterTurns":1.5,"flipped":"yes"})"), CropBox::identity());
    EXPECT_ANY_THROW(fromJsonText<CropBox>("7"));

    const CropBox box{0.125, 0.25, 0.5, 0.5, 3.5, 2, true};
    EXPECT_EQ(fromJsonText<CropBox>(toJsonText(box)), box);
    EXPECT_EQ(toJsonText(box),
              R"({"x":0.125,"y":0.25,"width":0.5,"height":0.5,"angle":3.5,"quarterTurns":2,"flipped":true})");
}

TEST(CropBoxTest, CoverScale) {
    EXPECT_EQ(CropBox::coverScale(0, 100, 10), 1);
    EXPECT_EQ(CropBox::coverScale(100, -3, 10), 1);
    EXPECT_EQ(CropBox::coverScale(kNaN, 100, 10), 1);
    EXPECT_DOUBLE_EQ(CropBox::coverScale(400, 300, 0), 1);
    EXPECT_NEAR(CropBox::coverScale(100, 100, 45), std::numbers::sqrt2, 1e-12);
    const double ten = 10 * std::numbers::pi / 180;
    // At 10 degrees the height is the tighter side: (69.5 + 295.4) / 300 = 1.216, against about
    // 1.115 for the width.
    EXPECT_NEAR(CropBox::coverScale(400, 300, 10), (400 * std::sin(ten) + 300 * std::cos(ten)) / 300, 1e-12);
    EXPECT_NEAR(CropBox::coverScale(400, 300, 10), 1.2163, 1e-4);
    EXPECT_EQ(CropBox::coverScale(400, 300, -10), CropBox::coverScale(400, 300, 10));
}

TEST(CropBoxTest, FlipAloneMakesBoxesUnequal) {
    CropBox a, b;
    b.flipped = true;
    EXPECT_NE(a, b);
    // -0.0 equals 0.0 but has different bits, so a hash over the raw bits would break the rule
    // that equal boxes hash alike.
    a.angle = -0.0;
    EXPECT_EQ(a, CropBox::identity());
    EXPECT_EQ(std::hash<CropBox>{}(a), std::hash<CropBox>{}(CropBox::identity()));
}

}  // namespace
}  // namespace quorvel
