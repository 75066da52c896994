// The Curve, Grade, Effects and Detail sections over the real model and undo stack on a fixture
// library: slider writes, typed values, double-click resets, section resets, a curve drag and
// the denoise control, each checked against the stored recipe, the modified flags, the slider
// values, the track ends, the Noise row's state and the undo steps. Film amounts come from
// filmTexture, never from literals.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "model/LookAdjustments.hpp"
#include "model/PhotoLook.hpp"
#include "views/controls/EditSliderLogic.hpp"
#include "views/controls/ToneCurveLogic.hpp"
#include "views/editor/DenoiseControlLogic.hpp"
#include "views/panels/AdjustmentSection.hpp"
#include "views/panels/DevelopSectionDescriptors.hpp"
#include "views/panels/SectionRig.hpp"

namespace quorvel::testing {
namespace {

// Exercises four AdjustmentSection objects without QML, on one shared model. A test builds the rig
// with a start recipe, acts through a control's logic object and reads back the recipe, the
// modified flags and the undo count. A write goes from the control's write signal into the section
// and on to the model; the control is then given the value the section reports, as a view binding
// would do. The start recipe is in the catalog before the sections are bound, so the expected step
// counts cover the test's own actions alone.
struct Sections : SectionRig {
    AdjustmentSection curve;
    AdjustmentSection grade;
    AdjustmentSection effects;
    AdjustmentSection detail;

    // The start function edits an unedited recipe, which then goes to the first photo through the
    // catalog and not through the model's setRecipe, so the setup leaves no undo step. With active
    // false no photo is active, though the recipe is stored all the same.
    explicit Sections(const std::function<void(LookRecipe&)>& start = {}, bool active = true)
        : SectionRig({.library = {.photos = 2}}) {
        LookRecipe r = uneditedLookRecipe();
        if (start) start(r);
        // Puts the adjustments through the setter once, so those a test filled in by hand do not
        // skip it.
        setResolvedAdjustments(r, r.resolvedAdjustments());
        model->catalog().setRecipes({{id(0), r}});
        if (active) model->select(id(0));
        else model->setActiveID(std::nullopt);
        bind({&curve, &grade, &effects, &detail});
        // The four objects are of one class; the tool text decides which section each one is.
        for (auto [section, tool] : {std::pair{&curve, "curve"}, std::pair{&grade, "grade"},
                                     std::pair{&effects, "effects"}, std::pair{&detail, "detail"}})
            section->setToolText(QString::fromLatin1(tool));
    }
};

// The value the section shows for a row, which may differ from what is stored: Halation without an
// override shows the film's amount.
double value(AdjustmentSection& section, const char* title) { return field(section, title, "value").toDouble(); }

// The slider of a row as the section view binds it; what a user does goes through it.
struct Slider {
    EditSliderLogic logic;
    // Range, format and reset value are copied once, so a Slider does not follow later changes of
    // its row. The tests make a new one for each action. The write handler captures this, so the
    // object must stay where it was built.
    Slider(Sections& s, AdjustmentSection& section, const char* title) {
        const int row = rowOf(section, QString::fromUtf8(title));
        logic.setLower(field(section, title, "lower").toDouble());
        logic.setUpper(field(section, title, "upper").toDouble());
        logic.setFormatName(field(section, title, "format").toString());
        logic.setReset(field(section, title, "reset").toDouble());
        logic.setTracksUndo(true);
        logic.setModel(s.model.get());
        logic.updateValue(field(section, title, "value").toDouble());
        // After each write the logic gets the value back from the section, so it continues from
        // what was accepted and not from what was asked for.
        QObject::connect(&logic, &EditSliderLogic::write, [&section, row, title, this](double v) {
            section.write(row, v);
            logic.updateValue(field(section, title, "value").toDouble());
        });
    }
    // The draft has to be set between beginTyping and the commit. The text goes in as typed: the
    // limit that turns "400" into 360 is applied by the code under test, not here.
    void type(const char* text) {
        logic.beginTyping();
        logic.setDraftText(QString::fromUtf8(text));
        logic.commitTypedValue();
    }
    // Sends the reset value through the same setValue path as other input, so a double click can
    // store an override and counts as an undo step.
    void doubleClick() { logic.setValue(logic.reset(), true); }
    void drag(double to) {
        // A drag on a 200-point track that grabs the thumb where it is and ends on `to`.
        const double span = logic.upper() - logic.lower();
        // Turns the value into a track position. On a range from 0 to 100, a value of 25 gives 25
        // / 100 * 200 = 50.
        const double startX = (logic.value() - logic.lower()) / span * 200;
        // The first call has no travel and just takes hold of the thumb. The second computes its
        // travel from the current value, so the first must leave that value alone. From 0 to 40 on
        // a range of 100 the travel is 80 points.
        logic.dragChanged(startX, startX, 200, false);
        logic.dragChanged(startX, startX + (to - logic.value()) / span * 200, 200, false);
        // Ends the gesture; the tests expect one undo step for the whole drag.
        logic.dragEnded();
    }
};

// Looks found in the look table at their default strength: one whose halation is a whole
// number above 0 and one whose halation is not whole.
struct FilmChoice {
    PhotoLook look;
    // Kept beside the look because filmTexture needs both to give the amounts.
    double strength;
};
// Returns the first match in table order, or nothing when no look qualifies. Looks without
// halation are passed over for both kinds, since 0 would otherwise count as whole.
std::optional<FilmChoice> lookWithHalation(bool whole) {
    for (PhotoLook look : allPhotoLooks()) {
        const double s = defaultStrength(look);
        const double h = filmTexture(look, s).halation;
        if (h <= 0) continue;
        // The tolerance absorbs floating-point noise: 12.0000000001 counts as whole, while 12.4 is
        // 0.4 away from 12 and does not.
        const bool isWhole = std::abs(h - std::round(h)) < 1e-9;
        if (isWhole == whole) return FilmChoice{look, s};
    }
    return std::nullopt;
}
// A look and strength whose bloom is a whole number above 0 (the default strength first).
FilmChoice lookWithWholeBloom() {
    // The -1 is a marker for each look's default strength, not a strength itself. Every look is
    // tried at its default before any is tried at 1.
    for (double strength : {-1.0, 1.0}) {
        for (PhotoLook look : allPhotoLooks()) {
            const double s = strength < 0 ? defaultStrength(look) : strength;
            const double b = filmTexture(look, s).bloom;
            if (b > 0 && std::abs(b - std::round(b)) < 1e-9) return FilmChoice{look, s};
        }
    }
    // Marks the test as failed but does not stop it, so a usable value still has to be returned.
    ADD_FAILURE() << "no look with a whole bloom amount";
    return {PhotoLook::natural, 0};
}

// Leaves the adjustments alone, so overrides set before or after this call survive.
void useFilm(LookRecipe& r, const FilmChoice& film) {
    r.look = film.look;
    r.strength = film.strength;
}

// ---- Grade ------------------------------------------------------------------------------

TEST(GradeSection, ModifiedResetsTypedValuesAndTracks) {
    // An empty start means the unedited recipe. A step count of 0 marks an action that must not
    // reach the undo stack.
    struct Case {
        const char* label;
        std::function<void(LookRecipe&)> start;
        bool modifiedBefore;
        std::function<void(Sections&)> action;
        ColorGrading expected;
        std::size_t steps;
    };
    // The order is shadow hue, shadow amount, light hue, light amount, balance. The neutral grade
    // is therefore 210, 0, 40, 0, 0.
    const auto grading = [](double sh, double sa, double hh, double ha, double b) { return ColorGrading{sh, sa, hh, ha, b}; };
    const std::vector<Case> cases = {
        {"only the shadow hue: not modified; a double click sets 210",
         [](LookRecipe& r) { r.adjustments = LookAdjustments{}; r.adjustments->grading.shadowHue = 100; }, false,
         [](Sections& s) { Slider(s, s.grade, "Shadow hue").doubleClick(); }, grading(210, 0, 40, 0, 0), 1},
        {"only the balance: not modified; a double click sets 0",
         [](LookRecipe& r) { r.adjustments = LookAdjustments{}; r.adjustments->grading.balance = 30; }, false,
         [](Sections& s) { Slider(s, s.grade, "Balance").doubleClick(); }, grading(210, 0, 40, 0, 0), 1},
        {"an amount and a hue: modified; the reset sets both hues, amounts and balance",
         [](LookRecipe& r) {
             // The optional has to hold a value before its grading can be reached through the
             // arrow.
             r.adjustments = LookAdjustments{};
             r.adjustments->grading = ColorGrading{120, 20, 80, 0, -15};
         },
         true, [](Sections& s) { s.grade.reset(); }, grading(210, 0, 40, 0, 0), 1},
        {"\"400\" typed into Light hue stores 360", {}, false,
         [](Sections& s) { Slider(s, s.grade, "Light hue").type("400"); }, grading(210, 0, 360, 0, 0), 1},
        {"\"-5\" typed into Shadows stores 0 (nothing changes)", {}, false,
         [](Sections& s) { Slider(s, s.grade, "Shadows").type("-5"); }, grading(210, 0, 40, 0, 0), 0},
        {"Shadows dragged to 40", {}, false, [](Sections& s) { Slider(s, s.grade, "Shadows").drag(40); },
         grading(210, 40, 40, 0, 0), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new rig for each case, so no step or value carries over from the one before.
        Sections s(c.start);
        EXPECT_EQ(s.grade.modified(), c.modifiedBefore);
        c.action(s);
        EXPECT_EQ(s.recipe().resolvedAdjustments().grading, c.expected);
        EXPECT_EQ(s.steps(), c.steps);
        // Only the two amounts count as a modification. A shadow hue of 100 with both amounts at 0
        // leaves the flag off, while an amount of 20 sets it.
        EXPECT_EQ(s.grade.modified(), c.expected.shadowAmount != 0 || c.expected.highlightAmount != 0);
        // A grade back at neutral leaves no adjustments at all.
        if (c.expected == ColorGrading{}) {
            // Applies to the four cases that end on the neutral grade. Light hue at 360 and
            // Shadows at 40 keep their adjustments.
            EXPECT_FALSE(s.recipe().adjustments.has_value());
        }
        EXPECT_DOUBLE_EQ(value(s.grade, "Light hue"), c.expected.highlightHue);
    }
}

TEST(GradeSection, TheAmountTracksFollowTheHues) {
    Sections s;
    // The last colour of the track, which is the one at the slider's upper end.
    const auto rightEnd = [&](const char* title) {
        return field(s.grade, title, "track").toList().last().value<QColor>();
    };
    // QColor gives the hue as a fraction of the circle, so 210 degrees becomes about 0.583. The
    // tolerance of 0.005 allows 1.8 degrees, enough for the rounding in the colour's stored
    // channels.
    const auto expectHsv = [](const QColor& c, double hue, double saturation, double brightness) {
        EXPECT_NEAR(c.hsvHueF(), hue / 360, 0.005);
        EXPECT_NEAR(c.hsvSaturationF(), saturation, 0.005);
        EXPECT_NEAR(c.valueF(), brightness, 0.005);
    };
    expectHsv(rightEnd("Shadows"), 210, 0.8, 0.85);
    expectHsv(rightEnd("Highlights"), 40, 0.7, 1.0);
    // One channel is enough to pin each left end, taken here before the hue is edited.
    EXPECT_NEAR(field(s.grade, "Shadows", "track").toList().first().value<QColor>().redF(), 0.4, 0.005);
    EXPECT_NEAR(field(s.grade, "Highlights", "track").toList().first().value<QColor>().greenF(), 0.6, 0.005);

    // The shadow hue must recolour the Shadows track alone, so the Highlights track is checked
    // again for its old colour.
    Slider(s, s.grade, "Shadow hue").type("30");
    expectHsv(rightEnd("Shadows"), 30, 0.8, 0.85);
    expectHsv(rightEnd("Highlights"), 40, 0.7, 1.0);

    // The hue sliders share one spectrum: red through the circle back to red.
    const QVariantList spectrum = field(s.grade, "Shadow hue", "track").toList();
    // Stops the test on a wrong size, since the loop below indexes the list directly.
    ASSERT_EQ(spectrum.size(), 7);
    // Six stops 60 degrees apart, from 0 to 300. The seventh closes the circle and has to equal
    // the first.
    for (int i = 0; i < 6; ++i) expectHsv(spectrum[i].value<QColor>(), i * 60.0, 0.75, 0.95);
    EXPECT_EQ(spectrum.last().value<QColor>(), spectrum.first().value<QColor>());
    EXPECT_EQ(field(s.grade, "Light hue", "track"), field(s.grade, "Shadow hue", "track"));
    EXPECT_TRUE(field(s.grade, "Balance", "track").toList().isEmpty());
}

// ---- Curve ------------------------------------------------------------------------------

TEST(CurveSection, ADragInTheRedChannelAndTheReset) {
    struct Case {
        const char* label;
        std::function<void(LookRecipe&)> start;
    };
    const std::vector<Case> cases = {
        {"nothing else set: the reset leaves no adjustments", {}},
        {"with Contrast 20: the reset keeps it", [](LookRecipe& r) {
             r.adjustments = LookAdjustments{};
             r.adjustments->contrast = 20;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Sections s(c.start);
        EXPECT_FALSE(s.curve.modified());
        ToneCurveLogic editor;
        editor.setModel(s.model.get());
        editor.updateCurves(s.curve.curves().value<ToneCurves>());
        // Hands each write to the section and gives the stored curves back to the editor, so the
        // two do not drift apart during the drag.
        QObject::connect(&editor, &ToneCurveLogic::write, [&](const ToneCurves& curves) {
            s.curve.writeCurves(QVariant::fromValue(curves));
            editor.updateCurves(s.curve.curves().value<ToneCurves>());
        });
        // Index 1 is the red channel; the checks below require that the master curve stays the
        // identity.
        editor.selectChannelIndex(1);
        // Starts in the middle of a 200 by 200 canvas and moves up to y 40 in two moves, since y
        // grows downwards.
        editor.dragChanged(100, 100, 200, 200);
        editor.dragChanged(100, 60, 200, 200);
        editor.dragChanged(100, 40, 200, 200);
        editor.dragEnded();
        // All the dragChanged calls up to dragEnded make one step.
        EXPECT_EQ(s.steps(), 1u);
        const ToneCurves stored = s.recipe().resolvedAdjustments().curves;
        EXPECT_NE(stored.red, ToneCurves::identityCurve());
        EXPECT_EQ(stored.master, ToneCurves::identityCurve());
        EXPECT_TRUE(s.curve.modified());

        // The reset is an undo step of its own, which brings the count to 2.
        s.curve.reset();
        EXPECT_EQ(s.steps(), 2u);
        EXPECT_FALSE(s.curve.modified());
        EXPECT_EQ(s.recipe().resolvedAdjustments().curves, ToneCurves{});
        // A std::function differs from nullptr when it holds something. So the case without a
        // start expects no adjustments, and the one with Contrast 20 expects them to remain.
        EXPECT_EQ(s.recipe().adjustments.has_value(), c.start != nullptr);
    }
}

// ---- Effects ----------------------------------------------------------------------------

TEST(EffectsSection, FilmRelativeHalationAndBloom) {
    // Both kinds are needed because a slider reset behaves differently on them: a whole film
    // amount can be met exactly, a fractional one cannot.
    const std::optional<FilmChoice> wholeHalation = lookWithHalation(true);
    const std::optional<FilmChoice> partHalation = lookWithHalation(false);
    ASSERT_TRUE(wholeHalation && partHalation) << "the look table lacks a whole or a fractional halation";
    const FilmChoice wholeBloom = lookWithWholeBloom();

    struct Case {
        const char* label;
        FilmChoice film;
        std::function<void(LookAdjustments&)> start;  // on neutral adjustments
        std::function<void(Sections&)> action;
        // No value means that the film decides. A stored 0 is different: it turns the effect off
        // on a film that has it.
        std::optional<double> halation;  // stored overrides afterwards
        std::optional<double> bloom;
        bool modified;
        bool adjustmentsStored;
        std::size_t steps;
    };
    // An override equal to the film's amount is dropped, any other is kept. With a film halation
    // of 12, a reset to 12 removes the override. With 12.4 the reset stores 12, which is not the
    // film's amount, so the override stays and the section counts as modified.
    const std::vector<Case> cases = {
        {"Halation set to 0 on a film with halation stores an override 0", *partHalation, {},
         [](Sections& s) { Slider(s, s.effects, "Halation").type("0"); }, 0.0, std::nullopt, true, true, 1},
        {"Bloom dragged onto the whole film amount removes its override", wholeBloom,
         [](LookAdjustments& a) { a.bloom = 3; },
         [&](Sections& s) { Slider(s, s.effects, "Bloom").drag(filmTexture(wholeBloom.look, wholeBloom.strength).bloom); },
         std::nullopt, std::nullopt, false, false, 1},
        {"a double click on a whole film amount removes the override", *wholeHalation,
         [](LookAdjustments& a) { a.halation = 1; }, [](Sections& s) { Slider(s, s.effects, "Halation").doubleClick(); },
         std::nullopt, std::nullopt, false, false, 1},
        {"a double click on a fractional film amount stores the whole number", *partHalation,
         [](LookAdjustments& a) { a.halation = 90; }, [](Sections& s) { Slider(s, s.effects, "Halation").doubleClick(); },
         std::round(filmTexture(partHalation->look, partHalation->strength).halation), std::nullopt, true, true, 1},
        {"Effects' reset after Clarity 30 leaves no adjustments", *partHalation,
         [](LookAdjustments& a) { a.clarity = 30; a.halation = 5; }, [](Sections& s) { s.effects.reset(); },
         std::nullopt, std::nullopt, false, false, 1},
        {"after Clarity 30 and Contrast 20 only Contrast stays", *partHalation,
         [](LookAdjustments& a) {
             // Clarity and Bloom belong to Effects and must go. Contrast belongs to another
             // section, so the adjustments stay stored although Effects itself is unmodified.
             a.clarity = 30;
             a.contrast = 20;
             a.bloom = 7;
         },
         [](Sections& s) { s.effects.reset(); }, std::nullopt, std::nullopt, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The adjustments are assigned even when the case has no start, so such a case begins from
        // explicit neutral ones.
        Sections s([&](LookRecipe& r) {
            useFilm(r, c.film);
            LookAdjustments a;
            if (c.start) c.start(a);
            r.adjustments = a;
        });
        c.action(s);
        const LookRecipe r = s.recipe();
        EXPECT_EQ(r.resolvedAdjustments().halation, c.halation);
        EXPECT_EQ(r.resolvedAdjustments().bloom, c.bloom);
        EXPECT_EQ(s.effects.modified(), c.modified);
        EXPECT_EQ(r.adjustments.has_value(), c.adjustmentsStored);
        EXPECT_EQ(s.steps(), c.steps);
        EXPECT_DOUBLE_EQ(value(s.effects, "Clarity"), r.resolvedAdjustments().clarity);
        // The slider shows the override if there is one and the film's amount otherwise.
        EXPECT_DOUBLE_EQ(value(s.effects, "Halation"), c.halation.value_or(filmHalation(r)));
        EXPECT_DOUBLE_EQ(value(s.effects, "Bloom"), c.bloom.value_or(filmBloom(r)));
        // The reset value stays the film's exact amount, even a fractional one and even with an
        // override present. The rounding seen in the double-click case happens on the way to the
        // recipe.
        EXPECT_DOUBLE_EQ(field(s.effects, "Halation", "reset").toDouble(), filmHalation(r));
    }
    // After Clarity 30 and Contrast 20, the adjustments left are exactly Contrast 20.
    {
        Sections s([&](LookRecipe& r) {
            r.adjustments = LookAdjustments{};
            r.adjustments->clarity = 30;
            r.adjustments->contrast = 20;
        });
        s.effects.reset();
        LookAdjustments expected;
        expected.contrast = 20;
        // Comparing the whole struct also catches fields that the table above does not look at.
        EXPECT_EQ(s.recipe().adjustments, expected);
    }
}

TEST(EffectsSection, UneditedValuesAndStrengthChanges) {
    const FilmChoice film = *lookWithHalation(false);
    Sections s([&](LookRecipe& r) { useFilm(r, film); });
    // Without adjustments: every slider reads 0 but Halation and Bloom, which read the film's.
    for (const char* title : {"Clarity", "Vignette", "Grain"}) EXPECT_DOUBLE_EQ(value(s.effects, title), 0) << title;
    for (const char* title : {"Whites", "Blacks", "Sharpening", "Noise"}) EXPECT_DOUBLE_EQ(value(s.detail, title), 0) << title;
    EXPECT_DOUBLE_EQ(value(s.effects, "Halation"), filmTexture(film.look, film.strength).halation);
    EXPECT_DOUBLE_EQ(value(s.effects, "Bloom"), filmTexture(film.look, film.strength).bloom);
    EXPECT_FALSE(s.effects.modified());
    EXPECT_FALSE(s.detail.modified());

    // A strength change moves both while they have no override.
    LookRecipe r = s.recipe();
    r.strength = 0.3;
    // The change goes through the model and not through a slider, so the section has to pick up
    // the new strength by itself.
    s.model->setRecipe(r);
    EXPECT_DOUBLE_EQ(value(s.effects, "Halation"), filmTexture(film.look, 0.3).halation);
    EXPECT_DOUBLE_EQ(value(s.effects, "Bloom"), filmTexture(film.look, 0.3).bloom);

    // With overrides they stay.
    Slider(s, s.effects, "Halation").type("40");
    Slider(s, s.effects, "Bloom").type("9");
    // Read again because the copy from before the typing has no overrides; storing that one would
    // erase the 40 and the 9.
    r = s.recipe();
    r.strength = 0.9;
    s.model->setRecipe(r);
    EXPECT_DOUBLE_EQ(value(s.effects, "Halation"), 40);
    EXPECT_DOUBLE_EQ(value(s.effects, "Bloom"), 9);

    // Natural at strength 0 brings no halation or bloom.
    r = s.recipe();
    r.look = PhotoLook::natural;
    r.strength = 0;
    // Without this the overrides would remain and hide the film's zeros.
    r.adjustments.reset();
    s.model->setRecipe(r);
    EXPECT_DOUBLE_EQ(value(s.effects, "Halation"), 0);
    EXPECT_DOUBLE_EQ(value(s.effects, "Bloom"), 0);

    // A strength that is not finite gives the amounts at 0.6 (filmTexture's own rule).
    LookRecipe odd = uneditedLookRecipe();
    // This recipe is not put into the model: the two helper functions are called on it directly.
    useFilm(odd, film);
    odd.strength = std::nan("");
    EXPECT_DOUBLE_EQ(filmHalation(odd), filmTexture(film.look, 0.6).halation);
    EXPECT_DOUBLE_EQ(filmBloom(odd), filmTexture(film.look, 0.6).bloom);
}

TEST(DevelopSections, WithoutAnActivePhotoTheyShowTheUneditedRecipeAndWriteNothing) {
    Sections s({}, false);
    const LookRecipe unedited = uneditedLookRecipe();
    EXPECT_EQ(s.curve.curves().value<ToneCurves>(), ToneCurves{});
    EXPECT_DOUBLE_EQ(value(s.grade, "Shadow hue"), 210);
    EXPECT_DOUBLE_EQ(value(s.grade, "Light hue"), 40);
    EXPECT_DOUBLE_EQ(value(s.effects, "Halation"), filmHalation(unedited));
    EXPECT_DOUBLE_EQ(value(s.effects, "Bloom"), filmBloom(unedited));
    // An invalid variant is how the section reports that there are no denoise settings.
    EXPECT_FALSE(s.detail.denoise().isValid());
    const LookRecipe before = s.recipe();
    Slider(s, s.grade, "Shadows").type("50");
    Slider(s, s.effects, "Clarity").type("50");
    // A valid variant with default settings, unlike the invalid one above, so with an active photo
    // it would be a real request to change something.
    s.detail.writeDenoise(DenoiseControlLogic::toVariant(DenoiseSettings{}));
    s.effects.reset();
    // The refused writes must leave neither a changed recipe nor an undo step. A silent write to
    // the photo that was active last would show up here.
    EXPECT_EQ(s.recipe(), before);
    EXPECT_EQ(s.steps(), 0u);
}

// ---- Detail -----------------------------------------------------------------------------

TEST(DetailSection, DenoiseDisablesNoiseAndTheResetTurnsItOff) {
    struct Case {
        const char* label;
        // The stored noise reduction at the start. The value 25 shows that denoise disables the
        // row without overwriting it.
        double noise;
    };
    for (const Case& c : {Case{"all four sliders at 0", 0}, Case{"Noise at 25 keeps its value", 25}}) {
        SCOPED_TRACE(c.label);
        Sections s([&](LookRecipe& r) {
            r.adjustments = LookAdjustments{};
            r.adjustments->noiseReduction = c.noise;
        });
        EXPECT_TRUE(field(s.detail, "Noise", "enabled").toBool());
        // Noise alone is enough to mark Detail as modified, before denoise is touched.
        EXPECT_EQ(s.detail.modified(), c.noise != 0);

        // The denoise control bound as the section view binds it; "Auto" chosen.
        DenoiseControlLogic control;
        control.updateDenoiseVariant(s.detail.denoise());
        // Returns the stored settings to the control after each of its own writes. Changes made
        // elsewhere do not reach it through this connection.
        QObject::connect(&control, &DenoiseControlLogic::write, [&](const QVariant& v) {
            s.detail.writeDenoise(v);
            control.updateDenoiseVariant(s.detail.denoise());
        });
        control.chooseSegment(1);
        EXPECT_EQ(s.recipe().resolvedAdjustments().denoise, (DenoiseSettings{DenoiseMode::auto_, 50}));
        EXPECT_TRUE(s.detail.modified());
        EXPECT_FALSE(field(s.detail, "Noise", "enabled").toBool());
        // The row is disabled but its value stays, so 25 would still be there if denoise were
        // turned off by itself.
        EXPECT_DOUBLE_EQ(value(s.detail, "Noise"), c.noise);
        EXPECT_EQ(s.steps(), 1u);

        // Clears the denoise settings and the Noise value in one step. That is why no adjustments
        // remain in the second case either.
        s.detail.reset();
        EXPECT_FALSE(s.recipe().resolvedAdjustments().denoise.has_value());
        EXPECT_TRUE(field(s.detail, "Noise", "enabled").toBool());
        EXPECT_FALSE(s.detail.modified());
        EXPECT_FALSE(s.recipe().adjustments.has_value());
        EXPECT_EQ(control.modeIndex(), 1);  // the control shows the stored value once updated
        // The reset went to the section directly and raised no write from the control, so the
        // control has to be updated by hand before it shows segment 0.
        control.updateDenoiseVariant(s.detail.denoise());
        EXPECT_EQ(control.modeIndex(), 0);
        EXPECT_EQ(s.steps(), 2u);
    }
}

TEST(DetailSection, SlidersWriteAndResetAsOneStepEach) {
    Sections s;
    // One typed value and one drag, to show that both kinds of input cost a single step each.
    Slider(s, s.detail, "Whites").type("30");
    Slider(s, s.detail, "Sharpening").drag(40);
    EXPECT_EQ(s.steps(), 2u);
    EXPECT_DOUBLE_EQ(s.recipe().resolvedAdjustments().whites, 30);
    EXPECT_DOUBLE_EQ(s.recipe().resolvedAdjustments().sharpening, 40);
    EXPECT_TRUE(s.detail.modified());
    // Clears both sliders together, so it adds one step and not two.
    s.detail.reset();
    EXPECT_EQ(s.steps(), 3u);
    EXPECT_FALSE(s.recipe().adjustments.has_value());
}

}  // namespace
}  // namespace quorvel::testing

int main(int argc, char** argv) { return quorvel::testing::runSectionTests(argc, argv); }
