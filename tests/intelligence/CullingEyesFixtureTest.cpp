// The fixture table's eye verdicts: the culling scorer's eye measure on the real detector,
// for the public-domain portrait with its eyes open and with them shut (the upper lids pulled
// down onto the lower ones), as AI Cull's blink rule (eyesOpen below 0.35) reads them.
#include "intelligence/PhotoCullingScorer.hpp"
#include "platform/vision/DlibVisionService.hpp"
#include "support/VisionFixtures.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quorvel {
namespace {

TEST(CullingEyesFixtures, OpenEyesPassAndShutEyesAreABlink) {
    const Image astronaut = testing::loadSample("astronaut.png");
    ASSERT_FALSE(astronaut.isEmpty()) << "python3-skimage's astronaut.png is missing (scripts/install-deps --test)";
    const DlibVisionService vision;
    const auto eyesOpen = [&](const Image& picture) {
        const auto faces = PhotoCullingScorer::normalisedFaces(vision.faces(picture), picture.extent());
        return PhotoCullingScorer::eyesOpen(faces, picture.width(), picture.height());
    };
    struct Case {
        int size;
        bool mirrored;
    };
    for (const Case c : {Case{1024, false}, Case{1536, false}, Case{1024, true}}) {
        const std::string label = std::to_string(c.size) + (c.mirrored ? " px, mirrored" : " px");
        const Image open = testing::scaledToLongSide(c.mirrored ? testing::mirrored(astronaut) : astronaut, c.size);
        const std::vector<VisionFace> faces = vision.faces(open);
        ASSERT_EQ(faces.size(), 1u) << label;
        {
            SCOPED_TRACE(label + ", eyes open");
            const std::optional<double> value = eyesOpen(open);
            ASSERT_TRUE(value.has_value()) << "the face does not qualify for the eye measure";
            EXPECT_GE(*value, 0.5);
        }
        {
            SCOPED_TRACE(label + ", eyes shut");
            const std::optional<double> value = eyesOpen(testing::eyesShut(open, faces[0]));
            ASSERT_TRUE(value.has_value()) << "a clear face with shut eyes must still qualify";
            EXPECT_LT(*value, 0.35);
        }
    }
}

}  // namespace
}  // namespace quorvel
