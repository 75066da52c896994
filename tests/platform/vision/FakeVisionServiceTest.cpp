/*
 * Shows that the fake scales its scripted unit-square faces and regions to the extent of the image
 * it is given, and that it records its calls.
 */
#include "platform/imaging/Statistics.hpp"
#include "platform/vision/FakeVisionService.hpp"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(FakeVisionService, ScriptFollowsTheInputsExtent) {
    FakeVisionService fake;
    VisionFace face;
    face.bounds = Rect{0.25, 0.5, 0.5, 0.25};
    face.confidence = 0.9;
    face.leftEye = {{0.4, 0.6}};
    fake.unitFaces = {face};
    fake.personRegion = Rect{0, 0, 0.5, 1};
    const Image image = Image::filled(Rect{10, 20, 200, 100}, 3, {0.2f, 0.2f, 0.2f, 1});

    const std::vector<VisionFace> faces = fake.faces(image);
    ASSERT_EQ(faces.size(), 1u);
    // Origin plus fraction times size: x is 10 + 0.25 * 200 = 60, y is 20 + 0.5 * 100 = 70.
    EXPECT_EQ(faces[0].bounds, (Rect{60, 70, 100, 25}));
    EXPECT_EQ(faces[0].leftEye[0], (VisionPoint{90, 80}));
    EXPECT_EQ(faces[0].confidence, 0.9);

    const std::optional<Image> mask = fake.personMask(image, MaskQuality::accurate);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->extent(), image.extent());
    EXPECT_DOUBLE_EQ((*imaging::areaAverage(*mask))[0], 0.5);
    EXPECT_EQ(fake.lastPersonQuality.load(), MaskQuality::accurate);
    // No foreground was scripted, so there is no mask, but the call still counts.
    EXPECT_FALSE(fake.foregroundMask(image));
    EXPECT_EQ(fake.personMaskCalls.load(), 1);
    EXPECT_EQ(fake.foregroundMaskCalls.load(), 1);
}

}  // namespace
}  // namespace quorvel
