// The adjustment sections (Light, Color, HSL) over the real model and undo stack on a fixture
// library: a slider write, typed text, a reset, a band click and Auto Sync, each checked
// against the stored recipes, the modified flags, the band dots and the undo steps; the track
// colours; no rebuild of the rows while values change.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "views/controls/EditSliderLogic.hpp"
#include "views/panels/AdjustmentSection.hpp"
#include "views/panels/SectionRig.hpp"

namespace quorvel::testing {
namespace {

// Runs three AdjustmentSection objects, told apart by their tool name, against one model. Most
// checks are table rows: runCases builds a fresh Sections from the row's start function, runs its
// action, then compares the whole stored recipe of photo 0, the three modified flags and the step
// count. An action either calls a section's write directly or goes through Slider, which puts an
// EditSliderLogic in front of the section so that typed text and drags take the slider's path.
// Tests on several photos, change signals or track colours build their Sections themselves.
struct Sections : SectionRig {
    AdjustmentSection light;
    AdjustmentSection color;
    AdjustmentSection hsl;

    // The start function runs on all three photos, not only on the active one. The recipes go in
    // through the catalog, so they leave no undo step.
    explicit Sections(const std::function<void(LookRecipe&)>& start = {}) : SectionRig({.library = {.photos = 3}}) {
        for (int i = 0; i < 3; ++i) {
            LookRecipe r = uneditedLookRecipe();
            // Calling an empty std::function throws, and the default argument is an empty one.
            if (start) start(r);
            model->catalog().setRecipes({{id(i), r}});
        }
        model->select(id(0));
        bind({&light, &color, &hsl});
        // The tool name decides which group of fields a section edits, so it has to be set before
        // rows are looked up by title.
        for (auto [section, tool] : {std::pair{&light, "light"}, std::pair{&color, "color"}, std::pair{&hsl, "hsl"}})
            section->setToolText(QString::fromLatin1(tool));
    }
};

// The slider of a row, bound as the section view binds it: its value from the row, its writes
// to the section. What a user does to a slider goes through it.
struct Slider {
    EditSliderLogic logic;
    // Looks the row up once and keeps both its index and its title. The hue row changes its title
    // with the band, so a slider for an HSL row has to be made after setBand and used before the
    // next one.
    Slider(Sections& s, AdjustmentSection& section, const QString& title) {
        const int row = rowOf(section, title);
        // Limits and format come from the row itself, so the tests on typed values also cover what
        // the section declares: 150 in Contrast ends at 100.
        logic.setLower(field(section, title, "lower").toDouble());
        logic.setUpper(field(section, title, "upper").toDouble());
        logic.setFormatName(field(section, title, "format").toString());
        logic.setTracksUndo(true);
        logic.setModel(s.model.get());
        logic.updateValue(field(section, title, "value").toDouble());
        // Captures this and the section by reference: the Slider must stay where it was built, and
        // the section must outlive it.
        QObject::connect(&logic, &EditSliderLogic::write, [&section, row, title, this](double v) {
            section.write(row, v);
            // Reads the row back after the write, so the slider holds what was stored and not what
            // was asked for.
            logic.updateValue(field(section, title, "value").toDouble());
        });
    }
    // The three calls must come in this order: typing starts, the draft is replaced, and only the
    // commit can write.
    void type(const QString& text) {
        logic.beginTyping();
        logic.setDraftText(text);
        logic.commitTypedValue();
    }
};

void typeInto(Sections& s, AdjustmentSection& section, const char* title, const char* text) {
    // The temporary lives until the end of the statement, so each call starts with a new slider
    // built from the row's current value.
    Slider(s, section, QString::fromUtf8(title)).type(QString::fromUtf8(text));
}

// One flag per band, in band order, so the index in the result is the index into the hue,
// saturation and luminance arrays.
std::vector<bool> dots(AdjustmentSection& hsl) {
    std::vector<bool> result;
    for (const QVariantMap& band : hsl.bands().rows()) result.push_back(band.value(QStringLiteral("changed")).toBool());
    return result;
}

struct Case {
    const char* label;
    // Applied to all three photos before the action; pass none to start unedited.
    std::function<void(LookRecipe&)> start;
    std::function<void(Sections&)> action;
    // The active photo's stored recipe afterwards, from the unedited recipe.
    std::function<void(LookRecipe&)> expected;
    // The flags and the step count are those after the action; a row that cares about the state
    // before it checks that inside the action.
    bool lightModified;
    bool colorModified;
    bool hslModified;
    std::size_t steps;
};

void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new fixture for each row, so no step or value carries over from the row before.
        Sections s(c.start);
        c.action(s);
        LookRecipe expected = uneditedLookRecipe();
        c.expected(expected);
        // Compares the whole recipe, so a write that also touches another field fails.
        EXPECT_EQ(s.recipe(0), expected);
        EXPECT_EQ(s.light.modified(), c.lightModified);
        EXPECT_EQ(s.color.modified(), c.colorModified);
        EXPECT_EQ(s.hsl.modified(), c.hslModified);
        EXPECT_EQ(s.steps(), c.steps);
    }
}

// Serves in both places: as a start it leaves the photo unedited, as an expectation it asks for
// the unedited recipe.
const auto none = [](LookRecipe&) {};

// Begins with default adjustments, so a row spells out only the fields that differ.
LookAdjustments with(const std::function<void(LookAdjustments&)>& change) {
    LookAdjustments a;
    change(a);
    return a;
}

// Exposure lies in the recipe itself and contrast inside the optional adjustments, so the rows
// cover both places. Typed values are rounded and limited on the way: 0.357 is stored as 0.36 and
// 150 as 100. Whites is stored but does not count for the Light flag.
TEST(LightSection, WritesTypedValuesAndResets) {
    runCases({
        {"Contrast 10 stores adjustments", none,
         [](Sections& s) { s.light.write(rowOf(s.light, "Contrast"), 10); },
         [](LookRecipe& r) { r.adjustments = with([](LookAdjustments& a) { a.contrast = 10; }); }, true, false, false, 1},
        {"Contrast back to 0 stores none", none,
         [](Sections& s) {
             // Two separate writes, hence two steps, although the recipe ends where it began.
             // Going back to 0 must drop the adjustments, because default adjustments do not equal
             // absent ones in the comparison.
             s.light.write(rowOf(s.light, "Contrast"), 10);
             s.light.write(rowOf(s.light, "Contrast"), 0);
         },
         none, false, false, false, 2},
        {"Exposure typed 0.357 stores 0.36", none, [](Sections& s) { typeInto(s, s.light, "Exposure", "0.357"); },
         [](LookRecipe& r) { r.exposure = 0.36; }, true, false, false, 1},
        {"Contrast typed 150 stores 100", none, [](Sections& s) { typeInto(s, s.light, "Contrast", "150"); },
         [](LookRecipe& r) { r.adjustments = with([](LookAdjustments& a) { a.contrast = 100; }); }, true, false, false, 1},
        {"text that is no number changes nothing", none, [](Sections& s) { typeInto(s, s.light, "Exposure", "lots"); },
         none, false, false, false, 0},
        {"only Exposure: Light modified, reset leaves no adjustments", [](LookRecipe& r) { r.exposure = 0.7; },
         [](Sections& s) {
             // Checked before the reset, since the flags in the row describe the state after it.
             EXPECT_TRUE(s.light.modified());
             EXPECT_FALSE(s.color.modified());
             s.light.reset();
         },
         none, false, false, false, 1},
        {"only Whites: neither modified", [](LookRecipe& r) { r.adjustments = with([](LookAdjustments& a) { a.whites = 30; }); },
         [](Sections&) {}, [](LookRecipe& r) { r.adjustments = with([](LookAdjustments& a) { a.whites = 30; }); }, false,
         false, false, 0},
    });
}

// The catalog refuses numbers that are not finite, so a recipe holding one is tested directly.
TEST(AdjustmentSections, AValueThatIsNotANumberCountsAsModified) {
    LookRecipe r = uneditedLookRecipe();
    // An ordered comparison with NaN is false, so a test such as "greater than a limit" would call
    // this field unmodified.
    r.adjustments = with([](LookAdjustments& a) { a.shadows = std::nan(""); });
    EXPECT_TRUE(adjustmentDescriptor(EditTool::light)->isModified(r));
    EXPECT_FALSE(adjustmentDescriptor(EditTool::color)->isModified(r));
    // Replaces the adjustments as a whole, so shadows is back at its default and the luminance of
    // band 2 alone must raise the flag.
    r.adjustments = with([](LookAdjustments& a) { a.hsl.luminance[2] = std::nan(""); });
    EXPECT_TRUE(adjustmentDescriptor(EditTool::hsl)->isModified(r));
}

TEST(ColorSection, ResetKeepsTheLightFields) {
    runCases({
        {"Color's reset on Exposure +1 and Temp 30",
         [](LookRecipe& r) {
             // One field from each group: after Color's reset the temperature goes, the
             // adjustments go with it, and exposure 1 stays, so Light alone is modified.
             r.exposure = 1;
             r.adjustments = with([](LookAdjustments& a) { a.temperature = 30; });
         },
         [](Sections& s) {
             EXPECT_TRUE(s.color.modified());
             s.color.reset();
         },
         [](LookRecipe& r) { r.exposure = 1; }, true, false, false, 1},
        {"Tint typed -250 stores -100", none, [](Sections& s) { typeInto(s, s.color, "Tint", "-250"); },
         [](LookRecipe& r) { r.adjustments = with([](LookAdjustments& a) { a.tint = -100; }); }, false, true, false, 1},
        {"a reset with nothing to reset records no step", none, [](Sections& s) { s.color.reset(); }, none, false, false,
         false, 0},
    });
}

// Band 1 is on show from the start, so the "Orange hue" row is there without a setBand and its
// write lands in hue[1].
TEST(HSLSection, BandsSlidersDotsAndReset) {
    runCases({
        {"Orange hue +20", none, [](Sections& s) { s.hsl.write(rowOf(s.hsl, "Orange hue"), 20); },
         [](LookRecipe& r) { r.adjustments = with([](LookAdjustments& a) { a.hsl.hue[1] = 20; }); }, false, false, true, 1},
        {"250 in a band's saturation stores 100", none,
         [](Sections& s) {
             // The Saturation row writes to the band on show, so the band is chosen first; 250 is
             // then limited to 100 and stored in saturation[5].
             s.hsl.setBand(5);
             typeInto(s, s.hsl, "Saturation", "250");
         },
         [](LookRecipe& r) { r.adjustments = with([](LookAdjustments& a) { a.hsl.saturation[5] = 100; }); }, false, false,
         true, 1},
        {"reset clears every band",
         [](LookRecipe& r) {
             // Three bands and three arrays, none of them the shown band 1: a reset of the shown
             // band alone would leave all three values behind.
             r.adjustments = with([](LookAdjustments& a) {
                 a.hsl.hue[0] = 5;
                 a.hsl.luminance[7] = -9;
                 a.hsl.saturation[3] = 40;
             });
         },
         [](Sections& s) { s.hsl.reset(); }, none, false, false, false, 1},
    });
}

TEST(HSLSection, SwitchingBandsShowsTheirValuesAndRecordsNothing) {
    Sections s;
    EXPECT_EQ(s.hsl.band(), 1);
    s.hsl.write(rowOf(s.hsl, "Orange hue"), 20);
    EXPECT_EQ(dots(s.hsl), (std::vector<bool>{false, true, false, false, false, false, false, false}));
    EXPECT_EQ(field(s.hsl, "Orange hue", "value").toDouble(), 20.0);
    const LookRecipe before = s.recipe(0);
    s.hsl.setBand(5);
    // Finding the row under its new title and reading 0 shows that the row now follows band 5; the
    // 20 stays with band 1.
    EXPECT_EQ(field(s.hsl, "Blue hue", "value").toDouble(), 0.0);
    EXPECT_EQ(s.hsl.rows().rows()[0].value(QStringLiteral("title")).toString(), QStringLiteral("Blue hue"));
    // Still only the step of the hue write: the band on show is view state and not part of the
    // recipe.
    EXPECT_EQ(s.steps(), 1u);
    EXPECT_EQ(s.recipe(0), before);
    EXPECT_TRUE(s.hsl.bands().rows()[5].value(QStringLiteral("selected")).toBool());
    // Another photo keeps the band on show.
    s.model->setActiveID(s.id(1));
    EXPECT_EQ(s.hsl.band(), 5);
    // Photo 1 is unedited, so no dot is lit. The parentheses matter: braces would make a list of
    // two elements, not eight copies of false.
    EXPECT_EQ(dots(s.hsl), std::vector<bool>(8, false));
}

TEST(AdjustmentSections, AutoSyncResetChangesOnlyItsGroupOnEveryTargetAsOneStep) {
    Sections s([](LookRecipe& r) {
        r.exposure = 1;
        r.adjustments = with([](LookAdjustments& a) {
            a.contrast = 20;
            a.temperature = 15;
        });
    });
    // Each photo keeps its own colour.
    for (int i : {1, 2}) {
        // Photos 1 and 2 get temperatures 41 and 42, while photo 0 keeps 15.
        LookRecipe r = s.recipe(i);
        r.adjustments->temperature = 40 + i;
        s.model->catalog().setRecipes({{s.id(i), r}});
    }
    // Adds to the selection instead of replacing it; photo 0 is then made active again, so the
    // section reads from it.
    s.model->select(s.id(1), false, true);
    s.model->select(s.id(2), false, true);
    s.model->setActiveID(s.id(0));
    s.model->setAutoSync(true);
    // Taken after the colours were set, so the undo check also covers them.
    const std::vector<LookRecipe> before{s.recipe(0), s.recipe(1), s.recipe(2)};
    const std::size_t steps = s.model->undoStack().size();

    s.light.reset();
    // Three photos change, but a single step must hold them all.
    EXPECT_EQ(s.model->undoStack().size(), steps + 1);
    EXPECT_EQ(s.recipe(0).adjustments->temperature, 15);
    for (int i : {0, 1, 2}) {
        SCOPED_TRACE(i);
        const LookRecipe r = s.recipe(i);
        EXPECT_EQ(r.exposure, 0);
        // The adjustments are still there to read, because each photo has a temperature left in
        // them.
        EXPECT_EQ(r.adjustments->contrast, 0);
        if (i > 0) {
            EXPECT_EQ(r.adjustments->temperature, 40 + i);
        }
    }
    // One undo has to put all three photos back, not only the active one.
    s.model->undo();
    for (int i : {0, 1, 2}) EXPECT_EQ(s.recipe(i), before[static_cast<std::size_t>(i)]) << i;
}

TEST(AdjustmentSections, WithoutAShownPhotoTheSlidersShowZeroAndNothingChanges) {
    // Covers both ways to have no photo: no id at all, and an id the catalog cannot find.
    for (bool unknown : {false, true}) {
        SCOPED_TRACE(unknown ? "unknown id" : "no active photo");
        Sections s([](LookRecipe& r) { r.exposure = 1.5; });
        s.model->setActiveID(unknown ? std::optional<Uuid>(Uuid::random()) : std::nullopt);
        // Shows 0 although the stored exposure is 1.5, so no value of a selected but inactive
        // photo comes through.
        EXPECT_EQ(field(s.light, "Exposure", "value").toDouble(), 0.0);
        EXPECT_FALSE(s.light.modified());
        s.light.write(rowOf(s.light, "Exposure"), 1);
        s.light.reset();
        // Row 0 is the hue row of the shown band.
        s.hsl.write(0, 10);
        EXPECT_EQ(s.steps(), 0u);
        for (int i : {0, 1, 2}) EXPECT_EQ(s.recipe(i).exposure, 1.5);
    }
}

TEST(AdjustmentSections, ValuesChangeInPlaceWithoutRebuildingRows) {
    Sections s;
    int resets = 0;
    int changes = 0;
    // A model reset makes a Qt view rebuild its delegates, which would take the slider away in the
    // middle of a drag; dataChanged updates them in place.
    QObject::connect(&s.light.rows(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&s.light.rows(), &QAbstractItemModel::dataChanged, [&] { ++changes; });
    Slider exposure(s, s.light, QStringLiteral("Exposure"));
    // The first call starts the drag without moving. The ten ticks then go in steps of 3, from 103
    // to 130.
    exposure.logic.dragChanged(100, 100, 200, false);
    for (int tick = 1; tick <= 10; ++tick) exposure.logic.dragChanged(100, 100 + tick * 3.0, 200, false);
    exposure.logic.dragEnded();
    EXPECT_EQ(resets, 0);
    // A lower bound only, as one tick may announce more than one change.
    EXPECT_GE(changes, 10);
    EXPECT_EQ(s.steps(), 1u);
    EXPECT_NE(s.recipe(0).exposure, 0);
}

TEST(TrackColours, BandNeighboursWrapAndFixedTracksMatch) {
    // Turns the hue fraction into whole degrees; rounding hides the small loss from how QColor
    // stores its parts.
    const auto hue = [](const QVariant& colour) { return std::lround(colour.value<QColor>().hsvHueF() * 360); };
    Sections s;
    struct Row {
        const char* label;
        int band;
        const char* title;
        long from;
        long to;
    };
    // Each hue track spans 60 degrees. Red shows the wrap: it starts at 330 and ends at 390, which
    // is 30.
    for (const Row& row : {Row{"red hue", 0, "Red hue", 330, 30}, Row{"blue hue", 5, "Blue hue", 200, 260},
                           Row{"magenta hue", 7, "Magenta hue", 290, 350}}) {
        SCOPED_TRACE(row.label);
        s.hsl.setBand(row.band);
        const QVariantList track = field(s.hsl, QString::fromUtf8(row.title), "track").toList();
        // Stops before the indexing below if the track does not have exactly two ends.
        ASSERT_EQ(track.size(), 2);
        EXPECT_EQ(hue(track[0]), row.from);
        EXPECT_EQ(hue(track[1]), row.to);
    }
    // Band 1 has hue 30, so its saturation track runs from a neutral grey to that hue, and its
    // luminance track begins with a dark shade of it.
    s.hsl.setBand(1);
    const QVariantList saturation = field(s.hsl, "Saturation", "track").toList();
    EXPECT_EQ(saturation[0].value<QColor>(), QColor::fromRgbF(0.55f, 0.55f, 0.55f));
    EXPECT_EQ(saturation[1].value<QColor>(), QColor::fromHsvF(30.f / 360, 0.75f, 0.95f));
    const QVariantList luminance = field(s.hsl, "Luminance", "track").toList();
    EXPECT_EQ(luminance[0].value<QColor>(), QColor::fromHsvF(30.f / 360, 0.8f, 0.35f));
    const QVariantList temp = field(s.color, "Temp", "track").toList();
    EXPECT_EQ(temp[0].value<QColor>(), QColor::fromRgbF(0.35f, 0.55f, 1.0f));
    EXPECT_EQ(temp[1].value<QColor>(), QColor::fromRgbF(1.0f, 0.78f, 0.3f));
    // A row without a coloured track gives an empty list, not a pair of default colours.
    EXPECT_TRUE(field(s.color, "Vibrance", "track").toList().isEmpty());
    // Hues outside 0 to 360 wrap round: -30 equals 330 and 390 equals 30.
    EXPECT_EQ(hueColor(-30, 1, 1), hueColor(330, 1, 1));
    EXPECT_EQ(hueColor(390, 1, 1), hueColor(30, 1, 1));
}

}  // namespace
}  // namespace quorvel::testing

// Passes the command line on to the runner shared by the section tests and returns its result as
// the exit code.
int main(int argc, char** argv) { return quorvel::testing::runSectionTests(argc, argv); }
