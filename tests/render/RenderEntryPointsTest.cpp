// The renderer around the pipeline: cancellation and the recipe version checked first, the
// preview cache switch from the user defaults, the mask source image and the rendition.
#include "render/LookRenderer.hpp"
#include "render/RenderErrors.hpp"

#include "platform/codecs/ImageDecoder.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "support/FakeRawDecoder.hpp"
#include "support/TestImages.hpp"
#include "support/PassThroughStages.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stop_token>

namespace quorvel {
namespace {

using testing::FakeRawDecoder;

// The format is whatever the caller claims and isn't derived from the bytes. The failure table
// below relies on this to pass a DNG off as a processed picture and a JPEG as RAW. The bytes are
// taken by value and moved into the shared buffer, so no extra copy is made here.
CapturedPhoto photoOf(testing::Bytes bytes, std::string extension, CaptureFormat format) {
    CapturedPhoto p;
    p.format = format;
    p.originalData = shareBytes(std::move(bytes));
    p.originalExtension = std::move(extension);
    return p;
}

// The test keeps the returned pointer and the renderer holds the same object, so after a render
// the test can read from the decoder's state which settings it was given.
std::shared_ptr<FakeRawDecoder> fakeDecoder(int width, int height) {
    auto d = std::make_shared<FakeRawDecoder>();
    d->nativeSize = {width, height};
    return d;
}

TEST(RenderEntry, CancellationThenTheRecipesOwnVersionMessageComeFirst) {
    LookRenderer renderer = testing::passThroughRenderer(fakeDecoder(64, 48));
    LookRecipe old;
    old.version = 2;
    std::stop_source cancelled;
    cancelled.request_stop();
    // This call has three things wrong at once: the token is already stopped, the recipe is
    // version 2 and the photo is empty. TaskCancelled shows that the token is looked at before the
    // other two.
    EXPECT_THROW(renderer.renderImage(CapturedPhoto{}, old, std::nullopt, false, false, RenderingContext::editing,
                                      cancelled.get_token()),
                 TaskCancelled);
    try {
        // The same call without a token now fails on the version. The photo is still empty, which
        // alone would give invalidSource, so the version check must also come before the source is
        // opened.
        renderer.renderImage(CapturedPhoto{}, old, std::nullopt, false, false);
        FAIL() << "version 2 rendered";
    } catch (const RenderError& e) {
        EXPECT_EQ(e.kind(), RenderErrorKind::unsupportedRecipeVersion);
        EXPECT_EQ(e.version(), 2);
        EXPECT_EQ(std::string(e.what()), *old.unsupportedVersionMessage());
        EXPECT_EQ(std::string(e.what()), "Look recipe version 2 is not supported.");
    }
}

TEST(RenderEntry, PreviewBasesAreCachedUnlessTheDefaultSaysNo) {
    EXPECT_FALSE(testing::passThroughRenderer().cachesPreviewBases);  // off until the application decides
    InMemoryUserDefaults defaults;
    // The stored switch is negative and the result positive. An absent key therefore has to read
    // as "cache", the same as an explicit false further down.
    EXPECT_TRUE(LookRenderer::cachesPreviewBasesFrom(defaults));
    defaults.setBool("noPreviewCache", true);
    EXPECT_FALSE(LookRenderer::cachesPreviewBasesFrom(defaults));
    defaults.setBool("noPreviewCache", false);
    EXPECT_TRUE(LookRenderer::cachesPreviewBasesFrom(defaults));
}

// Records what the local-mask step was given and asks for the mask source once.
class SourceAskingMasks : public testing::PassThroughLocalMasks {
public:
    Image apply(const Image& image, std::span<const UserMask>, const CapturedPhoto&, const LookRecipe&,
                const std::function<Image()>& maskSource) const override {
        // Calling maskSource is what builds the picture. The pipeline passes a function so that a
        // mask step that doesn't need the source doesn't pay for it.
        source = maskSource();
        return image;
    }
    // Mutable because apply is const. It holds the source of the latest render only.
    mutable Image source;
};

TEST(RenderEntry, MaskSourceIsTheNeutralOriginalWithItsGeometryAtMost1024Long) {
    auto decoder = fakeDecoder(2400, 1600);
    auto masks = std::make_shared<SourceAskingMasks>();
    LookRenderer renderer(std::make_shared<testing::PassThroughPortraitStages>(), masks, decoder);
    const CapturedPhoto raw = photoOf(testing::makeDng({}), "dng", CaptureFormat::bayerRAW);
    LookRecipe recipe;
    // The look, exposure, temperature and noise reduction are set so that the checks in the loop
    // mean something: the mask source must come out neutral although the recipe asks for all of
    // them.
    recipe.look = PhotoLook::cover;
    recipe.exposure = 1.5;
    LookAdjustments warm;
    warm.temperature = 40;
    warm.noiseReduction = 50;
    recipe.adjustments = warm;
    struct Case {
        const char* label;
        std::optional<CropBox> crop;
        // The 2400 pixel frame at half size is 1200 long, still at least 1024, so 0.5 is enough.
        // The quarter crop would have only 600 pixels at half size, so it needs the full decode,
        // where it has 1200.
        double scaleFactor;  // half size while it still gives 1024 pixels
        // Heights follow the 3:2 shape: 1600 * 1024 / 2400 = 682.67, rounded to 683. The small
        // crop is 0.25 * 2400 = 600 by 400 at full size and stays so, because a short source isn't
        // enlarged to 1024.
        int width, height;
    } cases[] = {{"whole frame", std::nullopt, 0.5, 1024, 683}, {"quarter crop", CropBox{0, 0, 0.5, 0.5}, 1.0, 1024, 683},
                 {"small crop", CropBox{0, 0, 0.25, 0.25}, 1.0, 600, 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        recipe.crop = c.crop;
        const Image source = renderer.maskSourceImage(raw, recipe, true);
        EXPECT_EQ(source.width(), c.width);
        EXPECT_EQ(source.height(), c.height);
        const RawSettings& s = *decoder->state->lastSettings;
        EXPECT_EQ(s.scaleFactor, c.scaleFactor);
        EXPECT_EQ(s.exposure, 0.0);
        EXPECT_EQ(s.neutralTemperature, decoder->asShotTemperature);  // no white balance
        EXPECT_EQ(s.luminanceNoiseReductionAmount, 0.0f);
        EXPECT_EQ(s.decoderVersion, "9");  // DNG: the newest
    }

    // The pipeline hands its local-mask step the same source, built only when asked.
    recipe.crop.reset();
    // The render's edge is 300, yet the recorded source is 1024 wide. The mask source has its own
    // size limit and doesn't follow the size of the render that asks for it.
    renderer.renderImage(raw, recipe, 300.0, false, false);
    EXPECT_EQ(masks->source.width(), 1024);

    // A processed original is decoded upright and cropped to the frame aspect.
    recipe.aspect = FrameAspect::square;
    const CapturedPhoto jpeg = photoOf(testing::makeJpeg({960, 720, 92}), "jpg", CaptureFormat::processed);
    const Image square = renderer.maskSourceImage(jpeg, recipe, false);
    EXPECT_EQ(square.width(), 720);
    EXPECT_EQ(square.height(), 720);

    struct Failure {
        const char* label;
        CapturedPhoto photo;
        RenderErrorKind kind;
    };
    // The claimed format decides the kind of failure: DNG bytes claimed as processed are an
    // invalid source, while JPEG bytes claimed as RAW make RAW unavailable.
    const Failure failures[] = {
        {"empty", CapturedPhoto{}, RenderErrorKind::invalidSource},
        {"DNG as processed", photoOf(testing::makeDng({}), "dng", CaptureFormat::processed), RenderErrorKind::invalidSource},
        {"JPEG as RAW", photoOf(testing::makeJpeg({32, 24, 90}), "jpg", CaptureFormat::bayerRAW),
         RenderErrorKind::rawUnavailable}};
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.label);
        try {
            renderer.maskSourceImage(f.photo, recipe, true);
            // ADD_FAILURE records the problem and goes on to the next row, where FAIL would return
            // from the whole test.
            ADD_FAILURE() << "made a mask source";
        } catch (const RenderError& e) {
            EXPECT_EQ(e.kind(), f.kind);
        }
    }
}

TEST(RenderEntry, RenditionCarriesItsJpegThumbnailAndDecoderVersion) {
    LookRenderer renderer = testing::passThroughRenderer(fakeDecoder(1000, 600));
    LookRecipe recipe;
    recipe.look = PhotoLook::natural;
    struct Case {
        const char* label;
        CapturedPhoto photo;
        std::optional<double> edge;
        // The thumbnail's long edge is at most 512. For 1000 x 600 the height is 600 * 512 / 1000
        // = 307.2, so 307; for 700 x 525 it is 384. A 400 x 300 picture is already smaller and
        // keeps its size.
        int width, height, thumbWidth, thumbHeight;
        // Only the RAW row expects a version, since the other two don't go through the RAW
        // decoder.
        std::optional<std::string> version;
    } cases[] = {
        {"RAW at full size", photoOf(testing::makeDng({}), "dng", CaptureFormat::bayerRAW), std::nullopt, 1000, 600, 512,
         307, "9"},
        {"JPEG with a long edge", photoOf(testing::makeJpeg({800, 600, 90}), "jpg", CaptureFormat::processed), 700.0,
         700, 525, 512, 384, std::nullopt},
        {"small PNG: no enlargement", photoOf(testing::makePng(400, 300), "png", CaptureFormat::processed), std::nullopt,
         400, 300, 400, 300, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const RenderedPhoto r = renderer.render(c.photo, recipe, c.edge, false);
        EXPECT_EQ(r.pixelWidth, c.width);
        EXPECT_EQ(r.pixelHeight, c.height);
        EXPECT_EQ(r.decoderVersion, c.version);
        EXPECT_FALSE(r.heifData.has_value());
        EXPECT_GT(r.renderMilliseconds, 0.0);
        // The encoded data is decoded again, so that the size is checked in the JPEG itself and
        // not only in the fields reported beside it.
        const Image full = decodeImage(r.jpegData);
        EXPECT_EQ(full.width(), c.width);
        EXPECT_EQ(full.height(), c.height);
        const Image thumb = decodeImage(r.thumbnailData);
        EXPECT_EQ(thumb.width(), c.thumbWidth);
        EXPECT_EQ(thumb.height(), c.thumbHeight);
    }

    const CapturedPhoto png = photoOf(testing::makePng(400, 300), "png", CaptureFormat::processed);
    EXPECT_EQ(decodeImage(renderer.thumbnailJPEG(png, recipe, 200)).width(), 200);
    // Each edge slips past a different simple check. 0.5 is positive but less than a pixel,
    // infinity passes a lower bound, and NaN makes an ordered comparison false, so a test such as
    // "edge < 1" would let it through.
    for (double edge : {0.0, 0.5, std::numeric_limits<double>::infinity(), std::nan("")}) {
        SCOPED_TRACE(edge);
        try {
            renderer.thumbnailJPEG(png, recipe, edge);
            ADD_FAILURE() << "made a thumbnail";
        } catch (const RenderError& e) {
            EXPECT_EQ(e.kind(), RenderErrorKind::invalidDimensions);
        }
    }
    std::stop_source cancelled;
    cancelled.request_stop();
    EXPECT_THROW(renderer.render(png, recipe, std::nullopt, true, cancelled.get_token()), TaskCancelled);
}

}  // namespace
}  // namespace quorvel
