// LookRenderer::applyLook: the look picker's small previews.
#include "platform/vision/FakeVisionService.hpp"
#include "render/LookRenderer.hpp"
#include "render/RenderTestSupport.hpp"
#include "render/VisionPortraitStages.hpp"
#include "support/FakeRawDecoder.hpp"
#include "support/PassThroughStages.hpp"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using testing::colorfulPicture;

// A null service selects the pass-through portrait stages, so tests about size and version run
// without masks. With a fake service the real portrait stages run, and its counters show what they
// asked for.
LookRenderer rendererWith(std::shared_ptr<FakeVisionService> vision) {
    std::shared_ptr<PortraitStages> portrait = std::make_shared<testing::PassThroughPortraitStages>();
    if (vision) portrait = std::make_shared<VisionPortraitStages>(vision);
    return LookRenderer(std::move(portrait), std::make_shared<testing::PassThroughLocalMasks>(),
                        std::make_shared<testing::FakeRawDecoder>());
}

LookRecipe plainRecipe() {
    LookRecipe r;
    r.look = PhotoLook::natural;
    return r;
}

TEST(ApplyLook, HalvesThenScalesToTheEdge) {
    const LookRenderer renderer = rendererWith(nullptr);
    // 3000 goes to 1500, 750 and 375, and 360 / 375 = 0.96 does the rest. An edge of 0 or NaN
    // turns resizing off. The height of 24 keeps the width the longer side, so the edge applies to
    // it.
    struct Case {
        const char* label;
        int width;
        double edge;
        int expectedWidth;
    } cases[] = {{"3000 halves to 375, then 0.96", 3000, 360, 360},
                 {"720 does not halve, scales by 0.5", 720, 360, 360},
                 {"smaller than the edge stays", 200, 360, 200},
                 {"no edge: no resizing", 500, 0, 500},
                 {"edge not finite: no resizing", 500, NAN, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Image out = renderer.applyLook(colorfulPicture(c.width, 24), plainRecipe(), c.edge);
        EXPECT_EQ(out.width(), c.expectedWidth);
    }
}

TEST(ApplyLook, OtherRecipeVersionsReturnTheImage) {
    const LookRenderer renderer = rendererWith(nullptr);
    LookRecipe recipe = plainRecipe();
    recipe.look = PhotoLook::hdr;
    recipe.version = 2;
    const Image image = colorfulPicture(800, 40);
    // The look and the edge would each change this picture, as `hdr` regrades it and 800 is wider
    // than 360. A difference of 0 shows that the version check comes before both.
    EXPECT_EQ(testing::maxDifference(renderer.applyLook(image, recipe, 360), image), 0);
}

TEST(ApplyLook, PortraitStepRunsAtFastQuality) {
    auto vision = std::make_shared<FakeVisionService>();
    // The region is in fractions of the picture: at 360 x 240 it covers x from 108 to 252 and y
    // from 0 to 192. The point (180, 100) below is inside it and (10, 120) outside.
    vision->personRegion = Rect{0.3, 0, 0.4, 0.8};
    const LookRenderer renderer = rendererWith(vision);
    const Image image = colorfulPicture(360, 240);
    // This picture is the reference for the comparison below. It also shows that a recipe without
    // an aperture or a studio look asks for no mask.
    const Image plain = renderer.applyLook(image, plainRecipe(), 360);
    EXPECT_EQ(vision->personMaskCalls.load(), 0);

    LookRecipe aperture = plainRecipe();
    aperture.aperture = 1.4;
    const Image blurred = renderer.applyLook(image, aperture, 360);
    EXPECT_EQ(vision->personMaskCalls.load(), 1);
    EXPECT_EQ(vision->lastPersonQuality.load(), MaskQuality::fast);
    EXPECT_EQ(vision->foregroundMaskCalls.load(), 0);
    EXPECT_EQ(vision->faceCalls.load(), 0);
    // The background changes, the subject's middle does not.
    EXPECT_GT(std::fabs(blurred.at(10, 120, 0) - plain.at(10, 120, 0)), 1e-4);
    EXPECT_NEAR(blurred.at(180, 100, 0), plain.at(180, 100, 0), 1e-5);

    LookRecipe studio = plainRecipe();
    studio.look = PhotoLook::lowKey;
    studio.strength = 1;
    const Image lit = renderer.applyLook(image, studio, 360);
    // The count runs on from the blur, so 2 means one new request for the studio look.
    EXPECT_EQ(vision->personMaskCalls.load(), 2);
    EXPECT_EQ(lit.extent(), plain.extent());
}

}  // namespace
}  // namespace quorvel
