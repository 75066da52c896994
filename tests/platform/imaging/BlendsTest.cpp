/*
 * Checks the two-image blends on pixels small enough to work out by hand. Operations are called
 * with the source first and the backdrop second, and the results are read back as pixels or
 * extents. Blends that need a third argument, an amount or a mask, are wrapped in lambdas so that
 * they fit the same two-image signature in the case tables.
 */
#include "ImagingTestSupport.hpp"
#include "platform/imaging/Blends.hpp"

#include <functional>

using namespace quorvel;
using namespace quorvel::imaging;
using namespace quorvel::test;

namespace {
// One pixel with the same value in all three channels, which is why the table test reads back
// channel 1 alone.
Image px(float v) { return imageFromRows({{v, v, v}}, 3); }
}  // namespace

TEST(Blends, HandComputedPixels) {
    using Op = std::function<Image(const Image&, const Image&)>;
    struct Case {
        const char* name;
        Op op;
        float s, b, expected;
    };
    // Order matters for the asymmetric blends: divide is backdrop over source, 0.2 / 0.5 = 0.4,
    // and a zero source gives 0 rather than infinity. Soft light of 0.75 on 0.64 uses the square
    // root of the backdrop: 0.64 + 0.5 * (0.8 - 0.64) = 0.72. Dissolve at 0.25 goes a quarter of
    // the way from source to backdrop, 0.2 + 0.25 * 0.8 = 0.4.
    const std::vector<Case> cases = {
        {"screen", screenBlend, 0.5f, 0.4f, 0.7f},
        {"softLight dark source", softLightBlend, 0.25f, 0.5f, 0.375f},
        {"softLight low backdrop", softLightBlend, 0.75f, 0.16f, 0.279168f},
        {"softLight high backdrop", softLightBlend, 0.75f, 0.64f, 0.72f},
        {"softLight mid-grey is neutral", softLightBlend, 0.5f, 0.3f, 0.3f},
        {"lighten", lightenBlend, 0.2f, 0.6f, 0.6f},
        {"addition keeps >1", additionCompositing, 0.3f, 0.9f, 1.2f},
        {"linearDodge negative", linearDodgeBlend, -0.3f, 0.2f, -0.1f},
        {"multiply negative", multiplyCompositing, 0.5f, -0.4f, -0.2f},
        {"minimum", minimumCompositing, 0.5f, -0.4f, -0.4f},
        {"maximum", maximumCompositing, 0.5f, 1.4f, 1.4f},
        {"divide", divideBlend, 0.5f, 0.2f, 0.4f},
        {"divide by zero", divideBlend, 0.0f, 0.3f, 0.0f},
        {"dissolve", [](auto& a, auto& b) { return dissolve(a, b, 0.25); }, 0.2f, 1.0f, 0.4f},
        {"mask", [](auto& a, auto& b) { return blendWithMask(a, b, imageFromRows({{0.3f}})); }, 1.0f, 0.0f, 0.3f},
    };
    for (const auto& c : cases) {
        const Image out = c.op(px(c.s), px(c.b));
        EXPECT_NEAR(out.at(0, 0, 1), c.expected, 1e-6) << c.name;
    }
}

TEST(Blends, DifferentExtentsAndChannels) {
    // A 3x1 picture over a 1x1 mask one pixel to the right: union extent, the picture
    // passes where the mask has nothing.
    const Image pic = imageFromRows({{1, 1, 1, 2, 2, 2, 3, 3, 3}}, 3);
    const Image m = imageFromRows({{0.5f}}, 1, 1, 0);
    const Image prod = multiplyCompositing(pic, m);
    EXPECT_EQ(prod.channels(), 3);
    EXPECT_EQ(prod.extent(), (Rect{0, 0, 3, 1}));
    // The one-channel mask scales all three channels of the middle pixel, 2 * 0.5 = 1.
    EXPECT_EQ(rowsOf(prod), (std::vector<std::vector<float>>{{1, 1, 1, 1, 1, 1, 3, 3, 3}}));
    // The mask outside its extent is 0, so the background shows there.
    const Image bg = constant(3, 1, 3, 0);
    const Image mixed = blendWithMask(pic, bg, m);
    EXPECT_EQ(rowsOf(mixed), (std::vector<std::vector<float>>{{0, 0, 0, 1, 1, 1, 0, 0, 0}}));
    // A clamped mask extends its edge value instead.
    EXPECT_EQ(rowsOf(blendWithMask(pic, bg, m.clampedToExtent())),
              (std::vector<std::vector<float>>{{0.5f, 0.5f, 0.5f, 1, 1, 1, 1.5f, 1.5f, 1.5f}}));
}

TEST(Blends, TwoEmptyInputsGiveAnEmptyImage) {
    using Op = std::function<Image(const Image&, const Image&)>;
    const std::vector<std::pair<const char*, Op>> ops = {
        {"screen", screenBlend},
        {"softLight", softLightBlend},
        {"lighten", lightenBlend},
        {"addition", additionCompositing},
        {"linearDodge", linearDodgeBlend},
        {"multiply", multiplyCompositing},
        {"minimum", minimumCompositing},
        {"maximum", maximumCompositing},
        {"divide", divideBlend},
        {"dissolve", [](auto& a, auto& b) { return dissolve(a, b, 0.5); }},
        {"mask", [](auto& a, auto& b) { return blendWithMask(a, b, imageFromRows({{0.3f}})); }},
    };
    for (const auto& [name, op] : ops) EXPECT_TRUE(op(Image{}, Image{}).isEmpty()) << name;
}
