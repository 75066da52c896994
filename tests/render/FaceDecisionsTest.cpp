// One face decision per photo: every render size of a photo sees the faces found once on its
// mask source, so depth of field and the studio looks decide alike in drafts, look previews,
// thumbnails and the export.
#include "render/FaceDecisions.hpp"
#include "render/LookRenderer.hpp"
#include "render/RenderTestSupport.hpp"
#include "render/UserMaskStage.hpp"
#include "render/VisionPortraitStages.hpp"
#include "support/TestImages.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace quorvel {
namespace {

// A detector with a real one's blind spot: it finds the face (upper middle of the frame) only
// in pictures at least 500 pixels long, and segments people only from faces it is given.
class SizeLimitedVision final : public VisionService {
public:
    static constexpr Rect kUnitFace{0.4, 0.55, 0.2, 0.25};

    std::vector<VisionFace> faces(const Image& image) const override {
        ++faceCalls;
        const Rect e = image.extent();
        if (std::max(e.width, e.height) < 500) return {};
        VisionFace face;
        face.bounds = Rect{e.x + kUnitFace.x * e.width, e.y + kUnitFace.y * e.height, kUnitFace.width * e.width,
                           kUnitFace.height * e.height};
        face.confidence = 0.95;
        return {face};
    }
    std::optional<Image> personMask(const Image& image, MaskQuality quality) const override {
        return personMaskWithFaces(image, quality, faces(image));
    }
    std::optional<Image> foregroundMask(const Image& image) const override {
        return foregroundMaskWithFaces(image, faces(image));
    }
    std::optional<Image> personMaskWithFaces(const Image& image, MaskQuality,
                                             const std::vector<VisionFace>& seeds) const override {
        if (seeds.empty()) return std::nullopt;
        // The face and the body below it, as wide as three faces.
        const Rect e = image.extent(), f = seeds[0].bounds;
        ImageBuilder b(image.width(), image.height(), 1);
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) {
                const double cx = e.x + x + 0.5, cy = e.y + y + 0.5;
                b.row(y)[x] = (std::abs(cx - f.midX()) < 1.5 * f.width && cy < f.maxY()) ? 1.0f : 0.0f;
            }
        return std::move(b).build(e.x, e.y);
    }
    std::optional<Image> foregroundMaskWithFaces(const Image& image,
                                                 const std::vector<VisionFace>& seeds) const override {
        return personMaskWithFaces(image, MaskQuality::balanced, seeds);
    }

    mutable std::atomic<int> faceCalls{0};
};

CapturedPhoto portraitPhoto() {
    testing::Rgb8 pattern = testing::testPattern(1600, 1200);
    CapturedPhoto p;
    p.id = Uuid::random();
    p.format = CaptureFormat::processed;
    p.originalData = shareBytes(testing::makeJpeg(pattern, 90));
    p.originalExtension = "jpg";
    return p;
}

struct Rig {
    std::shared_ptr<SizeLimitedVision> vision = std::make_shared<SizeLimitedVision>();
    std::shared_ptr<LookRenderer> renderer = LookRenderer::makeProduction(vision);
};

TEST(FaceDecisions, EveryRenderSizeMakesTheSameDepthOfFieldAndStudioDecision) {
    Rig rig;
    const std::shared_ptr<LookRenderer> blind = LookRenderer::makeProduction(nullptr);
    const CapturedPhoto photo = portraitPhoto();
    LookRecipe natural;
    natural.look = PhotoLook::natural;
    LookRecipe aperture = natural;
    aperture.aperture = 1.4;
    LookRecipe studio;
    studio.look = PhotoLook::lowKey;
    studio.strength = 1;
    struct Case {
        const char* label;
        std::optional<double> edge;
    } cases[] = {{"256-px draft", 256.0}, {"360-px look picker size", 360.0}, {"512-px thumbnail", 512.0},
                 {"1280-px editor", 1280.0}, {"export", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Image plain = rig.renderer->renderImage(photo, natural, c.edge, false, false).image;
        const Image blurred = rig.renderer->renderImage(photo, aperture, c.edge, false, false).image;
        EXPECT_GT(testing::maxDifference(plain, blurred), 0.02) << "depth of field was not applied";
        // lowKey darkens the backdrop by a stop against the same look where nobody is found.
        const Image lit = rig.renderer->renderImage(photo, studio, c.edge, false, false).image;
        const Image unlit = blind->renderImage(photo, studio, c.edge, false, false).image;
        // The lower right corner, bright in the pattern and away from the person.
        const int x = int(0.92 * lit.width()), y = int(0.1 * lit.height());
        const auto bright = [&](const Image& i) { return i.at(x, y, 0) + i.at(x, y, 1) + i.at(x, y, 2); };
        EXPECT_LT(bright(lit), 0.8 * bright(unlit)) << "the studio backdrop was not darkened";
    }
    // Faces were looked for once, on the mask source; never again at any size.
    EXPECT_EQ(rig.vision->faceCalls.load(), 1);
}

TEST(FaceDecisions, LookPreviewTilesUseThePhotosDecision) {
    Rig rig;
    const CapturedPhoto photo = portraitPhoto();
    LookRecipe natural;
    natural.look = PhotoLook::natural;
    const Image tile = rig.renderer->renderImage(photo, natural, 360.0, false, false).image;
    LookRecipe aperture = natural;
    aperture.aperture = 1.4;
    // Without the photo the 360-px tile shows nobody; with it, the subject is found.
    EXPECT_LT(testing::maxDifference(rig.renderer->applyLook(tile, aperture, 360), rig.renderer->applyLook(tile, natural, 360)),
              1e-6);
    const PortraitSubject subject = rig.renderer->portraitSubject(photo, natural);
    EXPECT_GT(testing::maxDifference(rig.renderer->applyLook(tile, aperture, 360, &subject),
                                     rig.renderer->applyLook(tile, natural, 360, &subject)),
              0.02);
}

TEST(FaceDecisions, KeptPerPhotoAndGeometryMappedOntoEachExtentAndPurged) {
    auto vision = std::make_shared<SizeLimitedVision>();
    const FaceDecisions decisions(vision);
    const Uuid photo = Uuid::random();
    int sourceRuns = 0;
    const auto source = [&] {
        ++sourceRuns;
        return Image::filled(Rect{0, 0, 1000, 800}, 3, {0.5f, 0.5f, 0.5f, 1});
    };
    const FaceDecisions::Key key = FaceDecisions::key(photo, FrameAspect::native, std::nullopt);
    const auto first = decisions.decide(key, source);
    ASSERT_TRUE(first.has_value());
    ASSERT_EQ(first->size(), 1u);
    EXPECT_NEAR((*first)[0].bounds.x, SizeLimitedVision::kUnitFace.x, 1e-9);
    EXPECT_NEAR((*first)[0].bounds.height, SizeLimitedVision::kUnitFace.height, 1e-9);
    // Kept: the source is not made again, and a box maps onto any extent by its units.
    (void)decisions.decide(key, source);
    EXPECT_EQ(sourceRuns, 1);
    const std::vector<VisionFace> onDraft = FaceDecisions::mapped(*first, Rect{10, 20, 256, 204.8});
    EXPECT_NEAR(onDraft[0].bounds.x, 10 + 0.4 * 256, 1e-9);
    EXPECT_NEAR(onDraft[0].bounds.y, 20 + 0.55 * 204.8, 1e-9);
    // Another crop is another decision.
    CropBox crop;
    crop.width = 0.5;
    (void)decisions.decide(FaceDecisions::key(photo, FrameAspect::native, crop), source);
    EXPECT_EQ(sourceRuns, 2);
    decisions.purge();
    (void)decisions.decide(key, source);
    EXPECT_EQ(sourceRuns, 3);
}

TEST(FaceDecisions, AMaskSourceThatFailsDecidesNothingAndIsTriedAgain) {
    auto vision = std::make_shared<SizeLimitedVision>();
    const FaceDecisions decisions(vision);
    const FaceDecisions::Key key = FaceDecisions::key(Uuid::random(), FrameAspect::native, std::nullopt);
    EXPECT_FALSE(decisions.decide(key, []() -> Image { throw std::runtime_error("unreadable"); }).has_value());
    EXPECT_FALSE(decisions.cached(key).has_value());
    EXPECT_THROW(decisions.decide(key, []() -> Image { throw TaskCancelled(); }), TaskCancelled);
    EXPECT_TRUE(decisions.decide(key, [] { return Image::filled(Rect{0, 0, 600, 600}, 3, {0, 0, 0, 1}); }).has_value());
}

TEST(FaceDecisions, LocalPeopleMaskIsSeededFromTheDecision) {
    auto vision = std::make_shared<SizeLimitedVision>();
    auto decisions = std::make_shared<const FaceDecisions>(vision);
    const UserMaskStage stage(vision, decisions);
    const Uuid photo = Uuid::random();
    // The decision was made on a large source; the mask source handed over now is small (a
    // photo smaller than the detector's reach), yet the people mask is found.
    (void)decisions->decide(FaceDecisions::key(photo, FrameAspect::native, std::nullopt),
                            [] { return Image::filled(Rect{0, 0, 800, 600}, 3, {0.4f, 0.4f, 0.4f, 1}); });
    const Image small = testing::colorfulPicture(400, 300);
    const UserMaskStage::Entry people =
        stage.segmentationMask(UserMaskKind::people, small, photo, FrameAspect::native, std::nullopt);
    EXPECT_TRUE(people.has_value());
    EXPECT_EQ(vision->faceCalls.load(), 1);
}

}  // namespace
}  // namespace quorvel
