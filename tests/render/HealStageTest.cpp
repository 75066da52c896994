#include "render/HealStage.hpp"

#include "platform/concurrency/TaskPool.hpp"
#include "render/RenderTestImages.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stop_token>
#include <string>

namespace quorvel {
namespace {

using testing::makeImage;
using testing::texture;

const std::string kNoSource = "No nearby patch fits this mark. Try a smaller brush or a shorter stroke.";

std::vector<HealSpot> stroke(const Image& image, ImagePoint point, double radius,
                             FrameAspect aspect = FrameAspect::native) {
    return HealStage::spotFromStroke(image, std::span(&point, 1), radius, aspect, std::nullopt, image.width(),
                                     image.height());
}

TEST(HealStage, SourceAboveThePointIsFoundAbove) {
    // Random texture everywhere; the surroundings of P (y up) are copied 40 px above it and
    // nowhere else. Read back mirrored, P's rows would be texture without a twin.
    const Image base = texture(Rect{0, 0, 200, 200}, 7);
    const int px = 100, py = 110, shift = 40;
    const Image image = makeImage(200, 200, [&](int x, int y, int c) {
        const bool copy = std::abs(x - px) <= 16 && std::abs(y - (py + shift)) <= 16;
        return base.at(x, copy ? y - shift : y, c);
    });
    // radius 0.05 of 200 px: 10 px, so the twin is a candidate at 4 radii, direction 90 degrees.
    const auto spots = stroke(image, {(px + 0.5) / 200, 1 - (py + 0.5) / 200}, 0.05);
    ASSERT_EQ(spots.size(), 1u);
    EXPECT_NEAR(spots[0].sourceOffsetX, 0, 1e-9);
    EXPECT_NEAR(spots[0].sourceOffsetY, -double(shift) / 200, 1e-9);  // top-left y: above is smaller
    EXPECT_NEAR(spots[0].radius, 0.05, 1e-12);
}

TEST(HealStage, AspectFrameOfTheDisplayedPicture) {
    // No crop, aspect square on a 3000 x 2000 original: F = (500, 0, 2000, 2000), and the
    // middle of the displayed picture is the middle of the original.
    const Image shown = Image::filled(Rect{0, 0, 2000, 2000}, 3, {0.3f, 0.3f, 0.3f, 1});
    const ImagePoint middle{0.5, 0.5};
    const auto spots =
        HealStage::spotFromStroke(shown, std::span(&middle, 1), 0.01, FrameAspect::square, std::nullopt, 3000, 2000);
    ASSERT_EQ(spots.size(), 1u);
    EXPECT_NEAR(spots[0].centerX, 0.5, 1e-12);
    EXPECT_NEAR(spots[0].centerY, 0.5, 1e-12);
    // Uniform: every score ties at 0 and the first candidate, 2.8 radii to the right, stays.
    // The search radius is max(0.01 x 640, 2) = 6.4 bitmap px = 20 px of F.
    EXPECT_NEAR(spots[0].sourceOffsetX * 3000, 2.8 * 20, 1e-6);
    EXPECT_NEAR(spots[0].sourceOffsetY, 0, 1e-12);
    EXPECT_NEAR(spots[0].radius, 20.0 / 2000, 1e-12);
}

TEST(HealStage, StrokesThatCannotBeHealed) {
    const Image flat = Image::filled(Rect{0, 0, 100, 60}, 3, {0.5f, 0.5f, 0.5f, 1});
    // A stroke across the whole picture: every candidate inside the edge margin lies within
    // 2.4 radii of one of its points.
    std::vector<ImagePoint> across;
    for (int x = 0; x <= 100; x += 5) across.push_back({x / 100.0, 0.5});
    const std::vector<ImagePoint> middle{{0.5, 0.5}};
    const struct {
        const char* label;
        std::vector<ImagePoint> points;
        double radius;
    } cases[] = {
        {"radius above 0.25", middle, 0.3},
        {"radius 0", middle, 0},
        {"radius not finite", middle, std::nan("")},
        {"no candidate away from the stroke", across, 0.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            HealStage::spotFromStroke(flat, c.points, c.radius, FrameAspect::native, std::nullopt, 100, 60);
            ADD_FAILURE() << "healed";
        } catch (const HealStage::HealError& e) {
            EXPECT_EQ(e.what(), kNoSource);
        }
    }
    EXPECT_TRUE(stroke(flat, {1.5, -0.2}, 0.05).empty());  // points outside the picture are dropped

    std::stop_source stop;
    stop.request_stop();
    const ImagePoint p{0.5, 0.5};
    EXPECT_THROW(HealStage::spotFromStroke(flat, std::span(&p, 1), 0.05, FrameAspect::native, std::nullopt, 100, 60,
                                           stop.get_token()),
                 TaskCancelled);
}

TEST(HealStage, ApplyCopiesTheSourceAndMatchesItsLuma) {
    // Left half 0.2 (the source side), right half 0.6 with a dark blemish at the destination.
    const int W = 200, H = 100;
    const Image image = makeImage(W, H, [&](int x, int y, int) {
        if (std::hypot(x + 0.5 - 150, y + 0.5 - 50) < 5) return 0.0f;
        return x < 100 ? 0.2f : 0.6f;
    });
    // Destination (150, 50) upright y-up = (0.75, 0.5) top-left; source 100 px to the left.
    const HealSpot spot{.centerX = 0.75, .centerY = 0.5, .radius = 0.1, .sourceOffsetX = -0.5, .sourceOffsetY = 0};
    const Image healed = HealStage::apply(image, std::span(&spot, 1), FrameAspect::native, W, H);
    ASSERT_EQ(healed.extent(), image.extent());
    // The rings differ by 0.4 in luma; the source is raised by the limit 0.25, not 0.4.
    EXPECT_NEAR(healed.at(150, 50, 0), 0.45f, 1e-4);
    EXPECT_NEAR(healed.at(150, 50, 2), 0.45f, 1e-4);
    // Outside the radius nothing changes, and the source area itself is untouched.
    EXPECT_NEAR(healed.at(150, 50 + 12, 1), 0.6f, 1e-4);
    EXPECT_EQ(healed.at(50, 50, 1), 0.2f);
    EXPECT_EQ(image.at(150, 50, 0), 0.0f);  // the input is not written

    // No spots: the input itself. An invalid spot: noSource.
    EXPECT_EQ(HealStage::apply(image, {}, FrameAspect::native, W, H).row(0), image.row(0));
    const HealSpot invalid{.centerX = 0.5, .centerY = 0.5, .radius = 0.1};  // copies itself
    EXPECT_THROW(HealStage::apply(image, std::span(&invalid, 1), FrameAspect::native, W, H), HealStage::HealError);
}

TEST(HealStage, ApplyFollowsTheImageFrame) {
    // A spot of a 400 x 200 original applied to its 200 x 100 reduction at (30, 40): the patch
    // lands at half the distances from the image's corner.
    const Image image = makeImage(200, 100, [](int x, int, int) { return x < 100 ? 0.3f : 0.7f; }).placedAt(30, 40);
    const HealSpot spot{.centerX = 0.25, .centerY = 0.5, .radius = 0.05, .sourceOffsetX = 0.5, .sourceOffsetY = 0};
    const Image healed = HealStage::apply(image, std::span(&spot, 1), FrameAspect::native, 400, 200);
    EXPECT_EQ(healed.extent(), image.extent());
    // Both rings are flat, so the 0.4 luma step is matched away up to the 0.25 limit: 0.45.
    EXPECT_NEAR(healed.at(50, 50, 0), 0.45f, 1e-4);
    EXPECT_NEAR(healed.at(50, 50 + 8, 0), 0.3f, 1e-4);
}

}  // namespace
}  // namespace quorvel
