// The canvas controller's timeline on the fake renderer: which renders start, which are
// stopped, and what reaches the screen, as the keys change and the renders end in the
// test's order.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "catalog/UneditedRecipe.hpp"
#include "render/DraftPixels.hpp"
#include "render/PreviewRequest.hpp"
#include "views/editor/CanvasTestRig.hpp"

namespace quorvel::testing {
namespace {

using Kind = FakeEditorRenderer::Kind;

const std::string kMissing = "The original of IMG_1000.jpg can't be found. Was its disk or card removed?";

LibraryFixtureOptions photos(int count) {
    LibraryFixtureOptions options;
    options.photos = count;
    return options;
}

// A rig whose stopped renders end only when the test ends them (or releases everything), so
// which render starts next follows the test's steps, not how soon a pool thread wakes.
struct HeldRig : CanvasRig {
    explicit HeldRig(LibraryFixtureOptions options) : CanvasRig(std::move(options)) { fake->holdStoppedCalls(); }
};

// The revisions stamped between two readings of the shared counter.
struct RevisionProbe {
    std::uint64_t start = RevisionCounter::shared().next();
    std::uint64_t stamped() { return RevisionCounter::shared().next() - start - 1; }
};

TEST(PhotoCanvasController, ChangesOutsideADragStopTheEarlierRenderAndOnlyTheLastReachesTheScreen) {
    HeldRig rig(photos(2));
    rig.open(0);
    ASSERT_TRUE(rig.waitForCall(1));
    EXPECT_EQ(rig.fake->call(0).edge, 2560);
    EXPECT_FALSE(rig.fake->call(0).interactive);
    EXPECT_TRUE(rig.canvas->rendering());

    // One setRecipe opens and commits its own edit: one new key, one request.
    RevisionProbe probe;
    rig.setExposure(0.5);
    rig.executor.drain();
    EXPECT_EQ(probe.stamped(), 1u);
    ASSERT_TRUE(rig.settle([&] { return rig.fake->stopped(0); }));

    rig.setExposure(0.8);
    rig.executor.drain();
    rig.fake->finish(0);  // the first render ends: stopped, applies nothing
    ASSERT_TRUE(rig.waitForCall(2));
    EXPECT_FALSE(rig.canvas->hasDraft());
    EXPECT_TRUE(rig.canvas->rendering()) << "a newer render is still waiting";
    EXPECT_EQ(rig.fake->call(1).recipe.exposure, 0.8) << "the 0.5 request was replaced while it waited";

    rig.fake->finish(1);
    ASSERT_TRUE(rig.settle([&] { return rig.canvas->hasDraft(); }));
    EXPECT_EQ(rig.canvas->draftWidth(), 2560);
    EXPECT_FALSE(rig.canvas->currentDraftIsFull());
    EXPECT_TRUE(rig.settle([&] { return !rig.canvas->rendering(); }));
    EXPECT_EQ(rig.fake->callCount(), 2u);
}

TEST(PhotoCanvasController, ADragShowsInterimDraftsAndTheCommitRendersUncapped) {
    HeldRig rig(photos(1));
    rig.open(0);
    ASSERT_TRUE(rig.waitForCall(1));
    rig.fake->finish(0);
    ASSERT_TRUE(rig.settle([&] { return rig.canvas->hasDraft() && !rig.canvas->rendering(); }));

    rig.model->beginRecipeEdit();
    rig.setExposure(0.1);  // tick 1
    ASSERT_TRUE(rig.waitForCall(2));
    EXPECT_EQ(rig.fake->call(1).edge, 1280);
    EXPECT_TRUE(rig.fake->call(1).interactive);

    rig.setExposure(0.2);  // tick 2, while tick 1 renders
    rig.executor.drain();
    rig.setExposure(0.3);  // tick 3 replaces tick 2
    rig.executor.drain();
    EXPECT_FALSE(rig.fake->stopped(1)) << "the drag keeps the render in flight";

    QSignalSpy drafts(rig.canvas.get(), &PhotoCanvasController::draftChanged);
    rig.fake->finish(1);
    ASSERT_TRUE(rig.waitForCall(3));
    ASSERT_TRUE(rig.settle([&] { return drafts.count() == 1; }));
    EXPECT_EQ(rig.canvas->draftWidth(), 1280) << "tick 1 shows as interim";
    EXPECT_TRUE(rig.canvas->rendering());
    EXPECT_EQ(rig.fake->call(2).recipe.exposure, 0.3) << "tick 2 was superseded";

    // The commit stops tick 3's capped render; the 2560 render commits.
    rig.model->commitRecipeEdit();
    ASSERT_TRUE(rig.settle([&] { return rig.fake->stopped(2); }));
    rig.fake->finish(2);
    ASSERT_TRUE(rig.waitForCall(4));
    EXPECT_EQ(drafts.count(), 1) << "the stopped render applies nothing";
    EXPECT_EQ(rig.fake->call(3).edge, 2560);
    EXPECT_FALSE(rig.fake->call(3).interactive);
    EXPECT_EQ(rig.fake->call(3).recipe.exposure, 0.3);
    rig.fake->finish(3);
    ASSERT_TRUE(rig.settle([&] { return !rig.canvas->rendering(); }));
    EXPECT_EQ(rig.canvas->draftWidth(), 2560);
    EXPECT_EQ(drafts.count(), 2);
}

// A RAW photo opened and drawn, then dragged: calls 1 (tick at 0.1) and 2 (tick at 0.3, still
// held) are interactive 1280-px drafts; the first delivery has been shown.
struct RawDrag : HeldRig {
    RawDrag() : HeldRig(rawPhotos()) {
        open(0);
        waitForCall(1);
        fake->finish(0);
        settle([&] { return canvas->hasDraft() && !canvas->rendering(); });
        model->beginRecipeEdit();
        setExposure(0.1);
        waitForCall(2);
        fake->finish(1);
        setExposure(0.3);
        waitForCall(3);
    }
    static LibraryFixtureOptions rawPhotos() {
        LibraryFixtureOptions options = photos(1);
        options.fields = [](int, CatalogPhoto& photo) {
            photo.format = CaptureFormat::bayerRAW;
            photo.filename = "IMG_1000.dng";
        };
        return options;
    }
};

// The index of the call among `from` ... `from + 1` that is (or is not) interactive: the two
// renders that settle a drag start at the same time, in no fixed order.
std::size_t settlingCall(const FakeEditorRenderer& fake, std::size_t from, bool interactive) {
    return fake.call(from).interactive == interactive ? from : from + 1;
}

TEST(PhotoCanvasController, AfterADragOfARawPhotoTheDragsPictureOfTheSettledRecipeShowsUntilTheSettledRender) {
    for (const bool settledFirst : {false, true}) {
        SCOPED_TRACE(settledFirst ? "the settled render ends first" : "the drag's picture ends first");
        RawDrag rig;
        ASSERT_EQ(rig.fake->callCount(), 3u);
        QSignalSpy committed(rig.canvas.get(), &PhotoCanvasController::draftCommitted);

        rig.model->commitRecipeEdit();
        ASSERT_TRUE(rig.settle([&] { return rig.fake->stopped(2); }));
        rig.fake->finish(2);
        ASSERT_TRUE(rig.waitForCall(5));
        const std::size_t first = settlingCall(*rig.fake, 3, true), settled = settlingCall(*rig.fake, 3, false);
        EXPECT_TRUE(rig.fake->call(first).interactive) << "drawn as the drag drew it, from the neutral base";
        EXPECT_EQ(rig.fake->call(first).edge, 1280);
        EXPECT_EQ(rig.fake->call(first).recipe.exposure, 0.3);
        EXPECT_FALSE(rig.fake->call(settled).interactive);
        EXPECT_EQ(rig.fake->call(settled).edge, 2560);
        EXPECT_EQ(rig.fake->call(settled).recipe.exposure, 0.3);

        if (!settledFirst) {
            rig.fake->finish(first);
            ASSERT_TRUE(rig.settle([&] { return rig.canvas->draftWidth() == 1280; }));
            EXPECT_TRUE(rig.canvas->rendering()) << "the settled render is still under way";
            EXPECT_EQ(committed.count(), 0) << "the analyses wait for the settled picture";
            rig.fake->finish(settled);
        } else {
            rig.fake->finish(settled);
            ASSERT_TRUE(rig.settle([&] { return committed.count() == 1; }));
            EXPECT_TRUE(rig.canvas->rendering());
            rig.fake->finish(first);  // too late: it never covers the settled picture
        }
        ASSERT_TRUE(rig.settle([&] { return !rig.canvas->rendering(); }));
        EXPECT_EQ(rig.canvas->draftWidth(), 2560);
        EXPECT_EQ(committed.count(), 1);
        EXPECT_EQ(rig.fake->callCount(), 5u);
    }
}

TEST(PhotoCanvasController, ANewDragNeverWaitsForTheSettledRenderWhichThenShowsNothing) {
    RawDrag rig;
    rig.model->commitRecipeEdit();
    ASSERT_TRUE(rig.settle([&] { return rig.fake->stopped(2); }));
    rig.fake->finish(2);
    ASSERT_TRUE(rig.waitForCall(5));
    const std::size_t settled = settlingCall(*rig.fake, 3, false);
    rig.fake->finish(settlingCall(*rig.fake, 3, true));
    ASSERT_TRUE(rig.settle([&] { return rig.canvas->draftWidth() == 1280; }));

    rig.model->beginRecipeEdit();
    rig.setExposure(0.6);
    ASSERT_TRUE(rig.waitForCall(6)) << "the tick starts while the settled render still runs";
    EXPECT_TRUE(rig.fake->stopped(settled));
    EXPECT_FALSE(rig.fake->ended(settled));
    EXPECT_TRUE(rig.fake->call(5).interactive);
    EXPECT_EQ(rig.fake->call(5).recipe.exposure, 0.6);

    rig.fake->finish(settled, 4000, 3000);  // too late: stopped, applies nothing
    rig.fake->finish(5);
    ASSERT_TRUE(rig.settle([&] { return !rig.canvas->rendering(); }));
    EXPECT_EQ(rig.canvas->draftWidth(), 1280);
}

TEST(PhotoCanvasController, AFailureShowsUntilTheNextDeliveryAndRenderingHoldsUntilTheLastRenderEnds) {
    HeldRig rig(photos(2));
    rig.open(0);
    ASSERT_TRUE(rig.waitForCall(1));
    rig.fake->fail(0, kMissing);
    ASSERT_TRUE(rig.settle([&] { return rig.canvas->failure().has_value(); }));
    EXPECT_EQ(rig.canvas->failure(), kMissing);
    EXPECT_FALSE(rig.canvas->hasDraft());
    EXPECT_FALSE(rig.canvas->rendering());

    rig.setExposure(0.4);
    ASSERT_TRUE(rig.waitForCall(2));
    rig.setExposure(0.6);  // stops the 0.4 render
    rig.executor.drain();
    ASSERT_TRUE(rig.settle([&] { return rig.fake->stopped(1); }));
    rig.fake->finish(1);
    ASSERT_TRUE(rig.waitForCall(3));
    EXPECT_EQ(rig.canvas->failure(), kMissing) << "a stopped render neither clears nor sets it";
    EXPECT_TRUE(rig.canvas->rendering()) << "the newer render is still in flight";

    // A photo change keeps the failure and the draft until a delivery.
    rig.model->select(rig.photo(1).id);
    rig.canvas->setPhotoID(rig.photo(1).id);
    ASSERT_TRUE(rig.settle([&] { return rig.fake->stopped(2); }));
    EXPECT_EQ(rig.canvas->failure(), kMissing);
    rig.fake->finish(2);
    ASSERT_TRUE(rig.waitForCall(4));
    EXPECT_EQ(rig.fake->call(3).photoID, rig.photo(1).id);
    EXPECT_EQ(rig.canvas->failure(), kMissing);
    rig.fake->finish(3);
    ASSERT_TRUE(rig.settle([&] { return !rig.canvas->rendering(); }));
    EXPECT_FALSE(rig.canvas->failure());
    EXPECT_TRUE(rig.canvas->hasDraft());
}

TEST(PhotoCanvasController, AKeyChangeWhileTheOriginalIsReadAppliesNothingOfTheStoppedRun) {
    HeldRig rig(photos(1));
    rig.fake = std::make_shared<FakeEditorRenderer>(false);
    rig.fake->holdStoppedCalls();
    rig.canvas = std::make_unique<PhotoCanvasController>(*rig.model, PhotoCanvasServices{.renderer = rig.fake});
    rig.open(0);
    ASSERT_TRUE(rig.waitForCall(1));
    EXPECT_EQ(rig.fake->call(0).kind, Kind::captured);
    rig.setExposure(0.3);
    ASSERT_TRUE(rig.settle([&] { return rig.fake->stopped(0); }));
    rig.fake->finish(0);  // the original arrives after the stop: the run gives up before drafting
    ASSERT_TRUE(rig.waitForCall(2));
    EXPECT_EQ(rig.fake->call(1).kind, Kind::captured);
    rig.fake->finish(1);
    ASSERT_TRUE(rig.waitForCall(3));
    EXPECT_EQ(rig.fake->call(2).kind, Kind::draft);
    EXPECT_EQ(rig.fake->call(2).recipe.exposure, 0.3);
    rig.fake->finish(2);
    ASSERT_TRUE(rig.settle([&] { return !rig.canvas->rendering(); }));
    EXPECT_TRUE(rig.canvas->hasDraft());
    EXPECT_EQ(rig.fake->callCount(), 3u);
}

// The index of the last call that drew the unedited recipe (the before render), or -1.
int lastBeforeCall(const FakeEditorRenderer& fake) {
    for (int i = static_cast<int>(fake.callCount()) - 1; i >= 0; --i) {
        if (fake.call(static_cast<std::size_t>(i)).recipe == uneditedLookRecipe()) return i;
    }
    return -1;
}

TEST(PhotoCanvasController, SplitKeepsABeforeDraftThatCoversThreeQuartersAndAPhotoChangeDropsIt) {
    struct Case {
        const char* label;
        int longSide;
        bool rendersAgain;
    };
    for (const Case& c : {Case{"1920 px kept", 1920, false}, Case{"1919 px rendered again", 1919, true}}) {
        SCOPED_TRACE(c.label);
        LibraryFixtureOptions options = photos(2);
        options.fields = [](int, CatalogPhoto& photo) { photo.recipe.exposure = 0.25; };
        HeldRig rig(options);
        rig.model->editState()->setBeforeAfterMode(BeforeAfterMode::split);
        rig.open(0);
        ASSERT_TRUE(rig.waitForCall(2));  // the after and the before render
        const int before = lastBeforeCall(*rig.fake);
        ASSERT_GE(before, 0);
        EXPECT_EQ(rig.fake->call(std::size_t(before)).edge, 2560);
        EXPECT_FALSE(rig.fake->call(std::size_t(before)).interactive);
        rig.fake->finish(std::size_t(before), c.longSide, c.longSide * 2 / 3);
        ASSERT_TRUE(rig.settle([&] { return rig.canvas->showsBeforeDraft(); }));

        // Recipe edits never restart the before render. Whether the mode change renders again
        // is decided on the main thread, so once it has run a kept draft has started nothing.
        rig.setExposure(0.9);
        rig.executor.drain();
        rig.model->editState()->setBeforeAfterMode(BeforeAfterMode::sideBySide);
        rig.executor.drain();
        if (c.rendersAgain) EXPECT_TRUE(rig.settle([&] { return lastBeforeCall(*rig.fake) != before; }));
        else EXPECT_EQ(lastBeforeCall(*rig.fake), before);

        // A photo change: the before draft goes, the draft and the failure stay, the pan is reset.
        rig.fake->releaseAll();
        rig.settle([] { return false; }, std::chrono::milliseconds(50));
        const bool hadDraft = rig.canvas->hasDraft();
        rig.model->editState()->setZoomToFit(false);
        rig.model->editState()->setZoomScale(2);
        rig.model->editState()->setPanOffset(QSizeF(30, -12));
        rig.canvas->panDragStart = QSizeF(30, -12);
        rig.canvas->setPhotoID(rig.photo(1).id);
        EXPECT_FALSE(rig.canvas->showsBeforeDraft());
        EXPECT_FALSE(rig.canvas->beforeDraft());
        EXPECT_EQ(rig.canvas->hasDraft(), hadDraft);
        EXPECT_EQ(rig.model->editState()->panOffset(), QSizeF(0, 0));
        EXPECT_FALSE(rig.canvas->panDragStart);
        EXPECT_EQ(rig.model->editState()->zoomScale(), 2);
        EXPECT_FALSE(rig.model->editState()->zoomToFit());

        // No notification when the pan already is zero; turning fit on resets it too.
        QSignalSpy pans(rig.model->editState(), &EditSessionState::panOffsetChanged);
        rig.canvas->setPhotoID(rig.photo(0).id);
        EXPECT_EQ(pans.count(), 0);
        rig.model->editState()->setPanOffset(QSizeF(5, 5));
        rig.canvas->panDragStart = QSizeF(5, 5);
        rig.model->editState()->setZoomToFit(true);
        EXPECT_EQ(rig.model->editState()->panOffset(), QSizeF(0, 0));
        EXPECT_FALSE(rig.canvas->panDragStart);
        rig.fake->releaseAll();
    }
}

TEST(PhotoCanvasController, TheCropToolAtTwoHundredPercentDrawsTheWholeFrameAsADraft) {
    LibraryFixtureOptions options = photos(1);
    options.fields = [](int, CatalogPhoto& photo) { photo.recipe.crop = CropBox{0.2, 0.2, 0.5, 0.5, 4, 3, false}; };
    HeldRig rig(options);
    rig.model->editState()->setZoomToFit(false);
    rig.model->editState()->setZoomScale(2);
    rig.open(0);
    ASSERT_TRUE(rig.waitForCall(1));
    EXPECT_EQ(rig.fake->call(0).kind, Kind::full);
    rig.model->toggleCanvasTool(ActiveEditCanvasTool::crop);
    rig.executor.drain();
    ASSERT_TRUE(rig.canvas->renderKey());
    EXPECT_FALSE(rig.canvas->renderKey()->full);
    EXPECT_EQ(rig.canvas->renderKey()->recipe.crop, (CropBox{0, 0, 1, 1, 4, 3, false}));
    rig.fake->finish(0);
    ASSERT_TRUE(rig.waitForCall(2));
    EXPECT_EQ(rig.fake->call(1).kind, Kind::draft);
    rig.fake->finish(1);
    ASSERT_TRUE(rig.settle([&] { return !rig.canvas->rendering(); }));
    EXPECT_FALSE(rig.canvas->currentDraftIsFull());
}

TEST(PhotoCanvasController, DestroyedMidRenderItStopsTheRenderAndAppliesNothing) {
    HeldRig rig(photos(1));
    rig.open(0);
    ASSERT_TRUE(rig.waitForCall(1));
    const std::stop_token stop = rig.fake->call(0).stop;
    rig.canvas.reset();
    ASSERT_TRUE(rig.settle([&] { return stop.stop_requested(); }));
    rig.fake->finish(0);
    rig.settle([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(rig.fake->callCount(), 1u);
}

TEST(PhotoCanvasController, ACanvasWithoutSizeRendersTheSmallestEdge) {
    HeldRig rig(photos(1));
    rig.open(0, 0, 0, 2);
    ASSERT_TRUE(rig.waitForCall(1));
    EXPECT_EQ(rig.fake->call(0).edge, 512);
    rig.fake->releaseAll();
}

// The before render ends after the controller went: nothing is posted back, so nothing can
// reach an executor that may have gone with the controller.
TEST(PhotoCanvasController, ABeforeRenderEndingAfterTheControllerWentPostsNothing) {
    LibraryFixtureOptions options = photos(1);
    options.fields = [](int, CatalogPhoto& photo) { photo.recipe.exposure = 0.25; };
    HeldRig rig(options);
    ASSERT_TRUE(rig.settle([&] { return !rig.model->missingCheckRunning(); }));
    auto pool = std::make_unique<TaskPool>(4);
    PhotoCanvasServices services;
    services.renderer = rig.fake;
    services.thermalState = [] { return ThermalState::nominal; };
    services.taskPool = pool.get();
    rig.canvas = std::make_unique<PhotoCanvasController>(*rig.model, std::move(services));
    rig.model->editState()->setBeforeAfterMode(BeforeAfterMode::split);
    rig.open(0);
    ASSERT_TRUE(rig.waitForCall(2));  // the after and the before render, both held
    ASSERT_GE(lastBeforeCall(*rig.fake), 0);

    rig.canvas.reset();
    rig.executor.drain();
    const std::size_t pending = rig.executor.pendingCount();
    rig.fake->releaseAll();
    pool.reset();  // waits for both renders' tasks
    EXPECT_EQ(rig.executor.pendingCount(), pending);
}

// A draft on screen keeps its bitmap until its last holder (the canvas, the picture item, an
// analysis) lets go; only then is the bitmap kept for the next draft of its size.
TEST(PhotoCanvasController, ADraftsBitmapIsKeptForTheNextOnlyOnceItsLastHolderLetsGo) {
    DraftPixels::clear();
    DraftPreview draft;
    draft.rgba.assign(4 * 8 * 6, 0x40);
    draft.pixelWidth = 8;
    draft.pixelHeight = 6;
    SharedDraft shown = shareDraft(std::move(draft));
    SharedDraft analysed = shown;
    shown.reset();
    EXPECT_EQ(DraftPixels::keptBytes(), 0u);
    EXPECT_EQ(analysed->rgba.size(), std::size_t(4 * 8 * 6));
    analysed.reset();
    EXPECT_EQ(DraftPixels::keptBytes(), std::size_t(4 * 8 * 6));
    DraftPixels::clear();
}

}  // namespace
}  // namespace quorvel::testing
