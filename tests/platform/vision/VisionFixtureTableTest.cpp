// The fixture table: public-domain photographs (the portrait, the coffee cup, the cat) and
// variants made from them at test time, each with the answer a user expects from the real
// service: the face found at every render size, mirrored too; the foreground mask covering a
// subject that is no person (intersection over union with a hand-made mask of at least 0.7)
// on its own table and on plain and busy backdrops; no mask where nothing stands out.
#include "platform/imaging/Statistics.hpp"
#include "platform/vision/DlibVisionService.hpp"
#include "support/VisionFixtures.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quorvel {
namespace {

class VisionFixtureTable : public ::testing::Test {
protected:
    // One detector and one decode of each sample per process: the table runs in the
    // sanitizer build too.
    static void SetUpTestSuite() {
        service = std::make_unique<DlibVisionService>();
        astronaut = testing::loadSample("astronaut.png");
        coffee = testing::loadSample("coffee.png");
        cat = testing::loadSample("chelsea.png");
    }
    static void TearDownTestSuite() { service.reset(); }
    void SetUp() override {
        ASSERT_FALSE(astronaut.isEmpty() || coffee.isEmpty() || cat.isEmpty())
            << "python3-skimage's sample photographs are missing (scripts/install-deps --test)";
    }
    static inline std::unique_ptr<DlibVisionService> service;
    static inline Image astronaut, coffee, cat;
};

TEST_F(VisionFixtureTable, ThePortraitsFaceIsFoundAtEveryRenderSizeAndMirrored) {
    struct Case {
        int size;
        bool mirrored;
    };
    for (const Case c : {Case{256, false}, Case{360, false}, Case{512, false}, Case{1024, false}, Case{256, true},
                         Case{360, true}, Case{512, true}, Case{1024, true}}) {
        SCOPED_TRACE(std::to_string(c.size) + (c.mirrored ? " px, mirrored" : " px"));
        const Image picture = testing::scaledToLongSide(c.mirrored ? testing::mirrored(astronaut) : astronaut, c.size);
        const std::vector<VisionFace> faces = service->faces(picture);
        ASSERT_EQ(faces.size(), 1u);
        // Her face: a fifth of the frame wide, in its upper half, left of centre (right of
        // centre in the mirror image).
        const Rect b = faces[0].bounds;
        const double u = b.midX() / c.size, v = b.midY() / c.size;
        EXPECT_NEAR(b.width / c.size, 0.2, 0.06);
        EXPECT_GT(v, 0.55);
        EXPECT_NEAR(c.mirrored ? 1 - u : u, 0.43, 0.08);
        EXPECT_GE(faces[0].confidence, 0.8);
        EXPECT_EQ(faces[0].leftEye.size(), 6u);
        EXPECT_EQ(faces[0].rightEye.size(), 6u);
    }
}

TEST_F(VisionFixtureTable, ForegroundMaskCoversASubjectThatIsNoPersonOnAnyBackdrop) {
    const Image cup = testing::cupMask(coffee.width(), coffee.height());
    struct Case {
        const char* label;
        Image picture;
        Image truth;
    };
    const Case cases[] = {
        {"cup on its table", coffee, cup},
        {"cup on a plain backdrop",
         testing::composite(coffee, cup, testing::plainBackdrop(coffee.width(), coffee.height())), cup},
        {"cup on a busy backdrop", testing::composite(coffee, cup, testing::busyBackdrop(coffee.width(), coffee.height())),
         cup},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::optional<Image> mask = service->foregroundMask(c.picture);
        ASSERT_TRUE(mask.has_value());
        EXPECT_EQ(mask->extent(), c.picture.extent());
        EXPECT_GE(testing::intersectionOverUnion(*mask, c.truth), 0.7);
    }
}

// A subject filling the frame meets the frame's edge, which is taken for background, so only
// the part that stands out most is found: the cat's head, and nothing of the backdrop.
TEST_F(VisionFixtureTable, ASubjectFillingTheFrameIsFoundWhereItStandsOut) {
    const std::optional<Image> mask = service->foregroundMask(cat);
    ASSERT_TRUE(mask.has_value());
    EXPECT_GE(testing::shareInside(*mask, testing::catMask(cat.width(), cat.height())), 0.95);
    EXPECT_GT((*imaging::areaAverage(*mask))[0], 0.2);
}

TEST_F(VisionFixtureTable, PicturesWithoutASubjectHaveNoForegroundMask) {
    const struct {
        const char* label;
        Image picture;
    } cases[] = {
        {"plain backdrop", testing::plainBackdrop(600, 400)},
        {"busy backdrop", testing::busyBackdrop(600, 400)},
        {"gravel", testing::loadSample("gravel.png")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_FALSE(c.picture.isEmpty());
        EXPECT_FALSE(service->foregroundMask(c.picture).has_value());
    }
}

}  // namespace
}  // namespace quorvel
