// Subject masks, depth of field and the studio stage on the fake vision service, with
// scripted meters where a test is about a coverage bound.
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Statistics.hpp"
#include "platform/vision/FakeVisionService.hpp"
#include "render/RenderTestImages.hpp"
#include "render/RenderTestSupport.hpp"
#include "render/LookRenderer.hpp"
#include "render/SceneMasks.hpp"
#include "render/StudioStage.hpp"
#include "render/VisionPortraitStages.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace quorvel {
namespace {

using testing::colorfulPicture;

// A meter that answers from a list, then keeps answering its last value; counts its calls.
struct ScriptedMeter {
    // Needs at least one entry, because front() on an empty deque is undefined. A single entry
    // acts as a constant, however often the code under test measures.
    std::deque<std::optional<double>> answers;
    int calls = 0;
    // The returned callable holds a pointer to this object, so the meter must outlive the call it
    // is passed to. It ignores the image, which makes the scripted number decide the outcome
    // instead of the mask's real area.
    SceneMasks::CoverageMeter meter() {
        return [this](const Image&) {
            ++calls;
            std::optional<double> a = answers.front();
            if (answers.size() > 1) answers.pop_front();
            return a;
        };
    }
};

TEST(SubjectMask, FinalCoverageBoundsAreStrict) {
    FakeVisionService vision;
    // Gives the fake a person to find, so a refusal below comes from the scripted coverage and not
    // from a missing mask. The region's own area, 0.5 x 0.8 = 0.4, plays no part.
    vision.personRegion = Rect{0.25, 0, 0.5, 0.8};
    const Image image = colorfulPicture(96, 64);
    struct Case {
        const char* label;
        std::optional<double> coverage;
        bool accepted;
    } cases[] = {{"0.04 exactly", 0.04, false},     {"just above 0.04", 0.0401, true}, {"0.5", 0.5, true},
                 {"just below 0.92", 0.9199, true}, {"0.92 exactly", 0.92, false},      {"0.95", 0.95, false},
                 {"unmeasurable", std::nullopt, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptedMeter meter{{c.coverage}};
        const auto subject = SceneMasks::subjectMask(vision, image, std::nullopt, std::nullopt, MaskQuality::fast,
                                                     meter.meter());
        EXPECT_EQ(subject.has_value(), c.accepted);
        if (subject) {
            // The reported coverage is the meter's answer passed through unchanged, so an exact
            // comparison holds.
            EXPECT_EQ(subject->coverage, *c.coverage);
            // The mask covers the same extent as the picture, which lets the two be combined pixel
            // by pixel.
            EXPECT_EQ(subject->mask.extent(), image.extent());
        }
    }
    // Fast quality runs neither foreground instances nor face boxes.
    EXPECT_EQ(vision.foregroundMaskCalls.load(), 0);
    EXPECT_EQ(vision.faceCalls.load(), 0);
}

TEST(SubjectMask, LoneInstanceMaskNeedsCoverageStrictlyBelowHalf) {
    FakeVisionService vision;  // no person segmentation
    vision.foregroundRegion = Rect{0.3, 0.1, 0.4, 0.6};
    const Image image = colorfulPicture(96, 64);
    struct Case {
        const char* label;
        double instanceCoverage;
        bool accepted;
    } cases[] = {{"0.5 refused", 0.5, false}, {"0.3 taken", 0.3, true}, {"0.04 refused", 0.04, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The first answer is for the instance mask and the second for the final mask. With 0.5
        // followed by 0.3, the final check would accept, so the refusal must come from the
        // stricter instance bound; the previous test shows that 0.5 is fine as a final coverage.
        ScriptedMeter meter{{c.instanceCoverage, 0.3}};
        const auto subject = SceneMasks::subjectMask(vision, image, std::nullopt, std::nullopt,
                                                     MaskQuality::balanced, meter.meter());
        EXPECT_EQ(subject.has_value(), c.accepted);
    }
}

TEST(SubjectMask, PortraitMatteSkipsVisionUnlessAccurate) {
    const Image image = colorfulPicture(96, 64);
    // The matte is a quarter of the picture's size in both directions, so it has to be scaled up.
    // It spans 0.3 to 0.7 of the width, while the person below spans 0.6 to 0.9.
    const Image matte = FakeVisionService::unitRegionMask(Rect{0, 0, 24, 16}, Rect{0.3, 0, 0.4, 0.7});
    for (MaskQuality quality : {MaskQuality::balanced, MaskQuality::accurate}) {
        SCOPED_TRACE(int(quality));
        // A new fake for each quality starts the call counters at zero.
        FakeVisionService vision;
        vision.personRegion = Rect{0.6, 0, 0.3, 0.5};
        vision.foregroundRegion = Rect{0.6, 0, 0.3, 0.5};
        // This meter really measures. The matte covers about 0.4 x 0.7 = 0.28, and united with the
        // person about 0.28 + 0.15 - 0.05 = 0.38, so both qualities pass the coverage bounds.
        const auto subject = SceneMasks::subjectMask(vision, image, matte, std::nullopt, quality,
                                                     [](const Image& m) { return LookRenderer::areaAverage(m); });
        ASSERT_TRUE(subject);
        const bool accurate = quality == MaskQuality::accurate;
        EXPECT_EQ(vision.personMaskCalls.load(), accurate ? 1 : 0);
        EXPECT_EQ(vision.foregroundMaskCalls.load(), accurate ? 1 : 0);
        // United with the person at accurate quality: the right side is subject too.
        const double right = (*imaging::areaAverage(subject->mask, Rect{70, 4, 10, 20}))[0];
        // The probe spans x 70 to 80. The matte ends near 67 and the person reaches from about 58
        // to 86, so the probe is filled only if the person was added.
        EXPECT_EQ(right > 0.5, accurate) << right;
    }
}

TEST(SubjectMask, AtMostSixFacesInVisionsOrder) {
    FakeVisionService vision;
    for (int i = 0; i < 7; ++i) {
        VisionFace face;
        face.bounds = Rect{0.1 * i, 0.5, 0.08, 0.1};
        vision.unitFaces.push_back(face);
    }
    // The offset shows that unit boxes are mapped into the picture's extent and not merely scaled:
    // y is 20 + 0.5 x 100 = 70, and x is 10 + 0.1 x i x 200.
    const Image image = colorfulPicture(200, 100).placedAt(10, 20);
    const std::vector<Rect> boxes = SceneMasks::faceBoxes(vision, image);
    ASSERT_EQ(boxes.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(boxes[i], (Rect{10 + 20.0 * i, 70, 16, 10})) << i;
}

TEST(DepthOfField, ApertureGivesTheBlurRadius) {
    // The radius is inversely proportional to the aperture: at size 6000 it is 84 / aperture, so
    // 84 / 2.8 = 30. Apertures are held within 1.4 to 4, which is why 1.0 gives 60 and 8 gives 21.
    // Infinity isn't clamped to 4 but, like NaN, gets the radius of 2.8.
    struct Case {
        double aperture;
        double radius;
    } cases[] = {{1.4, 60}, {2.8, 30}, {4, 21}, {1.0, 60}, {8, 21}, {NAN, 30}, {INFINITY, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aperture);
        EXPECT_NEAR(SceneMasks::backgroundBlurRadius(6000, c.aperture), c.radius, 1e-9);
    }
}

TEST(DepthOfField, BlursOnlyTheBackground) {
    // Squares of two pixels alternate between 0.1 and 0.8, so channel 0 averages 0.45, the value a
    // strong blur tends to.
    const Image image = testing::makeImage(120, 80, [](int x, int y, int c) {
        return float(((x / 2 + y / 2) % 2) ? 0.8 : 0.1) + 0.05f * float(c);
    });
    const Image mask = FakeVisionService::unitRegionMask(image.extent(), Rect{0.5, 0, 0.5, 1});
    // A radius of 0.4 leaves the picture exactly as it was, while 0.5 already blurs.
    EXPECT_EQ(testing::maxDifference(SceneMasks::blurBackground(image, mask, 0.4), image), 0);
    const Image blurred = SceneMasks::blurBackground(image, mask, 0.5);
    EXPECT_GT(testing::maxDifference(blurred, image), 0);
    const Image strong = SceneMasks::blurBackground(image, mask, 6);
    ASSERT_EQ(strong.extent(), image.extent());
    // The subject (right half) keeps its checker; the background (left, away from the edge)
    // is smoothed towards its mean.
    for (int y = 10; y < 70; y += 7) {
        // Both probes lie 40 pixels from the mask edge at x = 60, well beyond a radius of 6, so
        // neither side bleeds into them. The odd step in y makes the samples hit both checker
        // colours.
        EXPECT_NEAR(strong.at(100, y, 0), image.at(100, y, 0), 1e-5);
        EXPECT_NEAR(strong.at(20, y, 0), 0.45, 0.1);
    }
}

// ---- Studio stage ----

Image grey(int w, int h, float v) { return Image::filled(Rect{0, 0, double(w), double(h)}, 3, {v, v, v, 1}); }

TEST(StudioStage, LowKeyAtFullStrengthWithTheDefaultLightBox) {
    FakeVisionService vision;
    const StudioStage lowKey = *StudioStage::presets(PhotoLook::lowKey);
    const Image image = grey(200, 200, 0.4f);
    // Subject: everything left of x = 160.
    const Image mask = FakeVisionService::unitRegionMask(image.extent(), Rect{0, 0, 0.8, 1});
    // The subject mask is handed in and the meter always answers 0.5, so the result depends on the
    // preset and the strength and not on a person found by the fake.
    const auto lit = StudioStage::apply(vision, image, MaskQuality::fast, mask, lowKey,
                                        [](const Image&) { return std::optional<double>(0.5); }, 1.0);
    ASSERT_TRUE(lit);
    // Default box (76, 120, 48, 48); key centre 1.4 box widths left of and 0.4 above its centre.
    EXPECT_NEAR(lit->at(32, 163, 0), 0.4 * 1.12, 1e-4);
    // The box centre is (100, 144), so the key sits at 100 - 67.2 = 32.8 and 144 + 19.2 = 163.2,
    // with y growing upwards. The corner (158, 0) is still subject but far from the key, so it
    // gets the full shade gain: 0.4 x 0.82 = 0.328.
    EXPECT_NEAR(lit->at(158, 0, 0), 0.4 * 0.82, 1e-4);
    // Backdrop: -1 EV.
    EXPECT_NEAR(lit->at(190, 100, 0), 0.2, 1e-4);
    // Half strength: -0.5 EV and gains 1.06 / 0.91.
    const auto half = StudioStage::apply(vision, image, MaskQuality::fast, mask, lowKey,
                                         [](const Image&) { return std::optional<double>(0.5); }, 0.5);
    ASSERT_TRUE(half);
    EXPECT_NEAR(half->at(32, 163, 0), 0.4 * 1.06, 1e-4);
    EXPECT_NEAR(half->at(158, 0, 0), 0.4 * 0.91, 1e-4);
    // Strength scales the exposure in stops, not the resulting brightness: half of -1 EV gives
    // about 0.283, not 0.3, the midpoint between 0.4 and 0.2.
    EXPECT_NEAR(half->at(190, 100, 0), 0.4 * std::pow(2.0, -0.5), 1e-4);
    EXPECT_EQ(vision.faceCalls.load(), 0);  // fast: no faces
}

TEST(StudioStage, NothingWithoutStrengthOrAnAcceptablePerson) {
    FakeVisionService vision;
    const StudioStage params = *StudioStage::presets(PhotoLook::studioGrey);
    const Image image = colorfulPicture(64, 64);
    // Captures the number by value, because the inner callable is used after meterOf has returned.
    auto meterOf = [](double c) { return [c](const Image&) { return std::optional<double>(c); }; };
    vision.personRegion = Rect{0.2, 0, 0.6, 0.9};
    EXPECT_FALSE(StudioStage::apply(vision, image, MaskQuality::fast, std::nullopt, params, meterOf(0.5), 0));
    EXPECT_FALSE(StudioStage::apply(vision, image, MaskQuality::fast, std::nullopt, params, meterOf(0.5), -1));
    // NaN needs its own case because it fails every ordered comparison, so a test for strength <=
    // 0 would not catch it.
    EXPECT_FALSE(StudioStage::apply(vision, image, MaskQuality::fast, std::nullopt, params, meterOf(0.5), NAN));
    EXPECT_FALSE(StudioStage::apply(vision, image, MaskQuality::fast, std::nullopt, params, meterOf(0.95), 1));
    EXPECT_TRUE(StudioStage::apply(vision, image, MaskQuality::fast, std::nullopt, params, meterOf(0.5), 1.7));
    // Up to here a person was present, so the refusals came from the strength or the coverage. Now
    // the mask itself is missing, though strength and coverage are acceptable.
    vision.personRegion.reset();
    EXPECT_FALSE(StudioStage::apply(vision, image, MaskQuality::fast, std::nullopt, params, meterOf(0.5), 1));
    // A look without a studio setup gives an empty optional, so callers must check before
    // dereferencing.
    EXPECT_FALSE(StudioStage::presets(PhotoLook::natural));
}

TEST(StudioStage, FacesAreTheSixWidestAndNoneBelowAThirdOfTheWidest) {
    FakeVisionService vision;
    const double widths[] = {0.05, 0.3, 0.2, 0.12, 0.11, 0.09, 0.25, 0.15};  // eight faces
    for (double w : widths) {
        VisionFace face;
        face.bounds = Rect{0.1, 0.1, w, w};
        // The eye's box is the bounds of its outline points: x 0.12 to 0.14 and y 0.15 to 0.16
        // become 20 by 10 pixels at x = 120 in the 1000-pixel picture. The other eye has no points
        // and adds no box.
        face.leftEye = {{0.12, 0.15}, {0.14, 0.16}};
        vision.unitFaces.push_back(face);
    }
    const std::vector<StudioStage::Face> faces = StudioStage::faces(vision, grey(1000, 1000, 0.5f));
    // Six widest: 0.3, 0.25, 0.2, 0.15, 0.12, 0.11; a third of 0.3 is 0.1, so all six stay.
    ASSERT_EQ(faces.size(), 6u);
    // Faces come back widest first, whatever order the service listed them in.
    EXPECT_EQ(faces[0].bounds.width, 300);
    EXPECT_EQ(faces[5].bounds.width, 110);
    ASSERT_EQ(faces[0].eyes.size(), 1u);
    EXPECT_NEAR(faces[0].eyes[0].x, 120, 1e-9);
    EXPECT_NEAR(faces[0].eyes[0].width, 20, 1e-9);
    EXPECT_NEAR(faces[0].eyes[0].height, 10, 1e-9);

    vision.unitFaces.resize(2);  // 0.05 and 0.3: the small one is under a third
    EXPECT_EQ(StudioStage::faces(vision, grey(1000, 1000, 0.5f)).size(), 1u);
}

TEST(StudioStage, EyeAtTheBorderIsCutAndOneOutsideIsSkipped) {
    const Image image = colorfulPicture(100, 100);
    // The first eye spans x -3 to 5, so only 0 to 5 is inside the picture. The second starts at
    // 300, beyond the width of 100.
    StudioStage::Face face{Rect{0, 40, 50, 50}, {Rect{-3, 60, 8, 4}, Rect{300, 60, 8, 4}}};
    const Image out = StudioStage::enhanceEyes(image, face, 1);
    EXPECT_EQ(out.extent(), image.extent());
    EXPECT_GT(testing::maxDifference(out, image), 0);
    // Far from the eye nothing changes.
    EXPECT_EQ(out.at(90, 10, 0), image.at(90, 10, 0));
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

// ---- The pipeline's depth-of-field sequence ----

TEST(DepthOfFieldSequence, NearerThanTheSubjectStaysSharp) {
    // Shared ownership lets the stages use the fake while the test keeps a handle to read what was
    // asked of it.
    auto vision = std::make_shared<FakeVisionService>();
    vision->personRegion = Rect{0.5, 0, 0.5, 1};  // right half
    const VisionPortraitStages stages(vision);
    const Image image = testing::makeImage(160, 100, [](int x, int y, int) {
        return ((x / 2 + y / 2) % 2) ? 0.8f : 0.1f;
    });
    // Disparity: the subject at 0.5; a block at the upper left nearer still (0.6); the rest far.
    const Image disparity = testing::makeImage(160, 100, [](int x, int y, int) {
        if (x >= 80) return 0.5f;
        return (x < 40 && y >= 50) ? 0.6f : 0.1f;
    });
    LookRecipe recipe;
    // The natural look has no studio preset, so no relighting mixes with the blur measured here.
    recipe.look = PhotoLook::natural;
    recipe.aperture = 1.4;
    DepthMattes mattes;
    mattes.disparity = imaging::extractChannel(disparity, 0);
    const Image out = stages.depthOfField(image, recipe, mattes, false);
    // The last argument selects the mask quality: false asks for balanced, true for accurate.
    EXPECT_EQ(vision->lastPersonQuality.load(), MaskQuality::balanced);
    // The near block keeps its checker, the far background (lower left) is smoothed.
    EXPECT_NEAR(out.at(15, 80, 0), image.at(15, 80, 0), 0.05);
    // x = 15 and 16 fall in neighbouring squares, 0.8 and 0.1 in this row, so the pair shows
    // whether the contrast survived.
    EXPECT_NEAR(out.at(16, 80, 0), image.at(16, 80, 0), 0.05);
    EXPECT_NEAR(out.at(15, 20, 0), 0.45, 0.1);
    EXPECT_NEAR(out.at(16, 20, 0), 0.45, 0.1);

    // Without the disparity the block is background too.
    const Image flat = stages.depthOfField(image, recipe, DepthMattes{}, true);
    EXPECT_EQ(vision->lastPersonQuality.load(), MaskQuality::accurate);
    EXPECT_NEAR(flat.at(15, 80, 0), 0.45, 0.1);
}

TEST(DepthOfFieldSequence, StudioRelightRunsAtLeastAtThirtyFivePercent) {
    auto vision = std::make_shared<FakeVisionService>();
    vision->personRegion = Rect{0, 0, 0.5, 1};  // left half
    const VisionPortraitStages stages(vision);
    const Image image = grey(200, 100, 0.4f);
    LookRecipe recipe;
    recipe.look = PhotoLook::lowKey;
    recipe.strength = 0.1;
    recipe.aperture = 2.8;
    // The picture is flat, so blurring can't change it and the backdrop shows the exposure alone:
    // 0.4 x 2^-0.35 is about 0.314, whereas strength 0.1 would leave about 0.373.
    const Image out = stages.depthOfField(image, recipe, DepthMattes{}, false);
    // The backdrop takes lowKey's -1 EV at strength 0.35, not 0.1.
    EXPECT_NEAR(out.at(190, 50, 0), 0.4 * std::pow(2.0, -0.35), 1e-3);
}

}  // namespace
}  // namespace quorvel
