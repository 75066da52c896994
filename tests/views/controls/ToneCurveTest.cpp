// The tone-curve editor's logic over the real AppModel: the editor is bound to the active
// photo's curves, so every write is a recipe write and the undo history counts the steps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "views/controls/ToneCurveCanvas.hpp"
#include "views/controls/ToneCurveLogic.hpp"
#include "views/support/ViewHarness.hpp"

namespace quorvel::testing {
namespace {

using Channel = ToneCurveChannel;
// Heights of the five handles at inputs 0, 0.25, 0.5, 0.75 and 1. Each height equals its input,
// which makes the straight line.
const std::vector<double> kIdentity{0, 0.25, 0.5, 0.75, 1};

// A launched model with one active photo and an editor bound to that photo's curves.
struct CurveRig {
    // The member order matters: the harness makes the model, and destruction runs in reverse, so
    // the logic goes before the model it points to.
    ViewHarness harness{{.photos = 1}};
    std::unique_ptr<AppModel> model = harness.makeModel();
    // Held by pointer so a test can destroy the editor in the middle of a drag while the model
    // lives on to be inspected.
    std::unique_ptr<ToneCurveLogic> logic = std::make_unique<ToneCurveLogic>();
    std::size_t baseSteps = 0;

    // The starting curves go in before the baseline is taken, so that write is not counted as a
    // step. The write handler is connected last and captures this, so a rig has to stay where it
    // was built.
    explicit CurveRig(const ToneCurves& start = {}) {
        model->launch();
        EXPECT_TRUE(model->activeID());
        setCurves(start);
        baseSteps = model->undoStack().size();
        logic->setModel(model.get());
        logic->updateCurves(curves());
        QObject::connect(logic.get(), &ToneCurveLogic::write, [this](const ToneCurves& c) {
            // Stores the curves and hands back what the model now holds, closing the loop a bound
            // view would have. Without the second call the editor would go on working from the
            // curves it had before.
            setCurves(c);
            logic->updateCurves(curves());
        });
    }
    // A recipe without adjustments reads as default curves, so callers need not tell the two
    // apart.
    ToneCurves curves() const {
        const LookRecipe recipe = model->recipeBinding().get();
        return recipe.adjustments ? recipe.adjustments->curves : ToneCurves{};
    }
    void setCurves(const ToneCurves& c) const {
        // Reads the whole recipe and replaces only its curves, because the binding takes a
        // complete recipe and other settings have to survive. It can be const since the change
        // lands in the model, not in the rig.
        LookRecipe recipe = model->recipeBinding().get();
        if (!recipe.adjustments) recipe.adjustments = LookAdjustments{};
        recipe.adjustments->curves = c;
        model->recipeBinding().set(recipe);
    }
    // Steps since the rig was set up. The subtraction is unsigned, so it would wrap if undo went
    // below the baseline.
    std::size_t steps() const { return model->undoStack().size() - baseSteps; }
};

TEST(ToneCurve, APressPicksTheNearestHandleAndTheDragSetsItsHeight) {
    struct Case {
        double pressX;  // fraction of the width
        std::vector<double> ys;  // pointer heights of the events, in points on a 200-point canvas
        int handle;
        double height;
    };
    const Case cases[] = {
        {0.125, {100}, 0, 0.5},              // halfway between two levels: the lower one
        {0.13, {100}, 1, 0.5},
        {0.375, {20}, 1, 0.9},
        {0.5, {150}, 2, 0.25},
        {0.9, {100, 60}, 4, 0.7},            // the last event counts
        {-0.4, {100}, 0, 0.5},               // left of the canvas
        {1.3, {100}, 4, 0.5},
        {0.75, {-40}, 3, 1},                 // above the top edge
        {0.75, {260}, 3, 0},                 // below the bottom edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("press at " + std::to_string(c.pressX));
        CurveRig rig;
        rig.logic->selectChannel(Channel::red);
        for (const double y : c.ys) {
            rig.logic->dragChanged(c.pressX * 200, y, 200, 200);
            EXPECT_EQ(rig.logic->dragging(), c.handle);
            // The interaction opens with the first event and stays open until dragEnded.
            EXPECT_TRUE(rig.model->editState()->interacting());
        }
        rig.logic->dragEnded();
        EXPECT_EQ(rig.logic->dragging(), -1);
        EXPECT_FALSE(rig.model->editState()->interacting());
        std::vector<double> expected = kIdentity;
        expected[static_cast<std::size_t>(c.handle)] = c.height;
        EXPECT_EQ(rig.curves().red, expected);
        EXPECT_EQ(rig.curves().master, kIdentity) << "only the selected channel changes";
        // The case with two events moves its handle twice and still counts one step.
        EXPECT_EQ(rig.steps(), expected == kIdentity ? 0u : 1u);
    }
}

TEST(ToneCurve, GesturesAreOneStepEachAndEndEvenWithoutARelease) {
    enum class End { release, cancelledThenReleased, destroyed };
    for (const End end : {End::release, End::cancelledThenReleased, End::destroyed}) {
        SCOPED_TRACE(static_cast<int>(end));
        CurveRig rig;
        // No channel is selected, so the drag acts on master. x 100 of 200 picks the middle
        // handle, and the three heights are 0.5, 0.8 and 0.9; the first leaves the curve as it
        // was.
        rig.logic->dragChanged(100, 100, 200, 200);
        rig.logic->dragChanged(100, 40, 200, 200);
        rig.logic->dragChanged(100, 20, 200, 200);
        if (end == End::destroyed) {
            // Destroying the editor has to close the open interaction, or the model would go on
            // reporting one.
            rig.logic.reset();
        } else {
            rig.logic->dragEnded();
            // A second release finds no drag to end and must not add another step.
            if (end == End::cancelledThenReleased) rig.logic->dragEnded();
        }
        EXPECT_FALSE(rig.model->editState()->interacting());
        EXPECT_EQ(rig.steps(), 1u);
        EXPECT_DOUBLE_EQ(rig.curves().master[2], 0.9);
        // One undo goes straight back to the straight line, so the height of 0.8 on the way left
        // no entry of its own.
        rig.model->undo();
        EXPECT_EQ(rig.curves().master, kIdentity);
    }
}

TEST(ToneCurve, ADoubleClickLeavesTheChannelStraight) {
    ToneCurves start;
    start.green = {0, 0.3, 0.6, 0.8, 1};
    CurveRig rig(start);
    rig.logic->selectChannel(Channel::green);
    // Each click of a double click is a zero-length drag that moves the nearest handle to the
    // pointer; then the double click resets.
    for (int click = 0; click < 2; ++click) {
        rig.logic->dragChanged(100, 30, 200, 200);
        rig.logic->dragEnded();
    }
    // Reset goes to the straight line, not to the curve the rig started with. Before it the middle
    // handle stands at 1 - 30 / 200 = 0.85.
    rig.logic->resetChannel();
    EXPECT_EQ(rig.curves().green, kIdentity);
    EXPECT_FALSE(rig.logic->resetEnabled());
    // A reset of a straight channel records nothing.
    const std::size_t steps = rig.steps();
    rig.logic->resetChannel();
    EXPECT_EQ(rig.steps(), steps);
}

TEST(ToneCurve, StatesAndTextsFollowTheSelectedChannel) {
    ToneCurves start;
    start.red = {0, 0.25, 0.6, 0.75, 1};
    start.blue = {0.1, 0.25, 0.5, 0.75, 1};
    struct Case {
        Channel channel;
        bool resetEnabled;
        const char* help;
        const char* label;
        const char* value;
        // In the order master, red, green, blue. A dot marks a channel that is not straight, but
        // not the selected one: red loses its dot while it is selected and blue keeps its own.
        QList<bool> dots;
    };
    const Case cases[] = {
        {Channel::master, false, "Reset RGB channel curve", "Tone curve, RGB channel", "0%, 25%, 50%, 75%, 100%",
         {false, true, false, true}},
        {Channel::red, true, "Reset Red channel curve", "Tone curve, Red channel", "0%, 25%, 60%, 75%, 100%",
         {false, false, false, true}},
        {Channel::blue, true, "Reset Blue channel curve", "Tone curve, Blue channel", "10%, 25%, 50%, 75%, 100%",
         {false, true, false, false}},
    };
    // One rig serves all cases, so the step count at the end covers every selection.
    CurveRig rig(start);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        rig.logic->selectChannel(c.channel);
        EXPECT_EQ(rig.logic->resetEnabled(), c.resetEnabled);
        EXPECT_EQ(rig.logic->resetHelp(), QString::fromLatin1(c.help));
        EXPECT_EQ(rig.logic->accessibilityLabel(), QString::fromLatin1(c.label));
        EXPECT_EQ(rig.logic->accessibilityValue(), QString::fromLatin1(c.value));
        EXPECT_EQ(rig.logic->dotChannels(), c.dots);
    }
    EXPECT_EQ(rig.steps(), 0u) << "selecting a channel changes no curve";
}

// A step is 0.05, clamped to 1: 0.98 + 0.05 ends at 1. A list without five heights is replaced by
// the straight line before the step, so {0.5, 0.5} ends with a middle height of 0.55.
TEST(ToneCurve, TheAccessibilityStepMovesOnlyTheMiddleHandle) {
    struct Case {
        const char* label;
        std::vector<double> start;
        bool increment;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"up by five points", kIdentity, true, {0, 0.25, 0.55, 0.75, 1}},
        {"down by five points", {0.2, 0.3, 0.5, 0.7, 0.8}, false, {0.2, 0.3, 0.45, 0.7, 0.8}},
        {"clamped at the top", {0, 0.25, 0.98, 0.75, 1}, true, {0, 0.25, 1, 0.75, 1}},
        {"nothing to do at the top", {0, 0.25, 1, 0.75, 1}, true, {0, 0.25, 1, 0.75, 1}},
        {"a damaged list steps from the straight line", {0.5, 0.5}, true, {0, 0.25, 0.55, 0.75, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ToneCurves start;
        start.master = c.start;
        CurveRig rig(start);
        rig.logic->accessibilityAdjust(c.increment);
        const std::vector<double> got = rig.curves().master;
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-12) << i;
        // Only the handle already at the top leaves the list unchanged and records nothing.
        EXPECT_EQ(rig.steps(), got == c.start ? 0u : 1u);
        EXPECT_FALSE(rig.model->editState()->interacting());
    }
}

// The curve is sampled at 65 points, i / 64 along the width, so the five handles fall on every
// sixteenth sample. A list that does not hold five heights is drawn as the straight line.
TEST(ToneCurve, TheDrawnCurvePassesThroughItsHandlesWithinTheCanvas) {
    struct Case {
        const char* label;
        std::vector<double> heights;
        bool straight;  // drawn as the identity line
    };
    const Case cases[] = {
        {"identity", kIdentity, true},
        {"an S curve", {0, 0.15, 0.5, 0.85, 1}, false},
        {"a steep rise that would overshoot", {0, 0, 1, 1, 1}, false},
        {"flat", {0.4, 0.4, 0.4, 0.4, 0.4}, false},
        {"three heights", {0, 0.9, 1}, true},
        {"none", {}, true},
    };
    // Width and height differ, so mixing them up would show in the path's coordinates.
    const QSizeF size(256, 128);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto samples = ToneCurveLogic::curveSamples(c.heights);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // A smooth curve through 0, 0, 1, 1, 1 could swing past the ends, so the range is
            // checked at each sample and not only at the handles.
            ASSERT_GE(samples[i], 0.0);
            ASSERT_LE(samples[i], 1.0);
            if (c.straight) {
                EXPECT_NEAR(samples[i], static_cast<double>(i) / 64, 1e-12) << i;
            }
        }
        if (!c.straight) {
            for (std::size_t k = 0; k < 5; ++k) EXPECT_NEAR(samples[k * 16], c.heights[k], 1e-9) << "knot " << k;
        }
        const QPainterPath path = ToneCurveCanvas::curvePath(c.heights, size);
        // One move and 64 lines make 65 elements, one per sample, so the indices below match
        // sample numbers.
        ASSERT_EQ(path.elementCount(), 65);
        EXPECT_EQ(path.elementAt(0).x, 0.0);
        EXPECT_EQ(path.elementAt(64).x, 256.0);
        // Canvas y grows downwards, so a height is flipped: the straight line's middle sample,
        // 0.5, lies at y 64.
        EXPECT_NEAR(path.elementAt(32).y, (1 - samples[32]) * 128, 1e-9);
    }
}

}  // namespace
}  // namespace quorvel::testing
