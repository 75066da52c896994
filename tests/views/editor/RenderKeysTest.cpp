/*
 * Pins down how the canvas size, its scale and the edit state turn into what gets rendered: the
 * recipe to draw, the pixel edge and whether the render is full. The first test sends a table of
 * states through renderKey and beforeKey, then hands the render key on to previewRequest. The
 * later tests each take one rule: what the before picture shares with the edit, how the crop tool
 * draws, when a before draft is large enough, and which draft comes first after a drag. Nothing is
 * rendered here; the tests compare the values returned.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "catalog/UneditedRecipe.hpp"
#include "views/editor/RenderKeys.hpp"

namespace quorvel::testing {
namespace {

using Mode = BeforeAfterMode;
using Tool = ActiveEditCanvasTool;

// The defaults describe a canvas at rest: fitted, no compare mode, no tool. The initialiser is
// positional, so the arguments must keep the field order of CanvasEditInputs; swapping the two
// leading bools would still compile.
CanvasEditInputs inputs(bool interacting = false, bool fit = true, double zoom = 1, Mode mode = Mode::off,
                        bool hold = false, Tool tool = Tool::none) {
    return CanvasEditInputs{interacting, fit, zoom, mode, hold, tool};
}

// Mixes one tone edit with two framing edits, so a test can tell which of them a key or a drawn
// recipe keeps.
LookRecipe editedRecipe() {
    LookRecipe recipe;
    recipe.exposure = 0.7;
    recipe.aspect = FrameAspect::wide;
    recipe.crop = CropBox{0.1, 0.2, 0.5, 0.5, 5, 1, true};
    return recipe;
}

// The recipe a row expects in the render key: the edited one, the unedited one, or the edited one
// with its crop opened to the whole frame.
enum class Drawn { photo, original, cropFrame };

TEST(RenderKeys, KeysEdgesAndRequestsFollowTheCanvasAndTheEditState) {
    // The two edges are separate columns because a drag lowers the first and leaves the second
    // alone.
    struct Case {
        const char* label;
        double width, height, scale;
        CanvasEditInputs in;
        double edge;
        bool full;
        Drawn drawn;
        Mode beforeMode;
        double beforeEdge;
    };
    // The expected edges fit the longer side times the scale, rounded up to a multiple of 256 and
    // held between 512 and 4096: 1200 x 2 = 2400 gives 2560, 300 gives 512, and 2100 x 2 = 4200
    // gives 4096. A NaN width drops out, leaving 800 x 2 = 1600, which gives 1792. Interacting
    // caps the edge at 1280. A full render needs fit off, the edited photo drawn and enough zoom:
    // 1 passes, 0.5 does not. Side by side rules it out.
    const Case cases[] = {
        {"1200 x 800 at 2", 1200, 800, 2, inputs(), 2560, false, Drawn::photo, Mode::off, 2560},
        {"interacting caps at 1280, before uncapped", 1200, 800, 2, inputs(true), 1280, false, Drawn::photo, Mode::off,
         2560},
        {"1281 x 900 at 1", 1281, 900, 1, inputs(), 1536, false, Drawn::photo, Mode::off, 1536},
        {"300 x 200 at 1", 300, 200, 1, inputs(), 512, false, Drawn::photo, Mode::off, 512},
        {"2100 x 1300 at 2", 2100, 1300, 2, inputs(), 4096, false, Drawn::photo, Mode::off, 4096},
        {"no window: scale 2", 700, 500, CanvasKeys::kDefaultScale, inputs(), 1536, false, Drawn::photo, Mode::off,
         1536},
        {"0 x 0", 0, 0, 2, inputs(), 512, false, Drawn::photo, Mode::off, 512},
        {"not finite", std::nan(""), 800, 2, inputs(), 1792, false, Drawn::photo, Mode::off, 1792},
        {"100 %", 1200, 800, 2, inputs(false, false, 1), 2560, true, Drawn::photo, Mode::off, 2560},
        {"50 %", 1200, 800, 2, inputs(false, false, 0.5), 2560, false, Drawn::photo, Mode::off, 2560},
        {"fit at zoom 2", 1200, 800, 2, inputs(false, true, 2), 2560, false, Drawn::photo, Mode::off, 2560},
        {"crop tool at 200 % in split", 1200, 800, 2, inputs(false, false, 2, Mode::split, false, Tool::crop), 2560,
         false, Drawn::cropFrame, Mode::off, 2560},
        {"held before at 100 %", 1200, 800, 2, inputs(false, false, 1, Mode::off, true), 2560, false, Drawn::original,
         Mode::off, 2560},
        {"toggle at 100 %", 1200, 800, 2, inputs(false, false, 1, Mode::toggle), 2560, false, Drawn::original,
         Mode::toggle, 2560},
        {"toggle and hold ignored by the crop tool", 1200, 800, 2,
         inputs(false, true, 1, Mode::toggle, true, Tool::crop), 2560, false, Drawn::cropFrame, Mode::off, 2560},
        {"side by side at 100 %", 1200, 800, 2, inputs(false, false, 1, Mode::sideBySide), 2560, false, Drawn::photo,
         Mode::sideBySide, 2560},
        {"split at 100 %", 1200, 800, 2, inputs(false, false, 1, Mode::split), 2560, true, Drawn::photo, Mode::split,
         2560},
        {"masks tool at 100 %", 1200, 800, 2, inputs(false, false, 1, Mode::off, false, Tool::masks), 2560, true,
         Drawn::photo, Mode::off, 2560},
    };
    const Uuid id = Uuid::random();
    const LookRecipe recipe = editedRecipe();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const RenderKey key = CanvasKeys::renderKey(id, recipe, c.in, c.width, c.height, c.scale);
        EXPECT_EQ(key.id, id);
        EXPECT_EQ(key.edge, c.edge);
        EXPECT_EQ(key.full, c.full);
        EXPECT_EQ(key.interactive, c.in.interacting);
        switch (c.drawn) {
        case Drawn::photo: EXPECT_EQ(key.recipe, recipe); break;
        case Drawn::original: EXPECT_EQ(key.recipe, uneditedLookRecipe()); break;
        // The crop tool opens the box and drops the aspect, but the last three crop values of the
        // edit must survive.
        case Drawn::cropFrame: {
            LookRecipe expected = recipe;
            expected.aspect = FrameAspect::native;
            expected.crop = CropBox{0, 0, 1, 1, 5, 1, true};
            EXPECT_EQ(key.recipe, expected);
            break;
        }
        }
        // Takes the same inputs as the render key but follows its own rules: holding before leaves
        // the mode off, and the crop tool turns split and toggle off.
        const BeforeKey before = CanvasKeys::beforeKey(id, recipe, c.in, c.width, c.height, c.scale);
        EXPECT_EQ(before.mode, c.beforeMode);
        EXPECT_EQ(before.edge, c.beforeEdge);

        // 41 and 12.5 are arbitrary; they must come back unchanged as revision and issue time.
        const PreviewRequest request = CanvasKeys::previewRequest(key, 41, 12.5);
        EXPECT_EQ(request.sourceID, id);
        EXPECT_EQ(request.revision, 41u);
        EXPECT_EQ(request.sizeBudget, c.edge);
        EXPECT_EQ(request.issuedAt, 12.5);
        // Deadline and thermal policy hang on the same flag, so a row that changes full changes
        // both.
        EXPECT_EQ(request.deadline, c.full ? 2.0 : 0.15);
        EXPECT_EQ(request.thermalPolicy, c.full ? PreviewThermalPolicy::fixed : PreviewThermalPolicy::reduceWhenHot);
    }
}

// The before picture of split and side by side is unedited but framed as the edit is (crop,
// straighten, turns, flip, frame aspect), so the halves line up; a new crop renders it again.
TEST(RenderKeys, BeforeSharesTheRecipesGeometryAndNothingElse) {
    const Uuid id = Uuid::random();
    const LookRecipe recipe = editedRecipe();
    CanvasEditInputs in;
    in.beforeAfterMode = BeforeAfterMode::split;
    // Photo, inputs, size and scale stay the same throughout this test, so two before keys can
    // differ only through the recipe.
    const BeforeKey key = CanvasKeys::beforeKey(id, recipe, in, 1000, 700, 2);
    // Starts from the unedited recipe, not from a copy of the edit, so a tone setting that leaked
    // through, such as the exposure of 0.7, would break the equality.
    LookRecipe expected = uneditedLookRecipe();
    expected.crop = recipe.crop;
    expected.aspect = recipe.aspect;
    EXPECT_EQ(CanvasKeys::beforeRecipe(key), expected);

    LookRecipe recropped = recipe;
    recropped.crop = CropBox{0.2, 0.2, 0.5, 0.5, 5, 1, true};
    EXPECT_NE(CanvasKeys::beforeKey(id, recropped, in, 1000, 700, 2), key);
    // Other edits leave the before key, and so the before draft, alone.
    LookRecipe brighter = recipe;
    brighter.exposure = 1.5;
    EXPECT_EQ(CanvasKeys::beforeKey(id, brighter, in, 1000, 700, 2), key);
    // An uncropped photo's before is the whole unedited frame.
    EXPECT_EQ(CanvasKeys::beforeRecipe(CanvasKeys::beforeKey(id, uneditedLookRecipe(), in, 1000, 700, 2)),
              uneditedLookRecipe());
}

TEST(RenderKeys, CropToolOnAnUncroppedPhotoDrawsTheFullFrame) {
    // No crop is set, so the tool has no box to open and must supply the full frame itself.
    LookRecipe recipe;
    recipe.aspect = FrameAspect::square;
    const LookRecipe drawn = CanvasKeys::recipeToRender(recipe, inputs(false, true, 1, Mode::off, false, Tool::crop));
    EXPECT_EQ(drawn.aspect, FrameAspect::native);
    // Stops the test when there is no crop, because the next check dereferences it.
    ASSERT_TRUE(drawn.crop);
    EXPECT_EQ(*drawn.crop, CropBox::identity());
}

TEST(RenderKeys, BeforeDraftIsKeptWhileItCoversThreeQuartersOfTheEdge) {
    // Three quarters of 2560 is exactly 1920, so the limit itself still covers and one pixel less
    // does not.
    EXPECT_TRUE(CanvasKeys::beforeDraftCovers(1920, 2560));
    EXPECT_FALSE(CanvasKeys::beforeDraftCovers(1919, 2560));
    EXPECT_TRUE(CanvasKeys::beforeDraftCovers(384, 513));  // the integer part of 384.75
    EXPECT_FALSE(CanvasKeys::beforeDraftCovers(0, 512));
}

TEST(RenderKeys, OnlyTheRenderThatSettlesADragOfARawPhotoDrawsTheDragsPictureFirst) {
    const Uuid a = Uuid::random(), b = Uuid::random();
    const LookRecipe settledRecipe = editedRecipe();
    // The last two fields are full and interactive, in that order. The tick stands for the last
    // render of a drag, and the settled key for the larger one that follows.
    const RenderKey tick{a, settledRecipe, 1280, false, true};
    const RenderKey settled{a, settledRecipe, 2560, false, false};
    struct Case {
        const char* label;
        std::optional<RenderKey> previous;
        RenderKey next;
        CaptureFormat format;
        bool drawsFirst;
    };
    // After the two RAW rows, each row breaks one condition: the format is not RAW, nothing was
    // rendered before, the previous render was not interactive, the next one still is, the photo
    // differs, or the next render is full.
    const Case cases[] = {
        {"a RAW drag ends", tick, settled, CaptureFormat::bayerRAW, true},
        {"a ProRAW drag ends", tick, settled, CaptureFormat::proRAW, true},
        {"a JPEG drag ends", tick, settled, CaptureFormat::processed, false},
        {"no render before", std::nullopt, settled, CaptureFormat::bayerRAW, false},
        {"a change outside a drag", RenderKey{a, {}, 2560, false, false}, settled, CaptureFormat::bayerRAW, false},
        {"the next tick of the drag", tick, RenderKey{a, {}, 1280, false, true}, CaptureFormat::bayerRAW, false},
        {"another photo", RenderKey{b, {}, 1280, false, true}, settled, CaptureFormat::bayerRAW, false},
        {"the drag ends at 100 %", tick, RenderKey{a, settledRecipe, 2560, true, false}, CaptureFormat::bayerRAW,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto first = CanvasKeys::settlingDraftKey(c.previous, c.next, c.format);
        ASSERT_EQ(first.has_value(), c.drawsFirst);
        // Rows that expect no draft end here, since the checks below dereference it.
        if (!first) continue;
        EXPECT_EQ(first->id, c.next.id);
        EXPECT_EQ(first->recipe, c.next.recipe) << "the settled recipe";
        EXPECT_TRUE(first->interactive);
        EXPECT_EQ(first->edge, 1280) << "the drag's edge, whose neutral base is cached";
        EXPECT_FALSE(first->full);
    }
    // A canvas smaller than the drag's cap: never above the settled edge.
    const auto small = CanvasKeys::settlingDraftKey(tick, RenderKey{a, settledRecipe, 768, false, false},
                                                    CaptureFormat::bayerRAW);
    ASSERT_TRUE(small);
    // The smaller of 1280 and 768 wins, so the draft is not larger than the render that replaces
    // it.
    EXPECT_EQ(small->edge, 768);
}

}  // namespace
}  // namespace quorvel::testing
