// The renderer's entry points: error sentences, cancellation, previews, thumbnails,
// renditions and export files, the rendering contexts' budget and purge, the gain map.
#include "platform/codecs/ImageDecoder.hpp"
#include "platform/codecs/ImageProperties.hpp"
#include "render/DraftPixels.hpp"
#include "render/LookRenderer.hpp"
#include "platform/vision/FakeVisionService.hpp"
#include "render/RenderErrors.hpp"
#include "render/UserMaskStage.hpp"
#include "render/VisionPortraitStages.hpp"
#include "support/TestImages.hpp"
#include "support/PassThroughStages.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quorvel {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The format and extension are set to agree with the generated bytes, so a test using this photo
// goes through the renderer's ordinary decode of a processed picture. Only the size varies between
// callers.
CapturedPhoto jpegPhoto(int width, int height) {
    CapturedPhoto p;
    p.format = CaptureFormat::processed;
    p.originalData = shareBytes(testing::makeJpeg({width, height, 92}));
    p.originalExtension = "jpg";
    return p;
}

// Passes only when f throws a RenderError of the given kind. Returning normally records a failure
// but lets the calling test go on, so a loop over several bad values reports each of them. Another
// exception type is not caught here and ends the test through GoogleTest.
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
    // Declared before the renderer so that it is destroyed after it: the callback handed to the
    // contexts writes to this member. The callback holds this object's address, so a
    // CountingRenderer must stay where it was constructed; a copy would go on counting into the
    // first one.
    int clears = 0;
    LookRenderer renderer = testing::passThroughRenderer();
    CountingRenderer() { renderer.contexts = std::make_shared<RenderContexts>([this] { ++clears; }); }
};

TEST(RendererEntryPoints, ErrorSentencesAreExact) {
    // The filter is named with a capital and must come out in lower case inside its sentence. The
    // texts are compared whole, so a changed full stop or space fails too.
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
    // This sentence carries the recipe's own number, so it is provoked through an entry point with
    // a photo that is otherwise fine. The refusal has to come from the version alone.
    LookRecipe future;
    future.version = 4;
    try {
        testing::passThroughRenderer().thumbnailJPEG(jpegPhoto(32, 24), future, 32);
        ADD_FAILURE() << "a version 4 recipe was rendered";
    } catch (const RenderError& e) {
        EXPECT_EQ(e.kind(), RenderErrorKind::unsupportedRecipeVersion);
        EXPECT_STREQ(e.what(), "Look recipe version 4 is not supported.");
    }
}

TEST(RendererEntryPoints, CancelledThumbnailGivesTheCancellationError) {
    LookRenderer renderer = testing::passThroughRenderer();
    const CapturedPhoto photo = jpegPhoto(320, 240);
    // The stop is requested before the call, so the token is already stopped when the render first
    // looks at it.
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(renderer.thumbnailJPEG(photo, {}, 512, stopped.get_token()), TaskCancelled);

    // Cancelled while its render runs: the task's checks after the pipeline give up.
    std::mutex m;
    std::condition_variable cv;
    bool started = false, cancelled = false;
    // Holds the render at its decode step, on whichever thread runs it, until the test has
    // cancelled the task. Other steps pass straight through. The observer refers to the mutex,
    // condition variable and flags of this test, so the render has to be over before they go out
    // of scope.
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
    // Cancel comes before the observer is released. The other way round, the render could wake,
    // pass its remaining checks and finish with a JPEG before the request arrived, and the test
    // would fail now and then.
    handle.cancel();
    {
        std::lock_guard lock(m);
        // Set under the mutex although the notification follows outside it: the observer tests the
        // flag with the lock held, so the change cannot fall between its test and its going to
        // sleep, which would lose the wake-up.
        cancelled = true;
    }
    cv.notify_all();
    EXPECT_THROW(handle.get(), TaskCancelled);
}

TEST(RendererEntryPoints, ThumbnailHasLongSide512AndRefusesBadEdges) {
    LookRenderer renderer = testing::passThroughRenderer();
    // 1000 x 750 with a long side of 512 is scaled by 0.512, and 750 x 0.512 = 384.
    const auto jpeg = renderer.thumbnailJPEGTask(jpegPhoto(1000, 750), {}, kThumbnailEdge).get();
    const ImageProperties p = readImageProperties(jpeg);
    EXPECT_EQ(p.type, ImageType::jpeg);
    EXPECT_EQ(p.pixelWidth, 512);
    EXPECT_EQ(p.pixelHeight, 384);
    EXPECT_EQ(p.profileName, "sRGB IEC61966-2.1");
    // 0.5 is positive and finite but less than one pixel, so a check for edge > 0 would not be
    // enough. NaN is listed because comparisons with it are false, which lets it slip past a check
    // written as edge < 1.
    for (double edge : {0.0, 0.5, kInfinity, std::nan("")}) {
        SCOPED_TRACE(edge);
        expectRenderError([&] { renderer.thumbnailJPEG(jpegPhoto(64, 48), {}, edge); },
                          RenderErrorKind::invalidDimensions);
    }
}

TEST(RendererEntryPoints, RenditionThumbnailIsAtMost512AndNeverEnlarged) {
    LookRenderer renderer = testing::passThroughRenderer();
    struct Case {
        int width, height, thumbWidth, thumbHeight;
        // The edge limits the rendition, not its thumbnail: with 800 the JPEG is 800 wide while
        // the thumbnail still has a long side of 512. The 400 x 300 picture is already below 512
        // and keeps its size in both.
        std::optional<double> edge;
    } cases[] = {{1000, 750, 512, 384, std::nullopt}, {400, 300, 400, 300, std::nullopt}, {1000, 750, 512, 384, 800.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const RenderedPhoto r = renderer.renderTask(jpegPhoto(c.width, c.height), {}, c.edge, false, {}, false).get();
        // The edge can stand for the expected width because the pictures are all landscape and the
        // one edge given, 800, is below its picture's 1000. A portrait case or a larger edge would
        // need another formula.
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
    // The region runs from x = 150.5 to 250.5 and from y = -20 to 40. Clipping to the 200 x 100
    // picture leaves 49.5 columns, and the half-covered one counts as a whole pixel, hence 50.
    const DraftPreview part = counting.renderer.fullImagePreview(photo, {}, Rect{150.5, -20, 100, 60});
    EXPECT_EQ(part.pixelWidth, 50);   // 150...200
    EXPECT_EQ(part.pixelHeight, 40);  // 0...40
    try {
        // The region starts at x = 300, beyond the right edge at 200, so clipping leaves nothing.
        // That must be an error and not an empty preview, and it uses the invalid-dimensions
        // sentence.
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
    // After 23 drafts the count stands one short of the limit and nothing has been cleared. The
    // 24th clears once and puts the count back to 0. It passes true as its last argument where the
    // others pass false, and it counts just the same.
    for (int i = 1; i <= 23; ++i) counting.renderer.draftPreview(photo, {}, 32, false);
    EXPECT_EQ(counting.clears, 0);
    EXPECT_EQ(counting.renderer.contexts->used(), 23);
    counting.renderer.draftPreview(photo, {}, 32, true);
    EXPECT_EQ(counting.clears, 1);
    EXPECT_EQ(counting.renderer.contexts->used(), 0);

    // Thumbnails do not count; a purge resets the count and clears the built context.
    counting.renderer.thumbnailJPEG(photo, {}, 32);
    // The count reads 1 after a thumbnail and a draft, so the thumbnail added nothing. The purge
    // that follows does clear, unlike the one at the start of the test, because a context has been
    // built by now; that brings the total to 2.
    counting.renderer.draftPreview(photo, {}, 32, false);
    EXPECT_EQ(counting.renderer.contexts->used(), 1);
    counting.renderer.purgeCaches();
    EXPECT_EQ(counting.renderer.contexts->used(), 0);
    EXPECT_EQ(counting.clears, 2);
}

// A draft's bitmap let go is written into by the next draft of its size, and every byte of
// it is the new draft's: scribbled over first, it must come back equal to a fresh render.
TEST(RendererEntryPoints, ADraftIsWrittenIntoTheBitmapLetGoBeforeItWithNothingLeftOfIt) {
    // The kept bitmaps belong to the process and not to a renderer, so whatever earlier tests left
    // behind has to go before the byte counts below mean anything.
    DraftPixels::clear();
    LookRenderer renderer = testing::passThroughRenderer();
    const CapturedPhoto photo = jpegPhoto(96, 64);
    LookRecipe recipe;
    recipe.exposure = 0.4;
    // This draft stays alive to the end, so its bitmap is never among the kept ones and can serve
    // as the reference. 96 x 64 at a long side of 48 gives 48 x 32 pixels, or 6144 bytes at four
    // per pixel.
    const DraftPreview fresh = renderer.draftPreview(photo, recipe, 48, false);
    ASSERT_EQ(fresh.rgba.size(), std::size_t(48) * 32 * 4);
    DraftPreview scribbled = renderer.draftPreview(photo, recipe, 48, false);
    std::fill(scribbled.rgba.begin(), scribbled.rgba.end(), std::uint8_t(0x5A));
    // The address is noted before the move, which hands over the vector's buffer without copying
    // it. Finding the same address in the next draft shows that the memory was reused, and the
    // comparison with the fresh draft shows that no 0x5A was left unwritten.
    const std::uint8_t* letGo = scribbled.rgba.data();
    DraftPixels::give(std::move(scribbled.rgba));
    EXPECT_EQ(DraftPixels::keptBytes(), fresh.rgba.size());
    const DraftPreview next = renderer.draftPreview(photo, recipe, 48, false);
    EXPECT_EQ(next.rgba.data(), letGo);
    EXPECT_EQ(next.rgba, fresh.rgba);
    EXPECT_EQ(DraftPixels::keptBytes(), 0u);
    // A purge (memory pressure) lets the kept bitmaps go with the other caches.
    DraftPixels::give(std::vector<std::uint8_t>(64));
    renderer.purgeCaches();
    EXPECT_EQ(DraftPixels::keptBytes(), 0u);
}

TEST(RendererEntryPoints, DraftBitmapsAreKeptByExactSizeWithinTheirBudget) {
    constexpr std::size_t kLarge = DraftPixels::kLargestKept;
    // In the third case the first and last bitmaps both have 4000 bytes; the last, filled with 3,
    // is handed out and 4000 + 8000 = 12000 stay. In the final case the second large bitmap pushes
    // out the 4000, so the request for 4000 finds no match, and the two large ones fill the budget
    // exactly.
    struct Case {
        const char* name;
        std::vector<std::size_t> given;  // in order; the i-th is filled with i + 1
        std::size_t taken;
        int from;  // the given bitmap handed out again, -1: a new one (zeroed)
        std::size_t keptAfter;
    } cases[] = {
        {"same size", {4000}, 4000, 0, 0},
        {"another size is made anew", {4000}, 4004, -1, 4000},
        {"the newest of its size first", {4000, 8000, 4000}, 4000, 2, 12000},
        {"too large to keep", {kLarge + 4}, kLarge + 4, -1, 0},
        {"the oldest go first past the budget", {4000, kLarge, kLarge}, 4000, -1, DraftPixels::kKeptBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DraftPixels::clear();
        for (std::size_t i = 0; i < c.given.size(); ++i)
            DraftPixels::give(std::vector<std::uint8_t>(c.given[i], std::uint8_t(i + 1)));
        const std::vector<std::uint8_t> taken = DraftPixels::take(c.taken);
        ASSERT_EQ(taken.size(), c.taken);
        // Given bitmaps are filled from 1 upwards, so 0 can only mean a newly made one. Counting
        // the fill over the whole bitmap checks each byte, not just the first.
        const std::uint8_t fill = c.from < 0 ? 0 : std::uint8_t(c.from + 1);
        EXPECT_EQ(std::count(taken.begin(), taken.end(), fill), std::ptrdiff_t(c.taken));
        EXPECT_EQ(DraftPixels::keptBytes(), c.keptAfter);
    }
    DraftPixels::clear();
    EXPECT_EQ(DraftPixels::keptBytes(), 0u);
}

TEST(RendererEntryPoints, ExportMemoryLimitFollowsPhysicalMemory) {
    // Each threshold is tested on both sides: below 4,000,000,000 bytes the limit is 192, from
    // there to below 6,000,000,000 it is 256, and 512 after that however large the memory. A
    // memory of 0 falls into the lowest step.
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
        // Physical memory is compared in decimal steps, but the limit is counted in units of 2^20
        // bytes: 192 becomes 201,326,592.
        EXPECT_EQ(contexts.exportMemory().capacity(), std::size_t(c.megabytes) << 20);
    }
}

// The working set an export-context render holds at its gate: full size as the process's
// budget counts it; with a long edge, the decode at the scale the pipeline reduces to.
TEST(RendererEntryPoints, ExportWorkingSetFollowsTheDecodeScale) {
    // One pixel of three float channels, 12 bytes. It is also the tolerance of the comparison
    // below, as some expected sizes are not whole numbers of pixels.
    constexpr double kPixel = 3 * sizeof(float);
    // Bytes of three float copies of `decoded` pixels and eight of `picture` pixels.
    const auto working = [&](double decoded, double picture) { return (3 * decoded + 8 * picture) * kPixel; };
    // A decode is reduced only as far as it still covers the edge. The 4000-wide JPEG at a quarter
    // is 1000 wide, while an eighth would give 500, less than 512. The RAW of 1000 would also
    // halve to 500, so it is decoded whole. For the JPEG this makes (3 x 750,000 + 8 x 196,608) x
    // 12 = 45,874,368 bytes.
    struct Case {
        const char* label;
        PixelSize upright;
        ImageType type;
        std::optional<double> edge;
        double bytes;
    } cases[] = {
        {"full size", {1200, 1000}, ImageType::jpeg, std::nullopt, double(fullRenderBudgetBytes(1200, 1000))},
        {"RAW at half size", {6000, 4000}, ImageType::dng, 512.0, working(3000 * 2000, 512.0 * 512 * 4000 / 6000)},
        {"RAW too small to halve", {1000, 800}, ImageType::rawImage, 512.0, working(1000 * 800, 512.0 * 512 * 0.8)},
        {"JPEG at a quarter", {4000, 3000}, ImageType::jpeg, 512.0, working(1000 * 750, 512.0 * 384)},
        {"PNG decoded whole", {4000, 3000}, ImageType::png, 512.0, working(4000 * 3000, 512.0 * 384)},
        {"edge above the picture", {400, 300}, ImageType::png, 512.0, working(400 * 300, 400 * 300)},
        {"no pixels", {0, 300}, ImageType::png, 512.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_NEAR(double(exportWorkingSetBytes(c.upright, c.type, c.edge)), c.bytes, kPixel);
    }
}

// Concurrent renders on the export context hold at most its memory limit at once, wait for
// room rather than fail, and all finish; one larger than the limit runs alone.
TEST(RendererEntryPoints, ExportContextRendersWaitAtItsMemoryLimit) {
    using Render = std::function<std::size_t(const LookRenderer&, const CapturedPhoto&)>;
    const Render exportFile = [](const LookRenderer& r, const CapturedPhoto& p) {
        return r.exportData(p, {}, std::nullopt, ExportFormat::jpeg, 0.9, nullptr, false).size();
    };
    const Render rendition = [](const LookRenderer& r, const CapturedPhoto& p) {
        return r.render(p, {}, std::nullopt, false).jpegData.size();
    };
    const Render thumbnail = [](const LookRenderer& r, const CapturedPhoto& p) {
        return r.thumbnailJPEG(p, {}, kThumbnailEdge).size();
    };
    // The edge has to repeat what the render function passes to its entry point, since the
    // expected working set is worked out from it and not from the render itself.
    struct Case {
        const char* label;
        Render render;
        int width, height;
        std::optional<double> edge;
    } cases[] = {
        {"export files", exportFile, 1200, 1000, std::nullopt},
        {"full-size renditions", rendition, 1200, 1000, std::nullopt},
        {"thumbnails", thumbnail, 1200, 1000, kThumbnailEdge},
        {"export files above the limit", exportFile, 2000, 1500, std::nullopt},
    };
    constexpr int kConcurrent = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LookRenderer renderer = testing::passThroughRenderer();
        renderer.contexts = std::make_shared<RenderContexts>([] {}, 3'999'999'999ULL);  // 192 MB
        // This refers into the contexts just assigned, which the renderer keeps alive. Replacing
        // the renderer's contexts within the loop body would leave it dangling.
        const MemoryBudget& gate = renderer.contexts->exportMemory();
        const CapturedPhoto photo = jpegPhoto(c.width, c.height);
        // A working set above the limit is cut down to the whole capacity. Such a render can then
        // get through the gate, but only when nobody else holds any of it.
        const std::size_t each =
            std::min(exportWorkingSetBytes({c.width, c.height}, ImageType::jpeg, c.edge), gate.capacity());
        std::vector<std::size_t> sizes(kConcurrent);
        {
            // The inner block is there for its end: the jthreads join when the vector is
            // destroyed, so the sizes and the gate are read after the renders have finished. Each
            // thread writes only its own element of sizes and needs no lock. An exception leaving
            // a render would terminate the whole test program.
            std::vector<std::jthread> renders;
            for (int i = 0; i < kConcurrent; ++i)
                renders.emplace_back([&, i] { sizes[i] = c.render(renderer, photo); });
        }
        for (const std::size_t size : sizes) EXPECT_GT(size, 0u);
        EXPECT_GE(gate.peakInUse(), each);  // every render went through the gate
        EXPECT_LE(gate.peakInUse(), gate.capacity());
        // Full-size renders of these pictures do not fit twice: they ran one at a time.
        if (2 * each > gate.capacity()) {
            // With one working set taking more than half the capacity, a second cannot enter
            // beside it, so the peak must equal exactly one. The thumbnails are small enough for
            // several at once; how many overlap depends on scheduling, so their peak is only
            // bounded.
            EXPECT_EQ(gate.peakInUse(), each);
        }
        EXPECT_EQ(gate.inUse(), 0u);
    }
}

TEST(RendererEntryPoints, RendererRequiresItsStages) {
    const auto portrait = std::make_shared<testing::PassThroughPortraitStages>();
    const auto masks = std::make_shared<testing::PassThroughLocalMasks>();
    // Each stage is left out in turn with the other one present, so neither check can hide behind
    // the other.
    EXPECT_THROW(LookRenderer(nullptr, masks), std::invalid_argument);
    EXPECT_THROW(LookRenderer(portrait, nullptr), std::invalid_argument);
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
        // The metadata is read from a path, so the bytes are written out for that one call and the
        // file is removed straight after. The photo has its own copy of the bytes and does not
        // depend on the file.
        const std::string path = testing::writeTemporaryFile(dng, "dng");
        carried = readCarriedMetadata(path);
        std::filesystem::remove(path);
    }
};

// The editor's previews of a RAW keep its unpacked file for the settled picture after a drag;
// thumbnails, renditions and exports of other files neither fill nor push it out, the settled
// picture made from it is the one a fresh decode gives, and the purge lets it go.
TEST(RendererEntryPoints, OnlyTheEditorsPreviewsKeepARawFileUnpacked) {
    LookRenderer renderer = testing::passThroughRenderer();
    // The unpacked data is kept for the whole process, so leftovers from an earlier test would
    // spoil the check for 0 below.
    releaseKeptRawData();
    const DngSource edited, other;
    LookRecipe brighter;
    brighter.exposure = 0.8;

    renderer.thumbnailJPEG(other.photo, {}, 64);
    renderer.render(other.photo, {}, 200.0, false);
    EXPECT_EQ(keptRawDataBytes(), 0u) << "a thumbnail or rendition kept its file";

    renderer.draftPreview(edited.photo, {}, 320, false);
    const std::size_t kept = keptRawDataBytes();
    // At least two bytes for each of the 640 x 480 sensor samples, 614,400 in all. It is a lower
    // bound because the kept data may hold more than the samples.
    EXPECT_GE(kept, std::size_t(640 * 480 * 2));
    renderer.thumbnailJPEG(other.photo, {}, 64);
    renderer.exportData(other.photo, {}, 100.0, ExportFormat::jpeg, 0.9, nullptr, false);
    EXPECT_EQ(keptRawDataBytes(), kept) << "other files' renders pushed the edited one out";

    // Made while the unpacked file is still kept, with a different exposure than the draft that
    // filled it. The purge then forces the next draft to decode anew, so comparing the two shows
    // that reuse does not alter a single byte. The last purge leaves nothing kept for later tests.
    const DraftPreview settled = renderer.draftPreview(edited.photo, brighter, 320, false);
    renderer.purgeCaches();
    EXPECT_EQ(keptRawDataBytes(), 0u);
    const DraftPreview fresh = renderer.draftPreview(edited.photo, brighter, 320, false);
    renderer.purgeCaches();
    ASSERT_EQ(settled.rgba.size(), fresh.rgba.size());
    EXPECT_TRUE(std::equal(settled.rgba.begin(), settled.rgba.end(), fresh.rgba.begin()));
}

TEST(RendererEntryPoints, ExportsCarryTheSourceExifWithTheScaledSize) {
    LookRenderer renderer = testing::passThroughRenderer();
    const DngSource source;
    // Without carried entries the EXIF checks below would have nothing to find, so the test stops
    // here and points at the source instead of the exporter.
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
        // The EXIF pixel dimensions must describe the exported 320 x 240 picture, not the 640 x
        // 480 source, while the ISO value and the lens name come across as they were.
        EXPECT_EQ(propertyNumber(p.metadata.exif, property::pixelXDimension), 320);
        EXPECT_EQ(propertyNumber(p.metadata.exif, property::pixelYDimension), 240);
        EXPECT_EQ(propertyNumber(p.metadata.exif, property::isoSpeedRatings), 400);
        EXPECT_EQ(propertyText(p.metadata.exif, property::lensModel), "RF24-70mm F2.8 L IS USM");
    }
}

TEST(RendererEntryPoints, ExportLongEdgeNeverEnlargesAndMustBeFinite) {
    LookRenderer renderer = testing::passThroughRenderer();
    const CapturedPhoto photo = jpegPhoto(300, 200);
    // An edge far above the picture is accepted and leaves 300 x 200 as it is. Only values that
    // cannot be a size, such as the 0 and infinity below, are refused.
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
    // The value is ((hdr / sdr - 1) / 7) ^ 0.55, held within 0...1 and with sdr no lower than
    // 0.01. HDR 2 over SDR 0.5 is a ratio of 4, so 3 / 7 to that power, about 0.63. A ratio of 8
    // gives 1 and stays there above it; a ratio of 1 or less gives 0.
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
    // The far corner of the 4 x 3 map, so the last column and row are known to be filled. 4 over
    // 0.5 is the ratio of 8 that gives full gain.
    EXPECT_NEAR(map.at(3, 2), 1.0, 1e-6);
}

TEST(RendererEntryPoints, MaskOverlaySizeAndTint) {
    LookRenderer renderer = testing::passThroughRenderer();
    const CapturedPhoto photo = jpegPhoto(64, 48);
    UserMask gradient;
    gradient.kind = UserMaskKind::linearGradient;
    // A size that cannot be drawn gives no overlay here and does not throw, unlike the edges of
    // thumbnails and exports.
    EXPECT_FALSE(renderer.maskOverlay(photo, gradient, {}, 0, 100).has_value());
    EXPECT_FALSE(renderer.maskOverlay(photo, gradient, {}, 100, std::nan("")).has_value());

    // The overlay follows the size asked for and not the 64 x 48 photo: 4000 x 3000 is brought
    // down to a long side of 1024, and 3000 x 1024 / 4000 = 768.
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
    // The last four bytes are the bottom right pixel, as rows run from the top and each pixel
    // takes four bytes.
    const std::uint8_t* bottom = overlay->rgba.data() + (overlay->rgba.size() - 4);
    EXPECT_EQ(bottom[3], 0);

    // An automatic mask needs the local mask stage; a renderer without one shows nothing.
    UserMask subject;
    subject.kind = UserMaskKind::subject;
    EXPECT_FALSE(renderer.maskOverlay(photo, subject, {}, 64, 48).has_value());
}

TEST(RendererEntryPoints, ProductionRendererRunsItsStagesOnTheVisionService) {
    const auto renderer = LookRenderer::makeProduction(std::make_shared<FakeVisionService>());
    // Looks at the concrete types, since a renderer built with stages that do nothing would still
    // render without an error. The casts give null for any other stage class.
    EXPECT_NE(dynamic_cast<const VisionPortraitStages*>(renderer->portraitStages.get()), nullptr);
    EXPECT_NE(dynamic_cast<const UserMaskStage*>(renderer->localMasks.get()), nullptr);
}

// Without a vision service the automatic masks and portrait steps find nobody: the render
// equals one on a detector that sees no one, for a people mask, a subject mask, a studio
// look and an aperture.
TEST(RendererEntryPoints, ProductionRendererWithoutVisionFindsNobody) {
    // Both are production renderers and differ only in the service, so a difference in their
    // drafts comes from how a missing service is handled.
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
        // The mask needs a visible effect: without an adjustment, a mask covering the wrong area
        // would leave the pixels unchanged and the comparison would pass regardless.
        m.exposure = 1;
        LookAdjustments adjustments;
        adjustments.masks = std::vector<UserMask>{m};
        LookRecipe recipe;
        recipe.look = row.look;
        recipe.aperture = row.aperture;
        recipe.adjustments = adjustments;
        // The drafts are compared byte for byte, with no tolerance. The edge of 96 is the photo's
        // own long side, so the width check before the comparison expects the full 96.
        const DraftPreview withoutVision = blind->draftPreview(photo, recipe, 96, false);
        const DraftPreview nobodyFound = empty->draftPreview(photo, recipe, 96, false);
        ASSERT_EQ(withoutVision.pixelWidth, 96);
        EXPECT_EQ(withoutVision.rgba, nobodyFound.rgba);
    }
}

}  // namespace
}  // namespace quorvel
