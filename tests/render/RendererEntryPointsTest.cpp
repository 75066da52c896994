// The renderer's entry points: error sentences, cancellation, previews, thumbnails,
// renditions and export files, the rendering contexts' budget and purge, the gain map.
#include "platform/codecs/ImageDecoder.hpp"
#include "platform/codecs/ImageProperties.hpp"
#include "render/LookRenderer.hpp"
#include "platform/vision/FakeVisionService.hpp"
#include "render/RenderErrors.hpp"
#include "render/UserMaskStage.hpp"
#include "render/VisionPortraitStages.hpp"
#include "support/TestImages.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string>

namespace quorvel {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

CapturedPhoto jpegPhoto(int width, int height) {
    CapturedPhoto p;
    p.format = CaptureFormat::processed;
    p.originalData = shareBytes(testing::makeJpeg({width, height, 92}));
    p.originalExtension = "jpg";
    return p;
}

template <class F>
void expectRenderError(F&& f, RenderErrorKind kind) {
    try {
        f();
        ADD_FAILURE() << "no RenderError";
    } catch (const RenderError& e) {
        EXPECT_EQ(e.kind(), kind) << e.what();
    }
}

// A renderer whose editing-cache clears are counted instead of releasing the image pool.
struct CountingRenderer {
    int clears = 0;
    LookRenderer renderer;
    CountingRenderer() { renderer.contexts = std::make_shared<RenderContexts>([this] { ++clears; }); }
};

TEST(RendererEntryPoints, ErrorSentencesAreExact) {
    struct Case {
        const char* label;
        RenderError error;
        const char* text;
    } cases[] = {
        {"filter", RenderError::filterFailed("Exposure"), "The exposure adjustment could not be rendered."},
        {"source", RenderError::invalidSource(), "The preserved original could not be decoded."},
        {"raw", RenderError::rawUnavailable(),
         "This RAW original could not be decoded on this device. The original is still preserved."},
        {"dimensions", RenderError::invalidDimensions(),
         "The original has invalid dimensions or exceeds the 128 megapixel render limit."},
        {"encoding", RenderError::encodingFailed(), "The finished image could not be encoded."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_STREQ(c.error.what(), c.text);
    }
    LookRecipe future;
    future.version = 4;
    try {
        LookRenderer().thumbnailJPEG(jpegPhoto(32, 24), future, 32);
        ADD_FAILURE() << "a version 4 recipe was rendered";
    } catch (const RenderError& e) {
        EXPECT_EQ(e.kind(), RenderErrorKind::unsupportedRecipeVersion);
        EXPECT_STREQ(e.what(), "Look recipe version 4 is not supported.");
    }
}

TEST(RendererEntryPoints, CancelledThumbnailGivesTheCancellationError) {
    LookRenderer renderer;
    const CapturedPhoto photo = jpegPhoto(320, 240);
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(renderer.thumbnailJPEG(photo, {}, 512, stopped.get_token()), TaskCancelled);

    // Cancelled while its render runs: the task's checks after the pipeline give up.
    std::mutex m;
    std::condition_variable cv;
    bool started = false, cancelled = false;
    renderer.stepObserver = [&](std::string_view step) {
        if (step != "decode") return;
        std::unique_lock lock(m);
        started = true;
        cv.notify_all();
        cv.wait(lock, [&] { return cancelled; });
    };
    auto handle = renderer.thumbnailJPEGTask(photo, {}, 512);
    {
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(30), [&] { return started; })) {
            // The pool did not start it; waiting runs it here, so release the observer first.
            cancelled = true;
        }
    }
    handle.cancel();
    {
        std::lock_guard lock(m);
        cancelled = true;
    }
    cv.notify_all();
    EXPECT_THROW(handle.get(), TaskCancelled);
}

TEST(RendererEntryPoints, ThumbnailHasLongSide512AndRefusesBadEdges) {
    LookRenderer renderer;
    const auto jpeg = renderer.thumbnailJPEGTask(jpegPhoto(1000, 750), {}, kThumbnailEdge).get();
    const ImageProperties p = readImageProperties(jpeg);
    EXPECT_EQ(p.type, ImageType::jpeg);
    EXPECT_EQ(p.pixelWidth, 512);
    EXPECT_EQ(p.pixelHeight, 384);
    EXPECT_EQ(p.profileName, "sRGB IEC61966-2.1");
    for (double edge : {0.0, 0.5, kInfinity, std::nan("")}) {
        SCOPED_TRACE(edge);
        expectRenderError([&] { renderer.thumbnailJPEG(jpegPhoto(64, 48), {}, edge); },
                          RenderErrorKind::invalidDimensions);
    }
}

TEST(RendererEntryPoints, RenditionThumbnailIsAtMost512AndNeverEnlarged) {
    LookRenderer renderer;
    struct Case {
        int width, height, thumbWidth, thumbHeight;
        std::optional<double> edge;
    } cases[] = {{1000, 750, 512, 384, std::nullopt}, {400, 300, 400, 300, std::nullopt}, {1000, 750, 512, 384, 800.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const RenderedPhoto r = renderer.renderTask(jpegPhoto(c.width, c.height), {}, c.edge, false, {}, false).get();
        const int expectedWidth = c.edge ? int(*c.edge) : c.width;
        EXPECT_EQ(r.pixelWidth, expectedWidth);
        EXPECT_EQ(readImageProperties(r.jpegData).pixelWidth, expectedWidth);
        const ImageProperties t = readImageProperties(r.thumbnailData);
        EXPECT_EQ(t.pixelWidth, c.thumbWidth);
        EXPECT_EQ(t.pixelHeight, c.thumbHeight);
        EXPECT_FALSE(r.heifData.has_value());
        EXPECT_GE(r.renderMilliseconds, 0);
    }
}

TEST(RendererEntryPoints, FullImagePreviewRegionIsClippedOrRefused) {
    CountingRenderer counting;
    const CapturedPhoto photo = jpegPhoto(200, 100);
    const DraftPreview whole = counting.renderer.fullImagePreview(photo, {}, std::nullopt);
    EXPECT_EQ(whole.pixelWidth, 200);
    EXPECT_EQ(whole.pixelHeight, 100);
    EXPECT_EQ(whole.rgba.size(), std::size_t(200 * 100 * 4));
    const DraftPreview part = counting.renderer.fullImagePreview(photo, {}, Rect{150.5, -20, 100, 60});
    EXPECT_EQ(part.pixelWidth, 50);   // 150...200
    EXPECT_EQ(part.pixelHeight, 40);  // 0...40
    try {
        counting.renderer.fullImagePreview(photo, {}, Rect{300, 0, 50, 50});
        ADD_FAILURE() << "a region outside the picture was drawn";
    } catch (const RenderError& e) {
        EXPECT_STREQ(e.what(), "The original has invalid dimensions or exceeds the 128 megapixel render limit.");
    }
}

TEST(RendererEntryPoints, EveryTwentyFourthEditingRenderClearsTheCaches) {
    CountingRenderer counting;
    // A purge before any editing render has nothing built to clear.
    counting.renderer.purgeCaches();
    EXPECT_EQ(counting.clears, 0);

    const CapturedPhoto photo = jpegPhoto(48, 32);
    for (int i = 1; i <= 23; ++i) counting.renderer.draftPreview(photo, {}, 32, false);
    EXPECT_EQ(counting.clears, 0);
    EXPECT_EQ(counting.renderer.contexts->used(), 23);
    counting.renderer.draftPreview(photo, {}, 32, true);
    EXPECT_EQ(counting.clears, 1);
    EXPECT_EQ(counting.renderer.contexts->used(), 0);

    // Thumbnails do not count; a purge resets the count and clears the built context.
    counting.renderer.thumbnailJPEG(photo, {}, 32);
    counting.renderer.draftPreview(photo, {}, 32, false);
    EXPECT_EQ(counting.renderer.contexts->used(), 1);
    counting.renderer.purgeCaches();
    EXPECT_EQ(counting.renderer.contexts->used(), 0);
    EXPECT_EQ(counting.clears, 2);
}

TEST(RendererEntryPoints, ExportMemoryLimitFollowsPhysicalMemory) {
    struct Case {
        std::uint64_t memory;
        int megabytes;
    } cases[] = {{0, 192},           {3'999'999'999, 192}, {4'000'000'000, 256},
                 {5'999'999'999, 256}, {6'000'000'000, 512}, {64'000'000'000, 512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memory);
        RenderContexts contexts([] {}, c.memory);
        EXPECT_EQ(contexts.exportContext().memoryLimitMegabytes, c.megabytes);
        EXPECT_EQ(contexts.exportContext().name, "Quorvel.export");
        EXPECT_FALSE(contexts.exportContext().cachesIntermediates);
    }
}

// The generated DNG with camera EXIF, as the exporter would read its carried metadata.
struct DngSource {
    CapturedPhoto photo;
    MetadataDictionaries carried;
    DngSource() {
        testing::DngOptions options;
        options.width = 640;
        options.height = 480;
        options.exif = testing::sampleCameraExif();
        photo.format = CaptureFormat::bayerRAW;
        const testing::Bytes dng = testing::makeDng(options);
        photo.originalData = copySharedBytes(dng);
        photo.originalExtension = "dng";
        const std::string path = testing::writeTemporaryFile(dng, "dng");
        carried = readCarriedMetadata(path);
        std::filesystem::remove(path);
    }
};

TEST(RendererEntryPoints, ExportsCarryTheSourceExifWithTheScaledSize) {
    LookRenderer renderer;
    const DngSource source;
    ASSERT_FALSE(source.carried.entries.empty());
    struct Case {
        const char* label;
        ExportFormat format;
        ImageType type;
        int bits;
    } cases[] = {{"heif", ExportFormat::heif, ImageType::heif, 8},
                 {"tiff16", ExportFormat::tiff16, ImageType::tiff, 16},
                 {"jpeg", ExportFormat::jpeg, ImageType::jpeg, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto bytes = renderer.exportData(source.photo, {}, 320, c.format, 0.9, &source.carried, true);
        const ImageProperties p = readImageProperties(bytes);
        EXPECT_EQ(p.type, c.type);
        EXPECT_EQ(p.bitsPerComponent, c.bits);
        EXPECT_EQ(p.pixelWidth, 320);
        EXPECT_EQ(p.pixelHeight, 240);
        EXPECT_EQ(p.orientation, 1);
        EXPECT_EQ(propertyNumber(p.metadata.exif, property::pixelXDimension), 320);
        EXPECT_EQ(propertyNumber(p.metadata.exif, property::pixelYDimension), 240);
        EXPECT_EQ(propertyNumber(p.metadata.exif, property::isoSpeedRatings), 400);
        EXPECT_EQ(propertyText(p.metadata.exif, property::lensModel), "RF24-70mm F2.8 L IS USM");
    }
}

TEST(RendererEntryPoints, ExportLongEdgeNeverEnlargesAndMustBeFinite) {
    LookRenderer renderer;
    const CapturedPhoto photo = jpegPhoto(300, 200);
    const auto full = renderer.exportData(photo, {}, 8000, ExportFormat::jpeg, 0.9, nullptr, false);
    const ImageProperties p = readImageProperties(full);
    EXPECT_EQ(p.pixelWidth, 300);
    EXPECT_EQ(p.pixelHeight, 200);
    EXPECT_FALSE(p.metadata.has(ExifDirectory::exif));  // no EXIF given, none made up
    for (double edge : {0.0, kInfinity}) {
        SCOPED_TRACE(edge);
        expectRenderError([&] { renderer.exportData(photo, {}, edge, ExportFormat::jpeg, 0.9, nullptr, false); },
                          RenderErrorKind::invalidDimensions);
    }
}

TEST(RendererEntryPoints, GainMapValues) {
    auto grey = [](double v) { return Color{float(v), float(v), float(v), 1}; };
    struct Case {
        const char* label;
        double hdr, sdr, value;
    } cases[] = {
        {"as bright as SDR", 0.5, 0.5, 0},
        {"eight times brighter", 4, 0.5, 1},
        {"brighter still is clamped", 8, 0.25, 1},
        {"darker than SDR", 0.1, 0.5, 0},
        // SDR 0 is divided by the 0.01 floor: r = (0.02 / 8) / 0.01 = 0.25, v = (2 - 1) / 7.
        {"black SDR", 0.02, 0, std::pow(1.0 / 7, 0.55)},
        {"four times brighter", 2, 0.5, std::pow(3.0 / 7, 0.55)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_NEAR(gainMapValue(grey(c.hdr), grey(c.sdr)), c.value, 1e-6);
    }
    const Image hdr = Image::filled({0, 0, 4, 3}, 3, grey(4));
    const Image sdr = Image::filled({0, 0, 4, 3}, 3, grey(0.5));
    const Image map = hdrGainMap(hdr, sdr);
    EXPECT_EQ(map.channels(), 1);
    EXPECT_EQ(map.extent(), hdr.extent());
    EXPECT_NEAR(map.at(3, 2), 1.0, 1e-6);
}

TEST(RendererEntryPoints, MaskOverlaySizeAndTint) {
    LookRenderer renderer;
    const CapturedPhoto photo = jpegPhoto(64, 48);
    UserMask gradient;
    gradient.kind = UserMaskKind::linearGradient;
    EXPECT_FALSE(renderer.maskOverlay(photo, gradient, {}, 0, 100).has_value());
    EXPECT_FALSE(renderer.maskOverlay(photo, gradient, {}, 100, std::nan("")).has_value());

    const auto overlay = renderer.maskOverlay(photo, gradient, {}, 4000, 3000);
    ASSERT_TRUE(overlay.has_value());
    EXPECT_EQ(overlay->width, 1024);
    EXPECT_EQ(overlay->height, 768);
    // White above the gradient's start (top rows): the full tint, premultiplied; black below
    // its end: clear.
    const std::uint8_t* top = overlay->rgba.data();
    EXPECT_EQ(top[0], 102);  // 255 x 1.0 x 0.4
    EXPECT_EQ(top[1], 33);   // 255 x 0.32 x 0.4
    EXPECT_EQ(top[2], 12);   // 255 x 0.12 x 0.4
    EXPECT_EQ(top[3], 102);
    const std::uint8_t* bottom = overlay->rgba.data() + (overlay->rgba.size() - 4);
    EXPECT_EQ(bottom[3], 0);

    // An automatic mask needs the local mask stage; a renderer without one shows nothing.
    UserMask subject;
    subject.kind = UserMaskKind::subject;
    EXPECT_FALSE(renderer.maskOverlay(photo, subject, {}, 64, 48).has_value());
}

TEST(RendererEntryPoints, ProductionRendererRunsItsStagesOnTheVisionService) {
    const auto renderer = LookRenderer::makeProduction(std::make_shared<FakeVisionService>());
    EXPECT_NE(dynamic_cast<const VisionPortraitStages*>(renderer->portraitStages.get()), nullptr);
    EXPECT_NE(dynamic_cast<const UserMaskStage*>(renderer->localMasks.get()), nullptr);
}

// Without a vision service the automatic masks and portrait steps find nobody: the render
// equals one on a detector that sees no one, for a people mask, a subject mask, a studio
// look and an aperture.
TEST(RendererEntryPoints, ProductionRendererWithoutVisionFindsNobody) {
    const auto blind = LookRenderer::makeProduction(nullptr);
    const auto empty = LookRenderer::makeProduction(std::make_shared<FakeVisionService>());
    const CapturedPhoto photo = jpegPhoto(96, 64);
    struct Row {
        const char* label;
        UserMaskKind mask;
        PhotoLook look;
        std::optional<double> aperture;
    };
    for (const Row& row : {Row{"people", UserMaskKind::people, PhotoLook::cover, std::nullopt},
                           Row{"subject", UserMaskKind::subject, PhotoLook::cover, std::nullopt},
                           Row{"studio look", UserMaskKind::background, PhotoLook::studioGrey, std::nullopt},
                           Row{"aperture", UserMaskKind::people, PhotoLook::lowKey, 2.0}}) {
        SCOPED_TRACE(row.label);
        UserMask m;
        m.kind = row.mask;
        m.exposure = 1;
        LookAdjustments adjustments;
        adjustments.masks = std::vector<UserMask>{m};
        LookRecipe recipe;
        recipe.look = row.look;
        recipe.aperture = row.aperture;
        recipe.adjustments = adjustments;
        const DraftPreview withoutVision = blind->draftPreview(photo, recipe, 96, false);
        const DraftPreview nobodyFound = empty->draftPreview(photo, recipe, 96, false);
        ASSERT_EQ(withoutVision.pixelWidth, 96);
        EXPECT_EQ(withoutVision.rgba, nobodyFound.rgba);
    }
}

}  // namespace
}  // namespace quorvel
