/*
 * Checks how a picture is turned, framed, straightened and cropped, and how points are carried
 * between the upright picture and the rendered one. Image coordinates count from the bottom left,
 * while crop boxes and heal strokes are fractions counted from the top left, so several tests pin
 * down where y is flipped. The early tests fix the parts with tables: orientation tags, aspect
 * frames and size limits. The later ones use CropGeometry as a whole, comparing its map and unmap
 * with the pixels that apply renders and with the spot that HealStage derives from a stroke.
 */
#include "render/CropGeometry.hpp"

#include "model/LookRecipe.hpp"
#include "render/HealStage.hpp"
#include "render/RenderErrors.hpp"
#include "render/RenderTestImages.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvel {
namespace {

using testing::makeImage;

TEST(CropGeometry, OrientationPointTransformAgreesWithOrientedImages) {
    // Every pixel of a 5 x 3 image holds its own index, so any misplaced pixel shows.
    const int w = 5, h = 3;
    // The values run from 0 to 14, which a float holds exactly, so they can be compared with
    // EXPECT_EQ.
    const Image stored = makeImage(w, h, [&](int x, int y, int) { return float(y * w + x); });
    for (int tag = 1; tag <= 8; ++tag) {
        SCOPED_TRACE("orientation " + std::to_string(tag));
        const Image upright = imaging::oriented(stored, tag);
        const auto t = orientationTransform(tag, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Pixel centres are mapped, not corners. Mirrored in a width of 5, the centre 0.5
                // becomes 4.5 and lies in pixel 4, while the corner 0 would become 5 and fall
                // outside the image.
                const ImagePoint p = applyTransform(t, {x + 0.5, y + 0.5});
                // These are assertions and not expectations because the pixel read below needs a
                // position inside the image. The limits come from upright, whose sides are swapped
                // for tags 5 to 8.
                ASSERT_GE(p.x, 0);
                ASSERT_GE(p.y, 0);
                ASSERT_LT(p.x, upright.width());
                ASSERT_LT(p.y, upright.height());
                EXPECT_EQ(upright.at(int(p.x), int(p.y)), float(y * w + x)) << "pixel " << x << "," << y;
            }
    }
}

TEST(CropGeometry, CropOrientationTable) {
    // The tags are the EXIF orientations. One flipped turn is 7 and three are 5, which means the
    // mirror comes before the clockwise turn; the other order would swap these two.
    const struct {
        int turns;
        bool flipped;
        int tag;
    } cases[] = {{0, false, 1}, {1, false, 6}, {2, false, 3}, {3, false, 8},
                 {0, true, 2},  {1, true, 7},  {2, true, 4},  {3, true, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.turns) + (c.flipped ? " flipped" : ""));
        EXPECT_EQ(cropOrientation(CropBox{.quarterTurns = c.turns, .flipped = c.flipped}), c.tag);
    }
    // A turn count outside 0 to 3 is treated as no turn. It does not wrap around, which would make
    // 7 the same as 3 and give tag 8.
    EXPECT_EQ(cropOrientation(CropBox{.quarterTurns = 7}), 1);
}

// The frame is the largest one of the given shape, centred in the rectangle and keeping its
// offset. For 16:9 in 200 x 200 the height 112.5 rounds to 113 and the origin 43.5 goes down to
// 43. In the offset square the height is 1000 / 1.6 = 625 and y is 20 + 187.5, taken down to 207.
TEST(CropGeometry, AspectFrames) {
    const struct {
        const char* label;
        Rect rect;
        FrameAspect aspect;
        Rect frame;
    } cases[] = {
        {"16:9 in 4000 x 3000", {0, 0, 4000, 3000}, FrameAspect::r16x9, {0, 375, 4000, 2250}},
        {"square in 3000 x 2000", {0, 0, 3000, 2000}, FrameAspect::square, {500, 0, 2000, 2000}},
        {"native unchanged", {3, 4, 301, 207}, FrameAspect::native, {3, 4, 301, 207}},
        {"wide in a square, offset", {10, 20, 1000, 1000}, FrameAspect::wide, {10, 207, 1000, 625}},
        {"16:9 height 112.5 rounds up", {0, 0, 200, 200}, FrameAspect::r16x9, {0, 43, 200, 113}},
        {"2.39 in 4780 x 3000", {0, 0, 4780, 3000}, FrameAspect::r239, {0, 500, 4780, 2000}},
        {"1.85 in a tall frame", {0, 0, 100, 301}, FrameAspect::r185, {0, 123, 100, 54}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(aspectFrame(c.rect, c.aspect), c.frame);
    }
}

// A side may be at most 32768 and the area at most 128 million pixels: 32768 x 3906 is 127,991,808
// and passes, one more row makes 128,024,576 and fails. The lower limit applies before rounding,
// since 0.6 is refused although it would round to 1.
TEST(CropGeometry, ValidatedPixelSizes) {
    const double nan = std::nan("");
    const struct {
        const char* label;
        Rect rect;
        bool valid;
        PixelSize size;
    } cases[] = {
        {"just under 128 MP", {0, 0, 32768, 3906}, true, {32768, 3906}},
        {"just over 128 MP", {0, 0, 32768, 3907}, false, {}},
        {"side over the limit", {0, 0, 32769, 10}, false, {}},
        {"side under 1", {0, 0, 0.6, 0.6}, false, {}},
        {"rounds halves away", {5, 5, 100.5, 20.4}, true, {101, 20}},
        {"not finite", {nan, 0, 10, 10}, false, {}},
        {"infinite", {0, 0, INFINITY, 10}, false, {}},
        {"over the area once rounded", {0, 0, 10000.5, 12799.95}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.valid) {
            EXPECT_EQ(validatedPixelSize(c.rect), c.size);
        } else {
            try {
                validatedPixelSize(c.rect);
                // Reached only if nothing was thrown. An exception of another type is not caught
                // here and fails the test through the framework.
                ADD_FAILURE() << "accepted";
            } catch (const RenderError& e) {
                EXPECT_EQ(e.kind(), RenderErrorKind::invalidDimensions);
            }
        }
    }
}

TEST(CropGeometry, CropRectangleCountsFromTheTop) {
    // (0.1, 0.2, 0.5, 0.5) of 4000 x 3000: x 400...2400, y 900...2400 from the bottom.
    const CropGeometry g(4000, 3000, FrameAspect::square, CropBox{.x = 0.1, .y = 0.2, .width = 0.5, .height = 0.5});
    // The box starts 0.2 x 3000 = 600 below the top and is 1500 high, so its lower edge is at 3000
    // - 600 - 1500 = 900.
    EXPECT_EQ(g.frame(), (Rect{400, 900, 2000, 1500}));
    // With a crop box the aspect plays no part; without one it frames the picture.
    EXPECT_EQ(CropGeometry(3000, 2000, FrameAspect::square, std::nullopt).frame(), (Rect{500, 0, 2000, 2000}));
    EXPECT_TRUE(CropGeometry(3000, 2000, FrameAspect::native, std::nullopt).isIdentity());

    // Straighten keeps the frame and its zoom leaves no empty corner.
    const Image flat = Image::filled(Rect{0, 0, 400, 300}, 3, {0.5f, 0.5f, 0.5f, 1});
    const Image turned = applyCrop(flat, CropBox{.angle = 10});
    EXPECT_EQ(turned.extent(), (Rect{0, 0, 400, 300}));
    // The corner pixels are the first that a turn without zoom would leave uncovered, and they
    // would then fall below 0.5.
    for (auto [x, y] : {std::pair{0, 0}, {399, 0}, {0, 299}, {399, 299}}) EXPECT_NEAR(turned.at(x, y), 0.5f, 1e-5);
}

// The weighted centre of channel 0 (zero except around the mark).
ImagePoint markCentre(const Image& image) {
    // Resampling spreads the mark over neighbouring pixels, so a weighted mean finds its position
    // to a fraction of a pixel where the brightest pixel could not.
    double sx = 0, sy = 0, s = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double v = image.at(x, y, 0);
            sx += v * (x + 0.5);
            sy += v * (y + 0.5);
            s += v;
        }
    // Needs the mark to be visible: with an all-zero channel this is 0 / 0, and the NaN makes the
    // comparisons in the caller fail.
    return {sx / s, sy / s};
}

TEST(CropGeometry, MarkFollowsTheForwardMapAndTheHealStrokeFindsItsUprightPosition) {
    const int W = 240, H = 160;
    const CropBox base{.x = 0.1, .y = 0.2, .width = 0.5, .height = 0.5, .angle = 7.5};
    const struct {
        int turns;
        bool flipped;
    } cases[] = {{1, false}, {3, false}, {1, true}, {3, true}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.turns) + " turns" + (c.flipped ? ", flipped" : ""));
        CropBox box = base;
        box.quarterTurns = c.turns;
        box.flipped = c.flipped;
        const CropGeometry g(W, H, FrameAspect::native, box);
        // A mark that lands well inside the rendered picture, off its centre lines.
        const ImagePoint target{0.37 * g.frame().width, 0.61 * g.frame().height};
        // The target is chosen in the rendered picture and taken back to the upright one, then
        // snapped to a whole pixel. The snap moves it slightly, so the expected position is
        // computed again from the mark with map.
        const ImagePoint guess = g.unmap(target);
        const int mx = int(guess.x), my = int(guess.y);
        const ImagePoint mark{mx + 0.5, my + 0.5};
        // Channel 0 holds only the mark; the others make the picture asymmetric.
        const Image upright = makeImage(W, H, [&](int x, int y, int ch) {
            if (ch == 0) return x == mx && y == my ? 1.0f : 0.0f;
            return ch == 1 ? float(x) / W : float(y * y) / (H * H);
        });
        const Image rendered = g.apply(upright);
        ASSERT_EQ(rendered.extent(), (Rect{0, 0, g.frame().width, g.frame().height}));
        const ImagePoint expected = g.map(mark), found = markCentre(rendered);
        // Within one pixel, because the position is measured on resampled pixels. The way back
        // through unmap is pure arithmetic and is held to 1e-9.
        EXPECT_NEAR(found.x, expected.x, 1.0);
        EXPECT_NEAR(found.y, expected.y, 1.0);
        const ImagePoint back = g.unmap(expected);
        EXPECT_NEAR(back.x, mark.x, 1e-9);
        EXPECT_NEAR(back.y, mark.y, 1e-9);

        // A stroke on the rendered mark, normalised top-left, comes back to the mark upright.
        const ImagePoint stroke{found.x / rendered.width(), 1 - found.y / rendered.height()};
        // The square aspect is deliberately different from the native one used for rendering. It
        // must have no effect, as the crop box takes precedence.
        const auto spots = HealStage::spotFromStroke(rendered, std::span(&stroke, 1), 0.05, FrameAspect::square, box, W, H);
        ASSERT_EQ(spots.size(), 1u);
        EXPECT_NEAR(spots[0].centerX * W, mark.x, 1.0);
        EXPECT_NEAR((1 - spots[0].centerY) * H, mark.y, 1.0);
    }
}

TEST(CropGeometry, RecipeWithoutCropUsesItsAspect) {
    LookRecipe recipe;
    recipe.aspect = FrameAspect::square;
    const Image img = Image::filled(Rect{7, 9, 30, 20}, 3, {0.1f, 0.2f, 0.3f, 1});
    // The picture starts at (7, 9), yet the result starts at (0, 0): applyGeometry moves its
    // output to the origin even when the native aspect changes nothing else.
    EXPECT_EQ(applyGeometry(img, recipe).extent(), (Rect{0, 0, 20, 20}));
    recipe.aspect = FrameAspect::native;
    EXPECT_EQ(applyGeometry(img, recipe).extent(), (Rect{0, 0, 30, 20}));
    // Without explicit fractions the box covers the whole picture, so the only effect is the
    // quarter turn, which swaps 30 x 20 to 20 x 30.
    recipe.crop = CropBox{.quarterTurns = 1};
    EXPECT_EQ(applyGeometry(img, recipe).extent(), (Rect{0, 0, 20, 30}));
}

}  // namespace
}  // namespace quorvel
