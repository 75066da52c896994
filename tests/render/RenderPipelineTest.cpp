// The develop pipeline: step order, the preview base cache across a slider drag, the
// reduced-scale decode rule, the failures checked first and the crop box's pixels.
#include "render/LookRenderer.hpp"
#include "render/PreviewBaseCache.hpp"
#include "render/RenderErrors.hpp"

#include "platform/codecs/ImageDecoder.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Geometry.hpp"
#include "RenderTestSupport.hpp"
#include "support/FakeRawDecoder.hpp"
#include "support/TestImages.hpp"
#include "support/PassThroughStages.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace quorvel {
namespace {

using testing::FakeRawDecoder;

// The tests take this valid DNG as a starting point and then replace one field, such as the data
// or the format, so that a failure has a single cause.
CapturedPhoto rawPhoto() {
    CapturedPhoto p;
    p.format = CaptureFormat::bayerRAW;
    p.originalData = shareBytes(testing::makeDng({}));
    p.originalExtension = "dng";
    return p;
}

CapturedPhoto processedPhoto(testing::Bytes bytes, std::string extension) {
    CapturedPhoto p;
    p.format = CaptureFormat::processed;
    p.originalData = shareBytes(std::move(bytes));
    p.originalExtension = std::move(extension);
    return p;
}

// The size set here is the full, unscaled one. The tests compare it with uprightSize and read the
// requested scale and the number of decodes from the decoder's state.
std::shared_ptr<FakeRawDecoder> fakeDecoder(int width, int height) {
    auto d = std::make_shared<FakeRawDecoder>();
    d->nativeSize = {width, height};
    return d;
}

// Returned as a double so that it can be compared directly with the edges, which are doubles too.
double longSide(const Image& image) { return std::max(image.width(), image.height()); }

TEST(RenderPipeline, StepsRunInOrder) {
    auto decoder = fakeDecoder(400, 300);
    LookRenderer renderer = testing::passThroughRenderer(decoder);
    renderer.cachesPreviewBases = true;
    std::vector<std::string> steps;
    // The observer appends to steps through a reference, so steps must still exist whenever this
    // renderer renders. Clearing it between two renders keeps their lists apart.
    renderer.stepObserver = [&](std::string_view s) { steps.emplace_back(s); };

    LookRecipe recipe;
    // The recipe is filled so that the optional steps run. The second render takes the aperture,
    // flash, spots and adjustments away again, and flashMerge, heal, depthOfField and the
    // adjustment steps drop out of its list.
    recipe.look = PhotoLook::studioGrey;
    recipe.aperture = 2.8;
    recipe.exposure = 0.5;
    recipe.flash = FlashMode::direct;
    recipe.crop = CropBox{};
    // The crop leaves 0.8 * 400 = 320 columns by 300 rows. That is longer than the edge of 200, so
    // the downsample step has work to do after the geometry step.
    recipe.crop->x = 0.1;
    recipe.crop->width = 0.8;
    recipe.healSpots = {HealSpot{0.3, 0.3, 0.05, 0.2, 0.2}};
    LookAdjustments adjustments;
    adjustments.temperature = 20;
    adjustments.contrast = 30;
    recipe.adjustments = adjustments;

    const RenderResult r = renderer.renderImage(rawPhoto(), recipe, 200.0, true, true);
    // The order carries meaning: healing sees the uncropped picture, and the exposure and white
    // balance come after the downsample, so they run on the small picture only.
    const std::vector<std::string> expected{"probe",       "decode",          "flashMerge",          "heal",
                                            "geometry",    "downsample",      "neutralExposure",     "neutralWhiteBalance",
                                            "depthOfField", "builtinAdjustments", "look", "adjustmentCube",
                                            "filmTexture", "localMasks"};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(longSide(r.image), 200);
    // The upright size is that of the whole original, before the crop and the reduction to 200.
    EXPECT_EQ(r.uprightSize, (PixelSize{400, 300}));

    // A processed original applies the recipe's exposure after the portrait step; a studio
    // look without aperture runs the studio step.
    steps.clear();
    recipe.aperture.reset();
    recipe.flash = FlashMode::off;
    recipe.healSpots.clear();
    recipe.adjustments.reset();
    // No edge is given here, so no downsample step is expected. The crop and exposure of the first
    // recipe are still set.
    renderer.renderImage(processedPhoto(testing::makePng(64, 48), "png"), recipe, std::nullopt, false, false);
    const std::vector<std::string> processed{"probe",  "decode",       "geometry",    "studio",
                                             "lookExposure", "look", "filmTexture", "localMasks"};
    EXPECT_EQ(steps, processed);
}

TEST(RenderPipeline, ExposureDragDecodesOnceAndSmallerEdgesReuseTheLargerBase) {
    auto decoder = fakeDecoder(1200, 800);
    LookRenderer renderer = testing::passThroughRenderer(decoder);
    renderer.cachesPreviewBases = true;
    const CapturedPhoto photo = rawPhoto();
    LookRecipe recipe;
    recipe.look = PhotoLook::natural;
    Image first;
    for (int tick = 1; tick <= 8; ++tick) {
        SCOPED_TRACE(tick);
        recipe.exposure = 0.2 * tick;
        const RenderResult r = renderer.renderImage(photo, recipe, 640.0, true, true);
        // The count runs over the whole test, so 1 on the eighth tick means that the seven later
        // ones worked from the first tick's base. This holds because a RAW's exposure is applied
        // after the base is made; an exposure that entered the decode or the cache key would make
        // every tick decode again.
        EXPECT_EQ(decoder->state->decodes, 1);
        EXPECT_EQ(longSide(r.image), 640);
        EXPECT_EQ(r.decoderVersion, std::optional<std::string>("9"));  // DNG: the newest
        if (tick == 1) first = r.image;
    }
    // The exposure still reaches the picture: the last tick is brighter than the first.
    EXPECT_GT(renderer.renderImage(photo, recipe, 640.0, true, true).image.at(10, 10),
              first.at(10, 10));

    const RenderResult smaller = renderer.renderImage(photo, recipe, 320.0, true, true);
    EXPECT_EQ(decoder->state->decodes, 1);
    EXPECT_EQ(longSide(smaller.image), 320);
    // The picture came from a base 640 pixels long, but the reported size must still be the
    // original's. It therefore has to be kept with the base and can't be measured from it.
    EXPECT_EQ(smaller.uprightSize, (PixelSize{1200, 800}));

    // Without the cache every render decodes.
    renderer.cachesPreviewBases = false;
    renderer.renderImage(photo, recipe, 320.0, true, true);
    EXPECT_EQ(decoder->state->decodes, 2);
}

// A drag's tick of the tone sliders and curves looks its cube up through the draft tables;
// at the canvas's drag size its bitmap stays within 2 of 255 levels of the settled preview's.
// A cube with colour steps takes the exact lookup in both.
TEST(RenderPipeline, ToneDragTicksStayWithinTwoLevelsOfTheSettledPreview) {
    const Image picture = testing::colorfulPicture(1280, 853);
    // Rows are packed without padding, so the stride passed below is exactly width * 3. The
    // widening to size_t comes before the multiplication so that the product isn't computed as
    // int.
    testing::Rgb8 rgb{picture.width(), picture.height(), std::vector<std::uint8_t>(std::size_t(picture.width()) * picture.height() * 3)};
    imaging::srgbEncodedInterleaved8(picture, rgb.pixels.data(), std::size_t(picture.width()) * 3, 3);
    const CapturedPhoto photo = processedPhoto(testing::makeJpeg(rgb, 92), "jpg");
    LookRenderer renderer = testing::passThroughRenderer();
    renderer.cachesPreviewBases = true;
    // Packed RGBA at 8 bits, so two renders of the same size can be compared byte by byte in the
    // levels a screen would get.
    auto bitmap = [](const Image& image) {
        std::vector<std::uint8_t> out(std::size_t(image.width()) * image.height() * 4);
        imaging::srgbEncodedInterleaved8(image, out.data(), std::size_t(image.width()) * 4, 4);
        return out;
    };
    struct Case {
        const char* name;
        // Each setter changes only its own sliders on fresh adjustments, so nothing carries over
        // from the row before.
        std::function<void(LookAdjustments&)> set;
        bool exact;
    };
    const Case cases[] = {
        {"contrast +100", [](LookAdjustments& a) { a.contrast = 100; }, false},
        {"contrast -100", [](LookAdjustments& a) { a.contrast = -100; }, false},
        {"whites and blacks", [](LookAdjustments& a) { a.whites = 60, a.blacks = -40; }, false},
        {"highlights and shadows", [](LookAdjustments& a) { a.highlights = 80, a.shadows = -70; }, false},
        {"an S curve", [](LookAdjustments& a) { a.curves.master = {0.03, 0.2, 0.5, 0.82, 0.97}; }, false},
        {"saturation with contrast", [](LookAdjustments& a) { a.saturation = 30, a.contrast = 20; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LookRecipe recipe;
        recipe.look = PhotoLook::natural;
        LookAdjustments adjustments;
        c.set(adjustments);
        recipe.adjustments = adjustments;
        // The two renders differ only in the fourth argument, false for the settled preview and
        // true for the drag tick. Photo, recipe and edge are the same, so any difference between
        // the bitmaps comes from the draft path.
        const std::vector<std::uint8_t> settled = bitmap(renderer.renderImage(photo, recipe, 1280.0, false, true).image);
        const std::vector<std::uint8_t> tick = bitmap(renderer.renderImage(photo, recipe, 1280.0, true, true).image);
        // This has to be an ASSERT, because the loop below indexes settled with positions taken
        // from tick.
        ASSERT_EQ(tick.size(), settled.size());
        if (c.exact) {
            EXPECT_EQ(tick, settled);
            continue;
        }
        // The largest difference over all bytes counts, not the average, so a single channel of
        // one pixel that is 3 levels off fails the case.
        int worst = 0;
        for (std::size_t i = 0; i < tick.size(); ++i) worst = std::max(worst, std::abs(int(tick[i]) - int(settled[i])));
        EXPECT_LE(worst, 2);
    }
}

// Minor page faults of the finished child processes: they grow exactly when a process forked
// for a check (the RAW open check) ran to its end.
long childFaults() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_minflt;
}

TEST(RenderPipeline, AKnownOriginalIsDecodedInPlaceAndItsHeaderReadOnce) {
    auto decoder = fakeDecoder(1200, 800);
    LookRenderer renderer = testing::passThroughRenderer(decoder);
    CapturedPhoto photo = rawPhoto();
    // The slot is where the result of the header check is remembered. It is shared, so copies of
    // the photo point to the same slot.
    photo.probe = std::make_shared<OriginalProbeSlot>();
    LookRecipe recipe;

    const long before = childFaults();
    renderer.renderImage(photo, recipe, 640.0, false, false);
    EXPECT_GT(childFaults(), before) << "a new original's header is read in a checking process";
    EXPECT_EQ(decoder->state->lastData, photo.originalData) << "the decoder reads the photo's own buffer";

    // Known: neither header parse nor check, on a render that decodes again too.
    const long known = childFaults();
    recipe.exposure = 0.5;
    // The preview cache is off here, which is why this render decodes a second time. It shows that
    // the remembered header belongs to the photo's slot and doesn't depend on a cached base.
    renderer.renderImage(photo, recipe, 640.0, false, false);
    EXPECT_EQ(decoder->state->decodes, 2);
    EXPECT_EQ(childFaults(), known);

    // The same bytes in another buffer are another original as far as the slot knows.
    CapturedPhoto copy = photo;
    copy.originalData = copySharedBytes(photo.original());
    renderer.renderImage(copy, recipe, 640.0, false, false);
    EXPECT_GT(childFaults(), known);
}

TEST(RenderPipeline, DecodesAtAReducedScaleOnlyWhenTheEdgeAllows) {
    auto decoder = fakeDecoder(1000, 800);
    LookRenderer renderer = testing::passThroughRenderer(decoder);
    const CapturedPhoto raw = rawPhoto();
    LookRecipe recipe;
    recipe.look = PhotoLook::natural;
    // Below half size the decoder shrinks to the edge itself unless a step in between needs
    // the half-size picture.
    struct Case {
        const char* label;
        double edge;
        std::optional<CropBox> crop;
        double scale;
        // The default lets the rows without spots leave this field out.
        std::vector<HealSpot> spots = {};
    } cases[] = {{"below half, shrunk in the decode", 400, std::nullopt, 0.4},
                 {"just below half", 498, std::nullopt, 0.498},
                 {"below half, spots healed at half size", 400, std::nullopt, 0.5, {HealSpot{0.3, 0.3, 0.05, 0.2, 0.2}}},
                 {"just over half", 499, std::nullopt, 1.0},
                 {"crop needs full size", 400, CropBox{0.1, 0.1, 0.5, 0.5}, 1.0},
                 {"a whole-frame crop changes nothing", 400, CropBox{}, 0.4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        recipe.crop = c.crop;
        recipe.healSpots = c.spots;
        const RenderResult r = renderer.renderImage(raw, recipe, c.edge, false, false);
        // Checked with ASSERT because the next line dereferences it.
        ASSERT_TRUE(decoder->state->lastSettings);
        EXPECT_DOUBLE_EQ(decoder->state->lastSettings->scaleFactor, c.scale);
        EXPECT_EQ(longSide(r.image), c.edge);
        // Neither the decode scale nor the crop may show in this size; it stays the full frame in
        // all the rows.
        EXPECT_EQ(r.uprightSize, (PixelSize{1000, 800}));
    }

    // A JPEG scales in the DCT; the result and the reported upright size are those of a
    // full-size decode.
    recipe.crop.reset();
    recipe.healSpots.clear();
    const CapturedPhoto jpeg = processedPhoto(testing::makeJpeg({960, 720, 92}), "jpg");
    const RenderResult small = renderer.renderImage(jpeg, recipe, 200.0, false, false);
    EXPECT_EQ(small.image.width(), 200);
    // 720 * 200 / 960 = 150, so the scaled decode must not round the shape away.
    EXPECT_EQ(small.image.height(), 150);
    EXPECT_EQ(small.uprightSize, (PixelSize{960, 720}));
    EXPECT_FALSE(small.decoderVersion);
}

TEST(RenderPipeline, FailuresComeInTheirOrder) {
    LookRenderer renderer = testing::passThroughRenderer(fakeDecoder(64, 48));
    LookRecipe old;
    old.version = 2;
    CapturedPhoto empty;
    try {
        // The photo is empty as well, so the version error shows which check runs first.
        renderer.renderImage(empty, old, std::nullopt, false, false);
        FAIL() << "version 2 rendered";
    } catch (const RenderError& e) {
        EXPECT_EQ(e.kind(), RenderErrorKind::unsupportedRecipeVersion);
        EXPECT_EQ(e.version(), 2);
    }

    struct Case {
        const char* label;
        CapturedPhoto photo;
        RenderErrorKind kind;
    };
    testing::DngOptions huge;
    // The header claims 32768 x 3907, that is 128,024,576 pixels, while the fake decoder would
    // deliver 64 x 48. The refusal therefore comes from the size the file declares, before any
    // such picture is decoded.
    huge.declaredSize = std::array<std::uint32_t, 2>{32768, 3907};
    CapturedPhoto hugeRaw = rawPhoto();
    hugeRaw.originalData = shareBytes(testing::makeDng(huge));
    CapturedPhoto dngAsProcessed = rawPhoto();
    dngAsProcessed.format = CaptureFormat::processed;
    CapturedPhoto jpegAsRaw = processedPhoto(testing::makeJpeg({32, 24, 90}), "jpg");
    // The bytes remain a good JPEG; only the claim is changed, which sends it down the RAW path.
    jpegAsRaw.format = CaptureFormat::bayerRAW;
    const Case cases[] = {{"empty", empty, RenderErrorKind::invalidSource},
                          {"32768 x 3907", hugeRaw, RenderErrorKind::invalidDimensions},
                          {"DNG as processed", dngAsProcessed, RenderErrorKind::invalidSource},
                          {"JPEG as RAW", jpegAsRaw, RenderErrorKind::rawUnavailable}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            renderer.renderImage(c.photo, LookRecipe{}, std::nullopt, false, false);
            ADD_FAILURE() << "rendered";
        } catch (const RenderError& e) {
            EXPECT_EQ(e.kind(), c.kind);
        }
    }
}

TEST(RenderPipeline, CropBoxSelectsItsRows) {
    // 200 x 100: the box (0.1, 0.2, 0.5, 0.5) is columns 20...120 and, counted from the
    // bottom, rows 30...80 (0.2...0.7 from the top).
    const testing::Bytes png = testing::makePng(200, 100);
    LookRenderer renderer = testing::passThroughRenderer(fakeDecoder(64, 48));
    LookRecipe recipe;
    recipe.look = PhotoLook::natural;
    recipe.crop = CropBox{0.1, 0.2, 0.5, 0.5};
    // Without an edge nothing is resampled, so the pixels can be compared with a plain crop under
    // a very small tolerance.
    const RenderResult r = renderer.renderImage(processedPhoto(png, "png"), recipe, std::nullopt, false, false);
    ASSERT_EQ(r.image.width(), 100);
    ASSERT_EQ(r.image.height(), 50);
    // The crop keeps the original's coordinates, so its corner lies at (20, 30). The translation
    // brings it to the origin, where the rendered picture starts.
    const Image expected = imaging::translate(imaging::crop(decodeImage(png), Rect{20, 30, 100, 50}), -20, -30);
    EXPECT_LT(testing::maxDifference(r.image, expected), 1e-6);
}

TEST(PreviewBaseCache, KeepsThreeMostRecentAndFindsTheSmallestLargerEdge) {
    PreviewBaseCache cache;
    const CapturedPhoto photo = processedPhoto(testing::Bytes(100, 7), "jpg");
    // Photo and recipe are the same for all these keys, so they differ in the edge alone.
    const auto key = [&](double edge) { return PreviewBaseKey::make(photo, LookRecipe{}, edge); };
    const auto base = [](int w) {
        PreviewBase b;
        // The width is set to the edge, so the width of a base that is found tells which entry it
        // was.
        b.working = Image::filled(Rect{0, 0, double(w), 1}, 3, Color{0, 0, 0, 1});
        return b;
    };
    cache.put(key(800), base(800));
    cache.put(key(1600), base(1600));
    cache.put(key(1200), base(1200));
    EXPECT_EQ(cache.largerBase(key(640))->working.width(), 800);
    // An equal edge isn't a larger one. 1600 is the largest entry, so nothing qualifies, although
    // a plain get with this key would find it.
    EXPECT_FALSE(cache.largerBase(key(1600)));
    // By insertion alone 800 is the oldest entry. The lookup moves it to the front, which leaves
    // 1600 as the oldest when the fourth base comes in.
    ASSERT_TRUE(cache.get(key(800)));  // now the most recent
    cache.put(key(400), base(400));    // evicts 1600
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_FALSE(cache.get(key(1600)));
    EXPECT_TRUE(cache.get(key(1200)));
    // A key holding a NaN never matches.
    LookRecipe nan;
    nan.exposure = std::numeric_limits<double>::quiet_NaN();
    CapturedPhoto raw = photo;
    raw.format = CaptureFormat::bayerRAW;
    // NaN is unequal even to itself, so a second key built in the same way still misses. A caller
    // then makes its base anew instead of getting a wrong one.
    cache.put(PreviewBaseKey::make(raw, nan, std::nan("")), base(10));
    EXPECT_FALSE(cache.get(PreviewBaseKey::make(raw, nan, std::nan(""))));
}

}  // namespace
}  // namespace quorvel
