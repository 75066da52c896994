// Spot heal and denoise on a real model: the brush's stroke points as one table, the heal task
// as one timeline with the fake renderer (held searches), the heal panel's actions and states,
// the denoise control's choices, and the real renderer's spot search on a generated photo.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <cmath>
#include <fstream>

#include "appmodel/EditSessionState.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "model/LookAdjustments.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "render/CropGeometry.hpp"
#include "render/RenderErrors.hpp"
#include "support/TestImages.hpp"
#include "views/editor/CanvasTestRig.hpp"
#include "views/editor/DenoiseControlLogic.hpp"
#include "views/editor/HealControlsLogic.hpp"
#include "views/editor/HealOverlayLogic.hpp"

namespace quorvel::testing {
namespace {

// These tests drive the heal and denoise logic the way a user would, then read the outcome from
// the catalogue's recipe, the undo stack and the session state. A press and release become stroke
// points, stored as fractions of the picture, and a renderer search turns them into spots that are
// added to the recipe or dropped. The overlay and the heal panel meet in EditSessionState, which
// holds the working flag, the brush radius and the active tool. Tests with a held search must wait
// for the renderer's call before they end it, and then settle before they check. The last tests
// replace a fixture original with a generated picture and let the real renderer work on it.
const std::string kNoSource = "No nearby patch fits this mark. Try a smaller brush or a shorter stroke.";

LibraryFixtureOptions photos(int count) {
    LibraryFixtureOptions options;
    options.photos = count;
    return options;
}

// ---- Stored spots -------------------------------------------------------------------------

// The spot the heal search stores for a stroke point at (nx, ny) of the displayed picture with
// brush fraction f: the point taken back through the recipe's geometry to the upright photo.
HealSpot spotUnder(const LookRecipe& recipe, double W, double H, double nx, double ny, double f) {
    const CropGeometry g = CropGeometry::of(recipe, W, H);
    const Rect F = g.frame();
    // Clicks count y downwards and the geometry counts it upwards, so y is turned over before
    // unmap and back again afterwards. With no crop on a 6000 x 4000 photo, the click (0.2, 0.7)
    // becomes (1200, 1200) and is stored as (0.2, 0.7).
    const ImagePoint u = g.unmap({F.width * nx, F.height * (1 - ny)});
    // The brush is a fraction of the frame's shorter side, while the stored radius is a fraction
    // of the photo's. Dividing by the zoom takes the length from frame units back to photo pixels
    // in between. The source offset is only filled in; no check of the marks reads it.
    return HealSpot{.centerX = u.x / W,
                    .centerY = 1 - u.y / H,
                    .radius = std::min(F.width, F.height) * f / g.zoom() / std::min(W, H),
                    .sourceOffsetX = 0.02,
                    .sourceOffsetY = 0};
}

// Whatever the crop, turn, flip, straighten or frame aspect, a stored spot is outlined where the
// click that made it landed, at the brush's size.
TEST(HealSpotMarks, AStoredSpotIsDrawnWhereItWasMade) {
    struct Case {
        const char* label;
        std::optional<CropBox> crop;
        FrameAspect aspect = FrameAspect::native;
    };
    // Each change of geometry comes alone first, so a failure names its cause. "everything" then
    // combines them, because steps applied in the wrong order can cancel out or stay hidden when
    // only one is active.
    const Case cases[] = {
        {"whole photo", std::nullopt},
        {"cropped", CropBox{.x = 0.2, .y = 0.1, .width = 0.5, .height = 0.6}},
        {"turned a quarter", CropBox{.quarterTurns = 1}},
        {"flipped and cropped", CropBox{.x = 0.1, .y = 0.3, .width = 0.6, .height = 0.5, .flipped = true}},
        {"straightened", CropBox{.angle = 7}},
        {"everything", CropBox{.x = 0.15, .y = 0.2, .width = 0.7, .height = 0.5, .angle = -11, .quarterTurns = 3, .flipped = true}},
        {"square frame", std::nullopt, FrameAspect::square},
    };
    // The sides differ on purpose: with a square photo, a swap of width and height would go
    // unnoticed.
    const double W = 6000, H = 4000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LookRecipe recipe = uneditedLookRecipe();
        recipe.crop = c.crop;
        recipe.aspect = c.aspect;
        const Rect F = CropGeometry::of(recipe, W, H).frame();
        // The picture shown at 800 points on its long side.
        const double scale = 800 / std::max(F.width, F.height);
        const double w = F.width * scale, h = F.height * scale;
        // The centre stays in place under a flip or a half turn, so it can't reveal a mirrored
        // axis. The other two points lie off both axes and can.
        const QPointF clicks[] = {{0.5, 0.5}, {0.2, 0.7}, {0.9, 0.15}};
        // The crop and aspect must already be in the recipe here, since spotUnder reads the
        // geometry from it.
        for (const QPointF& n : clicks) recipe.healSpots.push_back(spotUnder(recipe, W, H, n.x(), n.y(), 0.03));
        const std::vector<HealSpotMark> marks = healSpotMarks(recipe, int(W), int(H), w, h);
        // Marks come in the order of the stored spots, one for each, and the loop below pairs them
        // with the clicks by index. A wrong count has to stop the test before that.
        ASSERT_EQ(marks.size(), std::size(clicks));
        for (std::size_t i = 0; i < marks.size(); ++i) {
            EXPECT_NEAR(marks[i].centre.x(), clicks[i].x() * w, 1e-6);
            EXPECT_NEAR(marks[i].centre.y(), clicks[i].y() * h, 1e-6);
            // The radius follows the shorter side of the shown picture: at 800 x 533.3 points,
            // 0.03 gives 16 points.
            EXPECT_NEAR(marks[i].radius, 0.03 * std::min(w, h), 1e-6);
        }
    }
    LookRecipe recipe = uneditedLookRecipe();
    // The recipe needs a spot here, because without one the empty lists below would prove nothing.
    recipe.healSpots.push_back(spotUnder(recipe, W, H, 0.5, 0.5, 0.03));
    EXPECT_TRUE(healSpotMarks(recipe, 0, 0, 800, 600).empty()) << "size not recorded";
    EXPECT_TRUE(healSpotMarks(recipe, 6000, 4000, 0, 0).empty()) << "no picture shown";
}

// ---- Strokes ----------------------------------------------------------------------------

struct StrokeCase {
    const char* label;
    // In hundredths of the rectangle's shorter side: 3 on a side of 600 gives a brush radius of 18
    // points.
    double healRadius;
    double width, height;
    std::vector<QPointF> path;  // the first is the press
    std::vector<QPointF> expected;  // in points of the rectangle
    double brushRadius;
};

TEST(HealStroke, PointerPathsGiveStrokePoints) {
    // Points are spaced 0.7 of the brush radius apart, but at least 1 point: 0.7 x 18 = 12.6,
    // while 0.7 x 0.75 = 0.525 is raised to 1. In the first case the move to 140 stores 112.6,
    // 125.2 and 137.8. The pointer at 150 is only 12.2 further on and adds nothing; at 151 it is
    // 13.2 further on, which adds 150.4.
    const std::vector<StrokeCase> cases = {
        {"a 40-point move steps 12.6; the next is measured from 37.8", 3, 900, 600,
         {{100, 100}, {140, 100}, {150, 100}, {151, 100}},
         {{100, 100}, {112.6, 100}, {125.2, 100}, {137.8, 100}, {150.4, 100}}, 18},
        {"radius 0.5 on a 150-point short side steps 1 point", 0.5, 225, 150,
         {{10, 10}, {13.5, 10}},
         {{10, 10}, {11, 10}, {12, 10}, {13, 10}}, 0.75},
        {"a click without movement is one point", 3, 900, 600, {{50, 50}, {50, 50}}, {{50, 50}}, 18},
        {"points off the rectangle are skipped, the gap filled on return", 3, 900, 600,
         {{10, 10}, {-5, 10}, {10, -30}, {910, 10}, {47.8, 10}},
         {{10, 10}, {22.6, 10}, {35.2, 10}, {47.8, 10}}, 18},
        {"the edges count as inside", 3, 900, 600, {{900, 600}, {900.001, 587.4}, {900, 587.4}},
         {{900, 600}, {900, 587.4}}, 18},
        {"a press outside adds nothing", 3, 900, 600, {{-1, 10}}, {}, 18},
        {"an empty rectangle takes no point", 3, 0, 600, {{0, 0}}, {}, 0},
    };
    for (const StrokeCase& c : cases) {
        SCOPED_TRACE(c.label);
        const HealBrush brush = healBrush(c.healRadius, c.width, c.height);
        EXPECT_NEAR(brush.radius, c.brushRadius, 1e-9);
        std::vector<QPointF> points;
        // One call may add no point, one or several. It measures from the last point already in
        // the list, so the path must be fed in order into the same vector.
        for (const QPointF& p : c.path) addStrokePoint(points, p.x(), p.y(), c.width, c.height, brush.radius);
        ASSERT_EQ(points.size(), c.expected.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            // The stored points are fractions of the rectangle and are scaled back to points for
            // the comparison. The spacing itself must be measured in points, or it would differ
            // between x and y on a rectangle that isn't square.
            EXPECT_NEAR(points[i].x() * c.width, c.expected[i].x(), 1e-9) << i;
            EXPECT_NEAR(points[i].y() * c.height, c.expected[i].y(), 1e-9) << i;
        }
    }
    // The upper limit: radius 20 is a fifth of the shorter side, above it no more.
    EXPECT_DOUBLE_EQ(healBrush(20, 900, 600).radius, 120);
    // 40 would be 0.4 of the shorter side, and the limit holds it at 0.2.
    EXPECT_DOUBLE_EQ(healBrush(40, 900, 600).fraction, 0.2);
}

// ---- The heal task ----------------------------------------------------------------------

// An overlay on the rig's model with the fake renderer, over a 900 x 600 rectangle.
std::unique_ptr<HealOverlayLogic> overlay(CanvasRig& rig, int photo) {
    auto logic = std::make_unique<HealOverlayLogic>();
    logic->setModel(rig.model.get(), rig.fake);
    // The rectangle starts at (20, 10), yet the tests press at (450, 300) and expect (0.5, 0.5).
    // Pointer positions are therefore relative to the rectangle and its origin is not subtracted
    // again.
    logic->setImageRect(QRectF(20, 10, 900, 600));
    logic->setPhotoID(rig.photo(photo).id);
    return logic;
}

// Only x varies, so a spot's x tells which result it came from.
HealSpot spot(double x) { return HealSpot{x, 0.5, 0.02, 0.1, 0}; }

// Reads the catalogue afresh on each call, so it shows what has been stored by then and not an
// earlier copy.
std::vector<HealSpot> spotsOf(CanvasRig& rig, int photo) {
    return rig.model->catalog().photo(rig.photo(photo).id)->recipe.healSpots;
}

TEST(HealTask, AClickHealsAsOneUndoStepAndBlocksInputWhileSearching) {
    CanvasRig rig(photos(2));
    rig.model->select(rig.photo(0).id);
    auto logic = overlay(rig, 0);
    EditSessionState& state = *rig.model->editState();

    logic->hover(450, 300);
    EXPECT_TRUE(logic->ringVisible());
    // The search starts on release; a press and release at the same place leave a single stroke
    // point.
    logic->press(450, 300);
    logic->release(450, 300);
    // The search reaches the renderer some time after the release, so call(0) may only be read
    // once this wait has succeeded.
    ASSERT_TRUE(rig.waitForCall(1));
    const auto call = rig.fake->call(0);
    EXPECT_EQ(call.kind, FakeEditorRenderer::Kind::heal);
    ASSERT_EQ(call.points.size(), 1u);
    EXPECT_DOUBLE_EQ(call.points[0].x, 0.5);
    EXPECT_DOUBLE_EQ(call.points[0].y, 0.5);
    // The renderer gets the brush as a fraction, 3 / 100 for the default radius, and not as the 18
    // points it measures on this rectangle.
    EXPECT_DOUBLE_EQ(call.radius, 0.03);

    // Working: no second stroke, no ring, the marks stay.
    EXPECT_TRUE(state.healWorking());
    EXPECT_FALSE(logic->inputEnabled());
    EXPECT_FALSE(logic->ringVisible());
    logic->press(100, 100);
    logic->release(100, 100);
    // A direct start must be refused as well, not only the pointer path. The single stroke point
    // checked next is still that of the first click.
    logic->startHeal(0.03);
    EXPECT_EQ(logic->strokePoints().size(), 1u);
    // The condition never holds, so the full 30 ms pass. A second search started by mistake gets
    // time to reach the renderer before the calls are counted.
    rig.settle([] { return false; }, std::chrono::milliseconds(30));
    EXPECT_EQ(rig.fake->callCount(), 1u);

    const std::size_t steps = rig.model->undoStack().size();
    // One search may return several spots. Both are stored by a single write, so one undo takes
    // back the whole stroke.
    rig.fake->finishHeal(0, {spot(0.4), spot(0.6)});
    ASSERT_TRUE(rig.settle([&] { return !state.healWorking(); }));
    EXPECT_EQ(spotsOf(rig, 0), (std::vector<HealSpot>{spot(0.4), spot(0.6)}));
    EXPECT_EQ(rig.model->undoStack().size(), steps + 1);
    EXPECT_TRUE(logic->strokePoints().empty());
    EXPECT_TRUE(logic->ringVisible());
    EXPECT_FALSE(logic->errorMessage());
}

struct TimelineCase {
    const char* label;
    // Runs while the search is held; may change the recipe, the photo or the overlay.
    std::function<void(CanvasRig&, HealOverlayLogic&)> during;
    // Ends the held search.
    std::function<void(FakeEditorRenderer&)> end;
    bool spotsApplied;
    // Empty means that no message may show at all, which is how a dropped or cancelled search
    // ends.
    std::optional<std::string> error;
    // Checked while the search is still held, so it tells whether the overlay itself asked for the
    // stop.
    bool searchStopped;
};

TEST(HealTask, EditsPhotoChangesAndErrorsDuringTheSearch) {
    const auto finish = [](FakeEditorRenderer& fake) { fake.finishHeal(0, {spot(0.3)}); };
    // The two cases with another photo differ in who learns of it. When the overlay gets the new
    // ID it stops its own search. When only the model's selection changes, the search runs to its
    // end and its result is dropped on arrival. The slider case drops it because the recipe is no
    // longer the one the search started from.
    const std::vector<TimelineCase> cases = {
        {"nothing happens: the spots are appended", [](CanvasRig&, HealOverlayLogic&) {}, finish, true, {}, false},
        {"a slider moved: the result is dropped silently", [](CanvasRig& rig, HealOverlayLogic&) { rig.setExposure(0.5); },
         finish, false, {}, false},
        {"another photo: the search is stopped and nothing shows",
         [](CanvasRig& rig, HealOverlayLogic& logic) {
             rig.model->select(rig.photo(1).id);
             logic.setPhotoID(rig.photo(1).id);
         },
         finish, false, {}, true},
        {"the photo made active elsewhere: dropped",
         [](CanvasRig& rig, HealOverlayLogic&) { rig.model->select(rig.photo(1).id); }, finish, false, {}, false},
        {"no source patch: its sentence, nothing changed", [](CanvasRig&, HealOverlayLogic&) {},
         [](FakeEditorRenderer& fake) { fake.fail(0, kNoSource); }, false, kNoSource, false},
        {"cancelled by the renderer: nothing shows", [](CanvasRig&, HealOverlayLogic&) {},
         [](FakeEditorRenderer& fake) { fake.releaseAll(); }, false, {}, false},
    };
    for (const TimelineCase& c : cases) {
        SCOPED_TRACE(c.label);
        CanvasRig rig(photos(2));
        rig.model->select(rig.photo(0).id);
        auto logic = overlay(rig, 0);
        EditSessionState& state = *rig.model->editState();
        const LookRecipe before = rig.model->catalog().photo(rig.photo(0).id)->recipe;

        logic->press(300, 300);
        logic->release(300, 300);
        ASSERT_TRUE(rig.waitForCall(1));
        c.during(rig, *logic);
        // This has to come before the search is ended, while a stop is still the only thing that
        // could have marked it.
        EXPECT_EQ(rig.fake->stopped(0), c.searchStopped);
        c.end(*rig.fake);
        ASSERT_TRUE(rig.settle([&] { return !state.healWorking(); }));
        // The flag may already be down before a stopped search has ended, so the wait above can
        // return at once. The extra 20 ms let a late write or message show up.
        rig.settle([] { return false; }, std::chrono::milliseconds(20));

        // Looks at the photo the stroke was made on, even when another one is selected by now.
        EXPECT_EQ(!spotsOf(rig, 0).empty(), c.spotsApplied);
        if (!c.spotsApplied) {
            EXPECT_EQ(spotsOf(rig, 0), before.healSpots);
        }
        EXPECT_EQ(logic->errorMessage(), c.error);
        EXPECT_TRUE(logic->strokePoints().empty());
        EXPECT_TRUE(logic->inputEnabled());
        if (c.error) {
            // The next attempt clears the message.
            logic->press(200, 200);
            logic->release(200, 200);
            // Checked right after the release, before the new search has a result, so it is the
            // attempt itself that clears the message.
            EXPECT_FALSE(logic->errorMessage());
        }
    }
}

// All overlays on a model share one working flag, so an overlay may lower it only for a heal of
// its own. Without that rule, a late end of A's search would unlock input and drop the stroke
// while B is still searching.
TEST(HealTask, AnOverlayGoneMidSearchDoesNotEndAnotherOverlaysHeal) {
    CanvasRig rig(photos(1));
    rig.model->select(rig.photo(0).id);
    EditSessionState& state = *rig.model->editState();
    auto a = overlay(rig, 0);
    a->press(100, 100);
    a->release(100, 100);
    ASSERT_TRUE(rig.waitForCall(1));

    // The before view held: A goes away, clears the flag and stops its search.
    a->disappear();
    // No settling in between: the flag must fall within disappear() itself, so that the next
    // overlay can start at once.
    EXPECT_FALSE(state.healWorking());
    EXPECT_TRUE(rig.fake->stopped(0));

    auto b = overlay(rig, 0);
    b->press(500, 300);
    b->release(500, 300);
    ASSERT_TRUE(rig.waitForCall(2));
    EXPECT_TRUE(state.healWorking());

    // A's search ends only now: B's heal keeps the flag and its stroke.
    rig.fake->finishHeal(0, {spot(0.1)});
    rig.settle([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(state.healWorking());
    EXPECT_EQ(b->strokePoints().size(), 1u);
    EXPECT_FALSE(b->inputEnabled());
    // The photo is still selected and its recipe unchanged, so A's spots are dropped because A
    // gave up its search, not because of an edit.
    EXPECT_TRUE(spotsOf(rig, 0).empty());

    // Calls are numbered in the order they arrived, so 1 is B's search.
    rig.fake->finishHeal(1, {spot(0.7)});
    ASSERT_TRUE(rig.settle([&] { return !state.healWorking(); }));
    EXPECT_EQ(spotsOf(rig, 0), std::vector<HealSpot>{spot(0.7)});

    // An overlay going away while another heal owns the flag leaves it alone.
    b->press(100, 100);
    b->release(100, 100);
    ASSERT_TRUE(rig.waitForCall(3));
    // This overlay never started a heal, so it has no claim on the flag when it goes.
    auto idle = overlay(rig, 0);
    idle->disappear();
    EXPECT_TRUE(state.healWorking());
    rig.fake->releaseAll();
    ASSERT_TRUE(rig.settle([&] { return !state.healWorking(); }));
}

TEST(HealTask, ASearchThatEndsAfterTheOverlayGoesPostsNothing) {
    CanvasRig rig(photos(1));
    // The model's own check for missing originals must be over first, or something it posts later
    // could change the count compared at the end.
    ASSERT_TRUE(rig.settle([&] { return !rig.model->catalog().missingCheckRunning(); }));
    rig.model->select(rig.photo(0).id);
    // A pool of the test's own can be destroyed to wait for the search, which is the only task
    // this test starts on it.
    auto pool = std::make_unique<TaskPool>(1);
    auto logic = std::make_unique<HealOverlayLogic>();
    logic->setModel(rig.model.get(), rig.fake, pool.get());
    logic->setImageRect(QRectF(20, 10, 900, 600));
    logic->setPhotoID(rig.photo(0).id);
    logic->press(450, 300);
    logic->release(450, 300);
    ASSERT_TRUE(rig.waitForCall(1));

    logic.reset();
    // Runs what has been posted so far, so the count taken next holds only what stays pending.
    // Anything posted by the search after that would raise it.
    rig.executor.drain();
    const std::size_t timers = rig.executor.pendingCount();  // the model's own, not yet due
    rig.fake->releaseAll();
    // The count may be read only after this, when the task can no longer post.
    pool.reset();  // waits for the search's task to end
    EXPECT_EQ(rig.executor.pendingCount(), timers);
}

// ---- The heal panel ---------------------------------------------------------------------

TEST(HealControls, ActionsAndStates) {
    CanvasRig rig(photos(2));
    rig.model->select(rig.photo(0).id);
    EditSessionState& state = *rig.model->editState();
    HealControlsLogic panel;
    panel.setModel(rig.model.get());
    panel.setPhotoID(rig.photo(0).id);

    // Goes through the model like any edit and may add an undo step of its own, which is why the
    // loop counts the steps after it.
    const auto setSpots = [&](std::vector<HealSpot> spots) {
        LookRecipe recipe = rig.model->catalog().photo(rig.photo(0).id)->recipe;
        recipe.healSpots = std::move(spots);
        rig.model->setRecipe(recipe);
    };
    const std::vector<HealSpot> abc = {spot(0.1), spot(0.2), spot(0.3)};

    struct Case {
        const char* label;
        std::vector<HealSpot> start;
        bool working;
        std::function<void()> action;
        std::vector<HealSpot> expected;
        int undoSteps;
        QString countText;
        bool enabled;
    };
    // The buttons are off for two separate reasons, no spots or a running heal; the last case has
    // three spots, so there only the heal can be the cause. Undo Last on an empty list must not
    // write, as that would leave an undo step that changes nothing.
    const std::vector<Case> cases = {
        {"Undo Last on A, B, C leaves A, B", abc, false, [&] { panel.undoLast(); }, {spot(0.1), spot(0.2)}, 1,
         "2 spots", true},
        {"Clear All leaves none", abc, false, [&] { panel.clearAll(); }, {}, 1, "0 spots", false},
        {"one spot", {spot(0.5)}, false, [] {}, {spot(0.5)}, 0, "1 spot", true},
        {"Undo Last without spots writes nothing", {}, false, [&] { panel.undoLast(); }, {}, 0, "0 spots", false},
        {"disabled while a heal runs", abc, true, [] {}, abc, 0, "3 spots", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        setSpots(c.start);
        state.setHealWorking(c.working);
        const std::size_t steps = rig.model->undoStack().size();
        c.action();
        EXPECT_EQ(spotsOf(rig, 0), c.expected);
        EXPECT_EQ(rig.model->undoStack().size(), steps + static_cast<std::size_t>(c.undoSteps));
        EXPECT_EQ(panel.spotCountText(), c.countText);
        EXPECT_EQ(panel.buttonsEnabled(), c.enabled);
        EXPECT_EQ(panel.working(), c.working);
        // The state is shared by all cases, so a flag left up would disable the next one's
        // buttons.
        state.setHealWorking(false);
    }
    // The count follows the photo the panel is given.
    panel.setPhotoID(rig.photo(1).id);
    // The last case left three spots on the first photo, so this text can only come from the
    // second.
    EXPECT_EQ(panel.spotCountText(), "0 spots");
}

TEST(HealControls, SizeSliderAndMarkOnPhoto) {
    CanvasRig rig(photos(1));
    rig.model->select(rig.photo(0).id);
    EditSessionState& state = *rig.model->editState();
    HealControlsLogic panel;
    panel.setModel(rig.model.get());

    struct Case {
        const char* label;
        std::function<void()> action;
        // The stored radius ranges from 0.5 to 20.
        double healRadius;
        // The slider covers only 1 to 12 and shows a radius outside that at its nearer end,
        // without changing the stored value.
        double slider;
    };
    // The cases run on one state and build on each other, so their order matters. The clamped
    // write of 30 starts from 0.5, which shows that it really stores 12, and the value that isn't
    // finite must then leave that 12 alone.
    const std::vector<Case> cases = {
        {"the default", [] {}, 3, 3},
        {"\"]\" up to 20 shows 12",
         [&] {
             for (int i = 0; i < 40; ++i) rig.model->adjustHealRadius(0.005);
         },
         20, 12},
        {"the slider then writes within 1 ... 12", [&] { panel.writeSize(12); }, 12, 12},
        {"\"[\" down to 0.5 shows 1",
         [&] {
             for (int i = 0; i < 40; ++i) rig.model->adjustHealRadius(-0.005);
         },
         0.5, 1},
        {"a slider value above the range is clamped", [&] { panel.writeSize(30); }, 12, 12},
        {"a value that is not finite changes nothing", [&] { panel.writeSize(std::nan("")); }, 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.action();
        EXPECT_DOUBLE_EQ(state.healRadius(), c.healRadius);
        EXPECT_DOUBLE_EQ(panel.sizeValue(), c.slider);
    }

    // Counts four real changes: none to heal, heal to none, none to crop and crop to heal. The
    // last setMarkOnPhoto(true) finds the heal tool already active and must not signal.
    QSignalSpy toolChanges(&state, &EditSessionState::canvasToolChanged);
    state.setCanvasTool(ActiveEditCanvasTool::heal);
    EXPECT_TRUE(panel.markOnPhoto());
    panel.setMarkOnPhoto(false);
    EXPECT_EQ(state.canvasTool(), ActiveEditCanvasTool::none);
    state.setCanvasTool(ActiveEditCanvasTool::crop);
    // The switch is on only for the heal tool; another active tool counts as off.
    EXPECT_FALSE(panel.markOnPhoto());
    panel.setMarkOnPhoto(true);
    EXPECT_EQ(state.canvasTool(), ActiveEditCanvasTool::heal);
    panel.setMarkOnPhoto(true);
    EXPECT_EQ(toolChanges.count(), 4);
    EXPECT_EQ(HealControlsLogic::hint(), "Click or brush over a spot. Use [ and ] to resize. Healed on this computer.");
}

// ---- The denoise control ----------------------------------------------------------------

TEST(DenoiseControl, ChoicesWriteTheBoundValue) {
    using Mode = DenoiseControlLogic::Mode;
    const auto manual = [](double s) { return DenoiseSettings{DenoiseMode::manual, s}; };
    const auto autoAt = [](double s) { return DenoiseSettings{DenoiseMode::auto_, s}; };
    struct Case {
        const char* label;
        // No settings at all means that denoise is off.
        std::optional<DenoiseSettings> start;
        std::function<void(DenoiseControlLogic&)> choice;
        std::optional<DenoiseSettings> written;
        bool slider;       // after the write
        bool titleActive;  // after the write
    };
    // A change between Auto and Strength keeps the number, so trying the other mode loses nothing.
    // Before it is written, the strength is held within 0 to 100, and one that is not a number
    // becomes 50, as does a start from off.
    const std::vector<Case> cases = {
        {"off, Auto: auto 50", std::nullopt, [](DenoiseControlLogic& c) { c.chooseMode(Mode::auto_); }, autoAt(50),
         false, true},
        {"auto 50, Strength: manual 50", autoAt(50), [](DenoiseControlLogic& c) { c.chooseMode(Mode::manual); },
         manual(50), true, true},
        {"manual 80, Auto keeps 80", manual(80), [](DenoiseControlLogic& c) { c.chooseMode(Mode::auto_); }, autoAt(80),
         false, true},
        {"auto 80, Strength shows 80", autoAt(80), [](DenoiseControlLogic& c) { c.chooseSegment(2); }, manual(80),
         true, true},
        {"manual 80, Off removes the settings", manual(80), [](DenoiseControlLogic& c) { c.chooseSegment(0); },
         std::nullopt, false, false},
        {"off, Strength starts at 50", std::nullopt, [](DenoiseControlLogic& c) { c.chooseSegment(2); }, manual(50),
         true, true},
        {"auto 150, Strength writes 100", autoAt(150), [](DenoiseControlLogic& c) { c.chooseMode(Mode::manual); },
         manual(100), true, true},
        {"manual -4, Auto writes 0", manual(-4), [](DenoiseControlLogic& c) { c.chooseMode(Mode::auto_); }, autoAt(0),
         false, true},
        {"manual NaN, Auto writes 50", manual(std::nan("")), [](DenoiseControlLogic& c) { c.chooseMode(Mode::auto_); },
         autoAt(50), false, true},
        {"the slider writes manual", autoAt(30), [](DenoiseControlLogic& c) { c.writeStrength(64); }, manual(64), true,
         true},
        {"the slider's value is clamped once more", manual(30), [](DenoiseControlLogic& c) { c.writeStrength(140); },
         manual(100), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DenoiseControlLogic control;
        // The owner's side: store and update synchronously.
        int writes = 0;
        // Each written value is handed back as the owner would do it, so the checks see the
        // control after a full round trip. An absent setting has to survive the QVariant too, or
        // Off would not come back as off.
        QObject::connect(&control, &DenoiseControlLogic::write, [&](const QVariant& value) {
            ++writes;
            control.updateDenoise(DenoiseControlLogic::fromVariant(value));
        });
        control.updateDenoise(c.start);
        EXPECT_EQ(control.titleActive(), c.start.has_value());
        c.choice(control);
        // The count also covers the update before the choice: a value coming from the owner must
        // not be written back, or the two would answer each other.
        EXPECT_EQ(writes, 1);
        EXPECT_EQ(control.denoise(), c.written);
        EXPECT_EQ(control.showsSlider(), c.slider);
        EXPECT_EQ(control.titleActive(), c.titleActive);
        // When denoise is off the control still reports 50, the strength a new choice starts from.
        EXPECT_DOUBLE_EQ(control.strength(), c.written ? c.written->strength : 50);
    }
    // chooseSegment takes an index into this list, so 0 is Off and 2 is Strength; a new order
    // would change what the cases above choose.
    EXPECT_EQ(DenoiseControlLogic::segments(), (QStringList{"Off", "Auto", "Strength"}));
}

TEST(DenoiseControl, TheRecipeBindingStoresNeutralAdjustmentsAsAbsent) {
    CanvasRig rig(photos(1));
    rig.model->select(rig.photo(0).id);
    const auto recipe = [&] { return rig.model->catalog().photo(rig.photo(0).id)->recipe; };

    writeDenoise(*rig.model, DenoiseSettings{DenoiseMode::auto_, 50});
    ASSERT_TRUE(recipe().adjustments);
    EXPECT_EQ(denoiseOf(recipe()), (DenoiseSettings{DenoiseMode::auto_, 50}));
    // Taken after the first write, so only the removal is counted.
    const std::size_t steps = rig.model->undoStack().size();
    writeDenoise(*rig.model, std::nullopt);
    // Once denoise is gone the adjustments hold nothing else and are removed as a whole. Left in
    // place with neutral values, they would make the recipe differ from an unedited one in the
    // next check.
    EXPECT_FALSE(recipe().adjustments.has_value());
    EXPECT_EQ(recipe(), uneditedLookRecipe());
    EXPECT_EQ(rig.model->undoStack().size(), steps + 1);
}

// ---- The real renderer ------------------------------------------------------------------

constexpr int kWidth = 600;
// 600 x 400 has the same 3:2 shape as the 900 x 600 rectangle of the tests, so a click at (450,
// 300) falls on pixel (300, 200), the centre of the disc.
constexpr int kHeight = 400;
constexpr int kGround = 150;
constexpr int kSpot = 20;

// An even grey ground with a dark disc of radius 6 pixels at (300, 200).
void writeSpottedPhoto(const CatalogPhoto& photo) {
    Rgb8 picture;
    picture.width = kWidth;
    picture.height = kHeight;
    // Three bytes a pixel, all set to the same value, which makes the ground grey.
    picture.pixels.assign(static_cast<std::size_t>(kWidth * kHeight * 3), static_cast<std::uint8_t>(kGround));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (std::hypot(x - 300, y - 200) > 6) continue;
            const auto at = static_cast<std::size_t>((y * kWidth + x) * 3);
            picture.pixels[at] = picture.pixels[at + 1] = picture.pixels[at + 2] = kSpot;
        }
    }
    const Bytes jpeg = makeJpeg(picture, 95);
    // Replaces the fixture's original at the same path. The stream is a temporary, so the file is
    // closed when the statement ends and is complete before a renderer opens it.
    std::ofstream(photo.path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
}

// The mean green value of the draft within `radius` of the normalised centre.
double meanAround(const DraftPreview& draft, double cx, double cy, double radius) {
    double sum = 0;
    int count = 0;
    const double px = cx * draft.pixelWidth, py = cy * draft.pixelHeight;
    // The radius is a fraction of the width alone, so the area stays a circle. The disc measures 6
    // / 600 = 0.01 of the width, so the 0.008 used below stays inside it at any draft size.
    const double r = radius * draft.pixelWidth;
    for (int y = 0; y < draft.pixelHeight; ++y) {
        for (int x = 0; x < draft.pixelWidth; ++x) {
            // Measures from the middle of each pixel, hence the 0.5.
            if (std::hypot(x + 0.5 - px, y + 0.5 - py) > r) continue;
            // Four bytes a pixel with green second; in a grey picture one channel is enough.
            sum += draft.rgba[static_cast<std::size_t>((y * draft.pixelWidth + x) * 4 + 1)];
            ++count;
        }
    }
    // -1 can't be a mean of bytes and marks that no pixel lay inside; it also avoids a division by
    // zero.
    return count ? sum / count : -1;
}

LibraryFixtureOptions spottedAndMissing() {
    LibraryFixtureOptions options;
    options.photos = 2;
    // The second photo stays in the catalogue without its file, for the message about a missing
    // original.
    options.originalMissing = [](int index) { return index == 1; };
    options.fields = [](int, CatalogPhoto& photo) {
        // The recorded size must match the picture written later, since spots are placed by it.
        photo.pixelWidth = kWidth;
        photo.pixelHeight = kHeight;
    };
    return options;
}

TEST(HealRender, AClickOnTheSpotHealsItInTheNextPreview) {
    CanvasRig rig(spottedAndMissing(), true);
    // The picture has to be in place before the photo is opened, or the first draft would show the
    // fixture's own.
    writeSpottedPhoto(rig.photo(0));
    rig.open(0, 900, 600, 1);
    ASSERT_TRUE(rig.settle([&] { return rig.canvas->hasDraft() && !rig.canvas->rendering(); },
                           std::chrono::seconds(120)));
    const double before = meanAround(*rig.canvas->currentDraft(), 0.5, 0.5, 0.008);
    // Shows that the dark disc, 20 on a ground of 150, is visible in the draft before the heal;
    // otherwise a bright result later would prove nothing.
    EXPECT_LT(before, 90);

    HealOverlayLogic logic;
    // No renderer is passed here, unlike in the tests with the fake.
    logic.setModel(rig.model.get());
    logic.setImageRect(QRectF(0, 0, 900, 600));
    logic.setPhotoID(rig.photo(0).id);
    EditSessionState& state = *rig.model->editState();
    const std::size_t steps = rig.model->undoStack().size();
    logic.press(450, 300);
    logic.release(450, 300);
    EXPECT_TRUE(state.healWorking());
    ASSERT_TRUE(rig.settle([&] { return !state.healWorking(); }, std::chrono::seconds(120)));
    EXPECT_FALSE(logic.errorMessage());
    EXPECT_FALSE(spotsOf(rig, 0).empty());
    EXPECT_EQ(rig.model->undoStack().size(), steps + 1);

    bool committed = false;
    QObject::connect(rig.canvas.get(), &PhotoCanvasController::draftCommitted, [&] { committed = true; });
    // Stored spots alone don't change the picture on screen. The wait ends when a draft has been
    // committed and no rendering is left, so the draft measured next is a finished one.
    ASSERT_TRUE(rig.settle([&] { return committed && !rig.canvas->rendering(); }, std::chrono::seconds(120)));
    const double after = meanAround(*rig.canvas->currentDraft(), 0.5, 0.5, 0.008);
    // The disc must gain at least half of its distance to the ground: from 20 that means above 20
    // + 0.5 x 130 = 85. Half leaves room for blending and for JPEG losses.
    EXPECT_GT(after, before + 0.5 * (kGround - before)) << before << " -> " << after;
}

TEST(HealRender, AFullWidthStrokeAtRadius20FindsNoSourceAndAMissingOriginalSaysSo) {
    CanvasRig rig(spottedAndMissing(), true);
    writeSpottedPhoto(rig.photo(0));
    rig.model->select(rig.photo(0).id);
    EditSessionState& state = *rig.model->editState();
    // Radius 20 is 120 points on the 600-point side. A stroke at y = 300 then covers 180 to 420
    // across the full width and leaves strips of 180 points, too narrow for a brush 240 points
    // across.
    state.setHealRadius(20);
    HealOverlayLogic logic;
    logic.setModel(rig.model.get());
    logic.setImageRect(QRectF(0, 0, 900, 600));
    logic.setPhotoID(rig.photo(0).id);
    const LookRecipe before = rig.model->catalog().photo(rig.photo(0).id)->recipe;

    logic.press(0, 300);
    for (double x = 10; x <= 900; x += 10) logic.move(x, 300);
    logic.release(900, 300);
    ASSERT_TRUE(rig.settle([&] { return !state.healWorking(); }, std::chrono::seconds(120)));
    EXPECT_EQ(logic.errorMessage(), kNoSource);
    // Compares the whole recipe, so a failed search may not leave any other change behind either.
    EXPECT_EQ(rig.model->catalog().photo(rig.photo(0).id)->recipe, before);

    // The missing original: its sentence; a change of photo clears the message first.
    rig.model->select(rig.photo(1).id);
    logic.setPhotoID(rig.photo(1).id);
    // Checked before the next press, so the change of photo alone must have cleared the message.
    EXPECT_FALSE(logic.errorMessage());
    // Back to the default size, so that a brush too large for the photo can't be the reason for
    // the next failure.
    state.setHealRadius(3);
    logic.press(100, 100);
    logic.release(100, 100);
    ASSERT_TRUE(rig.settle([&] { return !state.healWorking(); }, std::chrono::seconds(120)));
    EXPECT_EQ(logic.errorMessage(),
              "The original of " + rig.photo(1).filename + " can't be found. Was its disk or card removed?");
}

}  // namespace
}  // namespace quorvel::testing

int main(int argc, char** argv) {
    // Qt's event delivery needs an application object, so it is created before the first test and
    // lives until the last one has ended.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
