// The local mask stage on the fake vision service: the cache, shared builds, cancellation,
// and the masks' shapes.
#include "platform/concurrency/TaskPool.hpp"
#include "platform/imaging/Blends.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Statistics.hpp"
#include "platform/vision/FakeVisionService.hpp"
#include "render/RenderTestSupport.hpp"
#include "render/UserMaskStage.hpp"
#include "support/FakeRawDecoder.hpp"
#include "support/PassThroughStages.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <thread>

namespace quorvel {
namespace {

using testing::colorfulPicture;

// Both regions are the same part of the frame, so a test can ask for either kind of mask without
// further setup. The service is returned as a shared pointer so that a test can keep it and read
// its call counters after the stage has used it.
std::shared_ptr<FakeVisionService> visionWithSubject() {
    auto vision = std::make_shared<FakeVisionService>();
    vision->foregroundRegion = Rect{0.25, 0, 0.5, 0.75};
    vision->personRegion = Rect{0.25, 0, 0.5, 0.75};
    return vision;
}

// Fields other than these two keep their defaults. Exposure is in stops: in the gradient test
// below, 1 turns 0.25 into 0.5.
UserMask maskOf(UserMaskKind kind, double exposure) {
    UserMask m;
    m.kind = kind;
    m.exposure = exposure;
    return m;
}

// The parse result is dereferenced unchecked, so the literal must stay a valid UUID. Using one id
// throughout makes calls within a test meet at the same cache key, and since each test makes its
// own stage, nothing carries over.
const Uuid kPhoto = *Uuid::parse("6F1A0C3E-2B4D-4E5F-8A9B-0C1D2E3F4A5B");

// Waits (without sleeping a fixed time) until `n` callers wait for a build.
void awaitWaiters(const UserMaskStage& stage, std::size_t n) {
    while (stage.waitingForBuilds() < n) std::this_thread::yield();
}

// The first thread is parked inside its build, a second one queues behind it, and then only the
// first is cancelled. The second must neither inherit the cancellation nor hang, but take over the
// build and return a mask.
TEST(UserMaskStage, CancelledBuilderFailsAloneAndALiveWaiterBuildsTheMask) {
    auto vision = visionWithSubject();
    UserMaskStage stage(vision);
    // The first latch tells the test that the builder is inside the hook; the second lets the
    // builder go on.
    std::latch builderHeld(1), release(1);
    std::atomic<int> hookCalls{0}, sourceRuns{0};
    stage.willRunSource = [&] {
        // Only the first call parks. The waiter's own build runs this hook again, and a second
        // count_down would take the latch below zero, which is undefined.
        if (hookCalls++ == 0) {
            builderHeld.count_down();
            release.wait();
        }
    };
    const UserMaskStage::SourceProvider source = [&] {
        ++sourceRuns;
        return colorfulPicture(64, 48);
    };
    const UserMaskStage::Key key = UserMaskStage::key(kPhoto, FrameAspect::native, std::nullopt, UserMaskKind::subject);

    std::stop_source builderStop;
    std::exception_ptr builderError;
    // An exception that leaves a thread function terminates the process, so it is caught here and
    // examined after the join.
    std::thread builder([&] {
        try {
            stage.buildMask(key, source, builderStop.get_token());
        } catch (...) {
            builderError = std::current_exception();
        }
    });
    // Starting the waiter only now fixes the roles: the thread already in the hook is the builder.
    builderHeld.wait();
    UserMaskStage::Entry waiterResult;
    // No stop token is passed, so the builder's stop request does not reach this call.
    std::thread waiter([&] { waiterResult = stage.buildMask(key, source); });
    // Without this wait the second thread might arrive after the cancelled build had ended and
    // simply build by itself, leaving the takeover untested.
    awaitWaiters(stage, 1);
    // The stop must be requested before the release, so that the builder finds it as soon as it
    // leaves the hook and never reaches the provider.
    builderStop.request_stop();
    release.count_down();
    // The results are plain variables written by the threads; they may be read only after the
    // joins.
    builder.join();
    waiter.join();

    // Rethrowing a null exception pointer is undefined, hence an ASSERT before the rethrow.
    ASSERT_TRUE(builderError);
    EXPECT_THROW(std::rethrow_exception(builderError), TaskCancelled);
    ASSERT_TRUE(waiterResult.has_value());
    EXPECT_EQ(waiterResult->extent(), (Rect{0, 0, 64, 48}));
    // Only the waiter ran the provider; the entry cached is its mask.
    EXPECT_EQ(sourceRuns.load(), 1);
    const auto cached = stage.cachedMask(key);
    // There are two levels here: the outer optional says whether the key is cached, the inner one
    // whether a mask was found for it.
    ASSERT_TRUE(cached && *cached);
    EXPECT_EQ(testing::maxDifference(**cached, *waiterResult), 0);
}

// The same arrangement as above, except that the waiter's own token is stopped as well. When the
// build it waits for fails, it must give up instead of taking over.
TEST(UserMaskStage, CancelledWaiterOfACancelledBuildIsCancelledToo) {
    UserMaskStage stage(visionWithSubject());
    std::latch builderHeld(1), release(1);
    std::atomic<int> hookCalls{0};
    stage.willRunSource = [&] {
        if (hookCalls++ == 0) {
            builderHeld.count_down();
            release.wait();
        }
    };
    const auto source = [] { return colorfulPicture(32, 32); };
    const auto key = UserMaskStage::key(kPhoto, FrameAspect::native, std::nullopt, UserMaskKind::people);
    std::stop_source stop;  // shared by both callers: one task's renders
    std::exception_ptr errors[2];
    std::thread builder([&] {
        try { stage.buildMask(key, source, stop.get_token()); } catch (...) { errors[0] = std::current_exception(); }
    });
    builderHeld.wait();
    std::thread waiter([&] {
        try { stage.buildMask(key, source, stop.get_token()); } catch (...) { errors[1] = std::current_exception(); }
    });
    // The waiter has to be queued before the stop, so that the cancellation reaches it while it
    // waits and not on entry.
    awaitWaiters(stage, 1);
    stop.request_stop();
    release.count_down();
    builder.join();
    waiter.join();
    for (const std::exception_ptr& e : errors) EXPECT_THROW(std::rethrow_exception(e), TaskCancelled);
    // A remembered absence would count as an entry too, so zero shows that cancellation is not
    // mistaken for "no people found".
    EXPECT_EQ(stage.cachedCount(), 0u);
}

// The second render starts while the first is held in its build, so it has to wait for that build
// and use its mask.
TEST(UserMaskStage, TwoRendersAskingAtOnceSegmentOnce) {
    auto vision = visionWithSubject();
    UserMaskStage stage(vision);
    std::latch builderHeld(1), release(1);
    std::atomic<int> hookCalls{0}, sourceRuns{0};
    stage.willRunSource = [&] {
        if (hookCalls++ == 0) {
            builderHeld.count_down();
            release.wait();
        }
    };
    const auto source = [&] {
        ++sourceRuns;
        return colorfulPicture(64, 48);
    };
    const std::vector<UserMask> masks{maskOf(UserMaskKind::subject, 1)};
    const Image image = colorfulPicture(128, 96);
    Image results[2];
    // Each thread writes its own slot of the results and shares the image and masks read-only, so
    // no lock is needed.
    std::thread first([&] { results[0] = stage.apply(image, masks, kPhoto, FrameAspect::native, std::nullopt, source); });
    builderHeld.wait();
    std::thread second([&] { results[1] = stage.apply(image, masks, kPhoto, FrameAspect::native, std::nullopt, source); });
    awaitWaiters(stage, 1);
    release.count_down();
    first.join();
    second.join();
    EXPECT_EQ(sourceRuns.load(), 1);
    EXPECT_EQ(vision->foregroundMaskCalls.load(), 1);
    EXPECT_EQ(testing::maxDifference(results[0], results[1]), 0);
    // Two untouched pictures would also be equal, so this checks that the mask was really applied.
    EXPECT_GT(testing::maxDifference(results[0], image), 0.1);
}

TEST(UserMaskStage, ProviderErrorFailsTheRenderAndCachesNothing) {
    UserMaskStage stage(visionWithSubject());
    const std::vector<UserMask> masks{maskOf(UserMaskKind::people, 1)};
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void.
    const auto failing = []() -> Image { throw std::runtime_error("undecodable original"); };
    EXPECT_THROW(stage.apply(colorfulPicture(32, 32), masks, kPhoto, FrameAspect::native, std::nullopt, failing),
                 std::runtime_error);
    EXPECT_EQ(stage.cachedCount(), 0u);
}

TEST(UserMaskStage, MasksWithoutAdjustmentOrLengthChangeNothing) {
    UserMaskStage stage(visionWithSubject());
    const Image image = colorfulPicture(40, 30);
    // ADD_FAILURE records the failure and carries on, which lets the lambda still return an image
    // as its type demands.
    const auto mustNotRun = []() -> Image {
        ADD_FAILURE() << "the mask source was built";
        return Image();
    };
    // The exposure is 2, so only the missing length can make this mask do nothing. The subject and
    // sky masks are the opposite case: usable kinds with zero exposure.
    UserMask zeroGradient = maskOf(UserMaskKind::linearGradient, 2);
    zeroGradient.end = zeroGradient.start;
    const std::vector<UserMask> masks{maskOf(UserMaskKind::subject, 0), maskOf(UserMaskKind::sky, 0), zeroGradient};
    const Image out = stage.apply(image, masks, kPhoto, FrameAspect::native, std::nullopt, mustNotRun);
    EXPECT_EQ(testing::maxDifference(out, image), 0);
    EXPECT_EQ(stage.cachedCount(), 0u);
}

// Mask points are measured from the top while image rows count from the bottom. In 100 rows, a
// start of 0.2 is row 80 and an end of 0.6 is row 40, so row 60 lies half-way.
TEST(UserMaskStage, LinearGradientAdjustsFromStartToEnd) {
    UserMaskStage stage(visionWithSubject());
    const Image image = Image::filled(Rect{0, 0, 40, 100}, 3, {0.25f, 0.25f, 0.25f, 1});
    UserMask m = maskOf(UserMaskKind::linearGradient, 1);
    m.start = {0.5, 0.2};  // from the top edge
    m.end = {0.5, 0.6};
    const Image out = stage.apply(image, std::vector<UserMask>{m}, kPhoto, FrameAspect::native, std::nullopt,
                                  [] { return Image(); });
    EXPECT_NEAR(out.at(20, 95, 0), 0.5, 1e-5);   // above the start: full +1 EV
    EXPECT_NEAR(out.at(20, 5, 0), 0.25, 1e-5);   // beyond the end: untouched
    // Half-way is the mean of 0.25 and 0.5, that is 0.375: the adjusted picture is blended in by
    // the mask. Halving the exposure instead would give 0.25 * 2^0.5, about 0.354, which is
    // outside the tolerance.
    EXPECT_NEAR(out.at(20, 60, 0), 0.375, 0.01); // half-way
}

TEST(UserMaskStage, LeastRecentlyUsedOfTwentyFiveKeysIsEvicted) {
    UserMaskStage stage(visionWithSubject());
    std::vector<UserMaskStage::Key> keys;
    for (int i = 0; i < 25; ++i)
        keys.push_back(UserMaskStage::key(Uuid::random(), FrameAspect::native, std::nullopt, UserMaskKind::sky));
    // These 24 entries fill the cache to its limit. They store an absent mask, which takes a place
    // like a real one.
    for (int i = 0; i < 24; ++i) stage.store(keys[i], std::nullopt);
    ASSERT_TRUE(stage.cachedMask(keys[0]));  // refreshed: key 1 is now the oldest
    stage.store(keys[24], std::nullopt);
    EXPECT_EQ(stage.cachedCount(), 24u);
    // True although the stored mask is absent, because only the outer optional is tested.
    EXPECT_TRUE(stage.cachedMask(keys[0]));
    EXPECT_FALSE(stage.cachedMask(keys[1]));
    EXPECT_TRUE(stage.cachedMask(keys[24]));

    // A crop or aspect makes another key; crops compare normalised.
    CropBox crop;
    crop.width = 0.5;
    // NaN is unequal even to itself, so a key that kept it could never be found again. Normalising
    // gives the width its default, which is why this key equals that of a plain CropBox.
    CropBox wild = crop;
    wild.width = std::nan("");
    const auto a = UserMaskStage::key(kPhoto, FrameAspect::native, crop, UserMaskKind::sky);
    EXPECT_NE(a, UserMaskStage::key(kPhoto, FrameAspect::native, std::nullopt, UserMaskKind::sky));
    EXPECT_NE(a, UserMaskStage::key(kPhoto, FrameAspect::square, crop, UserMaskKind::sky));
    EXPECT_EQ(UserMaskStage::key(kPhoto, FrameAspect::native, wild, UserMaskKind::sky),
              UserMaskStage::key(kPhoto, FrameAspect::native, CropBox(), UserMaskKind::sky));
}

TEST(UserMaskStage, RendererPurgeEmptiesTheCache) {
    auto stage = std::make_shared<UserMaskStage>(visionWithSubject());
    // Renderer and test hold the same stage, so the purge can be observed from outside.
    LookRenderer renderer(std::make_shared<testing::PassThroughPortraitStages>(), stage,
                          std::make_shared<testing::FakeRawDecoder>());
    stage->store(UserMaskStage::key(kPhoto, FrameAspect::native, std::nullopt, UserMaskKind::sky), std::nullopt);
    ASSERT_EQ(stage->cachedCount(), 1u);
    renderer.purgeCaches();
    EXPECT_EQ(stage->cachedCount(), 0u);
}

TEST(UserMaskStage, BackgroundIsTheInverseOfTheSubject) {
    auto vision = visionWithSubject();
    UserMaskStage stage(vision);
    const Image source = colorfulPicture(64, 48);
    const UserMaskStage::Entry background =
        stage.segmentationMask(UserMaskKind::background, source, kPhoto, FrameAspect::native, std::nullopt);
    // Only the background was requested, yet the subject is cached under its own key, because the
    // background is derived from it.
    const auto subject =
        stage.cachedMask(UserMaskStage::key(kPhoto, FrameAspect::native, std::nullopt, UserMaskKind::subject));
    ASSERT_TRUE(background && subject && *subject);
    // A mask plus its inverse is 1 at every pixel, so the average of the sum must be 1, give or
    // take one 8-bit step.
    const Image sum = imaging::additionCompositing(*background, **subject);
    EXPECT_NEAR((*imaging::areaAverage(sum))[0], 1.0, 1.0 / 255);

    // No subject: no background either, remembered as absent.
    auto empty = std::make_shared<FakeVisionService>();
    UserMaskStage bare(empty);
    EXPECT_FALSE(bare.segmentationMask(UserMaskKind::background, source, kPhoto, FrameAspect::native, std::nullopt));
    const auto remembered =
        bare.cachedMask(UserMaskStage::key(kPhoto, FrameAspect::native, std::nullopt, UserMaskKind::background));
    // The outer value is set and the inner one empty: the search is known to have found nothing
    // and need not be repeated.
    ASSERT_TRUE(remembered);
    EXPECT_FALSE(*remembered);
}

TEST(UserMaskStage, SkyCubeReadsWorkingSpaceValues) {
    // A deep blue whose linear luma is low: little sky in working-space values, while its
    // sRGB-encoded form would read as bright blue sky (about 0.8).
    const float r = 0.05f, g = 0.12f, b = 0.45f;
    // This gives about 0.129, so the expected sky value is 3 * 0.029, about 0.087.
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double expected = std::clamp(3 * (y - 0.1), 0.0, 1.0);  // blue terms saturate at 1
    const Image source = Image::filled(Rect{0, 0, 64, 64}, 3, {r, g, b, 1});
    const Image sky = UserMaskStage::skyMask(source);
    // Row 63 is the top of the picture, where the gradient leaves the colour's own value standing.
    EXPECT_NEAR(sky.at(32, 63, 0), expected, 0.03);
    EXPECT_LT(sky.at(32, 63, 0), 0.2);
    // The gradient leaves the lower part of the frame out.
    EXPECT_NEAR(sky.at(32, 5, 0), 0, 1e-6);
    // A bright overcast grey on a grid point (14/15) is full sky.
    const float w = 14.0f / 15.0f;
    const Image overcast = UserMaskStage::skyMask(Image::filled(Rect{0, 0, 64, 64}, 3, {w, w, w, 1}));
    EXPECT_NEAR(overcast.at(32, 63, 0), 1.0, 0.01);
}

}  // namespace
}  // namespace quorvel
