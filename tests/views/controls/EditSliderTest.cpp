// The edit slider's logic over the real AppModel: the slider is bound to the active photo's
// exposure, so every write is a recipe write and the model's undo history counts the steps.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLocale>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "views/controls/EditSliderLogic.hpp"
#include "views/support/ViewHarness.hpp"

namespace quorvel::testing {
namespace {

using Format = EditSliderLogic::Format;

// A launched model with one active photo and a slider bound to that photo's exposure.
struct SliderRig {
    // Declared before the model and the logic so that it outlives both. The logic goes first,
    // while the model it was given still exists.
    ViewHarness harness{{.photos = 1}};
    std::unique_ptr<AppModel> model = harness.makeModel();
    std::unique_ptr<EditSliderLogic> logic = std::make_unique<EditSliderLogic>();
    // Setting the starting value can itself be recorded as an undo step, so the stack's size after
    // that is taken as zero.
    std::size_t baseSteps = 0;
    // Counts the write signals apart from the undo steps, because a write that changes nothing
    // could pass unnoticed in the step count.
    int writes = 0;

    // The order keeps setup out of the results: the starting value is stored and the baseline
    // taken first, then the slider gets its range and value, and the write handler is connected
    // last. The handler captures this, so a rig has to stay where it was built.
    SliderRig(Format format, double lower, double upper, double value, double reset = 0) {
        model->launch();
        EXPECT_TRUE(model->activeID());
        setExposure(value);
        baseSteps = model->undoStack().size();
        logic->setFormat(format);
        logic->setLower(lower);
        logic->setUpper(upper);
        logic->setReset(reset);
        logic->setTracksUndo(true);
        logic->setModel(model.get());
        logic->updateValue(exposure());
        // The owner's side: write the recipe, then hand the stored value back.
        QObject::connect(logic.get(), &EditSliderLogic::write, [this](double v) {
            ++writes;
            setExposure(v);
            logic->updateValue(exposure());
        });
    }
    double exposure() const { return model->recipeBinding().get().exposure; }
    // Const because only the model changes, not the rig. Outside a drag, a changed value becomes
    // an undo step of its own, which the grab test relies on.
    void setExposure(double v) const {
        LookRecipe recipe = model->recipeBinding().get();
        recipe.exposure = v;
        model->recipeBinding().set(recipe);
    }
    // The difference is unsigned, so it is only meaningful while the stack hasn't been undone
    // below the baseline.
    std::size_t steps() const { return model->undoStack().size() - baseSteps; }
    bool interacting() const { return model->editState()->interacting(); }
};

struct DragEvent {
    double x;
    bool alt = false;
};

TEST(EditSlider, ClicksAndDragsMoveTheValueAsOneStep) {
    struct Case {
        const char* label;
        Format format;
        double lower, upper, start, width;
        // Positions are in points along the track, so what they mean depends on width: 20 on a
        // track of 200 is a tenth of the range.
        std::vector<DragEvent> events;  // the first is the press: start and current x
        double expected;
        std::size_t steps;
    };
    // Some rows worked out: on a 200 wide track, 106 is 53 %, only 3 % from the value 50, so
    // nothing jumps. With Alt pressed midway, 50 points at full speed and 50 at a tenth give 50 +
    // 5 = 55. On the 1000 wide track each move is worth 0.3, which alone would round to 0; the sum
    // 0.9 rounds to 1. For exposure, 1.234 points of 100 over a span of 10 is 0.1234, kept as
    // 0.12.
    const Case cases[] = {
        {"a click more than 4 % away jumps there", Format::number, 0, 100, 50, 200, {{20}}, 10, 1},
        {"a click within 4 % changes nothing", Format::number, 0, 100, 50, 200, {{106}}, 50, 0},
        {"a click beyond the track clamps to the end", Format::number, 0, 100, 50, 200, {{260}}, 100, 1},
        {"an Alt click never jumps", Format::number, 0, 100, 50, 200, {{20, true}}, 50, 0},
        {"Alt across the full width moves a tenth of the span", Format::number, -100, 100, 0, 200,
         {{0, true}, {200, true}}, 20, 1},
        {"a plain drag across the full width moves the whole span, clamped", Format::number, -100, 100, 0, 200,
         {{100}, {300}}, 100, 1},
        {"Alt pressed mid-drag slows from that event on", Format::number, 0, 100, 0, 100,
         {{0}, {50}, {100, true}}, 55, 1},
        {"movements below the quantum accumulate", Format::number, 0, 100, 0, 1000,
         {{0}, {3}, {6}, {9}}, 1, 1},
        {"exposure values keep two decimals", Format::ev, -5, 5, 0, 100, {{50}, {51.234}}, 0.12, 1},
        {"a drag there and back leaves no step", Format::number, 0, 100, 50, 100, {{50}, {80}, {50}}, 50, 0},
        {"a zero-width track counts as one point wide", Format::number, 0, 100, 0, 0, {{0}, {0.5}}, 50, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SliderRig rig(c.format, c.lower, c.upper, c.start);
        // The press position is passed again with each event, so the first call, where start and
        // current are equal, is what the logic sees as the press.
        const double startX = c.events.front().x;
        for (const DragEvent& e : c.events) {
            rig.logic->dragChanged(startX, e.x, c.width, e.alt);
            // Holds from the press on, even in the rows where the press changes no value.
            EXPECT_TRUE(rig.interacting()) << "the edit stays open while dragging";
        }
        rig.logic->dragEnded();
        EXPECT_NEAR(rig.exposure(), c.expected, 1e-9);
        // In the there and back row the value was 80 for a while, but the recipe ends as it began,
        // so closing the edit must leave no step.
        EXPECT_EQ(rig.steps(), c.steps);
        EXPECT_FALSE(rig.interacting());
        EXPECT_FALSE(rig.logic->isDragging());
    }
}

TEST(EditSlider, ADragThatLosesItsGrabOrItsSliderCommitsOnce) {
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "slider destroyed while dragging" : "grab taken away");
        SliderRig rig(Format::number, 0, 100, 0);
        // The press at 10 of 100 is more than 4 % from the value 0, so it jumps to 10; the 30
        // points that follow bring it to 40.
        rig.logic->dragChanged(10, 10, 100, false);
        rig.logic->dragChanged(10, 40, 100, false);
        if (destroy) {
            // The logic goes while the model is still alive, so its destructor can close the open
            // edit there.
            rig.logic.reset();
        } else {
            rig.logic->dragEnded();  // the cancelled grab
            // The second call finds no drag and must do nothing; otherwise the step count below
            // would be 2.
            rig.logic->dragEnded();  // and a late release
        }
        EXPECT_FALSE(rig.interacting());
        EXPECT_EQ(rig.steps(), 1u);
        EXPECT_DOUBLE_EQ(rig.exposure(), 40);
        // The next edit is a step of its own: no transaction was left open.
        rig.setExposure(7);
        EXPECT_EQ(rig.steps(), 2u);
        // Undo walks back through both steps, 7 to 40 and 40 to 0, which shows that the jump and
        // the drag were stored together.
        rig.model->undo();
        EXPECT_DOUBLE_EQ(rig.exposure(), 40);
        rig.model->undo();
        EXPECT_DOUBLE_EQ(rig.exposure(), 0);
    }
}

TEST(EditSlider, ResetAndAccessibilityStepsAreSingleClampedWrites) {
    enum class Action { reset, increment, decrement };
    struct Case {
        const char* label;
        Action action;
        Format format;
        double lower, upper, start, reset;
        double expected;
        std::size_t steps;
    };
    // The step sizes worked out: a span of 200 gives 200 / 50 = 4, while a span of 10 would give
    // 0.2 and is raised to 1. Exposure uses a fixed 0.05, where a fiftieth of its span of 10 would
    // be 0.2. A decrement at the lower bound clamps back to the same value and so writes nothing.
    const Case cases[] = {
        {"reset at the reset value writes nothing", Action::reset, Format::number, -100, 100, 0, 0, 0, 0},
        {"reset within the quantum writes nothing", Action::reset, Format::ev, -5, 5, 0, 0.004, 0, 0},
        {"reset moves back", Action::reset, Format::number, -100, 100, 35, 0, 0, 1},
        {"reset above the range sets the upper bound", Action::reset, Format::number, 0, 100, 50, 200, 100, 1},
        {"reset below the range sets the lower bound", Action::reset, Format::number, 10, 100, 50, 0, 10, 1},
        {"exposure steps by 0.05", Action::increment, Format::ev, -5, 5, 0, 0, 0.05, 1},
        {"a step is a fiftieth of the span", Action::decrement, Format::number, -100, 100, 0, 0, -4, 1},
        {"a step is at least one", Action::increment, Format::number, 0, 10, 3, 0, 4, 1},
        {"a step at the bound writes nothing", Action::decrement, Format::percent, 0, 100, 0, 0, 0, 0},
        {"a range narrower than 0.0001 stays put", Action::increment, Format::number, 5, 5, 5, 0, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SliderRig rig(c.format, c.lower, c.upper, c.start, c.reset);
        switch (c.action) {
            // The reset value is passed as it is, even when out of range, so the clamping under
            // test happens inside setValue.
            case Action::reset: rig.logic->setValue(c.reset, true); break;
            case Action::increment: rig.logic->accessibilityAdjust(true); break;
            case Action::decrement: rig.logic->accessibilityAdjust(false); break;
        }
        EXPECT_NEAR(rig.exposure(), c.expected, 1e-9);
        EXPECT_EQ(rig.steps(), c.steps);
        // A clamped change must arrive as one write of the final value, not as a write out of
        // range followed by a correction.
        EXPECT_EQ(rig.writes, c.steps == 0 ? 0 : 1);
        EXPECT_FALSE(rig.interacting());
    }
}

TEST(EditSlider, TypedTextSetsTheNumberItNames) {
    struct Case {
        const char* label;
        Format format;
        double lower, upper;
        const char* text;
        std::optional<double> expected;  // none: the value stays at 1
    };
    // Out of range and not finite are treated differently: "150%" is a proper number and clamps to
    // 100, but "1e999" overflows to infinity and is refused like a word. Units are dropped before
    // the number is read, so text made only of units counts as empty.
    const Case cases[] = {
        {"units after exposure values", Format::ev, -5, 5, "1.5 EV", 1.5},
        {"units in any case", Format::ev, -5, 5, "-2ev", -2},
        {"percent", Format::percent, 0, 100, "75 %", 75},
        {"percent above the range clamps", Format::percent, 0, 100, "150%", 100},
        {"degrees", Format::degrees, -45, 45, " +30° ", 30},
        {"integers round half away from zero", Format::number, -100, 100, "2.5", 3},
        {"integers round", Format::number, -100, 100, "2.6", 3},
        {"exponents", Format::number, -100, 100, "1e1", 10},
        {"a minus sign", Format::number, -100, 100, "-7", -7},
        {"words", Format::number, -100, 100, "abc", std::nullopt},
        {"a number with trailing words", Format::number, -100, 100, "12abc", std::nullopt},
        {"empty", Format::number, -100, 100, "", std::nullopt},
        {"only units", Format::ev, -5, 5, " EV % ° ", std::nullopt},
        {"two signs", Format::number, -100, 100, "+-3", std::nullopt},
        {"a decimal comma", Format::ev, -5, 5, "1,5", std::nullopt},
        {"infinity", Format::number, -100, 100, "inf", std::nullopt},
        {"not a number", Format::number, -100, 100, "nan", std::nullopt},
        {"too large to be finite", Format::number, -100, 100, "1e999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The starting value 1 lies inside each of these ranges and equals none of the expected
        // numbers, so an accepted text always shows as one step.
        SliderRig rig(c.format, c.lower, c.upper, 1);
        rig.logic->beginTyping();
        // Decoded as UTF-8 because the degree sign isn't plain ASCII.
        rig.logic->setDraftText(QString::fromUtf8(c.text));
        rig.logic->commitTypedValue();
        // The field closes for refused text too, and the old value simply stays.
        EXPECT_FALSE(rig.logic->editingValue());
        EXPECT_NEAR(rig.exposure(), c.expected.value_or(1), 1e-9);
        EXPECT_EQ(rig.steps(), c.expected ? 1u : 0u);
    }
}

TEST(EditSlider, AnUntouchedDraftReadsBackAsTheSameValue) {
    struct Case {
        Format format;
        double value;
        const char* draft;
    };
    // The draft is locale-free: a point even when numbers show a comma.
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    // A draft is the bare number, with no unit and no plus sign. Exposure keeps two decimals, so 1
    // becomes "1.00"; the other formats show whole numbers.
    const Case cases[] = {
        {Format::number, -20, "-20"},
        {Format::degrees, -45, "-45"},
        {Format::percent, 40, "40"},
        {Format::ev, -0.35, "-0.35"},
        {Format::ev, 1, "1.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draft);
        // One wide range serves all the formats, so none of the starting values is clamped and a
        // difference can only come from the draft.
        SliderRig rig(c.format, -100, 100, c.value);
        rig.logic->beginTyping();
        EXPECT_TRUE(rig.logic->editingValue());
        EXPECT_TRUE(rig.logic->textFocused());
        EXPECT_EQ(rig.logic->draftText(), QString::fromLatin1(c.draft));
        rig.logic->commitTypedValue();
        EXPECT_DOUBLE_EQ(rig.exposure(), c.value);
        // Committing a draft that still reads as the current value must not even emit a write,
        // which is stricter than leaving no undo step.
        EXPECT_EQ(rig.writes, 0);
        EXPECT_EQ(rig.steps(), 0u);
    }
    // The default locale belongs to the whole process, so it is put back for the tests that run
    // after this one. The checks above are EXPECTs, which don't leave the test early, so this line
    // is reached even when one fails.
    QLocale::setDefault(QLocale::c());
}

TEST(EditSlider, TheFieldAppliesOnFocusLossAndDiscardsOnEscapeOrADrag) {
    enum class Close { focusLoss, escape, drag };
    for (const Close close : {Close::focusLoss, Close::escape, Close::drag}) {
        SCOPED_TRACE(static_cast<int>(close));
        SliderRig rig(Format::number, 0, 100, 50);
        rig.logic->beginTyping();
        rig.logic->setDraftText(QStringLiteral("12"));
        if (close == Close::escape) rig.logic->cancelTyping();
        // A press on the value's own position, so the drag itself writes nothing.
        if (close == Close::drag) rig.logic->dragChanged(50, 50, 100, false);
        // Escape and a drag close the field before its focus goes, so the focus loss that follows
        // finds nothing open and "12" is dropped.
        EXPECT_EQ(rig.logic->editingValue(), close == Close::focusLoss);
        // The field's focus goes away in every case; only an open field applies its text.
        rig.logic->textFocusChanged(false);
        // Runs in all three cases; where no drag was begun it has to change nothing.
        rig.logic->dragEnded();
        EXPECT_FALSE(rig.logic->editingValue());
        EXPECT_DOUBLE_EQ(rig.exposure(), close == Close::focusLoss ? 12 : 50);
    }
}

TEST(EditSlider, TheValueTextFollowsFormatRangeAndLocale) {
    struct Case {
        Format format;
        double lower, upper, value;
        const char* locale;
        const char* text;
    };
    // A plus sign appears only where the range reaches below zero, so 10 degrees reads "+10°" in
    // -45 to 45 but "10°" in 0 to 360; percent goes without it even in a signed range. The sign
    // follows the rounded number: 0.4 becomes a plain "0", and -0.5 rounds away from zero to "-1".
    const Case cases[] = {
        {Format::ev, -5, 5, 0, "en_US", "0.00 EV"},
        {Format::ev, -5, 5, 0.35, "en_US", "+0.35 EV"},
        {Format::ev, -5, 5, 0.35, "de_DE", "+0,35 EV"},
        {Format::ev, -5, 5, -1.5, "en_US", "-1.50 EV"},
        {Format::degrees, -45, 45, 10, "en_US", "+10°"},
        {Format::degrees, 0, 360, 10, "en_US", "10°"},
        {Format::percent, 0, 100, 50, "en_US", "50%"},
        {Format::percent, -100, 100, 50, "en_US", "50%"},
        {Format::number, -100, 100, 0.6, "en_US", "+1"},
        {Format::number, -100, 100, 0.4, "en_US", "0"},
        {Format::number, -100, 100, -0.5, "en_US", "-1"},
        {Format::number, 0, 100, 5, "en_US", "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + c.locale);
        // Set before the text is asked for, because the decimal sign comes from the default
        // locale: the same 0.35 shows a point or a comma.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        // No model is attached here: the text depends only on format, range, value and locale.
        EditSliderLogic logic;
        logic.setFormat(c.format);
        logic.setLower(c.lower);
        logic.setUpper(c.upper);
        logic.updateValue(c.value);
        EXPECT_EQ(logic.valueText(), QString::fromUtf8(c.text));
    }
    QLocale::setDefault(QLocale::c());
}

TEST(EditSlider, TrackPositionsZeroMarkAndChangedState) {
    struct Case {
        const char* label;
        Format format;
        double lower, upper, value, reset;
        double position, resetPosition;
        bool zeroMark, changed;
    };
    // A position is the distance from the lower end over the span, held within 0 to 1: 50 in -100
    // to 100 is 150 / 200 = 0.75, and a reset of 200 in 0 to 100 ends at 1. The zero mark needs
    // zero strictly inside the range. Whole number formats don't count 0.4 from the reset as
    // changed, while exposure already counts 0.006.
    const Case cases[] = {
        {"a signed range has a zero mark", Format::number, -100, 100, 50, 0, 0.75, 0.5, true, true},
        {"a range from zero has none", Format::number, 0, 100, 0.4, 0, 0.004, 0, false, false},
        {"a range up to zero has none", Format::number, -100, 0, -50, 0, 0.5, 1, false, true},
        {"a reset outside the range fills from the nearer end", Format::number, 0, 100, 50, 200, 0.5, 1, false, true},
        {"exposure counts as changed beyond 0.005", Format::ev, -5, 5, 0.006, 0, 0.5006, 0.5, true, true},
        {"a value outside the range sits at the end", Format::percent, 0, 100, 150, 0, 1, 0, false, true},
        {"a range narrower than 0.0001 is that wide", Format::number, 2, 2, 2, 2, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EditSliderLogic logic;
        logic.setFormat(c.format);
        logic.setLower(c.lower);
        logic.setUpper(c.upper);
        logic.setReset(c.reset);
        logic.updateValue(c.value);
        EXPECT_NEAR(logic.position(), c.position, 1e-9);
        EXPECT_NEAR(logic.resetPosition(), c.resetPosition, 1e-9);
        EXPECT_EQ(logic.showsZeroMark(), c.zeroMark);
        // The position of zero is compared only where the mark shows, which also keeps the
        // division away from the row whose bounds are equal. For -100 to 100 it is 100 / 200 =
        // 0.5.
        if (c.zeroMark) {
            EXPECT_NEAR(logic.zeroPosition(), -c.lower / (c.upper - c.lower), 1e-9);
        }
        EXPECT_EQ(logic.isChanged(), c.changed);
    }
}

}  // namespace
}  // namespace quorvel::testing

int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    // Qt takes its own options out of argv first and GoogleTest then takes its own from what is
    // left, so both kinds can be given on one command line.
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
